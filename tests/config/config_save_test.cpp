/*
 * Checks the two ways of saving a configuration file: from a connected ECU, played here by a
 * simulator that records the frames it gets, and from the blocks and map already in memory. The
 * fixture supplies the state, the simulator, the prompts and a scratch folder. Tests adjust the
 * state, run a save, then read the file back by section key and compare it with what the
 * simulator, memory or a preset holds.
 */
#include "config_io_fixture.h"

#include "config/config_save.h"
#include "config/config_sections.h"
#include "link/ecu_frame.h"
#include "forms/frm_matrix_ops.h"
#include "forms/forms.h"

namespace {

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Order and repeats are kept, so comparing the result with the full key list also shows that each
// section appears once and in its place.
QStringList keysOf(const QStringList& lines)
{
    QStringList keys;
    for (const QString& line : lines)
        if (ConfigFileSectionKeys().contains(line))
            keys.append(line);
    return keys;
}

TEST(NormaliseSavedBlock3, InjectorStatesBecomeOnOrOffAndTheChecksumStays)
{
    // The injector states sit at positions 19 to 26, and the filler 7 around them must come
    // through untouched, last byte included. States 2, 3 and 4 become 1; the 0 at position 26 is
    // also expected as 1.
    QByteArray reply(40, '\x07');
    reply.replace(19, 8, bytesOf({0, 2, 0, 3, 1, 0, 4, 0}));
    QByteArray expected = reply;
    expected.replace(19, 8, bytesOf({0, 1, 0, 1, 1, 0, 1, 1}));
    EXPECT_EQ(NormaliseSavedBlock3(reply), expected);

    // Even 27 bytes, just enough to reach position 26, count as too short and come back unchanged.
    for (int size : {0, 20, 27}) {
        const QByteArray shortReply(size, '\x05');
        EXPECT_EQ(NormaliseSavedBlock3(shortReply), shortReply) << size;
    }
}

class SaveEcuTest : public ConfigIoTest {
protected:
    explicit SaveEcuTest(const Edition& e = makeFirstEdition()) : ConfigIoTest(e) {}
    QString target = dir.filePath(QStringLiteral("car.cmx"));
};

TEST_F(SaveEcuTest, WritesEverySectionFromTheEcuAndGivesTheLinkModeBack)
{
    state.configFiles.ConfigSaveNote = QStringLiteral("first line\r\n[second]");
    ASSERT_EQ(SaveEcuToConfigurationFile(state, target), EcuSaveResult::Saved);
    const QStringList lines = *ReadConfigFileLines(target);
    EXPECT_EQ(keysOf(lines), ConfigFileSectionKeys());
    EXPECT_EQ(state.link.server.LinkMode, 1);
    // The OBD tables switch the mode themselves on the way.
    EXPECT_EQ(sim->setModes.first(), 2);
    // Only the first and last mode changes are pinned: the save starts with mode 2 and ends with
    // mode 1.
    EXPECT_EQ(sim->setModes.last(), 1);

    // The sections are the ECU's answers as received (block 3 normalised).
    EXPECT_EQ(*firstValueAfterKey(lines, ConfigKey::Fw), BytesToHex(sim->ecu->identificationFrame()));
    const QByteArray map0 = HexToBytes(*firstValueAfterKey(lines, ConfigKey::Map0));
    // 5 header bytes, 110 map bytes and 1 closing byte make 116, so map cell n is at byte 5 + n.
    EXPECT_EQ(map0.size(), 116);
    EXPECT_EQ(map0.mid(5, 110), sim->ecu->fuelMap().left(110));
    EXPECT_EQ(HexToBytes(*firstValueAfterKey(lines, ConfigKey::Blk5)).mid(5, 16), sim->ecu->mapDescriptor());
    EXPECT_EQ(HexToBytes(*firstValueAfterKey(lines, ConfigKey::TBenz)).size(), 127);
    // A note line that looks like a key is kept from being read as one.
    const qsizetype note = lines.indexOf(ConfigKey::Note);
    EXPECT_EQ(lines.mid(note + 1, 2), (QStringList {QStringLiteral("first line"), QStringLiteral(" [second]")}));
}

TEST_F(SaveEcuTest, AFailedReadLeavesAnEarlierFileWholeAndTheLinkModeBack)
{
    const QByteArray earlier = "earlier file\r\n";
    dir.writeBytes(QStringLiteral("car.cmx"), earlier);
    // Frames: identification, blocks 1, 2, 3, 5, then the map chunks.
    for (int silent : {0, 3, 7}) {
        sim->forget();
        // Indexes count from 0: 3 is block 3, and 7 is the third map chunk because the chunks
        // start at 5.
        sim->silentFrames = {silent};
        EXPECT_EQ(SaveEcuToConfigurationFile(state, target), EcuSaveResult::EcuFailed) << silent;
        EXPECT_EQ(ScratchFolder::readBytes(target), earlier) << silent;
        EXPECT_EQ(state.link.server.LinkMode, 1) << silent;
        // The unanswered frame is the last one sent: with index 3 silent, 4 frames went out, so
        // nothing was retried or read after it.
        EXPECT_EQ(sim->frames.size(), silent + 1) << silent;
    }
    EXPECT_EQ(sim->commands().last(), CMD_READ_MAP); // the third chunk
    // The wildcard also matches longer names, so a partial file left beside the target as car.cmx
    // plus a suffix would raise the count.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("car.cmx*")}, QDir::Files).size(), 1);
}

TEST_F(SaveEcuTest, AnEcuWithoutTheTesterFeatureTakesThePresetsObdBlocks)
{
    sim->ecu->setSampleIdentity(QStringLiteral("S5N"));
    connect();
    // Emptied so that the preset line found in this block afterwards cannot come from an earlier
    // reply.
    state.link.EcuBlocks[18].LastReply.clear();
    ASSERT_EQ(SaveEcuToConfigurationFile(state, target), EcuSaveResult::Saved);
    QString presetLine;
    ASSERT_TRUE(ReadLineAfterKey(state.startup.config.DefaultLpgPresetPath, ConfigKey::ObdDataVar, presetLine));
    EXPECT_EQ(BytesToHex(blockBytes(18)), presetLine);
    EXPECT_EQ(*firstValueAfterKey(*ReadConfigFileLines(target), ConfigKey::ObdDataVar), presetLine);
}

TEST_F(SaveEcuTest, AnEcuWithoutTheInstallerLogOrMultiAirTakesThePresetsLines)
{
    state.session.InstallerLogSupported = false;
    state.session.NewHw3Firmware = false;
    state.link.EcuBlocks[3].Values[33] |= 0x20; // CNG: the CNG preset fills
    ASSERT_EQ(SaveEcuToConfigurationFile(state, target), EcuSaveResult::Saved);
    const QStringList lines = *ReadConfigFileLines(target);
    for (const QString& key : {ConfigKey::BlkDinst, ConfigKey::ComMultiAir}) {
        QString presetLine;
        ReadLineAfterKey(state.startup.config.DefaultCngPresetPath, key, presetLine);
        EXPECT_EQ(*firstValueAfterKey(lines, key), BytesToHex(HexToBytes(presetLine))) << key.toStdString();
    }
    // Neither block was read.
    for (int block : {16, 17})
        EXPECT_FALSE(sim->frames.contains(HexToBytes(state.link.EcuBlocks[block].RequestFrame))) << block;
}

class SecondEditionSaveTest : public SaveEcuTest {
protected:
    SecondEditionSaveTest() : SaveEcuTest(makeSecondEdition()) {}
};

TEST_F(SecondEditionSaveTest, LeavesTheFourObdTablesOut)
{
    ASSERT_EQ(SaveEcuToConfigurationFile(state, target), EcuSaveResult::Saved);
    // Removing keys from the full list keeps the others in order, so the section order is still
    // checked.
    QStringList expected = ConfigFileSectionKeys();
    for (const QString& key : ObdTableSectionKeys())
        expected.removeAll(key);
    EXPECT_EQ(keysOf(*ReadConfigFileLines(target)), expected);
    EXPECT_EQ(sim->count(CMD_READ_OBD_PETROL), 0);
}

// The full-map page, taking its grid into the map when asked.
class EditedGrid final : public FrmMatrixOps {
public:
    explicit EditedGrid(QByteArray& map) : map_(map) {}
    // Writes a marker into the real map: 77 in the saved file proves that the save asked the page
    // for its grid first.
    void CaricaGrigliaInMatrice() override { map_[30] = char(77); }

private:
    QByteArray& map_;
};

TEST_F(SaveEcuTest, FromMemoryRebuildsTheFramesAndTakesTheGridOnTheMapPage)
{
    state.session.SessionState = SessionStates::Offline;
    QByteArray& b3 = state.link.EcuBlocks[3].LastReply;
    b3[20] = 2; // an injector state a save from the ECU would change
    EditedGrid grid(state.map.FuelMap);
    // Kept so the pointer can be put back at the end, because grid is a local object that is gone
    // after the test.
    FrmMatrixOps* const page = state.forms.FrmMatrix;
    state.forms.FrmMatrix = &grid;
    state.shell.CurrentPage = 12;
    sim->forget();

    ASSERT_TRUE(SaveMemoryToConfigurationFile(state, target));
    const QStringList lines = *ReadConfigFileLines(target);
    EXPECT_EQ(keysOf(lines), ConfigFileSectionKeys());
    const QString fw = *firstValueAfterKey(lines, ConfigKey::Fw);
    // 88 hex digits are 44 bytes: 5 of header, 38 of identification data and 1 checksum.
    EXPECT_EQ(fw.size(), 88);
    EXPECT_TRUE(fw.startsWith(QStringLiteral("42012A2100")));
    EXPECT_EQ(*firstValueAfterKey(lines, ConfigKey::Blk3), BytesToHex(b3));
    EXPECT_EQ(quint8(HexToBytes(*firstValueAfterKey(lines, ConfigKey::Map0))[5 + 30]), 77);
    EXPECT_TRUE(sim->frames.isEmpty());

    // Another page leaves the map as it is.
    state.shell.CurrentPage = 3;
    // The first save left 77 in this cell. The grid is still installed, so calling it now would
    // bring 77 back in place of 5.
    state.map.FuelMap[30] = char(5);
    ASSERT_TRUE(SaveMemoryToConfigurationFile(state, target));
    EXPECT_EQ(quint8(HexToBytes(*firstValueAfterKey(*ReadConfigFileLines(target), ConfigKey::Map0))[5 + 30]), 5);
    state.forms.FrmMatrix = page;
}

TEST_F(SaveEcuTest, FromMemoryTheIdentificationFrameKeepsItsLengthByteWhateverBlockZeroHolds)
{
    state.session.SessionState = SessionStates::Offline;
    QByteArray& id = state.link.EcuBlocks[EcuBlockIndex::Identification].LastReply;
    // The list holds copies, so its last entry is still the original block although id is
    // overwritten in the earlier passes.
    for (const QByteArray& held : {QByteArray(), QByteArray(10, '\x11'), id}) {
        id = held;
        ASSERT_TRUE(SaveMemoryToConfigurationFile(state, target));
        const QByteArray fw = HexToBytes(*firstValueAfterKey(*ReadConfigFileLines(target), ConfigKey::Fw));
        // The 6 extra bytes are 5 of header and 1 checksum. Blocks of 0 and 10 bytes give frames
        // of 6 and 16, yet the header stays the same.
        ASSERT_EQ(fw.size(), held.size() + 6) << held.size();
        EXPECT_EQ(BytesToHex(fw.left(5)), QStringLiteral("42012A2100")) << held.size();
        EXPECT_EQ(fw.mid(5, held.size()), held);
        EXPECT_EQ(quint8(fw.back()), ComputeXorChecksum(fw.chopped(1))) << held.size();
    }
}

TEST_F(SaveEcuTest, AFailedWriteFromMemorySaysSo)
{
    // The parent folders do not exist, so the file cannot be created there.
    EXPECT_FALSE(SaveMemoryToConfigurationFile(state, dir.filePath(QStringLiteral("no/such/folder/car.cmx"))));
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Critical);
}

} // namespace
