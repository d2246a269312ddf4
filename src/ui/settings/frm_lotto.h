#pragma once

#include "pages/settings/ecu_information.h"
#include "pages/settings/production_data.h"
#include "link/ecu_identity.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

#include <array>

struct ProgramState;

// The settings page's hidden production-data panel: the eight values of
// block 5 in boxes; a value confirmed with Enter is written with request 19.
class FrmLotto final : public DesignForm {
    Q_OBJECT
public:
    static constexpr quint32 DesignBoxColour = 0xFAD5C7;
    static constexpr quint32 EditedBoxColour = 0x00FFFF;
    static constexpr int DesignWidth = 2505;
    static constexpr int DesignHeight = 2595;

    FrmLotto(ProgramState& state, QWidget* parent);

    // The boxes show the values as the ECU-information routine read them,
    // those of `drawnFrom`; an unsent edit is overwritten and loses its
    // mark. Filling colours no other box.
    void showValues(const std::array<QString, ProductionValueCount>& values, const ConnectedEcu& drawnFrom);
    // The ECU the values were drawn from took a new identity in the same connection.
    void followRewrite(const EcuIdentity& before, const ConnectedEcu& now);

    std::array<QLabel*, ProductionValueCount> Label1 {};
    std::array<QLineEdit*, ProductionValueCount> Text1 {};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QList<DesignRow<FrmLotto>> designTable();
    void finishControls();
    void Text1_Change(int index);
    void Text1_KeyUp(int index, int keyCode);
    void Text1_LostFocus(int index);
    void setBoxColour(int index, quint32 windowsColour);
    void setBoxToWindowColour(int index);
    int indexOf(QObject* box) const;

    ProgramState& state_;
    ConnectedEcu shownFrom_;
    ProductionBoxEditor editor_;
    bool filling_ = false;
};
