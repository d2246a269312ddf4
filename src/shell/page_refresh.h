#pragma once

#include "forms/page_refresh.h"

#include <QtGlobal>

#include <span>

struct CoreContext;

// With page `page` open, `refresh` is what `what` means for it.
struct PageRefreshRow {
    PageRefresh what;
    qint32 page;
    void (*refresh)(CoreContext& state);
};

// The page-refresh table behind RefreshOpenPage: the open page's row for a
// change runs; a page has at most one row per change.
std::span<const PageRefreshRow> pageRefreshRows();

