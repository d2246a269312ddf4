#pragma once

#include "forms/frm_veplanguage_ops.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"

#include <QFont>

#include <array>
#include <functional>
#include <optional>

struct ProgramState;

// The language bar shown with the start menu: one flag button per language
// of the dictionary, the current one pressed, and the font button.
class FRM_VEPLanguage final : public DesignForm, public FRM_VEPLanguageOps {
    Q_OBJECT
public:
    static constexpr int ButtonCount = 12;
    static constexpr int DesignWidth = 13095;
    static constexpr int DesignHeight = 750;

    FRM_VEPLanguage(ProgramState& state, QWidget* parent = nullptr);

    void CaricaLingua() override;
    void BUT_Lang_Click(int index);
    void BUT_Font_Click();

    // The font dialog; tests put their own answer in.
    using FontChooser = std::function<std::optional<QFont>(QWidget* parent)>;
    void setFontChooser(FontChooser chooser) { chooseFont_ = std::move(chooser); }

    std::array<LvButton*, ButtonCount> BUT_Lang {};
    LvButton* BUT_Font = nullptr;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static QList<DesignRow<FRM_VEPLanguage>> designTable();
    void finishControls();

    ProgramState& state_;
    qint16 LoadingFlag = 0;
    FontChooser chooseFont_;
};
