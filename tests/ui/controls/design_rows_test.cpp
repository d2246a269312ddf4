// Rows of the design table that the layout leaves alone: a control the form
// places from live data, and a design font kept whatever the form's size.
#include "ui/controls/design_table.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Form : QWidget {
    QFrame* Bar = nullptr;
    QPushButton* Stop = nullptr;
};

// At 15 twips to the pixel this is 200x100 pixels, so the tests' 400x200 is twice the design size.
constexpr TwipsSize DesignSize {3000, 1500};

// Bar has a design rectangle although the form places it, so a layout that used it would show.
// Stop asks for 9.75 points, bold and fixed, and names no face.
QList<DesignRow<Form>> table()
{
    using namespace DesignFlags;
    return {
        control<QFrame>(slot(&Form::Bar, "Bar"), {150, 150, 1500, 300}).placedByForm(),
        control<QPushButton>(slot(&Form::Stop, "Stop"), {150, 600, 1500, 450}, 9.75).flagged(Bold | FixedFont),
    };
}

TEST(DesignRows, ARowPlacedByTheFormKeepsTheFormsPlaceAtEverySize)
{
    Form form;
    DesignLayout layout(DesignSize);
    // Building fills the form's pointers through the slots, so it must come before Bar is used.
    buildDesign(form, layout, table());
    form.Bar->setGeometry(7, 8, 3, 20);
    layout.apply(QSize(400, 200));
    // Laid out from its row, Bar would be at (20, 20) with 200x40 pixels.
    EXPECT_EQ(form.Bar->geometry(), QRect(7, 8, 3, 20));
    EXPECT_EQ(form.Bar->objectName(), QStringLiteral("Bar"));
}

struct Page : QWidget {
    QLabel* placed = nullptr;
    QLabel* laidOut = nullptr;
};

TEST(DesignRows, AControlTheFormPlacesKeepsItsPlaceWhenTheLayoutPlacesTheRest)
{
    Page page;
    DesignLayout layout(TwipsSize {12000, 7005});
    QList<DesignRow<Page>> rows;
    // The empty rectangle must not reach the control, or the layout would collapse it.
    rows << label(slot(&Page::placed, "placed"), {}).placedByForm()
         << label(slot(&Page::laidOut, "laidOut"), {150, 150, 1500, 300});
    buildDesign(page, layout, rows);
    page.placed->setGeometry(10, 20, 30, 40);

    layout.apply(QSize(1600, 934)); // twice the design size
    EXPECT_EQ(page.placed->geometry(), QRect(10, 20, 30, 40));
    EXPECT_EQ(page.placed->objectName(), QStringLiteral("placed"));
    // Each side is twips / 15 * 2: 150 gives 20, 1500 gives 200 and 300 gives 40.
    EXPECT_EQ(page.laidOut->geometry(), QRect(20, 20, 200, 40));
}

TEST(DesignRows, AFixedFontWithoutAFaceIsTheControlsOwnFromTheStart)
{
    Form form;
    QFont inherited = form.font();
    inherited.setPointSizeF(8.25);
    form.setFont(inherited);
    DesignLayout layout(DesignSize);
    buildDesign(form, layout, table());
    layout.apply(QSize(400, 200));
    // A font that grew with the form would be 19.5 points here; the fixed one also ignores the
    // inherited 8.25 and takes only the family from the form.
    EXPECT_EQ(form.Stop->font().pointSizeF(), 9.75);
    EXPECT_TRUE(form.Stop->font().bold());
    EXPECT_EQ(form.Stop->font().family(), inherited.family());
}

} // namespace
