#include "ui/controls/design_fonts.h"

#include <QFont>
#include <QFontInfo>
#include <QLabel>
#include <gtest/gtest.h>

// The test main installs the substitutes as the program does.
TEST(DesignFonts, WindowsFacesDrawWithTheirFreeStandIns)
{
    const struct {
        const char* asked;
        const char* drawn;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Comic Sans MS", "Comic Neue"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QFontInfo(QFont(QString::fromLatin1(c.asked))).family(), QString::fromLatin1(c.drawn)) << c.asked;
}

TEST(DesignFonts, AMissingFaceFallsBackToADrawableOne)
{
    QLabel label(QStringLiteral("Engine running"));
    label.setFont(QFont(QStringLiteral("No Such Face 1234")));
    EXPECT_FALSE(QFontInfo(label.font()).family().isEmpty());
    EXPECT_GT(label.sizeHint().width(), 0);
}
