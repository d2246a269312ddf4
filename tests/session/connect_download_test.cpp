/*
 * Runs the connection and the live polling against a simulated ECU. A timer tick, or ConnectEcu
 * called directly, searches the ports, identifies the ECU, downloads its blocks and decodes them
 * into the shared state, with presets filling in what old firmware lacks. The tests steer this
 * from inside: the channel's tamper function changes or drops replies, and the banner's message
 * callback sets LinkLost at a chosen message. Since the connection runs to its end within the
 * call, these must be in place beforehand. The polling tests connect first and then call single
 * polling steps.
 */
#include "session_fakes.h"
#include "support/sim_ecu_fixture.h"

#include "config/config_file.h"
#include "link/ecu_frame.h"
#include "session/connect_ecu.h"
#include "session/full_download.h"
#include "session/live_polling.h"
#include "session/session_tick.h"
#include "base/hex.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/forms.h"

#include <QFile>

namespace {

// Joins the simulated ECU with recording fakes for the window, the banner and the hooks.
class ConnectDownload : public SimEcuFixture<> {
protected:
    void SetUp() override
    {
        // The base class has to prepare state before the fakes can be linked into it. Some tests
        // call SetUp again for each table row to start afresh; the fakes are members and are not
        // recreated by that.
        SimEcuFixture::SetUp();
        state->forms.MDIFrm = &mainWindow;
        state->forms.FRM_VEPPortSearch = &banner;
        state->session.Hooks = &hooks;
    }

    void connect()
    {
        // The request flag is what makes this one tick carry out the whole connection, so the
        // result can be checked as soon as the call returns.
        state->session.ConnectRequested = 1;
        Timer1_Timer(*state);
    }

    // The ECU's reply to one block read, as the simulated ECU gives it now.
    QByteArray ecuReply(int block)
    {
        // Asks the ECU directly, past the channel, so the recorded frames and command counts stay
        // unchanged. The result reflects the ECU's values at this moment.
        return ecu->handle(HexToBytes(state->link.EcuBlocks[block].RequestFrame), 0).frame;
    }

    // Gives the block a long field whose last byte is the reply's last byte,
    // so that a reply one byte short cannot supply it.
    void endWithLongField(int block)
    {
        EcuBlock& b = state->link.EcuBlocks[block];
        const qsizetype fields = b.FieldTypes.size();
        // The field arrays have to grow first, because the next lines write at the old size, one
        // past the former end.
        resizeBlockFields(b, fields + 1);
        b.FieldTypes[fields] = QStringLiteral("SL");
        // The field is four bytes long, so a reply of 60 bytes gives position 56 and the field
        // covers bytes 56 to 59.
        b.FieldPositions[fields] = static_cast<qint32>(ecuReply(block).size()) - 4;
        b.FieldScales[fields] = 1;
    }

    RecordingWindow mainWindow;
    ScriptedPortSearch banner;
    RecordingHooks hooks;
};

TEST_F(ConnectDownload, ACompleteDownloadDecodesEveryBlockAndTakesTheMapAxesAndTables)
{
    // Starts at 1 so that the 0 expected after the download proves that the connection cleared it.
    state->session.OfflineDefaultsPending = 1;
    state->map.FuelMapUndoValid = 1; // an edit of an earlier connection
    connect();

    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(state->session.OfflineDefaultsPending, 0);
    EXPECT_EQ(state->link.EcuBlocks[0].LastReply, ecu->identity());
    // Block 0 holds the identity and is checked above. The others are compared by their first five
    // bytes, and block 3 below by its whole reply.
    for (int b = 1; b < EcuBlockCount; ++b)
        EXPECT_EQ(state->link.EcuBlocks[b].LastReply.mid(0, 5), ecuReply(b).mid(0, 5)) << b;
    EXPECT_EQ(state->link.EcuBlocks[3].LastReply, ecuReply(3));
    EXPECT_EQ(state->map.FuelMap, ecu->fuelMap());
    EXPECT_EQ(state->map.FuelMapUndoValid, 0) << "nothing of this map to undo";
    EXPECT_EQ(state->map.MapDescriptor, ecu->mapDescriptor());
    EXPECT_EQ(state->map.RpmAxisVector, ecu->rpmVector());
    EXPECT_EQ(state->map.InjTimeAxisVector, ecu->injVector());
    EXPECT_EQ(state->map.RpmAxis[1], 8);
    EXPECT_EQ(state->tables.AdaptiveLockBits.size(), AdaptiveLockBitsLength);
    EXPECT_EQ(state->tables.AdaptiveHistogram.size(), AdaptiveTableLength);
    EXPECT_EQ(state->session.HardwareGeneration, HardwareGenerations::Hw5);
    EXPECT_TRUE(state->tables.FirmwareFeatures[FirmwareFeatureEuro6]);
    EXPECT_EQ(state->session.GuidedTestStates[13], 2);
    EXPECT_EQ(banner.shows, 1);
    EXPECT_EQ(banner.hides, 1);
    EXPECT_EQ(banner.toggles, 10);
    EXPECT_TRUE(banner.visible);
    // A single opening shows that the download went through without a retry.
    EXPECT_EQ(channel->count(LINK_OPEN_PORT), 1);
    EXPECT_EQ(channel->count(LINK_PROFILE_CABLE), 1);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(mainWindow.pages, QList<int> {16}) << "the start menu is shown again";
}

// The banner takes the place of the switch panel and the dashboard strip
// while it is shown.
TEST_F(ConnectDownload, TheBannerReplacesTheSwitchPanelAndTheStripWhileItSearches)
{
    // All three fakes append to this one list, so it records their order relative to each other
    // and not just that each call happened.
    QStringList order;
    struct Strip final : FRM_VEPDashBoardOps {
        QStringList* order = nullptr;
        void Show() override { order->append(QStringLiteral("strip shown")); }
        void Hide() override { order->append(QStringLiteral("strip hidden")); }
    } strip;
    struct Panel final : FrmCommutatoreOps {
        QStringList* order = nullptr;
        void Show() override { order->append(QStringLiteral("panel shown")); }
        void Hide() override { order->append(QStringLiteral("panel hidden")); }
    } panel;
    strip.order = &order;
    panel.order = &order;
    state->forms.FRM_VEPDashBoard = &strip;
    state->forms.FrmCommutatore = &panel;
    banner.onMessage = [&](int n) {
        // Later messages are ignored, so the search leaves one entry between hiding and showing.
        // The strip and the panel come back in the reverse of the order in which they were hidden.
        if (n == 1)
            order.append(QStringLiteral("searching"));
    };

    connect();

    EXPECT_EQ(order, (QStringList {QStringLiteral("panel hidden"), QStringLiteral("strip hidden"),
                                   QStringLiteral("searching"), QStringLiteral("strip shown"),
                                   QStringLiteral("panel shown")}));
}

// A bad first answer to the pressure-compensation read: the download starts
// again on the same port, says nothing, and completes.
TEST_F(ConnectDownload, ABadReplyDuringTheDownloadIsRetriedSilently)
{
    struct Case {
        const char* name;
        // Returns the changed reply, or an empty optional when the ECU is to stay silent.
        std::function<std::optional<QByteArray>(QByteArray)> spoil;
    };
    const QList<Case> cases {
        {"short", [](QByteArray r) -> std::optional<QByteArray> { return r.left(30); }},
        {"wrong command", [](QByteArray r) -> std::optional<QByteArray> {
             // Byte 3 carries the command, so the length stays right and just the command check
             // can reject the reply.
             r[3] = char(0x37);
             return r;
         }},
        {"ECU silent", [](QByteArray) -> std::optional<QByteArray> { return std::nullopt; }},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh state and channel; otherwise the openings of earlier rows would
        // add to the expected count of 2.
        SetUp();
        const QByteArray pressureRead = HexToBytes(state->link.EcuBlocks[9].RequestFrame);
        int spoiled = 0;
        channel->port().tamper = [&](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
            // The counter moves only when the request is the pressure read, because && stops
            // before it for other requests. So the first such read is spoiled and the second
            // attempt gets the true reply.
            if (request == pressureRead && spoiled++ == 0)
                return c.spoil(reply);
            return reply;
        };
        const QList<qint32> pressureBefore = state->link.EcuBlocks[9].Values;

        // The retry shows no prompt, so the log on stderr is the one place where the failed block
        // can be seen.
        testing::internal::CaptureStderr();
        connect();
        const std::string log = testing::internal::GetCapturedStderr();

        EXPECT_EQ(state->session.SessionState, SessionStates::Online) << c.name;
        EXPECT_EQ(channel->count(LINK_OPEN_PORT), 2) << c.name << ": one retry on the same port";
        EXPECT_NE(log.find("block 9"), std::string::npos) << c.name << ": " << log;
        EXPECT_TRUE(prompts.shown.isEmpty()) << c.name;
        // Changed values show that the second reply was decoded, not merely received.
        EXPECT_NE(state->link.EcuBlocks[9].Values, pressureBefore) << c.name;
        EXPECT_EQ(state->link.EcuBlocks[9].LastReply, ecuReply(9)) << c.name;
    }
}

// The cut reply still contains the start of the last field, so a length check that looked at field
// positions without their widths would accept it.
TEST_F(ConnectDownload, AReplyOneByteShortOfALongFieldIsRetried)
{
    endWithLongField(9);
    const QByteArray pressureRead = HexToBytes(state->link.EcuBlocks[9].RequestFrame);
    int spoiled = 0;
    channel->port().tamper = [&](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        if (request == pressureRead && spoiled++ == 0)
            return reply.left(reply.size() - 1);
        return reply;
    };
    testing::internal::CaptureStderr();
    connect();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(channel->count(LINK_OPEN_PORT), 2) << "one retry on the same port";
    EXPECT_EQ(state->link.EcuBlocks[9].LastReply, ecuReply(9));
}

TEST_F(ConnectDownload, AFailedStepSkipsTheRestAndDecodesNothing)
{
    const QByteArray pressureRead = HexToBytes(state->link.EcuBlocks[9].RequestFrame);
    // Unlike in the retry tests, the pressure read is dropped on every attempt, so the download
    // cannot complete and the stop below has to end it.
    channel->port().tamper = [&](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        if (request == pressureRead)
            return std::nullopt;
        return reply;
    };
    // STOP on the second attempt's port message.
    banner.onMessage = [&](int n) {
        if (n == 3)
            state->session.LinkLost = 1;
    };
    const QByteArray leanOutRead = HexToBytes(state->link.EcuBlocks[13].RequestFrame);
    // Called directly instead of through the timer, so the state can be seen as the connection
    // leaves it: still Connecting, with the stop flag set.
    ConnectEcu(*state);

    EXPECT_EQ(state->session.SessionState, SessionStates::Connecting);
    EXPECT_EQ(state->session.LinkLost, 1);
    EXPECT_FALSE(channel->frames().contains(leanOutRead)) << "block 13 is never read";
    EXPECT_TRUE(state->link.EcuBlocks[3].LastReply.isEmpty()) << "nothing decoded";
    EXPECT_EQ(state->tables.AdaptiveLockBits, QByteArray()) << "fallback from the (absent) preset";
}

TEST_F(ConnectDownload, StopDuringTheSearchGoesOfflineAndLoadsTheDefaultPresetInTheSameTick)
{
    // Without an answer to this command an attempt gets no further than its port message, so
    // message 4 belongs to the fourth opening. That opening is still carried out after the stop is
    // set, hence the count of 4 below.
    ecu->faults().silentCommands.insert(0x21);
    // The preset holds the one section for block 8, taken from the simulated ECU, so the reply
    // found in block 8 afterwards can be compared byte for byte.
    QList<ConfigFileSection> preset {hexSection(ConfigKey::ComGas, ecuReply(8))};
    const QString path = QDir(dir.path()).filePath(QStringLiteral("default.xmx"));
    ASSERT_TRUE(WriteConfigFile(path, preset));
    state->startup.config.DefaultLpgPresetPath = path;
    state->session.OfflineDefaultsPending = 1;
    banner.onMessage = [&](int n) {
        if (n == 4)
            state->session.LinkLost = 1;
    };

    connect();

    EXPECT_EQ(state->session.SessionState, SessionStates::Offline);
    EXPECT_EQ(state->link.EcuBlocks[8].LastReply, ecuReply(8));
    // Loading the defaults must leave no request pending, since no ECU is connected.
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(state->session.OfflineDefaultsPending, 0);
    EXPECT_EQ(channel->count(LINK_OPEN_PORT), 4);
    EXPECT_EQ(banner.hides, 1);
}

TEST_F(ConnectDownload, TheStoredPortIsTriedSixTimesThenEveryPort)
{
    class TwoPorts final : public SerialDeviceSource {
    public:
        Listing presentDevices() override
        {
            Listing l;
            // The device path ends in 6, but the port is opened as number 7.
            l.devices.append(serialDeviceFor(QStringLiteral("/dev/ttyS6"), QStringLiteral("Serial"), 1));
            return l;
        }
    } twoPorts;
    state->session.SerialDevices = &twoPorts;
    QFile port(state->startup.paths.PortComPath);
    ASSERT_TRUE(port.open(QIODevice::WriteOnly));
    // The blanks and the line end around the number check that reading the stored port tolerates
    // them.
    port.write(" 7 \r\n");
    // Closing writes the buffered text to disk; readStoredPort below opens the file on its own.
    port.close();
    qint32 stored = 0;
    ASSERT_TRUE(readStoredPort(state->startup.paths.PortComPath, stored));
    ASSERT_EQ(stored, 7);
    ecu->faults().silentCommands.insert(0x21);
    banner.onMessage = [&](int n) {
        if (n == 10)
            state->session.LinkLost = 1;
    };

    ConnectEcu(*state);

    QList<int> opened;
    // The port number travels as the first byte of the request's text, so the openings can be
    // listed in their order.
    for (const LinkRequest& r : channel->commands) {
        if (r.command == LINK_OPEN_PORT)
            opened.append(quint8(r.text[0]));
    }
    // Six openings of the stored port 7, then the general search, which alternates between ports 0
    // and 7 until the stop at message 10.
    EXPECT_EQ(opened, (QList<int> {7, 7, 7, 7, 7, 7, 0, 7, 0, 7}));
    EXPECT_EQ(channel->count(LINK_SET_FIRMWARE_IDS), opened.size());
}

TEST_F(ConnectDownload, AStoredPortThatIsNotListedSearchesEveryPortFromTheLowest)
{
    class OnePort final : public SerialDeviceSource {
    public:
        Listing presentDevices() override
        {
            Listing l;
            l.devices.append(serialDeviceFor(QStringLiteral("/dev/ttyS6"), QStringLiteral("Serial"), 1));
            return l;
        }
    } onePort;
    state->session.SerialDevices = &onePort;
    QFile port(state->startup.paths.PortComPath);
    ASSERT_TRUE(port.open(QIODevice::WriteOnly));
    // Port 9 is not among the listed ports, so the six preferred attempts are left out and the
    // search starts at 0.
    port.write("9\r\n");
    port.close();
    ecu->faults().silentCommands.insert(0x21);
    banner.onMessage = [&](int n) {
        if (n == 5)
            state->session.LinkLost = 1;
    };

    ConnectEcu(*state);

    QList<int> opened;
    for (const LinkRequest& r : channel->commands) {
        if (r.command == LINK_OPEN_PORT)
            opened.append(quint8(r.text[0]));
    }
    EXPECT_EQ(opened, (QList<int> {0, 7, 0, 7, 0}));
}

TEST_F(ConnectDownload, AFaultIdentityEndsTheSearchAndTheFirmwarePageOpens)
{
    struct Pages final : FRM_VEPMenuTop2Ops {
        void BUT_Menu_Click(int i) override { clicked.append(i); }
        QList<int> clicked;
    } menu;
    state->forms.FRM_VEPMenuTop2 = &menu;
    // In this mode the ECU answers with the fault identity, which is a valid end of the search:
    // the port is opened once and no block download follows.
    ecu->enterBootLoader();
    // A leftover value from before, so that the 0 expected below shows it was cleared.
    state->link.EcuBlocks[1].Values[32] = 900;

    connect();

    // The state stays Connecting, although the tick has ended, because the firmware page has been
    // opened instead.
    EXPECT_EQ(state->session.SessionState, SessionStates::Connecting);
    EXPECT_EQ(state->link.EcuBlocks[0].LastReply, state->startup.values.FaultVersionId);
    EXPECT_EQ(state->link.EcuBlocks[1].Values[32], 0);
    EXPECT_EQ(menu.clicked, QList<int> {6});
    EXPECT_TRUE(state->session.FirmwareDateDiffers);
    EXPECT_EQ(channel->count(LINK_OPEN_PORT), 1);
}

// An HW3 ECU below both thresholds keeps no installer log and no MultiAir
// vector: those come from the preset read during the download (LPG, as
// block 3 stood before it), and after decoding the old-firmware defaults
// come from the fuel's preset of the new block 3 (here CNG).
TEST_F(ConnectDownload, AnOldHw3EcuTakesWhatItLacksFromThePresets)
{
    ASSERT_TRUE(ecu->setSampleIdentity(QStringLiteral("S3")));
    QByteArray identity = ecu->identity();
    // The first two bytes form the firmware number, high byte first: 0x0102, below both 0x103 and
    // 0x104, where the two features begin.
    identity[0] = char(0x01);
    identity[1] = char(0x02);
    ecu->setIdentity(identity);

    // The simulated ECU serves twice. It is first given the presets' values and its replies are
    // saved, then it is given its own values. The order matters, because ecuReply returns whatever
    // the ECU holds at the time of the call.
    SimBlockStore& sim = ecu->blocks();
    constexpr int ext = EcuBlockIndex::ExtendedSettings;
    constexpr int gas = EcuBlockIndex::GasParameters;
    sim.setValue(ext, 5, 0xC9);
    // Values 70 to 73 become 10 to 13 in the preset and 1 in the ECU, so their source can be told
    // apart.
    for (int p = 70; p <= 73; ++p)
        sim.setValue(ext, p, p - 60);
    sim.setValue(gas, 50, 0x08);
    const QByteArray presetExt = ecuReply(ext);
    const QByteArray presetGas = ecuReply(gas);
    sim.setValue(EcuBlockIndex::InstallerLog, 0, 0x41);
    const QByteArray presetLog = ecuReply(EcuBlockIndex::InstallerLog);
    sim.setValue(EcuBlockIndex::MultiAirCompensation, 0, 1234);
    const QByteArray presetMultiAir = ecuReply(EcuBlockIndex::MultiAirCompensation);
    // The ECU itself: other values, CNG.
    sim.setValue(ext, 5, 0x37);
    for (int p = 70; p <= 73; ++p)
        sim.setValue(ext, p, 1);
    sim.setValue(gas, 50, 0x01);
    sim.setValue(gas, 33, 0x20);
    sim.setValue(EcuBlockIndex::InstallerLog, 0, 0xFF);
    sim.setValue(EcuBlockIndex::MultiAirCompensation, 0, 200);

    const QString lpg = QDir(dir.path()).filePath(QStringLiteral("lpg.xmx"));
    // Each file contains just the sections expected from it, so a value taken from the wrong
    // fuel's preset would be absent and the test would fail.
    ASSERT_TRUE(WriteConfigFile(lpg, {hexSection(ConfigKey::BlkDinst, presetLog),
                                      hexSection(ConfigKey::ComMultiAir, presetMultiAir)}));
    const QString cng = QDir(dir.path()).filePath(QStringLiteral("cng.xmx"));
    ASSERT_TRUE(WriteConfigFile(cng, {hexSection(ConfigKey::Blk6, presetExt), hexSection(ConfigKey::Blk3, presetGas)}));
    state->startup.config.DefaultLpgPresetPath = lpg;
    state->startup.config.DefaultCngPresetPath = cng;

    connect();

    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(state->session.HardwareGeneration, HardwareGenerations::Hw3);
    EXPECT_FALSE(state->session.NewHw3Firmware);
    EXPECT_FALSE(state->session.InstallerLogSupported);
    const QList<QByteArray> frames = channel->frames();
    // Blocks 17 and 16 must not be requested at all; their replies below equal the preset's
    // sections.
    EXPECT_FALSE(frames.contains(HexToBytes(state->link.EcuBlocks[17].RequestFrame)));
    EXPECT_FALSE(frames.contains(HexToBytes(state->link.EcuBlocks[16].RequestFrame)));
    EXPECT_EQ(state->link.EcuBlocks[17].LastReply, presetLog);
    EXPECT_EQ(state->link.EcuBlocks[16].LastReply, presetMultiAir);
    const QList<qint32>& e = state->link.EcuBlocks[ext].Values;
    // The preset's 0xC9 contributes its bits under 0xC8, which are added to the ECU's own 0x37 and
    // give 0xFF.
    EXPECT_EQ(e[5], 0x37 | 0xC8) << "0xC8 from the preset, 0x37 kept";
    EXPECT_EQ(e.mid(70, 4), (QList<qint32> {10, 11, 12, 13}));
    // The ECU's 0x01 is kept and the preset's 0x08 is added, giving 0x09.
    EXPECT_EQ(state->link.EcuBlocks[gas].Values[50], 0x09);
}

// An HW5 ECU below the second-generation threshold and without features:
// the adaptive tables from the fuel's preset, blocks 18 to 21 from the LPG
// preset; a section the preset lacks leaves its block as it was.
TEST_F(ConnectDownload, AFirstGenerationHw5EcuTakesTheTablesAndObdBlocksFromThePreset)
{
    ASSERT_TRUE(ecu->setSampleIdentity(QStringLiteral("S5N")));
    // Saved before connecting, as the content for the preset's one OBD section.
    const QByteArray obdErr = ecuReply(EcuBlockIndex::ObdErrors);
    const QString lpg = QDir(dir.path()).filePath(QStringLiteral("lpg.xmx"));
    ASSERT_TRUE(WriteConfigFile(lpg, {hexSection(ConfigKey::BitBloccaMappa, QByteArray(30, char(0x0F))),
                                      hexSection(ConfigKey::TIstoExt, QByteArray(240, char(3))),
                                      hexSection(ConfigKey::ObdErr, obdErr)}));
    state->startup.config.DefaultLpgPresetPath = lpg;
    // A marker value. The preset has no section for block 19, so 77 must survive the download.
    state->link.EcuBlocks[19].Values[0] = 77;

    connect();

    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_FALSE(state->session.SecondGenHw5Firmware);
    EXPECT_FALSE(state->tables.FirmwareFeatures[FirmwareFeatureEuro6]);
    EXPECT_EQ(state->tables.AdaptiveLockBits, QByteArray(30, char(0x0F)));
    EXPECT_EQ(state->tables.AdaptiveHistogram, QByteArray(240, char(3)));
    // The preset supplies the lock bits and the histogram but no result map, so this table stays
    // empty.
    EXPECT_TRUE(state->tables.AdaptiveResultMap.isEmpty());
    EXPECT_EQ(state->link.EcuBlocks[20].LastReply, obdErr);
    EXPECT_TRUE(state->link.EcuBlocks[19].LastReply.isEmpty());
    EXPECT_EQ(state->link.EcuBlocks[19].Values[0], 77);
    const QList<QByteArray> frames = channel->frames();
    for (int b : {18, 19, 20, 21})
        EXPECT_FALSE(frames.contains(HexToBytes(state->link.EcuBlocks[b].RequestFrame))) << b;
}

TEST_F(ConnectDownload, StopDuringTheIdentificationPauseReadsNoIdentification)
{
    banner.onMessage = [&](int n) {
        if (n == 2) // the identification text, just before the pause
            state->session.LinkLost = 1;
    };
    ConnectEcu(*state);
    const QByteArray idRead = HexToBytes(state->link.EcuBlocks[0].RequestFrame);
    EXPECT_FALSE(channel->frames().contains(idRead));
    // The port was already open and the cable profiled when the stop came, so it is the
    // identification read that is skipped. The banner is still hidden and the menu shown, as after
    // a full connection.
    EXPECT_EQ(channel->count(LINK_PROFILE_CABLE), 1);
    EXPECT_EQ(state->session.SessionState, SessionStates::Connecting);
    EXPECT_EQ(banner.hides, 1);
    EXPECT_EQ(mainWindow.pages, QList<int> {16});
}

TEST_F(ConnectDownload, AnIdentityOfAnotherVersionShowsAMessageAndTheProgramCloses)
{
    QByteArray identity = ecu->identity();
    // Five bytes are replaced by five, so the identity keeps its length and just the version
    // differs.
    identity.replace(33, 5, QByteArray::fromHex("4201042177"));
    ecu->setIdentity(identity);

    connect();
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(state->session.ExitRequested, 1);
    // The mismatch ends the search at once; another opening would mean that it had been treated as
    // a bad reply and retried.
    EXPECT_EQ(channel->count(LINK_OPEN_PORT), 1);
    EXPECT_EQ(state->session.SessionState, SessionStates::Closing) << "the same tick closes";
    EXPECT_EQ(mainWindow.unloads, 1);
}

TEST_F(ConnectDownload, TheFirmwareFlagsFollowTheGenerationAndTheThresholds)
{
    struct Case {
        const char* identity;
        int number; // firmware number, 0 keeps the sample's
        qint32 generation;
        bool newHw3, installerLog, secondGen;
    };
    // The HW3 rows test each side of the limits: 0x102 has neither feature, 0x103 counts as new
    // firmware without the installer log, and 0x104 has both. S5N is the one row that is not
    // second generation.
    const QList<Case> cases {
        {"S5", 0, HardwareGenerations::Hw5, true, true, true},
        {"S5N", 0, HardwareGenerations::Hw5, true, true, false},
        {"S8", 0, HardwareGenerations::P48, true, true, true},
        {"S3", 0x103, HardwareGenerations::Hw3, true, false, true},
        {"S3", 0x104, HardwareGenerations::Hw3, true, true, true},
        {"S3", 0x102, HardwareGenerations::Hw3, false, false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_TRUE(ecu->setSampleIdentity(QString::fromLatin1(c.identity)));
        if (c.number != 0) {
            QByteArray identity = ecu->identity();
            // Splits the number into the first two identity bytes: 0x103 becomes 0x01 and 0x03.
            identity[0] = char(c.number >> 8);
            identity[1] = char(c.number & 0xFF);
            ecu->setIdentity(identity);
        }
        connect();
        const SessionData& s = state->session;
        EXPECT_EQ(s.SessionState, SessionStates::Online) << c.identity << c.number;
        EXPECT_EQ(s.HardwareGeneration, c.generation) << c.identity << c.number;
        EXPECT_EQ(s.NewHw3Firmware, c.newHw3) << c.identity << c.number;
        EXPECT_EQ(s.InstallerLogSupported, c.installerLog) << c.identity << c.number;
        EXPECT_EQ(s.SecondGenHw5Firmware, c.secondGen) << c.identity << c.number;
    }
}

// An empty identity gives 0 and a single byte stands for itself, so a short reply needs no check
// by the caller. Bytes after the second are ignored.
TEST(FirmwareNumbers, AreTheFirstTwoBytesHighFirst)
{
    EXPECT_EQ(firmwareNumber(QByteArray()), 0);
    EXPECT_EQ(firmwareNumber(QByteArray::fromHex("07")), 7);
    EXPECT_EQ(firmwareNumber(QByteArray::fromHex("0103AA")), 0x103);
}

// Adds a menu that records the opened pages, so that a test can tell an opened firmware page from
// a closing program.
class VersionCheck : public ConnectDownload {
protected:
    struct Pages final : FRM_VEPMenuTop2Ops {
        void BUT_Menu_Click(int i) override { clicked.append(i); }
        QList<int> clicked;
    } menu;
};

TEST_F(VersionCheck, OlderOpensTheFirmwarePageNewerClosesSameVersionComparesDates)
{
    state->forms.FRM_VEPMenuTop2 = &menu;
    const QByteArray program = QByteArray::fromHex("060509032023");
    struct Case {
        const char* ecu;
        bool page;
        bool exit;
        bool differs;
    };
    // The first byte outweighs the second: 05 09 is older than 06 05 although 9 is more than 5,
    // and 07 00 is newer. With equal version bytes a different date only sets the flag, without a
    // page or an exit.
    const QList<Case> cases {
        {"060409032023", true, false, true},
        {"050909032023", true, false, true},
        {"060609032023", false, true, true},
        {"070009032023", false, true, true},
        {"060510032023", false, false, true},
        {"060509032023", false, false, false},
    };
    for (const Case& c : cases) {
        // The rows share one state and one menu, so the traces of the previous row are removed
        // before the check runs.
        menu.clicked.clear();
        state->session.ExitRequested = 0;
        prompts.shown.clear();
        CheckFirmwareVersion(*state, program, QByteArray::fromHex(c.ecu));
        EXPECT_EQ(!menu.clicked.isEmpty(), c.page) << c.ecu;
        EXPECT_EQ(state->session.ExitRequested == 1, c.exit) << c.ecu;
        EXPECT_EQ(prompts.shown.size(), c.exit ? 1 : 0) << c.ecu;
        EXPECT_EQ(state->session.FirmwareDateDiffers, c.differs) << c.ecu;
    }
}

class Polling : public ConnectDownload {
protected:
    // The blocks read by one polling step, by their read frames.
    QList<int> polledBlocks()
    {
        // Remembering the frame count separates this step's frames from those of the download and
        // of earlier steps.
        const int before = channel->frames().size();
        PollLiveBlocks(*state);
        QList<int> blocks;
        const QList<QByteArray> frames = channel->frames();
        for (int i = before; i < frames.size(); ++i) {
            for (int b = 0; b < EcuBlockCount; ++b) {
                // A frame that equals no block's request is left out of the result.
                if (HexToBytes(state->link.EcuBlocks[b].RequestFrame) == frames[i])
                    blocks.append(b);
            }
        }
        return blocks;
    }
};

TEST_F(Polling, BlockOneEveryTickAndTheSlowBlocksInTheSixTickOrder)
{
    // Has to be set before connecting, so that the downloaded block 2 already tells the polling
    // that OBD management is on.
    ecu->blocks().setValue(EcuBlockIndex::Settings, 2, 0x04); // OBD management on
    connect();
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    state->session.ScanToolOpen = -1;
    state->session.PollCounter = 0;
    // Block 12 is read at steps 2 and 8, block 18 at step 4 and block 2 at step 6, so each slow
    // block returns after six steps while block 1 is read in all of them.
    const QList<QList<int>> expected {{1}, {1}, {1, 12}, {1}, {1, 18}, {1}, {1, 2}, {1}, {1, 12}};
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(polledBlocks(), expected[i]) << i;
    EXPECT_EQ(channel->count(LINK_CYCLIC_READ), 2) << "switched on once each";
    EXPECT_TRUE(state->link.EcuBlocks[12].CyclicRead);
    EXPECT_TRUE(state->link.EcuBlocks[18].CyclicRead);

    // OBD switched off in the ECU: seen at the next read of block 2, then each
    // cyclic reading is switched off once on its turn and no longer read.
    ecu->blocks().setValue(EcuBlockIndex::Settings, 2, 0);
    // These are steps 9 to 16 of the same count. Block 18 is still read at step 10, because the
    // change is noticed with block 2 at step 12. At steps 14 and 16 the turns of blocks 12 and 18
    // switch off their cyclic reading instead of reading.
    const QList<QList<int>> after {{1}, {1, 18}, {1}, {1, 2}, {1}, {1}, {1}, {1}};
    for (qsizetype i = 0; i < after.size(); ++i)
        EXPECT_EQ(polledBlocks(), after[i]) << i;
    // Two commands switched the readings on and two switched them off; more would mean that a
    // command was repeated on later turns.
    EXPECT_EQ(channel->count(LINK_CYCLIC_READ), 4);
    EXPECT_FALSE(state->link.EcuBlocks[12].CyclicRead);
    EXPECT_FALSE(state->link.EcuBlocks[18].CyclicRead);
}

TEST_F(Polling, AReplyTheEcuDidNotGiveOrForAnotherCommandLeavesTheLiveBlock)
{
    connect();
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    const QByteArray liveRead = HexToBytes(state->link.EcuBlocks[1].RequestFrame);
    struct Case {
        const char* name;
        std::function<std::optional<QByteArray>(QByteArray)> spoil;
        bool reconnect;
    };
    // Silence counts as a lost link and requests a new connection. A reply that arrives but is
    // wrong or too short shows that the link still works, so it is dropped without reconnecting.
    const QList<Case> cases {
        {"silent", [](QByteArray) -> std::optional<QByteArray> { return std::nullopt; }, true},
        {"wrong command", [](QByteArray r) -> std::optional<QByteArray> {
             r[3] = char(0x0D);
             return r;
         }, false},
        {"short", [](QByteArray r) -> std::optional<QByteArray> { return r.left(40); }, false},
    };
    for (const Case& c : cases) {
        // A request left by the silent row would otherwise make the following rows look like
        // reconnects.
        state->session.ConnectRequested = 0;
        // A copy taken before the poll, so that both the decoded values and the stored reply can
        // be shown to be untouched.
        const EcuBlock before = state->link.EcuBlocks[1];
        channel->port().tamper = [&](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
            return request == liveRead ? c.spoil(reply) : reply;
        };
        // Puts each row at the same point of the polling order.
        state->session.PollCounter = 1;
        PollLiveBlocks(*state);
        EXPECT_EQ(state->link.EcuBlocks[1].Values, before.Values) << c.name;
        EXPECT_EQ(state->link.EcuBlocks[1].LastReply, before.LastReply) << c.name;
        EXPECT_EQ(state->session.ConnectRequested == 1, c.reconnect) << c.name;
    }
}

TEST_F(Polling, AReplyOneByteShortOfALongFieldLeavesTheLiveBlock)
{
    connect();
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    // Added after the connection, so the download runs with the normal fields and just the polling
    // step meets the longer block.
    endWithLongField(1);
    const QByteArray liveRead = HexToBytes(state->link.EcuBlocks[1].RequestFrame);
    channel->port().tamper = [&](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        return request == liveRead ? reply.left(reply.size() - 1) : reply;
    };
    // Copied after the field was added; an earlier copy would have one value fewer and could not
    // compare equal.
    const EcuBlock before = state->link.EcuBlocks[1];
    state->session.PollCounter = 1;
    PollLiveBlocks(*state);
    EXPECT_EQ(state->link.EcuBlocks[1].Values, before.Values);
    EXPECT_EQ(state->link.EcuBlocks[1].LastReply, before.LastReply);
    EXPECT_EQ(state->session.ConnectRequested, 0);
}

} // namespace
