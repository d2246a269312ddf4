#pragma once

#include "link/block_reads.h"

#include <QString>

struct CoreContext;

// Notes a failed download step on standard error; the download itself says
// nothing to the user and starts again.
void logDownloadRetry(const CoreContext& state, const QString& step);
