#pragma once

#include "link/block_reads.h"

#include <QString>

struct ProgramState;

// Notes a failed download step on standard error; the download itself says
// nothing to the user and starts again.
void logDownloadRetry(const ProgramState& state, const QString& step);
