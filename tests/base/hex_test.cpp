/*
 * Checks conversion between hex text and bytes: an odd digit count gets a leading zero, written
 * back into the caller's variable, and one bad digit empties the whole result, even after good
 * pairs.
 */
#include "base/hex.h"

#include <gtest/gtest.h>

TEST(Hex, HexToBytesCases)
{
    struct Case {
        const char* hex;
        QByteArray bytes;
    };
    // Explicit lengths keep zero bytes, as in "ff00", inside the expected arrays.
    const Case cases[] = {
        {"", QByteArray()},
        {"A", QByteArray("\x0A", 1)},
        {"420104", QByteArray("\x42\x01\x04", 3)},
        {"ff00", QByteArray("\xFF\x00", 2)},
        {"4G", QByteArray()},
        {"41024G", QByteArray()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexToBytes(QString::fromLatin1(c.hex)), c.bytes) << c.hex;
}

TEST(Hex, OddTextIsPaddedInTheCallersVariable)
{
    QString text = QStringLiteral("A");
    EXPECT_EQ(HexToBytes(text), QByteArray("\x0A", 1));
    EXPECT_EQ(text, "0A");
}

TEST(Hex, BytesToHexWritesUpperCasePairs)
{
    EXPECT_EQ(BytesToHex(QByteArray("\x42\x01\x04", 3)), "420104");
    EXPECT_EQ(BytesToHex(QByteArray("\x0a\xab", 2)), "0AAB");
    EXPECT_EQ(BytesToHex(QByteArray()), "");
}
