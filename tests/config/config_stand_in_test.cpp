// Saving and loading configurations through the request executor against the
// real stand-in process and its simulated ECU.
#include "config/config_adapt.h"
#include "config/config_file.h"
#include "config/config_load.h"
#include "config/config_sections.h"
#include "link/ecu_frame.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "session/offline_config_load.h"
#include "session/session_tick.h"
#include "forms/frm_vepportsearch_ops.h"
#include "forms/mdi_frm_ops.h"
#include "base/hex.h"
#include "program/program_state.h"
#include "support/session_on_stand_in.h"
#include "support/posted_request.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The stand-in's tree with the default presets, and a program state
// connected through the session tick.
class ConfigOnStandIn : public SessionOnStandIn {
protected:
    // ASSERT_NO_FATAL_FAILURE stops SetUp when the connection fails; an assertion inside
    // connectSession would otherwise return from that helper alone. The connection has already
    // used the channel by the time a test starts, so tests note requests.size() as a mark and look
    // at what comes after it.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(connectSession("[ecu]\ndelay_scale = 0.01\n"));
        channel = &standIn.requests();
    }

    // Runs one request through the session tick.
    void run(qint32 request)
    {
        // One tick must both take the request and finish it, which PendingRequest back at 0 shows.
        // A failing ASSERT here leaves just this helper, so the calling test records the failure
        // and still runs on.
        postAsAPage(state->link, request);
        Timer1_Timer(*state);
        ASSERT_EQ(state->link.PendingRequest, 0);
    }
    void reconnect()
    {
        // A load leaves ConnectRequested at 1 and the next tick acts on it. The check comes first
        // because a tick without the request would not prove that the load had asked for the
        // connection.
        ASSERT_EQ(state->session.ConnectRequested, 1);
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    }
    QByteArray ecuFrame(quint8 command, const QByteArray& data)
    {
        QByteArray raw;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The reply
        // is taken from the link state, not from raw, and is returned by value so that a later
        // command cannot change the caller's copy.
        EXPECT_EQ(SendLinkCommand(*state, LINK_SEND_FRAME, buildEcuRequest(command, data), state->link.PipeTimeout, raw), 0);
        return state->link.server.LinkReplyPayload;
    }
    int mapCell(int index)
    {
        const QByteArray chunk = ecuFrame(CMD_READ_MAP, QByteArray::fromHex("00006E"));
        // The cells follow five leading bytes, so index 10 is byte 15 and needs a reply of at
        // least 16 bytes. A shorter reply gives -1, which no cell can hold since quint8 runs from
        // 0 to 255.
        return chunk.size() > 5 + index ? quint8(chunk[5 + index]) : -1;
    }
    void control(const QByteArray& lines)
    {
        ASSERT_TRUE(standIn.writeControl(lines));
        // The stand-in looks at the file at most ten times a second.
        QElapsedTimer waited;
        waited.start();
        // Events are pumped in steps while waiting. At ten looks a second, 400 ms spans about four
        // of them, so the new control line is in force before the test sends its next frame.
        while (waited.elapsed() < 400)
            clock.pumpEvents(50);
    }

    // Not owned here: it points at the recorder that standIn hands out, and is set once the
    // session is connected.
    RecordingLinkChannel* channel = nullptr;
};

// Saves the ECU with request 8, alters one map cell directly in the ECU, loads the file back with
// request 18, and checks the cell both in the ECU and in the program's own map.
TEST_F(ConfigOnStandIn, ASavedConfigurationRestoresAChangedEcu)
{
    const QString path = QDir(standIn.root()).filePath(QStringLiteral("car.cmx"));
    // Kept to show that the save leaves the link in the mode it found.
    const quint8 mode = state->link.server.LinkMode;
    state->requests.ConfigFileToSave = path;
    state->configFiles.ConfigSaveNote = QStringLiteral("stand-in");
    run(8);
    EXPECT_TRUE(prompts.shown.isEmpty());
    // The save takes the path out of the request state, so a later tick finds no file waiting to
    // be saved.
    EXPECT_TRUE(state->requests.ConfigFileToSave.isEmpty());
    EXPECT_EQ(state->link.server.LinkMode, mode);
    const QStringList lines = *ReadConfigFileLines(path);
    QString blk6;
    ASSERT_TRUE(ReadLineAfterKey(path, ConfigKey::Blk6, blk6));
    QByteArray raw;
    // The Blk6 section belongs to index 15 of EcuBlocks, not to index 6. The block is read afresh
    // and its whole reply, written as hex, must equal the line in the file.
    ASSERT_EQ(SendLinkCommand(*state, LINK_SEND_FRAME, HexToBytes(state->link.EcuBlocks[15].RequestFrame),
                              state->link.PipeTimeout, raw),
              0);
    EXPECT_EQ(blk6, BytesToHex(state->link.server.LinkReplyPayload));
    const int cell = mapCell(10);
    ASSERT_GE(cell, 0);

    // The ECU changes; the file loaded back (request 18) restores it.
    QByteArray chunk = ecuFrame(CMD_READ_MAP, QByteArray::fromHex("00006E")).mid(5, 110);
    // The changed cell must still fit a byte, so the starting value may be 248 at most: 250 + 7
    // would be stored as 1 and the check for 257 below would fail.
    chunk[10] = char(cell + 7);
    ecuFrame(CMD_WRITE_MAP, QByteArray::fromHex("00006E") + chunk);
    ASSERT_EQ(mapCell(10), cell + 7);
    // Taken after the direct reads and the write above, so that those frames do not count as part
    // of the load.
    const qsizetype mark = channel->requests.size();
    state->session.ConfigFileToLoad = path;
    run(18);
    EXPECT_TRUE(prompts.shown.isEmpty());
    const QList<int> sent = channel->frameCommands(mark);
    EXPECT_TRUE(sent.contains(0x87));
    EXPECT_FALSE(sent.contains(0x89));
    EXPECT_FALSE(sent.contains(0x52));
    // The load is stored once at its end, however many frames it wrote before.
    EXPECT_EQ(sent.count(CMD_STORE), 1);
    reconnect();
    EXPECT_EQ(mapCell(10), cell);
    // FuelMap holds char, so the expected value is cast too: where char is signed, a cell of 200
    // is held as -56 and would not equal the int 200.
    EXPECT_EQ(state->map.FuelMap[10], char(cell));
}

// Compares the complete ordered list of frames, so an extra, missing or misplaced frame fails, not
// just a wrong one.
TEST_F(ConfigOnStandIn, TheMapAndCompensationLoadsSendTheirFramesOnly)
{
    const QString preset = state->startup.config.DefaultLpgPresetPath;
    struct {
        qint32 request;
        QList<int> frames;
    } cases[] = {
        {17, {0x13, 0x13, 0x13, 0x13, 0x13, 0x4C, 0x4C, 0x4F, 0x4F, 0x15}},
        {53, {0x3A, 0x39, 0x3B, 0x5E, 0x77, 0x15}},
    };
    // The preset's adaptive bit brings the block-2 rewrite after the store.
    QString block2;
    ASSERT_TRUE(ReadLineAfterKey(preset, ConfigKey::Blk2, block2));
    const std::optional<QByteArray> block2Data = sectionFrameData(block2);
    // The size check guards the at(2) below, which needs at least three data bytes.
    ASSERT_TRUE(block2Data && block2Data->size() > 2);
    // Tests one bit of the third data byte: 0x05 gives true, 0x03 gives false.
    const bool adaptiveBit = (quint8(block2Data->at(2)) & 0x04) != 0;
    for (const auto& c : cases) {
        const qsizetype mark = channel->requests.size();
        state->session.ConfigFileToLoad = preset;
        run(c.request);
        // With the bit set, two more frames follow the store: request 17 goes from 10 frames to 12
        // and request 53 from 6 to 8.
        const QList<int> expected = adaptiveBit ? c.frames + QList<int> {0x0D, 0x10} : c.frames;
        EXPECT_EQ(channel->frameCommands(mark), expected) << c.request;
        EXPECT_TRUE(prompts.shown.isEmpty()) << c.request;
        // Must come before the next case, which needs an online session; its own frames fall ahead
        // of the next mark.
        reconnect();
    }
}

// The ECU leaves the map write unanswered. The load must end there with one message, since a store
// after a partial write would keep a mixed configuration.
TEST_F(ConfigOnStandIn, AFrameThatFailsStopsTheLoadBeforeTheStore)
{
    control("silent_commands = 13\n");
    const qsizetype mark = channel->requests.size();
    state->session.ConfigFileToLoad = state->startup.config.DefaultLpgPresetPath;
    run(17);
    const QList<int> sent = channel->frameCommands(mark);
    EXPECT_FALSE(sent.contains(CMD_STORE));
    // One map write, where a full load sends several, shows that the load neither repeats the
    // frame nor goes on to the next chunk.
    EXPECT_EQ(sent.count(CMD_WRITE_MAP), 1);
    ASSERT_EQ(prompts.shown.size(), 1);
}

// What the ECU holds of what a load writes: the map, the axis vectors and
// the blocks behind the framed sections, read back.
QByteArray readBackEcu(ProgramState& state)
{
    QByteArray image;
    // Each reply is appended at once because the next command replaces LinkReplyPayload. The
    // joined bytes let a caller compare the ECU before and after with a single ==.
    const auto read = [&](const QByteArray& request) {
        QByteArray raw;
        EXPECT_EQ(SendLinkCommand(state, LINK_SEND_FRAME, request, state.link.PipeTimeout, raw), 0);
        image += state.link.server.LinkReplyPayload;
    };
    // Taking the first two bytes low byte first, the chunks start at 0, 110, 220, 330 and 440. The
    // third byte is 110 (0x6E) four times and then 112 (0x70), so they join without a gap.
    for (const char* address : {"00006E", "6E006E", "DC006E", "4A016E", "B80170"})
        read(buildEcuRequest(CMD_READ_MAP, QByteArray::fromHex(address)));
    read(buildEcuRequest(CMD_READ_RPM_AXIS, QByteArray::fromHex("000040")));
    read(buildEcuRequest(CMD_READ_TINJ_AXIS, QByteArray::fromHex("00005A")));
    for (int block : {2, 3, 6, 8, 15})
        read(HexToBytes(state.link.EcuBlocks[block].RequestFrame));
    return image;
}

QString& valueOf(QStringList& lines, const QString& key) { return lines[lines.indexOf(key) + 1]; }

// One way to spoil a good file: a label for the failure trace, the edit itself, and the requests
// to try it with.
struct Damage {
    const char* what;
    std::function<void(QStringList&)> apply;
    QList<qint32> requests; // the loads that take the damaged section
};

// The edits differ in what gives them away: a character outside hex, an odd number of digits, or
// whole bytes too few or too many, where the digits are valid and just the length is wrong.
const Damage Damages[] = {
    {"one bad character in a map chunk", [](QStringList& l) { valueOf(l, ConfigKey::Map2)[40] = QLatin1Char('G'); },
     {17, 18}},
    {"one hex digit missing", [](QStringList& l) { valueOf(l, ConfigKey::Map1).remove(40, 1); }, {17, 18}},
    {"the file cut inside a section",
     [](QStringList& l) {
         const qsizetype at = l.indexOf(ConfigKey::Map2) + 1;
         // Keeps the first half of the value and then drops the lines after it, as if writing had
         // stopped there.
         l[at].truncate(l[at].size() / 2);
         l = l.mid(0, at + 1);
     },
     {17, 18}},
    {"a section of text", [](QStringList& l) { valueOf(l, ConfigKey::ComGas) = QStringLiteral("NOT HEX AT ALL"); },
     {18, 53}},
    {"an axis vector one byte short", [](QStringList& l) { valueOf(l, ConfigKey::VetTinj1).remove(20, 2); }, {17, 18}},
    {"a table one byte long", [](QStringList& l) { valueOf(l, ConfigKey::TRisultExt) += QStringLiteral("00"); }, {18}},
};

// Applies each damage to a fresh copy of a file saved from this ECU, so the damage is the sole
// difference from a file that loads. The online load must send no frame and the offline load must
// leave memory alone, both with the same message.
TEST_F(ConfigOnStandIn, ADamagedFileIsRefusedWholeOnlineAndOfflineAndNothingIsSent)
{
    const QString saved = QDir(standIn.root()).filePath(QStringLiteral("car.cmx"));
    state->requests.ConfigFileToSave = saved;
    run(8);
    const QStringList good = *ReadConfigFileLines(saved);
    const QString box = UnusableConfigurationText(*state);
    ASSERT_FALSE(box.isEmpty());
    const QByteArray ecuBefore = readBackEcu(*state);

    for (const Damage& d : Damages) {
        SCOPED_TRACE(d.what);
        QStringList lines = good;
        d.apply(lines);
        // Named like a preset, so that the family check lets it through.
        const QString path = QDir(standIn.root()).filePath(QStringLiteral("damaged.xmx"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines.join(QStringLiteral("\r\n")).toLatin1());
        file.close();
        for (qint32 request : d.requests) {
            SCOPED_TRACE(request);
            // Prompts pile up over the requests, so they are cleared for the count of one to mean
            // this load.
            prompts.shown.clear();
            const qsizetype mark = channel->requests.size();
            state->session.ConfigFileToLoad = path;
            run(request);
            EXPECT_TRUE(channel->frameCommands(mark).isEmpty());
            ASSERT_EQ(prompts.shown.size(), 1);
            EXPECT_EQ(prompts.shown[0].text, box);
            // Asked first because reconnect() itself fails when no connection was requested.
            if (state->session.ConnectRequested)
                reconnect();
        }
        EXPECT_EQ(readBackEcu(*state), ecuBefore);

        // Offline the same file changes none of the images in memory.
        const QList<EcuBlock> blocks = state->link.EcuBlocks;
        const QByteArray map = state->map.FuelMap;
        prompts.shown.clear();
        LoadConfigurationFileOffline(*state, 18, path);
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, box);
        EXPECT_EQ(state->map.FuelMap, map);
        for (int b = 0; b < blocks.size(); ++b)
            EXPECT_EQ(state->link.EcuBlocks[b].LastReply, blocks[b].LastReply) << b;
    }
}

TEST_F(ConfigOnStandIn, RandomBytesNamedLikeAConfigurationAreRefusedWithNothingSent)
{
    QByteArray noise(3000, '\0');
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    QRandomGenerator random(20261217);
    for (char& c : noise)
        c = char(random.bounded(256));
    const QString path = QDir(standIn.root()).filePath(QStringLiteral("noise.xmx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(noise);
    file.close();
    const QByteArray ecuBefore = readBackEcu(*state);
    const qsizetype mark = channel->requests.size();
    state->session.ConfigFileToLoad = path;
    run(18);
    EXPECT_TRUE(channel->frameCommands(mark).isEmpty());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, UnusableConfigurationText(*state));
    reconnect();
    EXPECT_EQ(readBackEcu(*state), ecuBefore);
}

// A refusal is an answer, unlike the silence tested earlier. The load still ends at the first map
// write, but asks for no new connection and shows the dictionary's text 29.
TEST_F(ConfigOnStandIn, AFrameTheEcuRefusesFailsTheLoadAndGivesTheLinkModeBack)
{
    control("refused_commands = 13\n");
    const quint8 mode = state->link.server.LinkMode;
    const qsizetype mark = channel->requests.size();
    state->session.ConfigFileToLoad = state->startup.config.DefaultLpgPresetPath;
    run(17);
    const QList<int> sent = channel->frameCommands(mark);
    EXPECT_EQ(sent, QList<int> {CMD_WRITE_MAP});
    EXPECT_EQ(state->session.ConnectRequested, 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, state->language.LanguageDictionary.currentText(29));
    // Two mode commands, one into the load's mode and one back; the next check confirms that the
    // second restored the starting mode.
    EXPECT_EQ(channel->commands(LINK_SET_MODE, mark), 2);
    EXPECT_EQ(state->link.server.LinkMode, mode);
}

} // namespace
