#pragma once

#include "shell/page_table.h"

#include <QtGlobal>

struct ProgramState;
class ShellWindow;

// Entry into one form group of a page switch: shows the group's forms and
// prepares them for the page. The pop-up pages stand centred over the main
// window, in front of their base page.
void PreparePageGroup(ProgramState& state, ShellWindow& window, PageGroup group, qint32 id);
