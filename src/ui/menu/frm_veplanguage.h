#pragma once

#include "forms/frm_veplanguage_ops.h"
#include "ui/controls/twips_geometry.h"

#include <QFont>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class LvButton;
struct ProgramState;

// The language bar shown with the start menu: one flag button per language
// of the dictionary, the current one pressed, and the font button.
class FRM_VEPLanguage final : public QWidget, public FRM_VEPLanguageOps {
    Q_OBJECT
public:
    static constexpr int ButtonCount = 12;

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
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ProgramState& state_;
    DesignLayout layout_;
    qint16 LoadingFlag = 0;
    FontChooser chooseFont_;
};
