#pragma once

#include "link/page_refresh.h"

#include <QtGlobal>

#include <span>

struct ProgramState;

// With page `page` open, `refresh` is what `what` means for it.
struct PageRefreshRow {
    PageRefresh what;
    qint32 page;
    void (*refresh)(ProgramState& state);
};

// The page-refresh table behind RefreshOpenPage: the open page's row for a
// change runs; a page has at most one row per change.
std::span<const PageRefreshRow> pageRefreshRows();

