/*
 * Runs RunObdInitialisation against the scripted car and checks the whole exchange: the protocol
 * codes tried, the frames and link commands sent, the dialog's texts and the outcome byte. A test
 * stores a protocol code in block 12 parameter 1, scripts the car and the user's click, then calls
 * run(). The search depends on the stored code, and its result is read back both from the ECU and
 * from the program's image. The last tests break the link or shorten answers, to show at which
 * step the run stops.
 */
#include "obd_fixture.h"

#include "link/link_records.h"
#include "pages/obd/obd_initialisation.h"
#include "session/session_tick.h"
#include "forms/forms.h"

#include <gtest/gtest.h>

namespace {

using namespace simblk;

// It must not be negative: with -1, answer() would hand on the simulated ECU's own car instead of
// the scripted "no answer" frame.
constexpr int NoCar = 99; // a code the scripted car never answers on

// The link server never answers a link-mode command.
class SilentSetModeChannel final : public LinkChannel {
public:
    explicit SilentSetModeChannel(std::unique_ptr<LinkChannel> inner) : inner_(std::move(inner)) {}
    bool write(const QByteArray& bytes, QString& error) override
    {
        LinkRequest request;
        // Reports a successful write but passes nothing on, so the caller meets a missing reply
        // and not a write error.
        if (decodeLinkRequest(bytes, request) && request.command == LINK_SET_MODE)
            return true;
        return inner_->write(bytes, error);
    }
    qint64 bytesAvailable() override { return inner_->bytesAvailable(); }
    QByteArray readAll() override { return inner_->readAll(); }
    void discardPending() override { inner_->discardPending(); }
    void waitForBytes(Clock& clock, int maxWaitMs) override { inner_->waitForBytes(clock, maxWaitMs); }

private:
    std::unique_ptr<LinkChannel> inner_;
};

int block1Reads(const QList<int>& commands)
{
    // The waits poll the ECU with command 0x0C, so this count measures how long a wait lasted.
    return static_cast<int>(std::count(commands.begin(), commands.end(), 0x0C));
}

class ObdInitialisation : public ObdTest {
protected:
    // Only what the run itself sends is looked at.
    bool run()
    {
        channel->commands.clear();
        return RunObdInitialisation(*state);
    }
    // As the tests pin it: 1 goes with text E29 (link failure), 2 with E30 (no protocol answered),
    // 3 with E31 (no usable PID answer) and 255 with a refused link mode. 0 stands for success but
    // also for a cancel while waiting for the key, so check the result of run() as well.
    quint8 outcome() const { return state->obd.ObdInitOutcome; }
    // The commands sent before the first OBD request.
    QList<int> beforeFirstObdRequest() const
    {
        const QList<int> all = frameCommands();
        // Without an OBD request indexOf gives -1, and mid(0, -1) returns the whole list.
        return all.mid(0, all.indexOf(CMD_OBD_REQUEST));
    }
};

TEST_F(ObdInitialisation, AStoredProtocolThatStillAnswersIsTheOnlyOneTried)
{
    setEcuValue(Obd, 1, 6);
    scriptSampleCar();
    dialog.clickOnClose = false; // success closes the dialog by itself

    EXPECT_TRUE(run());
    // The third byte is the protocol code, which carAnswer compares with carCode. The last byte is
    // 02 for the stored code and 01 for the codes of the general search.
    EXPECT_EQ(initRequests(), QStringList {QStringLiteral("00040602")});
    EXPECT_EQ(outcome(), 0);
    // No click is scripted here, so the run itself has set the flag to -1.
    EXPECT_EQ(state->obd.ObdSearchCancel, -1);
    EXPECT_EQ(dialog.titles, (QStringList {"E27", "CAN STD500", "E28", "E33"}));
    EXPECT_EQ(dialog.captions, (QStringList {"E43", "E34"}));
    EXPECT_EQ(dialog.back, ObdInitColours::Back);
    EXPECT_EQ(dialog.events.first(), QStringLiteral("load"));
    EXPECT_EQ(dialog.events.last(), QStringLiteral("unload"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

struct SearchCase {
    const char* name;
    int stored;
    QStringList tried;
};

// Each case gives the stored code and the exact requests expected. A stored 6 is tried first with
// 02, then codes 4 to 8 follow with 01, so 6 is tried twice. Codes 0 and 2 are followed by 1 and
// 3. Code 11 has no try of its own and goes through 4 to 8, then 1 and 3. Codes 9, 10 and 12 send
// nothing, yet still end as a failed search.
class ObdProtocolSearch : public ObdInitialisation, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(ObdProtocolSearch, TriesTheCodesOfTheStoredKindAndEndsWithEntryThirty)
{
    setEcuValue(Obd, 1, GetParam().stored);
    scriptCar(NoCar, {});

    EXPECT_FALSE(run());
    EXPECT_EQ(initRequests(), GetParam().tried);
    EXPECT_EQ(outcome(), 2);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E30"));
    EXPECT_EQ(dialog.back, ObdInitColours::FailedBack);
    EXPECT_EQ(dialog.stato, ObdInitColours::FailedStato);
    EXPECT_EQ(dialog.captions.last(), QStringLiteral("E34"));
    EXPECT_EQ(dialog.events.last(), QStringLiteral("unload"));
    EXPECT_EQ(ecuValue(Obd, 1), GetParam().stored) << "the stored code is not changed";
}

INSTANTIATE_TEST_SUITE_P(
    StoredCodes, ObdProtocolSearch,
    ::testing::Values(
        SearchCase {"can_6", 6, {"00040602", "00040401", "00040501", "00040601", "00040701", "00040801"}},
        SearchCase {"can_4", 4, {"00040402", "00040401", "00040501", "00040601", "00040701", "00040801"}},
        SearchCase {"kline_2", 2, {"00010202", "00010101", "00010301"}},
        SearchCase {"none_0", 0, {"00010002", "00010101", "00010301"}},
        SearchCase {"generic_11", 11, {"00040401", "00040501", "00040601", "00040701", "00040801", "00010101", "00010301"}},
        SearchCase {"j1850_9", 9, {}}, SearchCase {"j1850_10", 10, {}}, SearchCase {"unknown_12", 12, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObdInitialisation, TheGenericCodeFindsAKLineCarAtTheEndOfTheSearch)
{
    setEcuValue(Obd, 1, 11);
    scriptCar(3, {unit("00000010", {{0, "BE3EB810"}})});
    dialog.clickOnClose = false;

    EXPECT_TRUE(run());
    EXPECT_EQ(initRequests().last(), QStringLiteral("00010301"));
    // Five CAN codes (4 to 8) and then 1 and 3 make seven; the code found replaces the 11 in the
    // ECU and in the program's image.
    EXPECT_EQ(initRequests().size(), 7);
    EXPECT_EQ(ecuValue(Obd, 1), 3);
    EXPECT_EQ(value(Obd, 1), 3);
}

TEST_F(ObdInitialisation, AnEightCylinderHw3SearchesWithCodeFourStoredAndPutsElevenBack)
{
    state->session.HardwareGeneration = HardwareGenerations::Hw3;
    setEcuValue(GasParam, 1, 8);
    setEcuValue(Obd, 1, 11);
    scriptCar(NoCar, {});

    EXPECT_FALSE(run());
    QList<QByteArray> writes;
    // Request data starts at index 4, so index 5 below is data byte 1, the protocol code.
    for (const QByteArray& f : channel->frames())
        if (static_cast<quint8>(f[3]) == CMD_WRITE_OBD_DATA)
            writes << f;
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(static_cast<quint8>(writes[0][5]), 4) << "block 12 parameter 1 (data byte 1)";
    EXPECT_EQ(static_cast<quint8>(writes[1][5]), 11);
    EXPECT_LT(frameCommands().indexOf(CMD_WRITE_OBD_DATA), frameCommands().indexOf(CMD_OBD_REQUEST));
    EXPECT_EQ(frameCommands().lastIndexOf(CMD_WRITE_OBD_DATA), frameCommands().size() - 1);
    // Seven requests show that the search still follows the generic 11; a search from a stored 4
    // would send six, starting with 00040402.
    EXPECT_EQ(initRequests().size(), 7);
    EXPECT_EQ(ecuValue(Obd, 1), 11);
    EXPECT_EQ(value(Obd, 1), 11);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E30"));
}

TEST_F(ObdInitialisation, AUnitWithoutPid03IsAcceptedAndTheBoxWithEntry57FollowsTheSuccessText)
{
    setEcuValue(Obd, 1, 6);
    // The highest bit of the first bitmap byte is PID 01. 0x9F is 1001 1111, so PIDs 01 and 04 to
    // 08 are present while 02 and 03 are not.
    scriptCar(6, {unit("000007E8", {{0, "9F808800"}})});
    dialog.clickOnClose = false;
    // Starts at -1 so that a run which never shows E33 fails the check for 0 below.
    int boxesAtSuccessText = -1;
    dialog.clickOnTitle = [&](const QString& title) {
        if (title == QStringLiteral("E33"))
            boxesAtSuccessText = static_cast<int>(prompts.shown.size());
        return false;
    };

    EXPECT_TRUE(run());
    EXPECT_EQ(ecuValue(Obd, 18), 0) << "the PID 03 slot";
    EXPECT_EQ(ecuValue(Obd, 19), 6);
    EXPECT_EQ(value(Obd, 18), 0);
    EXPECT_EQ(boxesAtSuccessText, 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("E57"));
    EXPECT_EQ(prompts.shown[0].title, state->edition.windowTitle);
    EXPECT_EQ(prompts.shown[0].buttons, UserPrompts::Buttons::Ok);
}

TEST_F(ObdInitialisation, WithTheKeyOnTheWaitEndsAfterElevenReadings)
{
    setEcuValue(Obd, 1, 6);
    scriptCar(NoCar, {});
    run();
    const QList<int> before = beforeFirstObdRequest();
    EXPECT_EQ(block1Reads(before), 11);
    EXPECT_EQ(dialog.count(QStringLiteral("title E27")), 1) << "no blink while the key is on";
}

TEST_F(ObdInitialisation, WithTheKeyOffTheDialogBlinksUntilTheUserCancels)
{
    ecu->inputs().keyOn = false;
    setEcuValue(Obd, 1, 6);
    scriptSampleCar();
    // The fourth change of the blinking shape presses the button; without it nothing scripted
    // would end the wait for the key.
    dialog.clickAtStatoChange = 4;

    EXPECT_FALSE(run());
    EXPECT_TRUE(obdRequests().isEmpty());
    EXPECT_EQ(outcome(), 0);
    EXPECT_GE(dialog.count(QStringLiteral("title E27")), 4);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E32"));
    EXPECT_EQ(dialog.captions.last(), QStringLiteral("E34"));
    EXPECT_EQ(dialog.back, ObdInitColours::FailedBack);
}

TEST_F(ObdInitialisation, ObdManagementThatWasOnIsSwitchedOffForTheSearchAndStaysOffAfterAFailure)
{
    // 0x04 is the bit the run clears and 0x20 a neighbour it must keep: 0x24 goes in and 0x20 is
    // written. After the failed search the ECU still holds 0x20.
    setEcuValue(Settings, 2, 0x04 | 0x20);
    setEcuValue(Obd, 1, 6);
    scriptCar(NoCar, {});

    EXPECT_FALSE(run());
    const QList<int> before = beforeFirstObdRequest();
    ASSERT_EQ(before.count(CMD_WRITE_BLK2), 1);
    const QByteArray write = lastFrameWith(CMD_WRITE_BLK2);
    EXPECT_EQ(static_cast<quint8>(write[6]), 0x20) << "data byte 2 = block 2 parameter 2";
    EXPECT_GT(block1Reads(before.mid(before.indexOf(CMD_WRITE_BLK2))), 10) << "the 5-second wait reads on";
    EXPECT_TRUE(dialog.titles.contains(QStringLiteral("E26")));
    EXPECT_EQ(ecuValue(Settings, 2), 0x20);
}

TEST_F(ObdInitialisation, ObdManagementThatWasOffIsNotWrittenAndNotWaitedFor)
{
    setEcuValue(Obd, 1, 6);
    scriptCar(NoCar, {});
    run();
    EXPECT_FALSE(frameCommands().contains(CMD_WRITE_BLK2));
    EXPECT_FALSE(dialog.titles.contains(QStringLiteral("E26")));
    EXPECT_EQ(block1Reads(beforeFirstObdRequest()), 11);
}

TEST_F(ObdInitialisation, ACancelDuringTheSearchIsOverwrittenByTheClosingSteps)
{
    setEcuValue(Obd, 1, 6);
    scriptCar(NoCar, {});
    // Presses the button in the middle of the search. All six requests still go out and the last
    // text is E30, not the E32 of a cancelled key wait.
    dialog.clickOnTitle = [](const QString& title) { return title == QStringLiteral("CAN STD50"); };

    EXPECT_FALSE(run());
    EXPECT_EQ(initRequests().size(), 6) << "the search went on";
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E30"));
}

TEST_F(ObdInitialisation, TheReplyTimeOutIsLongForTheSearchAndTheLinkSettingsComeBackAfterIt)
{
    setEcuValue(Obd, 1, 6);
    scriptCar(NoCar, {});
    channel->commands.clear();
    state->link.server.LinkMode = 1;
    run();
    QList<QByteArray> timeouts;
    QList<int> modes;
    for (const LinkRequest& r : channel->commands) {
        if (r.command == LINK_SET_REPLY_TIMEOUT)
            timeouts << r.text;
        if (r.command == LINK_SET_MODE)
            modes << static_cast<quint8>(r.text[0]);
    }
    // The values are little-endian: B8 0B 00 00 is 0x0BB8 = 3000 for the search, and 64 00 00 00
    // is 100 afterwards.
    EXPECT_EQ(timeouts, (QList<QByteArray> {QByteArray::fromHex("B80B0000"), QByteArray::fromHex("64000000")}));
    EXPECT_EQ(modes, (QList<int> {2, 1}));
    // The link mode is put back last, after the reply time-out.
    EXPECT_EQ(channel->commands.last().command, LINK_SET_MODE);
}

TEST_F(ObdInitialisation, ARefusedLinkModeEndsWithEntry32WithoutAnyEcuExchange)
{
    setEcuValue(Obd, 1, 6);
    scriptSampleCar();
    // Moving the pointer leaves the channel object in place, so the fixture's channel still
    // records what the wrapper lets through.
    auto inner = std::move(state->link.server.channel);
    state->link.server.channel = std::make_unique<SilentSetModeChannel>(std::move(inner));
    channel->commands.clear();

    EXPECT_FALSE(run());
    EXPECT_TRUE(channel->frames().isEmpty());
    EXPECT_EQ(outcome(), 255);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E32"));
    EXPECT_EQ(dialog.events.last(), QStringLiteral("unload"));
}

TEST_F(ObdInitialisation, WithoutADialogAFailedSearchDoesNotWaitForAPress)
{
    FrmInitObdOps none;
    // The plain base object stands for no dialog. Nobody can press a button then, so the failure
    // path must end by itself and leave the flag at 0.
    state->forms.FrmInitObd = &none;
    setEcuValue(Obd, 1, 6);
    scriptCar(NoCar, {});

    EXPECT_FALSE(run());
    EXPECT_EQ(outcome(), 2);
    EXPECT_EQ(state->obd.ObdSearchCancel, 0);
}

// Link failures and answers too short for their layout.
TEST_F(ObdInitialisation, AnInitialisationAnswerShorterThanNineBytesIsALinkFailure)
{
    setEcuValue(Obd, 1, 6);
    scriptSampleCar();
    cutReply = [](const QByteArray& request, const QByteArray& reply) {
        // In the full answer index 5 holds 00, 6 and 7 repeat the request's 04 06, and 8 holds the
        // unit count. Eight bytes stop just before that count.
        return static_cast<quint8>(request[3]) == CMD_OBD_REQUEST ? reply.left(8) : reply;
    };

    EXPECT_FALSE(run());
    EXPECT_EQ(outcome(), 1);
    // A link failure ends the search at once; the remaining codes are not tried.
    EXPECT_EQ(initRequests().size(), 1);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E29"));
}

TEST_F(ObdInitialisation, AnAnswerCountingMoreUnitsThanItHoldsIsALinkFailure)
{
    setEcuValue(Obd, 1, 6);
    scriptSampleCar();
    cutReply = [](const QByteArray& request, const QByteArray& reply) {
        if (static_cast<quint8>(request[3]) != CMD_OBD_REQUEST || request[4] != '\0')
            return reply;
        // Two units counted, one address given.
        return carFrame(QByteArray::fromHex("00040602000007E8"));
    };

    EXPECT_FALSE(run());
    EXPECT_EQ(outcome(), 1);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E29"));
    EXPECT_FALSE(frameCommands().contains(CMD_WRITE_OBD_DATA));
}

TEST_F(ObdInitialisation, AShortPidAnswerIsAnUnansweredUnitNotABitmapOfZeros)
{
    setEcuValue(Obd, 1, 6);
    scriptSampleCar();
    // 42 01 N 0B 00 41 00 BE 3E B8: the D byte is missing.
    cutReply = [](const QByteArray& request, const QByteArray& reply) {
        const bool service = static_cast<quint8>(request[3]) == CMD_OBD_REQUEST && request[4] == '\x01';
        // Only service 01 answers are cut, so the unit is still found and the failure falls on its
        // bitmap.
        return service ? reply.left(10) : reply;
    };

    EXPECT_FALSE(run());
    EXPECT_EQ(outcome(), 3);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E31"));
    EXPECT_FALSE(frameCommands().contains(CMD_WRITE_OBD_DATA)) << "block 12 is not written";
}

TEST_F(ObdInitialisation, ASilentEcuDuringTheSetUpIsALinkFailure)
{
    setEcuValue(Obd, 1, 6);
    scriptSampleCar();
    // Only the block 12 write goes unanswered, so the search succeeds first. Block 19 comes later
    // in the set-up and must not be written after this failure.
    dropFrame = [](int, const QByteArray& request) { return static_cast<quint8>(request[3]) == CMD_WRITE_OBD_DATA; };

    EXPECT_FALSE(run());
    EXPECT_EQ(outcome(), 1);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E29"));
    EXPECT_FALSE(frameCommands().contains(CMD_WRITE_BLK19));
}

} // namespace
