/*
 * Checks that a design row marked as placed by the form is created and named, yet keeps the
 * geometry the form gave it, while its neighbour is scaled.
 */
#include "ui/controls/design_table.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Page : QWidget {
    QLabel* placed = nullptr;
    QLabel* laidOut = nullptr;
};

} // namespace

TEST(DesignTableRows, AControlTheFormPlacesKeepsItsPlaceWhenTheLayoutPlacesTheRest)
{
    Page page;
    DesignLayout layout(TwipsSize {12000, 7005});
    QList<DesignRow<Page>> rows;
    rows << label(slot(&Page::placed, "placed"), {}).placedByForm()
         << label(slot(&Page::laidOut, "laidOut"), {150, 150, 1500, 300});
    buildDesign(page, layout, rows);
    // Set after building and before the layout is applied, so a layout that moved the control
    // would be caught.
    page.placed->setGeometry(10, 20, 30, 40);

    layout.apply(QSize(1600, 934)); // twice the design size
    EXPECT_EQ(page.placed->geometry(), QRect(10, 20, 30, 40));
    EXPECT_EQ(page.placed->objectName(), QStringLiteral("placed"));
    EXPECT_EQ(page.laidOut->geometry(), QRect(20, 20, 200, 40));
}
