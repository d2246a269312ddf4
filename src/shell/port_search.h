#pragma once

struct ProgramState;

// The port-search banner's bar, on every 100 ms tick: one step up, or back
// to the minimum once full, so it is full for exactly one tick of a sweep.
int nextSweepValue(int value, int minimum, int maximum);

// The banner's STOP: the connection gives the search up at its next check
// and the session goes offline.
void stopPortSearch(ProgramState& state);
