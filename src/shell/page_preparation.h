#pragma once

#include "shell/page_table.h"

#include <QtGlobal>

struct ProgramState;
class ShellWindow;

// Entry into one form group of a page switch: the page preparation, which
// may show the forms in its own order; otherwise the group's forms are shown
// here, the pop-ups centred over the main window in front of their base page.
void PreparePageGroup(ProgramState& state, ShellWindow& window, PageGroup group, qint32 id);
