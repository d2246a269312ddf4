#pragma once

#include "shell/shell_forms.h"

#include <QList>

#include <functional>

class QWidget;
struct ProgramState;

// Puts the registry back as it was before the forms registered themselves.
using RegistryUndo = QList<std::function<void()>>;

// Creates one child form of the main window inside its client area and
// registers the form's operations with the forms registry (the undo list
// learns how to take that back). Forms of pages not built yet are
// placeholders; a page adds its line here when it is built.
QWidget* createChildForm(ShellForm form, ProgramState& state, QWidget* client, RegistryUndo& undo);
