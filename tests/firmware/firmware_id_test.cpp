/*
 * Checks the functions that read a firmware identity, a byte string that opens with six BCD bytes
 * for version and date and goes on with a name. The byte readers and the version formatter get
 * binary input made by bytes(), the word readers also take plain text, and the date comparison
 * takes hex text in a long or a short layout. Input that is too short is tested at its exact
 * limit, because the answer to it differs by function: zeros, an empty word or no value.
 */
#include "link/firmware_id.h"

#include "base/hex.h"

#include <gtest/gtest.h>

namespace {

QByteArray bytes(const char* hex) { return HexToBytes(QString::fromLatin1(hex)); }

TEST(FormatFirmwareVersion, ShortTextsGiveZeroVersion)
{
    EXPECT_EQ(FormatFirmwareVersion(QByteArray()), "00.00 - 00/00/0000");
    EXPECT_EQ(FormatFirmwareVersion(bytes("0106270320154B54333131")), "00.00 - 00/00/0000"); // 11
}

TEST(FormatFirmwareVersion, WritesTheSixBcdBytes)
{
    // The twelfth byte only makes the text long enough; the first six are what is shown, each as
    // its two hex digits.
    EXPECT_EQ(FormatFirmwareVersion(bytes("0106270320154B5433313120")), "01.06 - 27/03/2015"); // 12
    EXPECT_EQ(FormatFirmwareVersion(bytes("0605090320234B5433313120")), "06.05 - 09/03/2023");
    // Bytes are shown as hex, not as decimal values.
    EXPECT_EQ(FormatFirmwareVersion(bytes("0AFF090320234B5433313120")), "0A.FF - 09/03/2023");
}

struct ByteReaderCase {
    int (*reader)(const QByteArray&);
    const char* name;
    int position; // from 1
};

void PrintTo(const ByteReaderCase& c, std::ostream* os) { *os << c.name; }

class FirmwareIdByteReader : public ::testing::TestWithParam<ByteReaderCase> {};

TEST_P(FirmwareIdByteReader, NeedsTextLongerThanItsByte)
{
    const ByteReaderCase c = GetParam();
    const QByteArray id = bytes("0605090320234B");
    // Reading byte n needs n + 1 bytes. For minor, at position 2, left(2) still gives 0 although
    // its byte is there, and left(3) gives 05.
    EXPECT_EQ(c.reader(id.left(c.position)), 0) << c.name;
    EXPECT_EQ(c.reader(id.left(c.position + 1)), static_cast<unsigned char>(id.at(c.position - 1))) << c.name;
    EXPECT_EQ(c.reader(QByteArray()), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Readers, FirmwareIdByteReader,
                         ::testing::Values(ByteReaderCase {FirmwareIdMajor, "major", 1},
                                           ByteReaderCase {FirmwareIdMinor, "minor", 2},
                                           ByteReaderCase {FirmwareIdDay, "day", 3},
                                           ByteReaderCase {FirmwareIdMonth, "month", 4}));

TEST(FirmwareIdReaders, HighByteValuesAreUnsigned)
{
    // Taken as a signed char, 0xFF would come back as -1.
    EXPECT_EQ(FirmwareIdMajor(bytes("FF00")), 255);
}

TEST(FirmwareIdYear, ReadsBcdBytesAsDecimal)
{
    EXPECT_EQ(FirmwareIdYear(bytes("060509032023")), 0); // six characters
    EXPECT_EQ(FirmwareIdYear(bytes("0605090320234B")), 2023);
    EXPECT_EQ(FirmwareIdYear(bytes("0605090319994B")), 1999);
}

TEST(FirmwareIdYear, NonBcdYearHasNoValue)
{
    // The A in 2A is no decimal digit. The result is an empty optional, not the 0 that a short
    // text gives.
    EXPECT_FALSE(FirmwareIdYear(bytes("06050903202A4B")).has_value());
}

TEST(FirmwareNameWords, SplitAtSingleBlanks)
{
    EXPECT_EQ(FirmwareNameThirdWord("one two three four", false), "three");
    EXPECT_EQ(FirmwareNameFourthWord("one two three four", false), "four");
    EXPECT_EQ(FirmwareNameFourthWord("one two three", false), "");
    EXPECT_EQ(FirmwareNameThirdWord("one", false), "");
    // Two blanks give an empty word in between.
    EXPECT_EQ(FirmwareNameThirdWord("one  three four", false), "three");
    EXPECT_EQ(FirmwareNameFourthWord("one  three four", false), "four");
}

TEST(FirmwareNameWords, TrimDropsLastCharacterAndFirstTen)
{
    // An identity: 6 head bytes whose year high byte 0x20 is a blank, then the name.
    const QByteArray id = bytes("0605090320234B54333131205A6E344F626450657263204857355F494E4A2000000000000000");
    // 38 bytes less the last one and the first ten leave 27: 21 characters of text and six NULs.
    // NULs are not blanks, so they form the fourth word.
    ASSERT_EQ(id.size(), 38);
    // After the trim: "1 Zn4ObdPerc HW5_INJ " and six NULs.
    EXPECT_EQ(FirmwareNameThirdWord(id, true), "HW5_INJ");
    EXPECT_EQ(FirmwareNameFourthWord(id, true), QByteArray(6, '\0'));
    EXPECT_EQ(FirmwareNameThirdWord(QByteArray(10, 'x'), true), "");
    // Dropping the final c leaves "a b ", whose third word is empty. The next text ends in d, so
    // its c survives.
    EXPECT_EQ(FirmwareNameThirdWord("0123456789a b c", true), "");
    EXPECT_EQ(FirmwareNameThirdWord("0123456789a b c d", true), "c");
}

TEST(CompareFirmwareDates, ComparesDatesOnly)
{
    const QString reference = QStringLiteral("42012A2100010627032015");
    // The result tells how the first date stands to the second: 1 for equal, 0 for later, 2 for
    // earlier. In the reference, the date 27032015 follows ten digits of frame head and the
    // version 0106.
    EXPECT_EQ(CompareFirmwareDates(reference, reference), 1);
    EXPECT_EQ(CompareFirmwareDates(QStringLiteral("42012A2100010601042015"), reference), 0);
    EXPECT_EQ(CompareFirmwareDates(QStringLiteral("42012A2100010631122014"), reference), 2);
    // Another version on the same day is still the same date.
    EXPECT_EQ(CompareFirmwareDates(QStringLiteral("42012A2100090927032015"), reference), 1);
}

TEST(CompareFirmwareDates, TextWithoutFrameHeadUsesShortPositions)
{
    const QString reference = QStringLiteral("42012A2100010627032015");
    // day at 4-5, month at 6-7, year at 8-11
    EXPECT_EQ(CompareFirmwareDates(QStringLiteral("010280420160"), reference), 0);
    EXPECT_EQ(CompareFirmwareDates(QStringLiteral("010270320150"), reference), 1);
}

TEST(CompareFirmwareDates, UnreadableDateHasNoResult)
{
    const QString reference = QStringLiteral("42012A2100010627032015");
    // The first text ends before its date and the second has the day 2A. The third puts the short
    // text on the other side, so both arguments are covered.
    EXPECT_FALSE(CompareFirmwareDates(QStringLiteral("42012A21000106"), reference).has_value());
    EXPECT_FALSE(CompareFirmwareDates(QStringLiteral("42012A210001062A032015"), reference).has_value());
    EXPECT_FALSE(CompareFirmwareDates(reference, QStringLiteral("4201")).has_value());
}

} // namespace
