/*
 * Checks how a configuration file is brought into the ECU. ParseLoadSections picks the known
 * sections out of the lines, AdaptSectionsToEcu fits them to the connected ECU, and
 * LoadConfigurationFileToEcu does both and sends what the pending request asks for. The tests
 * compare the commands, link modes and reply time-outs recorded by the simulator, because the
 * order matters: everything is checked before the first frame, and the store comes after the data.
 * A file that cannot be used ends with a message and a result of true, while a failing frame gives
 * false.
 */
#include "config_io_fixture.h"

#include "config/config_load.h"
#include "config/config_save.h"
#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "forms/frm_update_ops.h"
#include "forms/forms.h"

namespace {

constexpr quint8 Block2ReadCommand = 0x0D;

// The "[FW]" line of the simulated ECU with another release date (ddmmyyyy).
QString identificationDated(const QString& fw, const QString& date)
{
    QString line = fw;
    // Character 14 is the first digit of frame byte 7. The date fills four bytes, one decimal
    // digit to each hex digit.
    line.replace(14, 8, date);
    return line;
}

// A block line with one data byte changed (data byte 0 = frame byte 5).
QString withDataByte(const QString& line, int dataByte, quint8 value)
{
    QByteArray bytes = HexToBytes(line);
    // The checksum at the end stays that of the old byte, so lines made here only suit code that
    // does not check it.
    bytes[5 + dataByte] = char(value);
    return BytesToHex(bytes);
}

class AdaptTest : public ConfigIoTest {
protected:
    // The sections are passed by reference, so a caller can check whether a refused file changed
    // them.
    std::optional<AdaptedSections> adapt(const QString& path, LoadSections& sections, QString* error = nullptr)
    {
        return AdaptSectionsToEcu(state, path, sections, error);
    }
    // Only for lines that are known to parse: a failed parse has no value to take.
    LoadSections sectionsOf(const QStringList& lines) { return *ParseLoadSections(lines); }
    // The path decides how the sections are treated. Under this name the lines of a preset count
    // as a user's own file, because the preset suffix is .xmx.
    QString userFile(const QStringList& lines) { return writeFile(QStringLiteral("car.cmx"), lines); }
    QString ecuFw() const { return BytesToHex(sim->ecu->identificationFrame()); }
};

// A preset is written for no particular engine, so block 3 and block 15 are filled in from the
// cylinder count of the connected ECU. A count of 9 is outside the eight places, and block 3 then
// falls back to four cylinders.
TEST_F(AdaptTest, APresetTakesTheEcusCylinderCount)
{
    const QString preset = state.startup.config.DefaultLpgPresetPath;
    const struct {
        int cylinders;
        QList<int> block3Head;     // data bytes 0 and 1
        QList<int> cylinderFlags;  // data bytes 21 down to 14
        QList<int> block15Injectors; // data bytes 20 to 27
    } cases[] = {
        {6, {6, 6}, {1, 1, 1, 1, 1, 1, 0, 0}, {3, 3, 3, 3, 3, 3, 0, 0}},
        {2, {2, 2}, {1, 1, 0, 0, 0, 0, 0, 0}, {3, 3, 0, 0, 0, 0, 0, 0}},
        {9, {4, 4}, {1, 1, 1, 1, 0, 0, 0, 0}, {3, 3, 3, 3, 3, 3, 3, 3}},
    };
    for (const auto& c : cases) {
        // The count is taken from the decoded values of block 5, so setting it here is enough to
        // play another engine.
        state.link.EcuBlocks[5].Values[6] = c.cylinders;
        LoadSections sections = sectionsOf(*ReadConfigFileLines(preset));
        const std::optional<AdaptedSections> a = adapt(preset, sections);
        ASSERT_TRUE(a) << c.cylinders;
        const QByteArray& b3 = a->block3Data;
        EXPECT_EQ((QList<int> {quint8(b3[0]), quint8(b3[1])}), c.block3Head) << c.cylinders;
        QList<int> flags;
        // The flags run backwards: the first cylinder is data byte 21 and the eighth is 14. The
        // injector bytes of block 15 run forwards from 20.
        for (int k = 21; k >= 14; --k)
            flags.append(quint8(b3[k]));
        EXPECT_EQ(flags, c.cylinderFlags) << c.cylinders;
        ASSERT_TRUE(a->block15Data);
        QList<int> injectors;
        for (int k = 20; k <= 27; ++k)
            injectors.append(quint8(a->block15Data->at(k)));
        EXPECT_EQ(injectors, c.block15Injectors) << c.cylinders;
        EXPECT_FALSE(a->block2Data.isEmpty());
        EXPECT_EQ(quint8(a->block2Data[0]), 0);
        EXPECT_EQ(quint8(a->block2Data[1]), 0);
    }
}

TEST_F(AdaptTest, AUserFileKeepsItsCylinderBytes)
{
    // Six cylinders in the ECU would change a preset's block 3. The same lines as a user file must
    // come through byte for byte.
    state.link.EcuBlocks[5].Values[6] = 6;
    const QStringList lines = presetLines(QStringLiteral("06 LPG_STL14"), {{ConfigKey::Fw, ecuFw()}});
    LoadSections sections = sectionsOf(lines);
    const std::optional<AdaptedSections> a = adapt(userFile(lines), sections);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->block3Data, *sectionFrameData(*firstValueAfterKey(lines, ConfigKey::Blk3)));
}

TEST_F(AdaptTest, ObdDataOfAnEarlyFirmwareGetsTheSlowingFields)
{
    // The file's OBD block with other slowing fields than the fix.
    const QString obdLine = *firstValueAfterKey(presetLines(QStringLiteral("06 LPG_STL14")), ConfigKey::ObdData);
    // 1 and 2 differ from the 5 and 8 that the step writes, so the result shows whether it ran.
    const QString changed = withDataByte(withDataByte(obdLine, 82, 1), 83, 2);
    // 26 March 2015 is the last date that gets the fields. 01042016 shows that dates are compared
    // by year first: read as a plain number it is smaller than 26032015 and would wrongly count as
    // early.
    const struct {
        const char* date;
        int p82, p83;
        bool decoded;
    } cases[] = {{"26032015", 5, 8, true}, {"27032015", 1, 2, false}, {"01042016", 1, 2, false}};
    for (const auto& c : cases) {
        const QStringList lines = presetLines(
            QStringLiteral("06 LPG_STL14"),
            {{ConfigKey::Fw, identificationDated(ecuFw(), QString::fromLatin1(c.date))}, {ConfigKey::ObdData, changed}});
        LoadSections sections = sectionsOf(lines);
        const std::optional<AdaptedSections> a = adapt(userFile(lines), sections);
        ASSERT_TRUE(a && a->obdData) << c.date;
        EXPECT_EQ(quint8(a->obdData->at(82)), c.p82) << c.date;
        EXPECT_EQ(quint8(a->obdData->at(83)), c.p83) << c.date;
        EXPECT_EQ(quint8(a->obdData->at(24)), 0) << c.date;
        EXPECT_EQ(a->block12.has_value(), c.decoded) << c.date;
        if (!c.decoded) {
            // Later firmware keeps the file's OBD data except for byte 24, which is cleared in
            // each case.
            QByteArray expected = *sectionFrameData(changed);
            expected[24] = 0;
            EXPECT_EQ(*a->obdData, expected) << c.date;
        }
    }
}

TEST_F(AdaptTest, SectionsTheStepsNeedMustBeThere)
{
    const QString preset = state.startup.config.DefaultLpgPresetPath;
    // A frame with eight data bytes. A preset needs bytes up to 21 in block 3 and up to 27 in
    // block 15, so this is too short for both.
    const QString shortFrame = QStringLiteral("42010A0E0001020304050607084C");
    const struct {
        const char* what;
        QString key;
        QString value;
        bool preset;
    } cases[] = {
        {"no block 2", ConfigKey::Blk2, QString(), false},
        {"block 2 with 7 data bytes", ConfigKey::Blk2, QStringLiteral("42010A0D00010203040506074C"), false},
        {"no block 3", ConfigKey::Blk3, QString(), false},
        {"block 3 too short for a preset", ConfigKey::Blk3, shortFrame, true},
        {"block 15 too short for a preset", ConfigKey::Blk6, shortFrame, true},
        {"OBD data without a firmware date", ConfigKey::Fw, QString(), false},
        {"OBD data with a date that is no number", ConfigKey::Fw, identificationDated(ecuFw(), "2603XX15"), false},
        {"identification of 9 digits", ConfigKey::Fw, QStringLiteral("42012A210"), false},
    };
    for (const auto& c : cases) {
        QStringList lines = presetLines(QStringLiteral("06 LPG_STL14"), {{c.key, c.value}});
        // User files get the ECU's own identification, so that the section under test is the only
        // one that can fail. The firmware cases must keep their broken line.
        if (!c.preset && c.key != ConfigKey::Fw)
            lines[lines.indexOf(ConfigKey::Fw) + 1] = ecuFw();
        LoadSections sections = sectionsOf(lines);
        // The adaptation is all or nothing: after a refusal the sections, the decoded values and
        // the stored replies must be what they were before.
        const LoadSections before = sections;
        const QList<EcuBlock> blocks = state.link.EcuBlocks;
        QString error;
        EXPECT_FALSE(adapt(c.preset ? preset : userFile(lines), sections, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(sections == before) << c.what;
        ASSERT_EQ(state.link.EcuBlocks.size(), blocks.size()) << c.what;
        for (qsizetype b = 0; b < blocks.size(); ++b) {
            EXPECT_EQ(state.link.EcuBlocks[b].Values, blocks[b].Values) << c.what << ", block " << b;
            EXPECT_EQ(state.link.EcuBlocks[b].LastReply, blocks[b].LastReply) << c.what << ", block " << b;
        }
    }
}

TEST(LoadSections, AKeyOnTheLastLineOrAnUnreadableFileEndsTheLoad)
{
    EXPECT_FALSE(ParseLoadSections({QStringLiteral("[BLK_2]"), QStringLiteral("00"), QStringLiteral("[MAP_0]")}));
    EXPECT_FALSE(ReadLoadSections(QStringLiteral("/no/such/file.cmx")));
    // The last occurrence wins, a value line is never a key, other lines are skipped.
    const auto sections = ParseLoadSections({QStringLiteral("[BLK_2]"), QStringLiteral("01"), QStringLiteral("[NOTE]"),
                                             QStringLiteral("[BLK_3]"), QStringLiteral("[MAP_0]"),
                                             QStringLiteral("[BLK_2]"), QStringLiteral("02"), QStringLiteral("[INFO]")});
    // [INFO] on the last line does no harm, because only keys the load uses need a value below
    // them.
    ASSERT_TRUE(sections);
    EXPECT_EQ(sections->value(ConfigKey::Blk2), QStringLiteral("02"));
    // [MAP_0] was taken as the value of [BLK_3] and so never became a key. The line below [NOTE],
    // on the other hand, is read as a key, which is why noteSection puts a space before a bracket.
    EXPECT_EQ(sections->value(ConfigKey::Blk3), QStringLiteral("[MAP_0]"));
    EXPECT_FALSE(sections->contains(ConfigKey::Map0));
}

class LoadTest : public AdaptTest {
protected:
    // True does not mean that the file reached the ECU, since a file refused with a message gives
    // true as well. Tests therefore check the recorded commands or the shown texts too.
    bool load(qint32 request, const QString& path, bool installerLog = false)
    {
        state.link.PendingRequest = request;
        sim->forget();
        return LoadConfigurationFileToEcu(state, path, installerLog);
    }
    // A user file saved from the simulated ECU itself.
    QString savedFile()
    {
        const QString path = dir.filePath(QStringLiteral("saved.cmx"));
        EXPECT_EQ(SaveEcuToConfigurationFile(state, path), EcuSaveResult::Saved);
        return path;
    }
    QString presetWithAdaptiveBit(bool on)
    {
        QStringList lines = presetLines(QStringLiteral("06 LPG_STL14"));
        QString& b2 = lines[lines.indexOf(ConfigKey::Blk2) + 1];
        // Data byte 2 is frame byte 5 + 2 = 7. Only bit 0x04 is changed; the other bits keep the
        // preset's values.
        const quint8 byte2 = quint8(HexToBytes(b2)[7]);
        b2 = withDataByte(b2, 2, on ? (byte2 | 0x04) : (byte2 & ~0x04));
        return writeFile(QStringLiteral("bit.xmx"), lines);
    }
};

TEST_F(LoadTest, TheMapRequestSendsTheMapAndTheAxesThenStores)
{
    for (bool adaptive : {false, true}) {
        ASSERT_TRUE(load(LoadMapRequest, presetWithAdaptiveBit(adaptive))) << adaptive;
        // The five 0x13 frames carry the map, the two pairs after them the axes, and 0x15 stores
        // it all.
        QList<int> expected {0x13, 0x13, 0x13, 0x13, 0x13, 0x4C, 0x4C, 0x4F, 0x4F, 0x15};
        // With the adaptive bit set, a read of block 2 and a 0x10 frame follow the store.
        if (adaptive)
            expected += {Block2ReadCommand, 0x10};
        EXPECT_EQ(sim->commands(), expected) << adaptive;
        // The link changes to mode 2 for the load and returns to 1 afterwards.
        EXPECT_EQ(sim->setModes, (QList<int> {2, 1})) << adaptive;
        EXPECT_EQ(sim->replyTimeouts.size(), 2);
        // The store gets a longer reply time-out, and the normal one comes back after it.
        EXPECT_GT(sim->replyTimeouts.value(0), sim->replyTimeouts.value(1));
    }
    EXPECT_TRUE(state.link.EcuBlocks[2].Values[2] & 0x04);
}

TEST_F(LoadTest, TheCompensationRequestSendsTheVectors)
{
    for (bool newFirmware : {true, false}) {
        state.session.NewHw3Firmware = newFirmware;
        ASSERT_TRUE(load(LoadCompensationRequest, presetWithAdaptiveBit(false)));
        // No map frame appears: each request sends only its own part of the file. The 0x77 frame
        // is sent only to the newer firmware, and the store again comes last.
        QList<int> expected {0x3A, 0x39, 0x3B, 0x5E};
        if (newFirmware)
            expected.append(0x77);
        expected.append(0x15);
        EXPECT_EQ(sim->commands(), expected) << newFirmware;
    }
}

TEST_F(LoadTest, AUserFileResetsTheAdaptivePetrolSamplesAndLeavesTheInstallerLog)
{
    // Filled before the file is saved, so that it holds samples the load could write. For a user
    // file the load must reset them with 0x87 instead of sending them with 0x89.
    state.tables.AdaptivePetrolSamples = QByteArray(240, '\x01');
    const QString path = savedFile();
    ASSERT_TRUE(load(LoadWholeRequest, path));
    const QList<int> sent = sim->commands();
    EXPECT_TRUE(sent.contains(0x87));
    EXPECT_FALSE(sent.contains(0x89));
    EXPECT_FALSE(sent.contains(0x52));
    EXPECT_EQ(sent.mid(0, 3), (QList<int> {0x10, 0x11, 0x6F}));
    EXPECT_EQ(sent.count(0x15), 1);
    EXPECT_EQ(state.link.server.LinkMode, 1);
    EXPECT_TRUE(prompts.shown.isEmpty());

    // The temporary file of a firmware update writes them.
    QFile::copy(path, state.startup.paths.TempConfigPath);
    // The same content under the temporary path, with the installer log asked for, sends the
    // samples in two frames and the log in one.
    ASSERT_TRUE(load(LoadWholeRequest, state.startup.paths.TempConfigPath, true));
    EXPECT_FALSE(sim->commands().contains(0x87));
    EXPECT_EQ(sim->count(0x89), 2);
    EXPECT_EQ(sim->count(0x52), 1);
}

TEST_F(LoadTest, AFileOfAnotherFamilyIsRefusedWithItsMessage)
{
    QStringList lines = *ReadConfigFileLines(savedFile());
    QString& fw = lines[lines.indexOf(ConfigKey::Fw) + 1];
    // 56 digits are 28 bytes, which is why the name is padded to 28: the line keeps its length and
    // only the family differs.
    fw.replace(22, 56, BytesToHex(QByteArray("KT311 TorvObdPerc 48P_INJ ").leftJustified(28, '\0')));
    const QString path = writeFile(QStringLiteral("other.cmx"), lines);
    // The refusal counts as handled, so the result is true although nothing was sent.
    EXPECT_TRUE(load(LoadWholeRequest, path));
    EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("E74")});
    EXPECT_TRUE(sim->frames.isEmpty());
    // The map request asks no such question.
    prompts.shown.clear();
    EXPECT_TRUE(load(LoadMapRequest, path));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

class RecordingBanner final : public FrmUpdateOps {
public:
    // Only the number of calls is kept, which is enough to see that each refusal hides the banner
    // once.
    void BringToFrontAndHide() override { ++hidden; }
    int hidden = 0;
};

TEST_F(LoadTest, AFileThatCannotBeUsedIsRefusedWithItsMessageAndLeavesTheEcuUntouched)
{
    RecordingBanner banner;
    state.forms.FrmUpdate = &banner;
    state.link.EcuBlocks[2].Values[1] = 1; // on gas: nothing may switch it
    const QString preset = QStringLiteral("06 LPG_STL14");
    QStringList lastKey = presetLines(preset);
    lastKey.append(ConfigKey::Map0);
    const QString map1 = presetLines(preset)[presetLines(preset).indexOf(ConfigKey::Map1) + 1];
    const QString block3 = presetLines(preset)[presetLines(preset).indexOf(ConfigKey::Blk3) + 1];
    // Each file is broken in a different way, and the request is one that uses the broken section.
    const struct {
        QString path;
        qint32 request;
    } cases[] = {
        {dir.filePath(QStringLiteral("missing.xmx")), LoadWholeRequest},
        {writeFile(QStringLiteral("last.xmx"), lastKey), LoadWholeRequest},
        {writeFile(QStringLiteral("noblk2.xmx"), presetLines(preset, {{ConfigKey::Blk2, QString()}})), LoadWholeRequest},
        {writeFile(QStringLiteral("odd.xmx"), presetLines(preset, {{ConfigKey::Map1, map1.left(map1.size() - 1)}})),
         LoadMapRequest},
        {writeFile(QStringLiteral("text.xmx"), presetLines(preset, {{ConfigKey::ComRid, QStringLiteral("NOT HEX")}})),
         LoadCompensationRequest},
        // Still even hex, but the length byte no longer fits the line.
        {writeFile(QStringLiteral("length.xmx"), presetLines(preset, {{ConfigKey::Blk3, block3 + QStringLiteral("00")}})),
         LoadWholeRequest},
        {writeFile(QStringLiteral("lock.xmx"), presetLines(preset, {{ConfigKey::BitBloccaMappa, QStringLiteral("0000")}})),
         LoadWholeRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        prompts.shown.clear();
        const int hiddenBefore = banner.hidden;
        EXPECT_TRUE(load(c.request, c.path));
        EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("S24")});
        EXPECT_EQ(banner.hidden, hiddenBefore + 1) << "the banner goes before the message";
        // An ECU on gas would first be switched with a frame of its own. No frame and no mode
        // change show that the whole file is checked before anything is sent.
        EXPECT_TRUE(sim->frames.isEmpty());
        EXPECT_TRUE(sim->setModes.isEmpty());
    }
}

TEST_F(LoadTest, AFrameTheEcuRefusesFailsTheLoadBeforeTheStore)
{
    // Here the ECU answers with a refusal, whereas silentCommands in the next test makes it give
    // no answer at all.
    sim->ecu->faults().refusedCommands = {CMD_WRITE_COM_PRESS};
    EXPECT_FALSE(load(LoadCompensationRequest, presetWithAdaptiveBit(false)));
    // The load stops at the refused frame, so neither the remaining vectors nor the store follow.
    EXPECT_EQ(sim->commands(), (QList<int> {CMD_WRITE_COM_GAS, CMD_WRITE_COM_RID, CMD_WRITE_COM_PRESS}));
    EXPECT_EQ(sim->setModes, (QList<int> {2, 1}));
    EXPECT_TRUE(prompts.shown.isEmpty()) << "the executor reports the failure";
}

TEST_F(LoadTest, AFailingFrameStopsBeforeTheStoreAndGivesTheLinkBack)
{
    sim->silentCommands = {CMD_WRITE_MAP};
    EXPECT_FALSE(load(LoadWholeRequest, presetWithAdaptiveBit(true)));
    EXPECT_EQ(sim->count(0x15), 0);
    // One frame only: the load does not go on to the next map chunk after the first one fails.
    EXPECT_EQ(sim->count(CMD_WRITE_MAP), 1);
    EXPECT_EQ(sim->commands().last(), CMD_WRITE_MAP);
    EXPECT_EQ(sim->setModes, (QList<int> {2, 1}));
    // The time-out is changed only around the store, which was not reached.
    EXPECT_TRUE(sim->replyTimeouts.isEmpty());

    // A store that fails still gives the normal reply time-out back.
    sim->silentCommands = {CMD_STORE};
    EXPECT_FALSE(load(LoadMapRequest, presetWithAdaptiveBit(true)));
    EXPECT_EQ(sim->replyTimeouts.size(), 2);
    EXPECT_EQ(sim->setModes.last(), 1);
    EXPECT_EQ(sim->commands().last(), CMD_STORE);
}

// A load the ECU cuts after its map went in, with no read-back between: the
// next map write cannot take the ECU's map for the one it last read, so it
// leaves the ECU with the whole map it sends.
TEST_F(LoadTest, AfterALoadCutPastTheMapTheNextMapWriteLeavesTheEcuWithItsMap)
{
    QByteArray map(FuelMapLength, '\0');
    // The values run from 60 to 149 and then repeat, a pattern that is easy to tell from the
    // preset's map loaded later.
    for (int k = 0; k < FuelMapLength; ++k)
        map[k] = char(60 + k % 90);
    QByteArray descriptor;
    QByteArray ignored;
    ASSERT_EQ(ReadFuelMap(state, ignored, descriptor), LINK_RESULT_OK);
    // After this write the program knows the ECU's map, which a later write could use to send only
    // what differs.
    ASSERT_TRUE(WriteFuelMap(state, map, descriptor, descriptor, 0));

    // Only the store is refused, so all map chunks get through and the ECU now holds the preset's
    // map.
    sim->ecu->faults().refusedCommands = {CMD_STORE};
    EXPECT_FALSE(load(LoadMapRequest, presetWithAdaptiveBit(false)));
    ASSERT_EQ(sim->count(CMD_WRITE_MAP), FuelMapChunkCount);
    sim->ecu->faults().refusedCommands.clear();

    // A single byte differs from the map written first. A write that compared with that old map
    // would send only the last part and leave the preset's values in the rest.
    map[FuelMapLength - 1] = char(quint8(map[FuelMapLength - 1]) + 1);
    // The call gets a copy, so map remains the expected result whatever happens to the argument.
    QByteArray edited = map;
    ASSERT_TRUE(WriteFuelMap(state, edited, descriptor, descriptor, 0));
    QByteArray held;
    ASSERT_EQ(ReadFuelMap(state, held, descriptor), LINK_RESULT_OK);
    EXPECT_EQ(held.toHex().toStdString(), map.toHex().toStdString());
}

} // namespace

namespace {

TEST_F(LoadTest, AnEcuOnGasRunsOnPetrolForTheLoadAndStaysThereWhenAFrameFails)
{
    state.link.EcuBlocks[2].Values[1] = 1; // last reported on gas
    ASSERT_TRUE(load(LoadMapRequest, presetWithAdaptiveBit(false)));
    QList<int> sent = sim->commands();
    const qsizetype firstChunk = sent.indexOf(CMD_WRITE_MAP);
    const qsizetype store = sent.indexOf(CMD_STORE);
    // Also stops the test when no map frame was sent, since indexOf then gives -1.
    ASSERT_GT(firstChunk, 0);
    EXPECT_TRUE(sent.mid(0, firstChunk).contains(CMD_WRITE_BLK2)); // to petrol
    EXPECT_TRUE(sent.mid(store + 1).contains(CMD_WRITE_BLK2));     // back to gas

    sim->silentCommands = {CMD_WRITE_MAP};
    EXPECT_FALSE(load(LoadMapRequest, presetWithAdaptiveBit(false)));
    sent = sim->commands();
    EXPECT_TRUE(sent.mid(0, sent.indexOf(CMD_WRITE_MAP)).contains(CMD_WRITE_BLK2));
    // No block 2 frame follows the failed chunk, so the engine is not put back on gas with half a
    // map.
    EXPECT_EQ(sent.last(), CMD_WRITE_MAP);
    EXPECT_EQ(sim->setModes.last(), 1);
}

} // namespace

namespace {

// Derives from the plain fixture because LoadTest is bound to the first edition, so its test sets
// the request and clears the record itself.
class SecondEditionLoadTest : public ConfigIoTest {
protected:
    SecondEditionLoadTest() : ConfigIoTest(makeSecondEdition()) {}
};

TEST_F(LoadTest, AWholeLoadResetsTheObdTablesClearsTheErrorsAndReadsThemBack)
{
    ASSERT_TRUE(load(LoadWholeRequest, state.startup.config.DefaultLpgPresetPath));
    const QList<int> sent = sim->commands();
    const qsizetype clear = sent.indexOf(CMD_CLEAR_ERRORS);
    // Four reset frames must come before the clear, and the slice below starts four places ahead
    // of it.
    ASSERT_GT(clear, 4);
    // The petrol samples too, since the file is a preset.
    EXPECT_EQ(sent.mid(clear - 4, 6), (QList<int> {0x1E, 0x1D, 0x3F, 0x40, CMD_CLEAR_ERRORS, 0x16}));
    // The errors are read back between the clear and the store.
    EXPECT_EQ(sent[clear + 2], CMD_STORE);
}

TEST_F(SecondEditionLoadTest, AWholeLoadSendsNoObdReset)
{
    state.link.PendingRequest = LoadWholeRequest;
    sim->forget();
    ASSERT_TRUE(LoadConfigurationFileToEcu(state, state.startup.config.DefaultLpgPresetPath, false));
    const QList<int> sent = sim->commands();
    const qsizetype clear = sent.indexOf(CMD_CLEAR_ERRORS);
    // Makes sure that there is a frame before the clear to look at.
    ASSERT_GT(clear, 0);
    EXPECT_EQ(sent[clear - 1], CMD_WRITE_BLK20); // the last OBD frame, then at once the clear
    for (int reset : {0x1E, 0x1D, 0x3F, 0x40})
        EXPECT_FALSE(sent.contains(reset)) << reset;
}

} // namespace
