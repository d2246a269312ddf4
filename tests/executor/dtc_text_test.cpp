/*
 * Checks the conversion between two code bytes and a five-character trouble code in both
 * directions, and that a refused text resets the output to zero.
 */
#include "link/dtc_text.h"

#include <gtest/gtest.h>

namespace {

TEST(DtcText, FormatsEveryLetterWithLeadingZeros)
{
    EXPECT_EQ(FormatDtcCode(0x01, 0x71), QStringLiteral("P0171"));
    EXPECT_EQ(FormatDtcCode(0xC1, 0x00), QStringLiteral("U0100"));
    // 0x8A is 10 00 1010 in binary: the top two bits choose B, the next two give the digit 0 and
    // the low nibble gives A.
    EXPECT_EQ(FormatDtcCode(0x8A, 0xBC), QStringLiteral("B0ABC"));
    EXPECT_EQ(FormatDtcCode(0x7F, 0xFF), QStringLiteral("C3FFF"));
    EXPECT_EQ(FormatDtcCode(0x00, 0x00), QStringLiteral("P0000"));
}

TEST(DtcText, ParsesWhatItFormats)
{
    for (int code : {0x0000, 0x0171, 0x4FFF, 0x8ABC, 0xC100, 0xFFFF}) {
        qint32 parsed = -1;
        ASSERT_TRUE(ParseDtcText(FormatDtcCode(quint8(code >> 8), quint8(code)), parsed)) << code;
        EXPECT_EQ(parsed, code);
    }
    qint32 code = 0;
    EXPECT_TRUE(ParseDtcText(QStringLiteral("p0171"), code));
    EXPECT_EQ(code, 0x0171);
    EXPECT_TRUE(ParseDtcText(QStringLiteral("b0abc"), code));
    EXPECT_EQ(code, 0x8ABC);
}

TEST(DtcText, RefusesOtherTextsWithCodeZero)
{
    for (const char* text : {"P4123", "P01G1", "P017", "P01711", " P017", "X0171", "", "P-171"}) {
        // Starts at 77, so the zero expected below must have been written by the parser.
        qint32 code = 77;
        EXPECT_FALSE(ParseDtcText(QString::fromLatin1(text), code)) << text;
        EXPECT_EQ(code, 0) << text;
    }
}

} // namespace
