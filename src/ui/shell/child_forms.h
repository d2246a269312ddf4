#pragma once

#include "shell/shell_forms.h"

class QWidget;
struct ProgramState;

// Creates one child form of the main window inside its client area and
// registers the form's operations with the forms registry. Forms of pages
// not built yet are placeholders; a page registers here when it is built.
QWidget* createChildForm(ShellForm form, ProgramState& state, QWidget* client);
