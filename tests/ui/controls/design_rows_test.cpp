// Rows of the design table that the layout leaves alone: a control the form
// places from live data, and a design font kept whatever the form's size.
#include "ui/controls/design_table.h"

#include <QFrame>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Form : QWidget {
    QFrame* Bar = nullptr;
    QPushButton* Stop = nullptr;
};

constexpr TwipsSize DesignSize {3000, 1500};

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
    buildDesign(form, layout, table());
    form.Bar->setGeometry(7, 8, 3, 20);
    layout.apply(QSize(400, 200));
    EXPECT_EQ(form.Bar->geometry(), QRect(7, 8, 3, 20));
    EXPECT_EQ(form.Bar->objectName(), QStringLiteral("Bar"));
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
    EXPECT_EQ(form.Stop->font().pointSizeF(), 9.75);
    EXPECT_TRUE(form.Stop->font().bold());
    EXPECT_EQ(form.Stop->font().family(), inherited.family());
}

} // namespace
