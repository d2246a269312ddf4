#pragma once

#include "shell/menu_bar.h"
#include "ui/controls/design_form.h"
#include "ui/controls/design_table.h"
#include "base/program_timer.h"

#include <QWidget>

#include <array>

class LvButton;
struct ProgramState;

// What the three navigation bars share: eight check-mode buttons that work
// like tabs, the blink of the selected caption, the rescale and Esc.
class MenuBarForm : public DesignForm {
    Q_OBJECT
public:
    MenuBarForm(ProgramState& state, MenuBarKind kind, QWidget* parent);

    // Presses button i, as the user or other parts of the program do: it
    // selects it and opens its page. Hidden or disabled buttons work too.
    void pressButton(int index);
    // Captions and the program font.
    void loadCaptions();
    // One tick of the 100 ms blink timer.
    void blinkTick();
    // Stops the blink at exit.
    void Unload();

    const MenuBarModel& model() const { return model_; }
    LvButton* button(int index) const { return buttons_[static_cast<std::size_t>(index)]; }
    int captionBase() const { return captionBase_; }

protected:
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    ProgramState& state_;

private:
    static QList<DesignRow<MenuBarForm>> designTable(MenuBarKind kind);
    void showSelection();

    MenuBarModel model_;
    std::array<LvButton*, MenuButtonCount> buttons_ {};
    ProgramTimer tmr_;
    // The first caption entry: the marker's index + 1 (PosLingua of the
    // parameters bars).
    int captionBase_ = 0;
};
