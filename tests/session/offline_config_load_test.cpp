/*
 * Checks what loading a configuration file while offline changes in the program state, and what it
 * must leave alone. Sections taken mainly from the simulated ECU are written to a file, the load
 * runs with a request number, and blocks, map, axes and tables are then compared. Request 18 loads
 * everything, while 17 and 53 load a part. Two counters tell the outcomes apart: a load that goes
 * through refreshes the pages once, and a refused one shows a prompt instead.
 */
#include "session_fakes.h"
#include "support/sim_ecu_fixture.h"

#include "config/config_file.h"
#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "session/offline_config_load.h"
#include "session/session_tick.h"
#include "base/hex.h"
#include "forms/frm_error_ops.h"
#include "forms/forms.h"

#include <QFile>

#include <set>

namespace {

QByteArray ask(SimEcu& ecu, quint8 command, const QByteArray& data = {})
{
    const SimAnswer answer = ecu.handle(buildEcuRequest(command, data), 0);
    EXPECT_TRUE(answer.answered) << int(command);
    return answer.frame;
}

// A whole configuration as the save from the ECU writes it, taken from the
// simulated ECU, each section keyed as the readers expect.
QList<ConfigFileSection> sectionsFromEcu(SimEcu& ecu, const QList<EcuBlock>& blocks)
{
    QList<ConfigFileSection> sections;
    sections.append(infoSection(QStringLiteral("test")));
    // The request frames are kept as hex text, and the list must hold at least EcuBlockCount of
    // them. The whole answer, head and checksum included, becomes the section's value.
    for (int b = 0; b < EcuBlockCount; ++b) {
        const QByteArray request = HexToBytes(blocks[b].RequestFrame);
        const SimAnswer answer = ecu.handle(request, 0);
        EXPECT_TRUE(answer.answered) << b;
        sections.append(hexSection(BlockSectionKey(b), answer.frame));
    }
    // Each request is an offset, low byte first, and a length. 6E006E asks for 0x6E = 110 bytes
    // from offset 110, and 4A016E for 110 bytes from 0x014A = 330. The last one starts at 440 and
    // takes 0x70 = 112, so the five cover bytes 0 to 551 with no gap or overlap.
    const char* chunks[] = {"00006E", "6E006E", "DC006E", "4A016E", "B80170"};
    const QString mapKeys[] = {ConfigKey::Map0, ConfigKey::Map1, ConfigKey::Map2, ConfigKey::Map3, ConfigKey::Map4};
    for (int k = 0; k < 5; ++k)
        sections.append(hexSection(mapKeys[k], ask(ecu, CMD_READ_MAP, QByteArray::fromHex(chunks[k]))));
    sections.append(hexSection(ConfigKey::Blk5, ask(ecu, CMD_READ_MAP_DESC)));
    // The axes come in two halves, asked for in the same form: 64 bytes from 0 and from 64 for the
    // RPM axis, 90 bytes from 0 and from 90 for the injection time axis.
    sections.append(hexSection(ConfigKey::VetRpm0, ask(ecu, CMD_READ_RPM_AXIS, QByteArray::fromHex("000040"))));
    sections.append(hexSection(ConfigKey::VetRpm1, ask(ecu, CMD_READ_RPM_AXIS, QByteArray::fromHex("400040"))));
    sections.append(hexSection(ConfigKey::VetTinj0, ask(ecu, CMD_READ_TINJ_AXIS, QByteArray::fromHex("00005A"))));
    sections.append(hexSection(ConfigKey::VetTinj1, ask(ecu, CMD_READ_TINJ_AXIS, QByteArray::fromHex("5A005A"))));
    sections.append(hexSection(ConfigKey::TBenz, ask(ecu, CMD_READ_OBD_PETROL)));
    sections.append(hexSection(ConfigKey::TGas, ask(ecu, CMD_READ_OBD_GAS)));
    sections.append(hexSection(ConfigKey::TRisult, ask(ecu, CMD_READ_OBD_RESULT)));
    sections.append(hexSection(ConfigKey::TIsto, ask(ecu, CMD_READ_OBD_HISTO)));
    for (const QString& key : {ConfigKey::TBenzExt, ConfigKey::TGasExt, ConfigKey::TRisultExt, ConfigKey::TIstoExt})
        sections.append(hexSection(key, QByteArray(240, char(7))));
    sections.append(hexSection(ConfigKey::BitBloccaMappa, QByteArray(30, char(0x11))));
    return sections;
}

// What a load changed, compared with a fresh program state.
struct Changed {
    std::set<int> blocks;
    bool map = false, vectors = false, axes = false, descriptor = false, tables = false;
};

// Works only against a state that started empty: a block counts as loaded once its LastReply is
// not empty, and a map or axis buffer once it differs from all zeros. A file holding nothing but
// zeros for a buffer would read as unchanged.
Changed changedTargets(const ProgramState& s)
{
    Changed c;
    for (int b = 0; b < s.link.EcuBlocks.size(); ++b) {
        if (!s.link.EcuBlocks[b].LastReply.isEmpty())
            c.blocks.insert(b);
    }
    const QByteArray zero552(FuelMapLength, '\0');
    c.map = s.map.FuelMap != zero552;
    c.vectors = s.map.RpmAxisVector != QByteArray(RpmAxisVectorLength, '\0')
                && s.map.InjTimeAxisVector != QByteArray(InjTimeAxisVectorLength, '\0');
    c.axes = s.map.RpmAxis != QByteArray(RpmAxisLength, '\0');
    c.descriptor = s.map.MapDescriptor != QByteArray(MapDescriptorLength, '\0');
    c.tables = !s.tables.ObdResultMap.isEmpty() && !s.tables.AdaptiveLockBits.isEmpty();
    return c;
}

class OfflineLoad : public SimEcuFixture<> {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since the state and the simulated ECU used below come
        // from it. Tests also call SetUp midway to get a fresh state, which is why the refresh
        // counter, a member of this class, is set back by hand.
        SimEcuFixture::SetUp();
        errors.shown = 0;
        state->forms.FrmError = &errors;
        full = sectionsFromEcu(*ecu, state->link.EcuBlocks);
    }

    QString write(const QList<ConfigFileSection>& sections, const QString& name = QStringLiteral("c.cmx"),
                  bool lfOnly = false)
    {
        const QString path = QDir(dir.path()).filePath(name);
        QByteArray bytes = FormatConfigFile(sections);
        if (lfOnly)
            bytes.replace("\r\n", "\n");
        // Opening for writing empties an earlier file of the same name. The QFile closes when the
        // function returns, so the bytes are written out before the caller loads the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    struct CountingErrors final : FrmErrorOps {
        void VisualizzaErrori() override { ++shown; }
        int shown = 0;
    } errors;
    QList<ConfigFileSection> full;
};

TEST_F(OfflineLoad, EachRequestLoadsExactlyItsTargets)
{
    struct Case {
        qint32 request;
        std::set<int> blocks;
        bool mapAndAxes;
        bool descriptorAndTables;
    };
    std::set<int> all;
    for (int b = 0; b < EcuBlockCount; ++b)
        all.insert(b);
    const QList<Case> cases {
        {17, {}, true, false},
        {53, {7, 8, 9, 12, 13, 14, 16}, false, false},
        {18, all, true, true},
    };
    const QString path = write(full);
    for (const Case& c : cases) {
        SetUp();
        // Set beforehand so that a load that replaces the map can be seen to drop the undo: 17 and
        // 18 must bring it to 0, and 53 must leave the 1.
        state->map.FuelMapUndoValid = 1;
        LoadConfigurationFileOffline(*state, c.request, path);
        const Changed changed = changedTargets(*state);
        EXPECT_EQ(state->map.FuelMapUndoValid, c.mapAndAxes ? 0 : 1) << c.request;
        EXPECT_EQ(changed.blocks, c.blocks) << c.request;
        EXPECT_EQ(changed.map, c.mapAndAxes) << c.request;
        EXPECT_EQ(changed.vectors, c.mapAndAxes) << c.request;
        EXPECT_EQ(changed.axes, c.mapAndAxes) << c.request;
        EXPECT_EQ(changed.descriptor, c.descriptorAndTables) << c.request;
        EXPECT_EQ(changed.tables, c.descriptorAndTables) << c.request;
        EXPECT_EQ(errors.shown, 1) << "the pages refresh after every load";
        EXPECT_TRUE(prompts.shown.isEmpty()) << c.request;
    }
}

TEST_F(OfflineLoad, AFullLoadHoldsWhatTheEcuHolds)
{
    LoadConfigurationFileOffline(*state, 18, write(full));
    EXPECT_EQ(state->map.FuelMap, ecu->fuelMap());
    EXPECT_EQ(state->map.MapDescriptor, ecu->mapDescriptor());
    EXPECT_EQ(state->map.RpmAxisVector, ecu->rpmVector());
    EXPECT_EQ(state->map.InjTimeAxisVector, ecu->injVector());
    EXPECT_EQ(state->link.EcuBlocks[0].LastReply, ecu->identity()) << "block 0 keeps the identification alone";
    EXPECT_EQ(state->link.EcuBlocks[3].Values[1], 4);
    EXPECT_FLOAT_EQ(state->link.RpmFactor, ComputeRpmFactor(4, 4));
}

TEST_F(OfflineLoad, LineFeedOnlyFileLoadsLikeTheCrLfFile)
{
    LoadConfigurationFileOffline(*state, 18, write(full, QStringLiteral("crlf.cmx")));
    const QList<EcuBlock> crlfBlocks = state->link.EcuBlocks;
    const QByteArray crlfMap = state->map.FuelMap;

    // The list and the map above are copies, so they outlast this reset. The fresh state makes
    // sure that the values compared below come from the second file and are not left over from the
    // first.
    SetUp();
    LoadConfigurationFileOffline(*state, 18, write(full, QStringLiteral("lf.cmx"), true));
    for (int b = 0; b < EcuBlockCount; ++b)
        EXPECT_EQ(state->link.EcuBlocks[b].LastReply, crlfBlocks[b].LastReply) << b;
    EXPECT_EQ(state->map.FuelMap, crlfMap);
}

TEST_F(OfflineLoad, AShortLineFeedOnlyFileFindsNoSectionAndOnlyRefreshes)
{
    // Same line ending as in the test before, but with a single section of ten bytes: here the key
    // is not expected to be found. The load still refreshes once, unlike the load of a missing
    // file.
    QList<ConfigFileSection> small {hexSection(ConfigKey::ComGas, QByteArray(10, char(1)))};
    LoadConfigurationFileOffline(*state, 18, write(small, QStringLiteral("s.cmx"), true));
    EXPECT_TRUE(changedTargets(*state).blocks.empty());
    EXPECT_EQ(errors.shown, 1);
}

TEST_F(OfflineLoad, AbsentSectionsKeepTheirTargetsAndALaterKeyWins)
{
    QList<ConfigFileSection> first = full;
    LoadConfigurationFileOffline(*state, 18, write(first, QStringLiteral("a.cmx")));
    const ProgramState& s = *state;
    const QByteArray block3Before = s.link.EcuBlocks[3].LastReply;
    const QByteArray mapBefore = s.map.FuelMap;

    QByteArray gas = s.link.EcuBlocks[8].LastReply;
    QByteArray changedGas = gas;
    // Byte 5 is the first data byte after the five-byte head, so it becomes Values[0], 0x33 = 51.
    // The closing checksum is not recomputed, and the load is expected to take the frame all the
    // same.
    changedGas[5] = char(0x33);
    const QList<ConfigFileSection> partial {hexSection(ConfigKey::ComGas, gas),
                                            hexSection(ConfigKey::ComGas, changedGas)};
    LoadConfigurationFileOffline(*state, 18, write(partial, QStringLiteral("b.cmx")));
    EXPECT_EQ(s.link.EcuBlocks[8].LastReply, changedGas);
    EXPECT_EQ(s.link.EcuBlocks[8].Values[0], 0x33);
    EXPECT_EQ(s.link.EcuBlocks[3].LastReply, block3Before);
    EXPECT_EQ(s.map.FuelMap, mapBefore) << "no map sections: the map stays";
}

TEST_F(OfflineLoad, OneUnusableLineRefusesTheWholeFileWithItsMessage)
{
    // A good load first gives the state something to lose. It also brings the refresh count to
    // one, and the loop never clears that count, so a refresh during a refused load would show.
    LoadConfigurationFileOffline(*state, 18, write(full, QStringLiteral("a.cmx")));
    const QList<EcuBlock> blocksBefore = state->link.EcuBlocks;
    const MapData mapBefore = state->map;
    const QByteArray lockBitsBefore = state->tables.AdaptiveLockBits;
    const int refreshesBefore = errors.shown;

    const ConfigFileSection broken[] = {
        {ConfigKey::ComGas, {QStringLiteral("42ZZ")}},                   // not hex
        {ConfigKey::Blk3, {QStringLiteral("42014")}},                    // an odd number of digits
        hexSection(ConfigKey::Fw, QByteArray::fromHex("4201")),          // shorter than head + checksum
        hexSection(ConfigKey::Blk5, QByteArray::fromHex("42010531000102")), // not the 16 descriptor bytes
        hexSection(ConfigKey::Map0, QByteArray::fromHex("42017212000102")), // length byte of a whole chunk
        hexSection(ConfigKey::BitBloccaMappa, QByteArray(29, char(0x11))),  // one lock byte short
    };
    for (const ConfigFileSection& bad : broken) {
        SCOPED_TRACE(bad.key.toStdString());
        // Each round starts again from the good sections and swaps in one bad value, so the
        // refusal can be put down to that line.
        QList<ConfigFileSection> sections = full;
        for (ConfigFileSection& section : sections)
            if (section.key == bad.key)
                section = bad;
        prompts.shown.clear();
        LoadConfigurationFileOffline(*state, 18, write(sections, QStringLiteral("b.cmx")));
        EXPECT_EQ(prompts.shown.size(), 1);
        for (int b = 0; b < blocksBefore.size(); ++b) {
            EXPECT_EQ(state->link.EcuBlocks[b].LastReply, blocksBefore[b].LastReply) << b;
            EXPECT_EQ(state->link.EcuBlocks[b].Values, blocksBefore[b].Values) << b;
        }
        EXPECT_EQ(state->map.FuelMap, mapBefore.FuelMap);
        EXPECT_EQ(state->map.MapDescriptor, mapBefore.MapDescriptor);
        EXPECT_EQ(state->map.RpmAxisVector, mapBefore.RpmAxisVector);
        EXPECT_EQ(state->tables.AdaptiveLockBits, lockBitsBefore);
        EXPECT_EQ(errors.shown, refreshesBefore) << "nothing loaded, nothing to refresh";
    }
    // A key on the last line has no value: the rest of the file loads.
    QList<ConfigFileSection> lastKey = full;
    lastKey.append({ConfigKey::ObdErr, {}});
    prompts.shown.clear();
    LoadConfigurationFileOffline(*state, 18, write(lastKey, QStringLiteral("c.cmx")));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(OfflineLoad, AMissingFileLoadsAndRefreshesNothing)
{
    LoadConfigurationFileOffline(*state, 18, QDir(dir.path()).filePath(QStringLiteral("none.cmx")));
    EXPECT_TRUE(changedTargets(*state).blocks.empty());
    EXPECT_EQ(errors.shown, 0);
}

class RefusingHooks final : public ProgramHooks {
public:
    bool CanLoadConfigurationFile(CoreContext&, const QString&) override { return false; }
};

TEST_F(OfflineLoad, OnlyTheWholeLoadAsksWhetherTheFileFits)
{
    RefusingHooks refusing;
    state->session.Hooks = &refusing;
    const QString path = write(full);
    LoadConfigurationFileOffline(*state, 18, path);
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_TRUE(changedTargets(*state).blocks.empty());
    EXPECT_EQ(errors.shown, 0);

    // The state is still untouched after the refusal, so the blocks found now come from this
    // request alone. The prompt count stays at the one from request 18, which shows that 53 does
    // not ask the hook.
    LoadConfigurationFileOffline(*state, 53, path);
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(changedTargets(*state).blocks, (std::set<int> {7, 8, 9, 12, 13, 14, 16}));
}

TEST_F(OfflineLoad, TheOfflineTickLoadsTheFileAndClearsTheRequest)
{
    RecordingHooks hooks;
    state->session.Hooks = &hooks;
    state->session.SessionState = SessionStates::Offline;
    state->session.ConfigFileToLoad = write(full);
    state->link.PendingRequest = 17;
    // One tick has to do both jobs: load the file and hand the request to the hooks. The recording
    // hook leaves PendingRequest as it is, so the 0 expected below comes from the tick.
    Timer1_Timer(*state);
    EXPECT_EQ(state->map.FuelMap, ecu->fuelMap());
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(hooks.offline, QList<qint32> {17});
}

} // namespace
