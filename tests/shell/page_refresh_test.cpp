#include "shell/page_refresh.h"
#include "shell/page_table.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// The table runs the first row of a page for a change, so a second row would
// never run; a row for an id that is no page would never run either.
TEST(PageRefreshTable, EveryRowIsForAPageAndAPageHasOneRowPerChange)
{
    std::set<std::pair<int, qint32>> seen;
    for (const PageRefreshRow& row : pageRefreshRows()) {
        const int what = static_cast<int>(row.what);
        EXPECT_TRUE(isPageId(row.page)) << "change " << what << ", page " << row.page;
        EXPECT_TRUE(seen.insert({what, row.page}).second) << "change " << what << ", page " << row.page;
        EXPECT_NE(row.refresh, nullptr);
    }
}

} // namespace
