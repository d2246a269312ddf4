/*
 * Checks how preset files are listed and how one is chosen. Each test writes files into a scratch
 * folder, load() reads them into parallel lists in config, and GetPresetFilePath looks up a
 * configuration id there or falls back to the default path for the fuel. The lists are a snapshot,
 * so files changed later are seen only after another load().
 */
#include "config/presets.h"

#include "config/config_file.h"
#include "link/block_codec.h"
#include "base/hex.h"

#include "config/config_test_support.h"

namespace {

class PresetsTest : public ConfigFileTest {
protected:
    // A preset holding only its "[BLK_6]" line with the configuration id.
    void writePreset(const QString& name, qint32 id)
    {
        // Copying the sample block keeps its layout for the encoder; only the values are cleared,
        // and the id goes into value 47.
        EcuBlock b = link.EcuBlocks[15];
        std::fill(b.Values.begin(), b.Values.end(), 0);
        b.Values[47] = id;
        writeLines(name, {"[INFO]", "x", "[BLK_6]", BytesToHex(BuildConfigFrame(0x6E, EncodeBlockValues(b)))});
    }

    void load() { LoadPresetList(dir.path(), ".xmx", link, config); }

    LinkData link = sampleLink();
    ConfigData config;
};

TEST_F(PresetsTest, ListsPresetsWithTheirIdsAndFlags)
{
    writePreset("06 LPG_STL14.xmx", 6);
    writePreset("02 CNG_STM14.xmx", 2);
    writePreset("07 TORVIN BOAT LPG.xmx", 7);
    writePreset("08 torvin boat.xmx", 8);
    writePreset("09 other.cmx", 9);
    writeLines("10 broken.xmx", {"[BLK_6]"});
    load();
    // The result is sorted by name, not by writing order, and the names lose their ending. The
    // broken file stays in with id 0, which keeps the lists equally long.
    EXPECT_EQ(config.PresetNames,
              (QStringList {"02 CNG_STM14", "06 LPG_STL14", "07 TORVIN BOAT LPG", "08 torvin boat", "10 broken"}));
    EXPECT_EQ(config.PresetConfigIndexes, (QList<qint32> {2, 6, 7, 8, 0}));
    // The flags depend on letter case: "torvin boat" sets neither of them.
    EXPECT_EQ(config.PresetIsBoat, (QList<bool> {false, false, true, false, false}));
    EXPECT_EQ(config.PresetIsTorvin, (QList<bool> {false, false, true, false, false}));
}

TEST_F(PresetsTest, ChoosesTheMatchingPresetOrTheDefaultOfTheFuel)
{
    config.DefaultLpgPresetPath = "default-lpg";
    config.DefaultCngPresetPath = "default-cng";
    writePreset("06 LPG_STL14.xmx", 6);
    writePreset("10 LOW.xmx", 10);
    writePreset("10 LOWB.xmx", 10);
    load();
    const QString lng = dir.path();
    // Two presets have id 10, and the first in name order is taken.
    EXPECT_EQ(GetPresetFilePath(config, lng, ".xmx", 0x00, 10), QDir(lng).filePath("10 LOW.xmx"));
    EXPECT_EQ(GetPresetFilePath(config, lng, ".xmx", 0x20, 6), QDir(lng).filePath("06 LPG_STL14.xmx"));
    EXPECT_EQ(GetPresetFilePath(config, lng, ".xmx", 0x20, 3), "default-cng");
    // 0xDF has all bits set except 0x20, so only that bit selects CNG.
    EXPECT_EQ(GetPresetFilePath(config, lng, ".xmx", 0xDF, 3), "default-lpg");
    QFile::remove(QDir(lng).filePath("10 LOW.xmx")); // gone since the start
    // "10 LOWB" has the same id and still exists, but a vanished first match leads to the default,
    // not to the next match.
    EXPECT_EQ(GetPresetFilePath(config, lng, ".xmx", 0x00, 10), "default-lpg");

    // This overload takes the fuel byte and the id from the link data instead of arguments.
    link.EcuBlocks[3].Values[33] = 0x20;
    link.EcuBlocks[15].Values[47] = 6;
    EXPECT_EQ(GetPresetFilePath(config, link, lng, ".xmx"), QDir(lng).filePath("06 LPG_STL14.xmx"));
}

TEST_F(PresetsTest, ADamagedPresetFitsNoConfiguration)
{
    config.DefaultLpgPresetPath = "default-lpg";
    writeLines("05 DAMAGED.xmx", {"[INFO]", "no block 6 here"});
    writePreset("06 LPG_STL14.xmx", 6);
    writePreset("07 ZERO.xmx", 0);
    load();
    ASSERT_EQ(config.PresetConfigIndexes, (QList<qint32> {0, 6, 0}));
    const QString lng = dir.path();
    // Both files show id 0 in the list, yet only the one whose block could be read may match. Once
    // it is removed, the damaged one must not step in.
    EXPECT_EQ(GetPresetFilePath(config, lng, ".xmx", 0x00, 0), QDir(lng).filePath("07 ZERO.xmx"));
    QFile::remove(QDir(lng).filePath("07 ZERO.xmx"));
    load();
    EXPECT_EQ(GetPresetFilePath(config, lng, ".xmx", 0x00, 0), "default-lpg");
}

TEST_F(PresetsTest, NoPresetsGivesTheDefault)
{
    config.DefaultLpgPresetPath = "default-lpg";
    load();
    EXPECT_TRUE(config.PresetNames.isEmpty());
    EXPECT_EQ(GetPresetFilePath(config, dir.path(), ".xmx", 0, 0), "default-lpg");
}

} // namespace
