#pragma once

#include "pages/settings/ecu_information.h"
#include "pages/settings/production_data.h"
#include "ui/controls/twips_geometry.h"

#include <QFrame>

#include <array>

class QLabel;
class QLineEdit;
struct ProgramState;

// The settings page's hidden production-data panel: the eight values of
// block 5 in boxes; a value confirmed with Enter is written with request 19.
class FrmLotto final : public QFrame {
    Q_OBJECT
public:
    static constexpr quint32 DesignBoxColour = 0xFAD5C7;
    static constexpr quint32 EditedBoxColour = 0x00FFFF;

    FrmLotto(ProgramState& state, QWidget* parent);

    // The boxes show the values as the ECU-information routine read them;
    // an unsent edit is overwritten. Filling colours no box.
    void showValues(const std::array<QString, ProductionValueCount>& values);

    std::array<QLabel*, ProductionValueCount> Label1 {};
    std::array<QLineEdit*, ProductionValueCount> Text1 {};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Text1_Change(int index);
    void Text1_KeyUp(int index, int keyCode);
    void Text1_LostFocus(int index);
    void setBoxColour(int index, quint32 windowsColour);
    void setBoxToWindowColour(int index);
    int indexOf(QObject* box) const;

    ProgramState& state_;
    DesignLayout layout_;
    ProductionBoxEditor editor_;
    bool filling_ = false;
};
