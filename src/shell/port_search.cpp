/*
 * Steps the banner's bar (for 0 to 10, 9 gives 10 and 10 gives 0) and ends a search through the
 * session's LinkLost flag.
 */
#include "shell/port_search.h"

#include "program/program_state.h"

int nextSweepValue(int value, int minimum, int maximum)
{
    return maximum > value ? value + 1 : minimum;
}

void stopPortSearch(ProgramState& state)
{
    state.session.LinkLost = 1;
}
