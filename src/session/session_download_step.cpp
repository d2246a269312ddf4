/*
 * Reports a failed download step on standard error and changes no state.
 */
#include "session/session_download_step.h"

#include <cstdio>

void logDownloadRetry(const CoreContext& state, const QString& step)
{
    (void)state;
    std::fprintf(stderr, "ECU download: %s failed, starting the attempt again\n", qPrintable(step));
}
