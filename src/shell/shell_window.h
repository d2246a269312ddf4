#pragma once

#include "shell/shell_forms.h"
#include "base/twips_rect.h"
#include "forms/forms.h"

#include <QString>

// What the shell's logic does to the main window and its child forms. The
// main window implements it over its widgets; tests record the calls.
class ShellWindow {
public:
    virtual ~ShellWindow() = default;

    // The main window's outer size.
    virtual TwipsSize outerSize() const = 0;

    virtual void showForm(ShellForm form) = 0;
    virtual void hideForm(ShellForm form) = 0;
    virtual void bringToFront(ShellForm form) = 0;
    virtual void moveForm(ShellForm form, const TwipsRect& rect) = 0;
    virtual TwipsRect formRect(ShellForm form) const = 0;
    virtual void setFormEnabled(ShellForm form, bool enabled) = 0;
    // Centres the form over the main window, raised by 450 twips, never
    // above or left of the window's corner.
    virtual void centerOverWindow(ShellForm form) = 0;
    // Unloading a form that is not loaded does nothing.
    virtual void unloadForm(ShellForm form) = 0;

    // The display tick's timer (Timer2).
    virtual void setDisplayTickEnabled(bool enabled) = 0;
    // The program font applied to the main window itself.
    virtual void applyFontToWindow() = 0;
};
