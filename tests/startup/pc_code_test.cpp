/*
 * Checks an eight-character code taken from a 201-byte file. If the file is absent, bytes are
 * generated from the clock and stored, so later starts read the same code back. Some tests write
 * chosen bytes to pin the mapping from byte to character; others hinder the writing and still
 * expect a code.
 */
#include "pages/diagnosis/pc_code.h"

#include "base/clock.h"

#include "support/real_failures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PcCodeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath(QStringLiteral("sdk_id.ini")); }
    void write(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
    // A step of 37 changes the last two digits from one reading to the next, which gives the
    // generator varied bytes.
    FakeClock clock {37.0};
};

TEST_F(PcCodeTest, MissingFileIsCreatedAndReadBackTheSame)
{
    const QString code = GetPcCode(path(), clock);
    const QByteArray bytes = read();
    ASSERT_EQ(bytes.size(), 201);
    for (int i = 0; i < bytes.size(); ++i) {
        const int b = static_cast<unsigned char>(bytes.at(i));
        // Eight positions carry the code: 20, 25 and 30 hold 0 to 15 for the letters, and 35 to 55
        // in steps of five hold 0 to 9 for the digits. The others go up to 99.
        const int limit = (i == 20 || i == 25 || i == 30) ? 15 : (i >= 35 && i <= 55 && i % 5 == 0) ? 9 : 99;
        EXPECT_LE(b, limit) << "byte " << i;
    }
    ASSERT_EQ(code.size(), 8);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(code.at(i).unicode() >= 0x40 && code.at(i).unicode() <= 0x4F) << i;
    for (int i = 3; i < 8; ++i)
        EXPECT_TRUE(code.at(i).isDigit()) << i;
    EXPECT_EQ(GetPcCode(path(), clock), code);
    EXPECT_EQ(read(), bytes);
}

// A cut file would give another code at the next start.
TEST_F(PcCodeTest, AFileTheDiskCouldNotTakeWholeIsNotLeftBehind)
{
    QString code;
    {
        // 100 bytes is less than the 201 needed, so the write breaks off part way.
        const FileSizeLimit fullDisk(100);
        code = GetPcCode(path(), clock);
    }
    EXPECT_EQ(code.size(), 8);
    EXPECT_FALSE(QFile::exists(path()));
    // An empty folder also rules out a leftover under some other name.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(PcCodeTest, KnownFileGivesKnownCode)
{
    QByteArray bytes(201, 0);
    bytes[20] = 1;
    bytes[25] = 2;
    bytes[30] = 15;
    bytes[35] = 9;
    bytes[40] = 0;
    bytes[45] = 1;
    bytes[50] = 2;
    bytes[55] = 3;
    write(bytes);
    // Letters are 0x40 plus the byte, so 1, 2 and 15 give A, B and O; digits are 0x30 plus the
    // byte.
    EXPECT_EQ(GetPcCode(path(), clock), "ABO90123");
}

TEST_F(PcCodeTest, ShortFileCountsMissingBytesAsBlanksAndIsNotRewritten)
{
    write(QByteArray(10, 'x'));
    // A missing byte counts as 0x20: 0x40 + 0x20 = 0x60 for the letters and 0x30 + 0x20 = 0x50 for
    // the digits.
    EXPECT_EQ(GetPcCode(path(), clock), QString::fromLatin1("\x60\x60\x60\x50\x50\x50\x50\x50"));
    EXPECT_EQ(read(), QByteArray(10, 'x'));
}

TEST_F(PcCodeTest, ForeignBytesAboveTheCodeRangeAreReduced)
{
    QByteArray bytes(201, 0);
    bytes[20] = static_cast<char>(191); // still fits: 255
    bytes[25] = static_cast<char>(192); // 256 would not: 192 mod 16 = 0
    bytes[30] = static_cast<char>(250); // 250 mod 16 = 10
    bytes[35] = static_cast<char>(207); // fits: 255
    bytes[40] = static_cast<char>(208); // 208 mod 10 = 8
    write(bytes);
    // The literal is split because "8000" would otherwise be read as part of the \xFF escape.
    EXPECT_EQ(GetPcCode(path(), clock), QString::fromLatin1("\xFF@J\xFF" "8000"));
}

TEST_F(PcCodeTest, ClockStandingStillGivesZeroBytes)
{
    // The fake clock moves in whole thousands: every reading ends in 00.
    FakeClock coarse {1000.0};
    EXPECT_EQ(PcCodeFromBytes(GeneratePcCodeBytes(coarse)), "@@@00000");
}

TEST_F(PcCodeTest, UnwritableFolderStillGivesACode)
{
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/sdk_id.ini"));
    EXPECT_EQ(GetPcCode(missing, clock).size(), 8);
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(PcCodeFilePath, FallsBackToTheHomeFolder)
{
    EXPECT_EQ(PcCodeFilePath(QStringLiteral("/docs")), "/docs/sdk_id.ini");
    EXPECT_TRUE(PcCodeFilePath(std::nullopt).endsWith(QLatin1String("/sdk_id.ini")));
    // Rules out an empty home folder, which the check above would let through.
    EXPECT_NE(PcCodeFilePath(std::nullopt), "/sdk_id.ini");
}

} // namespace
