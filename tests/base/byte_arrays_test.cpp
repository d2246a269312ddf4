/*
 * Checks the conversions between text and bytes, where one character stands for one byte and a
 * code above 0xFF becomes 0.
 */
#include "base/byte_arrays.h"

#include <gtest/gtest.h>

TEST(ByteArrays, ByteArrayFromTextNeverGivesAnEmptyArray)
{
    EXPECT_EQ(ByteArrayFromText(QString()), QByteArray(1, '\0'));
    // The lengths are given because the zero byte would otherwise end the literal early.
    EXPECT_EQ(ByteArrayFromText(QString::fromLatin1("A\xFF\x00", 3)), QByteArray("A\xFF\x00", 3));
    EXPECT_EQ(ByteArrayFromText(QStringLiteral("a\u20ACb")), QByteArray("a\0b", 3));
}

TEST(ByteArrays, TextToByteArrayLeavesTheArrayForAnEmptyText)
{
    QByteArray bytes("keep");
    EXPECT_FALSE(TextToByteArray(QString(), bytes));
    EXPECT_EQ(bytes, "keep");

    EXPECT_TRUE(TextToByteArray(QStringLiteral("x\u0100y"), bytes));
    EXPECT_EQ(bytes, QByteArray("x\0y", 3));
}

TEST(ByteArrays, ByteArrayToTextKeepsEveryByte)
{
    QString text = QStringLiteral("old");
    // Unlike TextToByteArray, an empty source does clear the target here, although the call also
    // returns false.
    EXPECT_FALSE(ByteArrayToText(QByteArray(), text));
    EXPECT_EQ(text, QString());

    EXPECT_TRUE(ByteArrayToText(QByteArray("\x00\x80\xFF", 3), text));
    ASSERT_EQ(text.size(), 3);
    EXPECT_EQ(text[0].unicode(), 0);
    EXPECT_EQ(text[1].unicode(), 0x80);
    EXPECT_EQ(text[2].unicode(), 0xFF);
}
