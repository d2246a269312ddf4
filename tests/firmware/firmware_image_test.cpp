/*
 * Loads firmware images through LoadFirmwareImage from files in a temporary directory and checks
 * both the identity returned and the state kept in FirmwareData. A test first writes the flash
 * regions, then an image of S2 records, plain or scrambled, and then calls load(); the first
 * region's start is the origin of the image bytes. The fixture keeps one FirmwareData for the
 * whole test, so a second load() shows what carries over, such as the regions or the identity
 * address, and what a failure clears. The last tests cover the choice of sources and the images
 * built into the program.
 */
#include "config/firmware_image.h"

#include "editions/edition.h"
#include "scramble_writer.h"
#include "base/clock.h"
#include "startup/startup_paths.h"
#include "support/recording_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString hexByte(unsigned value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

// An S2 record with its count and checksum.
QString s2(const char* address, const QString& data)
{
    // fromHex skips characters that are no hex digits instead of failing, so this helper can also
    // make records with bad digits, such as 01G2.
    const QByteArray bytes = QByteArray::fromHex(QByteArray(address) + data.toLatin1());
    // The count covers the address, the data and the checksum byte, and is itself part of the sum.
    // For address FF0000 and data 01 the count is 05, the sum 0x105 and the checksum FA, giving
    // S205FF000001FA.
    unsigned sum = unsigned(bytes.size() + 1);
    for (const char b : bytes)
        sum += quint8(b);
    return QStringLiteral("S2") + hexByte(unsigned(bytes.size() + 1)) + address + data + hexByte(~sum);
}
QString s2(const char* address, const char* data) { return s2(address, QString::fromLatin1(data)); }

QString identityHex()
{
    // 06.05 - 09/03/2023 and a name, 38 bytes
    return QStringLiteral("060509032023") + QStringLiteral("4B54333131205A6E344F626450657263204857355F494E4A20")
        + QString(14, QLatin1Char('0'));
}

QByteArray identityBytes() { return QByteArray::fromHex(identityHex().toLatin1()); }

// The identity at 00FFE000 in three records, as our sample images hold it.
QStringList identityRecords()
{
    const QString id = identityHex();
    // 32 digits are 16 bytes, so the records hold 16, 16 and 6 bytes and the identity ends at
    // FFE025.
    return {s2("FFE000", id.mid(0, 32)), s2("FFE010", id.mid(32, 32)), s2("FFE020", id.mid(64))};
}

const QString EndRecord = QStringLiteral("S804FF0000FC");

class FirmwareImageTest : public ::testing::Test {
protected:
    // The bin directory must exist before a test writes its files, since QFile creates files but
    // no directories.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        paths = BuildStartupPaths(edition, dir.path() + QStringLiteral("/bin"));
    }

    void writeFile(const QString& path, const QStringList& lines)
    {
        writeBytes(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }
    void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void writeRegions(const QStringList& lines) { writeFile(paths.FlashRegionHw5Path, lines); }
    // The lines and the end record.
    void writeImage(const QStringList& lines) { writeFile(paths.FirmwareImagePaths[2], lines + QStringList {EndRecord}); }
    // Generation 2 goes with what the writers above fill: FirmwareImagePaths[2] and the HW5 region
    // file. The firmware argument is the fixture's member, so state from an earlier load is still
    // in it.
    QByteArray load(int generation = 2)
    {
        return LoadFirmwareImage(generation, firmware, paths, edition, clock, prompts);
    }
    // An address maps to its distance from the first region's start, also across gaps between
    // regions. With that start at FF0000, FF0004 is byte 4. Call it only after a load that
    // succeeded, as a failed one leaves the image empty.
    unsigned char imageAt(std::int64_t address) const
    {
        return static_cast<unsigned char>(firmware.FirmwareImage.at(address - firmware.FlashRegions[0].start));
    }

    QTemporaryDir dir;
    Edition edition = makeFirstEdition();
    StartupPaths paths;
    FirmwareData firmware;
    FakeClock clock;
    RecordingPrompts prompts;
};

TEST_F(FirmwareImageTest, GoodImageGivesItsIdentity)
{
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    writeImage(QStringList {QStringLiteral("S00600004844521B"), s2("FF0000", "0102030405")} + identityRecords());
    EXPECT_EQ(load(), identityBytes());
    // The size is end minus start, FFFFFF - FF0000 = FFFF, one less than the number of bytes in
    // the image.
    EXPECT_EQ(firmware.FirmwareImageSize, 0xFFFF);
    ASSERT_EQ(firmware.FirmwareImage.size(), 0x10000);
    EXPECT_EQ(imageAt(0xFF0000), 0x01);
    EXPECT_EQ(imageAt(0xFF0004), 0x05);
    EXPECT_EQ(imageAt(0xFF0005), 0xFF); // unwritten flash
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// A partial image flashed would leave the ECU without a whole program.
TEST_F(FirmwareImageTest, AnImageCutOrDamagedAfterItsIdentityIsRefused)
{
    const QString end = EndRecord;
    const QStringList data = {QStringLiteral("S214FF0000030A11181F262D343B424950575E656C74"),
                              QStringLiteral("S214FF0010737A81888F969DA4ABB2B9C0C7CED5DC64")};
    // Each bad image starts with the whole identity, so a loader that stopped once it had the
    // identity would accept it. In the case of the wrong count, 13 for 14 lowers the sum by one
    // and the checksum goes from 74 to 75 to match, so that only the count disagrees with the
    // record's length.
    const struct {
        const char* name;
        QStringList lines;
    } cases[] = {
        {"cut after a whole record", identityRecords() + data.mid(0, 1)},
        {"cut inside a record", identityRecords() + data.mid(0, 1) + QStringList {data[1].left(20)} },
        {"a record whose checksum is wrong",
         identityRecords() + QStringList {QStringLiteral("S214FF0000030A11181F262D343B424950575E656C75"), end}},
        {"a record whose checksum is no number",
         identityRecords() + QStringList {QStringLiteral("S214FF0000030A11181F262D343B424950575E656CZZ"), end}},
        {"a record whose count is wrong",
         identityRecords() + QStringList {QStringLiteral("S213FF0000030A11181F262D343B424950575E656C75"), end}},
        {"an end record whose checksum is wrong", identityRecords() + data + QStringList {QStringLiteral("S804FF0000FD")}},
        {"an odd number of digits", identityRecords() + QStringList {s2("FF0020", "ABC"), end}},
    };
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(paths.FirmwareImagePaths[2], c.lines);
        EXPECT_EQ(load(), FirmwareLoadFailure());
        EXPECT_TRUE(firmware.FirmwareImage.isEmpty());
    }
    // The same records with a good end record load, which shows that the refusals above come from
    // the damage and not from the regions or the data.
    writeFile(paths.FirmwareImagePaths[2], identityRecords() + data + QStringList {end});
    EXPECT_EQ(load(), identityBytes()) << "the whole image loads";
}

TEST_F(FirmwareImageTest, AScrambledImageStoppedByABadLineIsRefused)
{
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    const QString plain = (identityRecords() + QStringList {QStringLiteral("S214FF0000030A11181F262D343B424950575E656C74"),
                                                            EndRecord})
                              .join(QStringLiteral("\r\n"));
    ScrambleWriter writer(7);
    QList<QByteArray> stored = writer.encodeFile(plain.toLatin1() + "\r\n").value().split('\n');
    stored[4] = "12a4\r"; // the data record's line
    writeBytes(paths.FirmwareImagePaths[2], stored.join('\n'));
    EXPECT_EQ(load(), FirmwareLoadFailure());
    EXPECT_TRUE(firmware.FirmwareImage.isEmpty());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(prompts.shown[0].text.startsWith("LINE WRONG"));
}

TEST_F(FirmwareImageTest, ScrambledImageReadsLikeThePlainOne)
{
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    const QString plain = (identityRecords() + QStringList {s2("FF0000", "AA"), EndRecord}).join(QStringLiteral("\r\n"));
    ScrambleWriter writer(7);
    writeBytes(paths.FirmwareImagePaths[2], writer.encodeFile(plain.toLatin1() + "\r\n").value());
    EXPECT_EQ(load(), identityBytes());
    EXPECT_EQ(imageAt(0xFF0000), 0xAA);
}

TEST_F(FirmwareImageTest, RegionEdgesAndGaps)
{
    writeRegions({QStringLiteral("H00FF0000 - H00FF00FF"), QStringLiteral("H00FF0200 - H00FFFFFF")});
    writeImage(identityRecords() + QStringList {
                   s2("FF00FF", "11"),     // on the end of region 0
                   s2("FF0200", "22"),     // on the start of region 1
                   s2("FF01F0", "33"),     // in the gap: skipped whole
                   s2("FF00FE", "44444444"), // runs past region 0 into the gap: written whole
                   s2("FE0000", "55"),     // below the first region: skipped
               });
    // A record is judged by its start address. The one at FF00FE has four bytes and reaches
    // FF0101, inside the gap, and as it comes later it also overwrites the 11 at FF00FF. The one
    // at FF01F0 starts in the gap, so its byte stays FF.
    ASSERT_EQ(load(), identityBytes());
    EXPECT_EQ(imageAt(0xFF00FE), 0x44);
    EXPECT_EQ(imageAt(0xFF0101), 0x44);
    EXPECT_EQ(imageAt(0xFF0102), 0xFF);
    EXPECT_EQ(imageAt(0xFF01F0), 0xFF);
    EXPECT_EQ(imageAt(0xFF0200), 0x22);
}

TEST_F(FirmwareImageTest, IsInFlashRegionNeedsBothEnds)
{
    // Both ends belong to a region. 0x300 lies between 0 and 0x3FF but is refused, because a zero
    // at either end marks the entry as empty.
    FlashRegionTable regions {};
    regions[0] = {0x100, 0x1FF};
    regions[1] = {0, 0x3FF};   // start 0: empty entry
    regions[2] = {0x400, 0};   // end 0: empty entry
    EXPECT_TRUE(IsInFlashRegion(0x100, regions));
    EXPECT_TRUE(IsInFlashRegion(0x1FF, regions));
    EXPECT_FALSE(IsInFlashRegion(0x200, regions));
    EXPECT_FALSE(IsInFlashRegion(0x300, regions));
    EXPECT_FALSE(IsInFlashRegion(0x400, regions));
}

TEST_F(FirmwareImageTest, LaterRecordWins)
{
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    // Records are laid over each other byte by byte: the second holds one byte, so the 11 at
    // FF0011 from the first stays.
    writeImage(identityRecords() + QStringList {s2("FF0010", "1111"), s2("FF0010", "22")});
    ASSERT_EQ(load(), identityBytes());
    EXPECT_EQ(imageAt(0xFF0010), 0x22);
    EXPECT_EQ(imageAt(0xFF0011), 0x11);
}

TEST_F(FirmwareImageTest, IdentityAddressPersistsBetweenLoads)
{
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    // The line after the key gives the identity's address. It replaces 00FFE000, where the
    // identity is read as long as no image has named another place.
    writeImage({QStringLiteral("[AdrFrmwarEcu]"), QStringLiteral("00FF1000"), s2("FF1000", identityHex())});
    EXPECT_EQ(load(), identityBytes());
    EXPECT_EQ(firmware.FirmwareIdAddress, "00FF1000");
    // No key this time: the identity is read where the last image said.
    writeImage({s2("FF1000", identityHex().replace(0, 2, QStringLiteral("07")))});
    // At 00FFE000 this image holds unwritten flash, so a return to that address would give FF here
    // instead of 07.
    EXPECT_EQ(load().at(0), 0x07);
}

TEST_F(FirmwareImageTest, IdentityInUnwrittenFlashIsAllFF)
{
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    writeImage({s2("FF0000", "01")});
    // An identity of all FF is a successful load, not FirmwareLoadFailure(), so a caller has to
    // tell a blank identity apart itself.
    EXPECT_EQ(load(), QByteArray(38, static_cast<char>(0xFF)));
}

TEST_F(FirmwareImageTest, BlankLinesBetweenRegionsAreSkipped)
{
    writeRegions({QString(), QStringLiteral("H00FF0000 - H00FF7FFF"), QString(), QString(),
                  QStringLiteral("H00FF8000 - H00FFFFFF"), QString()});
    writeImage(identityRecords());
    EXPECT_EQ(load(), identityBytes());
    // Blank lines use up no table entry: the second range lands in entry 1, and entry 2 stays
    // zero. The size runs over both regions.
    EXPECT_EQ(firmware.FlashRegions[1].start, 0xFF8000);
    EXPECT_EQ(firmware.FlashRegions[2].start, 0);
    EXPECT_EQ(firmware.FirmwareImageSize, 0xFFFF);
}

TEST_F(FirmwareImageTest, ShorterRegionFileClearsTheOldRegions)
{
    QStringList three = {QStringLiteral("H00FE0000 - H00FE00FF"), QStringLiteral("H00FE1000 - H00FE10FF"),
                         QStringLiteral("H00FF0000 - H00FFFFFF")};
    writeRegions(three);
    writeImage(identityRecords());
    ASSERT_EQ(load(), identityBytes());
    // The regions go into the same FirmwareData as before, so this load has to zero entries 1 and
    // 2; otherwise records at FE1000 would still count as flash.
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    ASSERT_EQ(load(), identityBytes());
    EXPECT_EQ(firmware.FlashRegions[1].start, 0);
    EXPECT_EQ(firmware.FlashRegions[2].start, 0);
    EXPECT_FALSE(IsInFlashRegion(0xFE1000, firmware.FlashRegions));
}

TEST_F(FirmwareImageTest, MissingRegionFileKeepsTheLastRegions)
{
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    writeImage(identityRecords());
    ASSERT_EQ(load(), identityBytes());
    // With the file gone, the load works with the regions left in FirmwareData. The next test
    // starts with an empty table and fails for the same missing file.
    QFile::remove(paths.FlashRegionHw5Path);
    EXPECT_EQ(load(), identityBytes());
}

TEST_F(FirmwareImageTest, NoRegionFileEverReadFails)
{
    writeImage(identityRecords());
    EXPECT_EQ(load(), FirmwareLoadFailure());
}

struct CorruptCase {
    const char* name;
    QStringList regions;
    QStringList image;
};

void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class CorruptFirmwareImage : public FirmwareImageTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFirmwareImage, GivesTheFailureTextAndNoImage)
{
    const CorruptCase& c = GetParam();
    // A good load first, so a failed one must not leave that image behind either.
    writeRegions({QStringLiteral("H00FF0000 - H00FFFFFF")});
    writeImage(identityRecords());
    ASSERT_EQ(load(), identityBytes());

    writeRegions(c.regions);
    writeImage(c.image);
    const QByteArray result = load();
    // Failure is 36 characters '0', not NUL bytes, and so differs in length from the 38 bytes of
    // an identity.
    EXPECT_EQ(result, QByteArray(36, '0')) << c.name;
    EXPECT_TRUE(firmware.FirmwareImage.isEmpty()) << c.name;
}

const QStringList kOneRegion = {QStringLiteral("H00FF0000 - H00FFFFFF")};

QStringList fifteenRegions()
{
    QStringList lines;
    for (int i = 0; i < 15; ++i)
        lines.append(QStringLiteral("H00FF%1000 - H00FF%1FFF").arg(i, 1, 16).toUpper());
    return lines;
}

// Some cases sit right at a limit. The record at FFFFFE has three bytes and would put its last one
// at 1000000, one past the top. An identity at FFFFF0 needs 38 bytes where 16 are left.
INSTANTIATE_TEST_SUITE_P(
    Corruptions, CorruptFirmwareImage,
    ::testing::Values(
        CorruptCase {"bad data hex", kOneRegion, identityRecords() + QStringList {s2("FF0000", "01G2")}},
        CorruptCase {"bad address hex", kOneRegion, identityRecords() + QStringList {s2("FF00X0", "01")}},
        CorruptCase {"record too short", kOneRegion, identityRecords() + QStringList {QStringLiteral("S2FF0000")}},
        CorruptCase {"record past the image top", kOneRegion,
                     identityRecords() + QStringList {s2("FFFFFE", "010203")}},
        CorruptCase {"address key as the last line", kOneRegion,
                     identityRecords() + QStringList {QStringLiteral("[AdrFrmwarEcu]")}},
        CorruptCase {"address that is not hex", kOneRegion,
                     QStringList {QStringLiteral("[AdrFrmwarEcu]"), QStringLiteral("FFE000G")} + identityRecords()},
        CorruptCase {"identity past the image top", kOneRegion,
                     QStringList {QStringLiteral("[AdrFrmwarEcu]"), QStringLiteral("00FFFFF0")} + identityRecords()},
        CorruptCase {"no S2 record", kOneRegion,
                     QStringList {QStringLiteral("S00600004844521B"), QStringLiteral("just text")}},
        CorruptCase {"every record outside the regions", kOneRegion, QStringList {s2("FE0000", "01")}},
        CorruptCase {"fifteen regions", fifteenRegions(), identityRecords()},
        CorruptCase {"region field that is not hex", QStringList {QStringLiteral("H00FF000X - H00FFFFFF")},
                     identityRecords()},
        CorruptCase {"region line too short", QStringList {QStringLiteral("H00FF")}, identityRecords()},
        CorruptCase {"region end below its start", QStringList {QStringLiteral("H00FFFFFF - H00FF0000")},
                     identityRecords()}),
    [](const auto& info) {
        // Google Test allows only letters, digits and underscores in a test name, so "bad data
        // hex" becomes bad_data_hex. The names must stay distinct after this change. The cast
        // matters because isalnum is undefined for negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST_F(FirmwareImageTest, MissingFileUsesTheBuiltInImage)
{
    // Only the image falls back to a built-in one; the regions still come from a file, which has
    // to be written here.
    writeRegions(kOneRegion);
    const QByteArray id = load();
    ASSERT_EQ(id.size(), 38);
    // The first edition's 48P image carries a 48P name.
    EXPECT_TRUE(id.contains("48P_INJ"));
}

TEST_F(FirmwareImageTest, EachGenerationTakesItsOwnSources)
{
    const FirmwareSources hw3 = firmwareSourcesFor(0, paths, edition);
    EXPECT_TRUE(hw3.imagePath.endsWith(QLatin1String("/bin/VepMarlix_Hw3.frh")));
    EXPECT_TRUE(hw3.regionPath.endsWith(QLatin1String("/bin/Flash.ini")));
    EXPECT_EQ(hw3.builtInId, "101");
    const FirmwareSources hw5 = firmwareSourcesFor(1, paths, edition);
    EXPECT_TRUE(hw5.regionPath.endsWith(QLatin1String("/bin/Flash_HW5.ini")));
    EXPECT_EQ(hw5.builtInId, "102");
    // The built-in ids follow no formula from the generation: 101, 102 and 106 for the first
    // edition, 103 to 105 for the second.
    EXPECT_EQ(firmwareSourcesFor(2, paths, edition).builtInId, "106");
    // Any other generation: the HW3 image with the HW5 region file.
    const FirmwareSources other = firmwareSourcesFor(7, paths, edition);
    EXPECT_EQ(other.imagePath, hw3.imagePath);
    EXPECT_EQ(other.builtInId, "101");
    EXPECT_EQ(other.regionPath, hw5.regionPath);
    const Edition second = makeSecondEdition();
    const StartupPaths secondPaths = BuildStartupPaths(second, dir.path() + QStringLiteral("/bin"));
    EXPECT_EQ(firmwareSourcesFor(0, secondPaths, second).builtInId, "103");
    EXPECT_EQ(firmwareSourcesFor(1, secondPaths, second).builtInId, "104");
    EXPECT_EQ(firmwareSourcesFor(2, secondPaths, second).builtInId, "105");
    EXPECT_TRUE(firmwareSourcesFor(2, secondPaths, second).imagePath.endsWith(QLatin1String("VepZentra_48P.frh")));
}

TEST(BuiltInFirmware, UnknownIdGivesOneEmptyLine)
{
    // The result is a list with one empty line, not an empty list, so isEmpty() on the list does
    // not reveal an unknown id.
    EXPECT_EQ(LoadBuiltInFirmware(QStringLiteral("999")), QStringList {QString()});
}

TEST(BuiltInFirmware, StoredLinesDecodeToRecords)
{
    const QStringList lines = LoadBuiltInFirmware(QStringLiteral("102"));
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(lines.contains(QStringLiteral("[AdrFrmwarEcu]")));
    EXPECT_TRUE(lines.at(1).startsWith(QLatin1String("S2")));
}

TEST(BuiltInFirmware, BadStoredLineHasNoValue)
{
    // An empty optional marks a line that cannot be decoded; an empty line is valid and decodes to
    // an empty text.
    EXPECT_FALSE(DecriptaRiga(QStringLiteral("12a4")).has_value());
    EXPECT_FALSE(DecriptaRiga(QStringLiteral("9999")).has_value()); // quotient above 255
    EXPECT_EQ(DecriptaRiga(QString()), QString());
}

} // namespace
