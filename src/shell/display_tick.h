#pragma once

struct ProgramState;

// The 100 ms display tick (Timer2): the connection icon, the open tool
// windows, the always-visible panels and the visible page's refresh
// operations, some of which post the page's pending requests. A tick that
// arrives while one runs returns at once; after the exit request every tick
// does nothing.
void Timer2_Timer(ProgramState& state);
