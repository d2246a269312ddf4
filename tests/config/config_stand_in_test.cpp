// Saving and loading configurations through the request executor against the
// real stand-in process and its simulated ECU.
#include "config/config_file.h"
#include "config/config_sections.h"
#include "editions/edition.h"
#include "link/ecu_frame.h"
#include "link/link_channel.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "session/session_tick.h"
#include "shell/frm_vepportsearch_ops.h"
#include "shell/mdi_frm_ops.h"
#include "startup/dev_lister.h"
#include "startup/hex.h"
#include "startup/program_state.h"
#include "support/recording_prompts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Remembers every request on its way to the stand-in.
class RecordingChannel final : public LinkChannel {
public:
    explicit RecordingChannel(std::unique_ptr<LinkChannel> inner) : inner_(std::move(inner)) {}
    bool write(const QByteArray& bytes, QString& error) override
    {
        LinkRequest request;
        if (decodeLinkRequest(bytes, request))
            requests.append(request);
        return inner_->write(bytes, error);
    }
    qint64 bytesAvailable() override { return inner_->bytesAvailable(); }
    QByteArray readAll() override { return inner_->readAll(); }
    void discardPending() override { inner_->discardPending(); }
    void waitForBytes(Clock& clock, int maxWaitMs) override { inner_->waitForBytes(clock, maxWaitMs); }

    // The commands of the ECU frames sent since the mark.
    QList<int> framesSince(qsizetype mark) const
    {
        QList<int> out;
        for (qsizetype i = mark; i < requests.size(); ++i)
            if (requests[i].command == LINK_SEND_FRAME && requests[i].text.size() > 3)
                out.append(quint8(requests[i].text[3]));
        return out;
    }
    QList<LinkRequest> requests;

private:
    std::unique_ptr<LinkChannel> inner_;
};

class NoSerialDevices final : public SerialDeviceSource {
public:
    Listing presentDevices() override { return {}; }
};

class QuietMainWindow final : public MDIFrmOps {};
class QuietPortSearch final : public FRM_VEPPortSearchOps {};

// A private install tree with the staged stand-in, its dictionary and the
// default presets, and a program state connected through the session tick.
class ConfigOnStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QDir root(dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("lng")));
        bin = root.filePath(QStringLiteral("bin"));
        const QString stage = QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD/");
        for (const QString& name : {QStringLiteral("Nostrel"), QStringLiteral("SetObd.ini")})
            ASSERT_TRUE(QFile::copy(stage + QStringLiteral("bin/") + name, QDir(bin).filePath(name)));
        for (const QString& name : {QStringLiteral("06 LPG_STL14.xmx"), QStringLiteral("02 CNG_STM14.xmx")})
            ASSERT_TRUE(QFile::copy(stage + QStringLiteral("lng/") + name, root.filePath(QStringLiteral("lng/")) + name));
        QFile ini(QDir(bin).filePath(QStringLiteral("linkserver.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[ecu]\ndelay_scale = 0.01\n");
        ini.close();

        state = std::make_unique<ProgramState>(edition, clock, prompts);
        SilentPrompts quiet;
        ASSERT_TRUE(LoadMessageDictionary(QDir(bin).filePath(QStringLiteral("SetObd.ini")), state->link, clock, quiet));
        StartLinkServer(*state, bin);
        auto recording = std::make_unique<RecordingChannel>(std::move(state->link.server.channel));
        channel = recording.get();
        state->link.server.channel = std::move(recording);

        StartupPaths& p = state->startup.paths;
        p.MessageDictionaryPath = QDir(bin).filePath(QStringLiteral("SetObd.ini"));
        p.PortComPath = QDir(bin).filePath(QStringLiteral("PortCom.ini"));
        p.LanguageFolder = root.filePath(QStringLiteral("lng/"));
        p.PresetSuffix = QStringLiteral(".xmx");
        p.TempConfigPath = QDir(bin).filePath(QStringLiteral("mx.tmp"));
        state->startup.config.DefaultLpgPresetPath = p.LanguageFolder + QStringLiteral("06 LPG_STL14.xmx");
        state->startup.config.DefaultCngPresetPath = p.LanguageFolder + QStringLiteral("02 CNG_STM14.xmx");
        state->startup.values.FaultVersionId = QByteArray::fromHex("420104210066");
        state->session.SerialDevices = &devices;
        state->forms.MDIFrm = &mainWindow;
        state->forms.FRM_VEPPortSearch = &banner;
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    }

    void TearDown() override
    {
        if (state && state->link.server.channel && state->session.ExitRequested == 0)
            SendLinkCommand(*state, LINK_QUIT, {}, state->link.PipeTimeout);
    }

    // Runs one request through the session tick.
    void run(qint32 request)
    {
        state->link.PendingRequest = request;
        Timer1_Timer(*state);
        ASSERT_EQ(state->link.PendingRequest, 0);
    }
    void reconnect()
    {
        ASSERT_EQ(state->session.ConnectRequested, 1);
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    }
    QByteArray ecuFrame(quint8 command, const QByteArray& data)
    {
        QByteArray raw;
        EXPECT_EQ(SendLinkCommand(*state, LINK_SEND_FRAME, buildEcuRequest(command, data), state->link.PipeTimeout, raw), 0);
        return state->link.server.LinkReplyPayload;
    }
    int mapCell(int index)
    {
        const QByteArray chunk = ecuFrame(CMD_READ_MAP, QByteArray::fromHex("00006E"));
        return chunk.size() > 5 + index ? quint8(chunk[5 + index]) : -1;
    }
    void control(const QByteArray& lines)
    {
        QFile file(QDir(bin).filePath(QStringLiteral("linkserver.control")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines);
        file.close();
        // The stand-in looks at the file at most ten times a second.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 400)
            clock.pumpEvents(50);
    }

    QTemporaryDir dir;
    QString bin;
    Edition edition = makeFirstEdition();
    RealClock clock;
    RecordingPrompts prompts;
    NoSerialDevices devices;
    QuietMainWindow mainWindow;
    QuietPortSearch banner;
    std::unique_ptr<ProgramState> state;
    RecordingChannel* channel = nullptr;
};

TEST_F(ConfigOnStandIn, ASavedConfigurationRestoresAChangedEcu)
{
    const QString path = QDir(dir.path()).filePath(QStringLiteral("car.cmx"));
    const quint8 mode = state->link.server.LinkMode;
    state->requests.ConfigFileToSave = path;
    state->configFiles.ConfigSaveNote = QStringLiteral("stand-in");
    run(8);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_TRUE(state->requests.ConfigFileToSave.isEmpty());
    EXPECT_EQ(state->link.server.LinkMode, mode);
    const QStringList lines = *ReadConfigFileLines(path);
    QString blk6;
    ASSERT_TRUE(ReadLineAfterKey(path, ConfigKey::Blk6, blk6));
    QByteArray raw;
    ASSERT_EQ(SendLinkCommand(*state, LINK_SEND_FRAME, HexToBytes(state->link.EcuBlocks[15].RequestFrame),
                              state->link.PipeTimeout, raw),
              0);
    EXPECT_EQ(blk6, BytesToHex(state->link.server.LinkReplyPayload));
    const int cell = mapCell(10);
    ASSERT_GE(cell, 0);

    // The ECU changes; the file loaded back (request 18) restores it.
    QByteArray chunk = ecuFrame(CMD_READ_MAP, QByteArray::fromHex("00006E")).mid(5, 110);
    chunk[10] = char(cell + 7);
    ecuFrame(CMD_WRITE_MAP, QByteArray::fromHex("00006E") + chunk);
    ASSERT_EQ(mapCell(10), cell + 7);
    const qsizetype mark = channel->requests.size();
    state->session.ConfigFileToLoad = path;
    run(18);
    EXPECT_TRUE(prompts.shown.isEmpty());
    const QList<int> sent = channel->framesSince(mark);
    EXPECT_TRUE(sent.contains(0x87));
    EXPECT_FALSE(sent.contains(0x89));
    EXPECT_FALSE(sent.contains(0x52));
    EXPECT_EQ(sent.count(CMD_STORE), 1);
    reconnect();
    EXPECT_EQ(mapCell(10), cell);
    EXPECT_EQ(state->map.FuelMap[10], char(cell));
}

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
    for (const auto& c : cases) {
        const qsizetype mark = channel->requests.size();
        state->session.ConfigFileToLoad = preset;
        run(c.request);
        QList<int> sent = channel->framesSince(mark);
        // The preset's adaptive bit brings the block-2 rewrite.
        if (sent.size() == c.frames.size() + 2)
            EXPECT_EQ(sent.mid(sent.size() - 2), (QList<int> {0x0D, 0x10})) << c.request;
        EXPECT_EQ(sent.mid(0, c.frames.size()), c.frames) << c.request;
        EXPECT_TRUE(prompts.shown.isEmpty()) << c.request;
        reconnect();
    }
}

TEST_F(ConfigOnStandIn, AFrameThatFailsStopsTheLoadBeforeTheStore)
{
    control("silent_commands = 13\n");
    const qsizetype mark = channel->requests.size();
    state->session.ConfigFileToLoad = state->startup.config.DefaultLpgPresetPath;
    run(17);
    const QList<int> sent = channel->framesSince(mark);
    EXPECT_FALSE(sent.contains(CMD_STORE));
    EXPECT_EQ(sent.count(CMD_WRITE_MAP), 1);
    ASSERT_EQ(prompts.shown.size(), 1);
}

} // namespace
