/*
 * Checks which font is really drawn when a form asks for a Windows face or for one that does not
 * exist, and that text fitting measures that drawn font.
 */
#include "ui/controls/design_fonts.h"
#include "ui/controls/text_fit.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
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
    QFont missing(QStringLiteral("No Such Face 1234"));
    missing.setPointSizeF(10);
    label.setFont(missing);
    EXPECT_FALSE(QFontInfo(label.font()).family().isEmpty());
    // The fitting rule measures the face that is drawn.
    label.resize(label.sizeHint().width() / 2, 20);
    // The label has half the width its text wants at 10 points, so fitting has to reduce the size.
    fitControlText(&label);
    EXPECT_LT(label.font().pointSizeF(), 10.0);
    EXPECT_LE(QFontMetrics(label.font()).horizontalAdvance(label.text()), textRoomOf(&label).width());
}
