/*
 * Posts a request code while the session is offline and checks what an ECU would otherwise have
 * changed: block values, stored reply images, map data and calls to forms. A test stages patches,
 * a frame or an edit copy in the state, runs the offline step through apply(), then reads the same
 * state back. Staging must come first, because the step consumes it during that one call. One test
 * reaches the step through Timer1_Timer instead, and the last builds a reply image from a bare
 * block without the fixture.
 */
#include "executor_fixture.h"

#include "session/offline_block_images.h"
#include "link/correction_line.h"
#include "session/offline_requests.h"
#include "session/request_codes.h"
#include "session/session_tick.h"
#include "forms/forms.h"

namespace {

using simblk::GasParam;

// The offline application as the session tick runs it, on the blocks one
// connection downloaded.
class Offline : public ExecutorFixture {
protected:
    // The session state is set after the base set-up, so nothing done there can overwrite it.
    void SetUp() override
    {
        ExecutorFixture::SetUp();
        state->session.SessionState = SessionStates::Offline;
    }
    // Calls the offline step directly, without the tick, so a failure here points to the step and
    // not to the scheduling around it.
    void apply(qint32 code)
    {
        state->link.PendingRequest = code;
        applyPendingRequestOffline(*state);
    }
    EcuBlock& block(int b) { return state->link.EcuBlocks[b]; }
};

TEST_F(Offline, Request87PatchesBlock19OnceAndBlock12Follows)
{
    const QByteArray block12Before = block(12).LastReply;
    // A record is value, parameter index, mask. With mask 0 the value is stored as it is, so
    // parameter 0 becomes 0x0C; with mask 0x40 and a nonzero value that bit is set in parameter
    // 52.
    state->requests.Block19Patches = {{0x0C, 0, 0}, {1, 52, 0x40}};
    const qint32 bitmap = value(19, 52);
    apply(REQ_WRITE_BLK19);
    EXPECT_EQ(value(19, 0), 0x0C);
    EXPECT_EQ(value(19, 52), bitmap | 0x40); // applied once: a second OR would show nothing, so check the list
    EXPECT_EQ(state->requests.Block19Patches, emptyPatchList());
    EXPECT_EQ(static_cast<quint8>(block(19).LastReply[3]), 0x92);
    // Rebuilding the frame from the current values must give the stored bytes, so image and values
    // cannot drift apart.
    EXPECT_EQ(block(19).LastReply, BuildReplyFrame(block(19), 0x92));
    // Parameter 18 of block 12 mirrors parameter 0 of block 19, which is why its image has to be
    // rebuilt as well.
    EXPECT_EQ(value(12, 18), 0x0C);
    EXPECT_NE(block(12).LastReply, block12Before);
    EXPECT_EQ(block(12).LastReply, BuildReplyFrame(block(12), 0x44));
    EXPECT_TRUE(channel->frames().isEmpty());
    EXPECT_EQ(state->link.PendingRequest, 0);
    // Already in step: the images stay as they are.
    EXPECT_FALSE(SyncObdBlocksOffline(*state, REQ_WRITE_BLK19));
}

TEST_F(Offline, Request51OpensTheCorrectionLinePage)
{
    state->map.MapDescriptor[15] = 0x08;
    DisponiMatriceModDefault(state->map.CorrectionLineModel);
    // Neither expected byte, 128 or 0, equals the 0x33 filling, so both must have been written by
    // the request.
    state->map.FuelMap.fill('\x33');
    apply(REQ_SWITCH_TO_CORRECTION_LINE);
    // 0x08 gains bit 0x04 and becomes 0x0C; the bit already set is kept.
    EXPECT_EQ(static_cast<quint8>(state->map.MapDescriptor[15]), 0x0C);
    EXPECT_EQ(static_cast<quint8>(state->map.FuelMap[0]), 128); // the line packed into the local map
    EXPECT_EQ(static_cast<quint8>(state->map.FuelMap[400]), 0);
    EXPECT_EQ(forms->log.calls.last(), QStringLiteral("MDIFrm.SelezioneScheda(2)"));
}

TEST_F(Offline, Request22ClearsTheLiveValuesSilently)
{
    // A nonzero start value tells cleared parameters from untouched ones: 0 to 32 are zeroed, 33
    // keeps its 7, and 37 loses just its lowest bit, 7 to 6.
    for (int i = 0; i < block(1).Values.size(); ++i)
        value(1, i) = 7;
    apply(REQ_READ_ERRORS);
    for (int i = 0; i <= 32; ++i)
        EXPECT_EQ(value(1, i), 0) << i;
    EXPECT_EQ(value(1, 33), 7);
    EXPECT_EQ(value(1, 37), 6); // bit 0 cleared
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_TRUE(forms->log.calls.isEmpty());
    EXPECT_EQ(state->link.PendingRequest, 0);
}

TEST_F(Offline, Request13TakesTheStagedCylinderCountBeforeTheCopyIsRefreshed)
{
    // The edit starts as a full copy of the block, so it differs from it at most in the two
    // parameters set next. Refreshing the copy before taking these over would lose the 6 and the
    // 3.
    state->session.Block3Edit = block(GasParam);
    state->session.Block3Edit.Values[1] = 6;
    state->session.Block3Edit.Values[0] = 3;
    apply(REQ_CYLINDER_SETUP);
    EXPECT_EQ(value(GasParam, 1), 6);
    EXPECT_EQ(value(GasParam, 0), 3);
    QList<qint32> enables;
    // The enables lie in descending order, cylinder 1 at index 16 and cylinder 8 at index 9. A
    // count of 6 gives six ones followed by two zeros.
    for (int i = 0; i < 8; ++i)
        enables.append(value(GasParam, 16 - i));
    EXPECT_EQ(enables, (QList<qint32> {1, 1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(block(GasParam).LastReply, BuildReplyFrame(block(GasParam), 0x0E));
    EXPECT_EQ(state->session.Block3Edit.Values, block(GasParam).Values);
    EXPECT_TRUE(forms->log.has(QStringLiteral("FrmInjSetPopUp.AggiornaSelezioni(True)")));
}

TEST_F(Offline, TheEditedDescriptorIsTakenOverWhereItsOnlineFormWritesIt)
{
    for (qint32 code : {REQ_WRITE_MAP_DESC_58, REQ_WRITE_OBD_SETUP, REQ_WRITE_MAP_DESC, REQ_WRITE_FUEL_MAP_BLK15}) {
        // The two descriptors are filled differently on each round, so they can match only if this
        // code copied the edit.
        state->map.MapDescriptor.fill('\0');
        state->map.MapDescriptorEdit.fill('\x11');
        apply(code);
        EXPECT_EQ(state->map.MapDescriptor, state->map.MapDescriptorEdit) << code;
    }
    // The counterexample: the edit still holds 0x11 bytes, but this request must leave the
    // descriptor at zero.
    state->map.MapDescriptor.fill('\0');
    apply(REQ_WRITE_BANK_MASK);
    EXPECT_EQ(state->map.MapDescriptor, QByteArray(16, '\0'));
}

TEST_F(Offline, PreparedFramesBecomeReplyImages)
{
    QByteArray data(32, '\0');
    data[0] = 20; // first temperature
    data[2] = 100; // its delay, 100 x 10 ms
    state->requests.ChangeoverDelayFrame = buildEcuRequest(CMD_WRITE_RIT_COM, data);
    apply(REQ_WRITE_CHANGEOVER_DELAY);
    // The third byte is the data length plus 4: 32 + 4 = 36 = 0x24. The whole image is two bytes
    // longer than that, 38 with its checksum.
    QByteArray image = QByteArray::fromHex("4201243C00") + data;
    image.append(static_cast<char>(ComputeXorChecksum(image)));
    EXPECT_EQ(block(6).LastReply, image);
    EXPECT_EQ(value(6, 0), 20);
    EXPECT_EQ(value(6, 1), 1000);
    EXPECT_TRUE(state->requests.ChangeoverDelayFrame.isEmpty());

    // A staged array of six bytes is not consumed; it stays exactly as it was.
    const QByteArray six = QByteArray(6, 'x');
    state->requests.ChangeoverDelayFrame = six;
    apply(REQ_WRITE_CHANGEOVER_DELAY);
    EXPECT_EQ(state->requests.ChangeoverDelayFrame, six);
}

TEST_F(Offline, Request16WithoutAPressureFramePatchesBlock3Only)
{
    const QByteArray pressure = block(9).LastReply;
    // Just the block 3 patch is staged, so the block 9 image must stay the same, while the
    // selector still goes from 0 to 3.
    state->requests.Block3Patches = {{40, 2, 0}};
    state->requests.CompensationSelector = 0;
    apply(REQ_WRITE_BLK3_AND_PRESSURE);
    EXPECT_EQ(value(GasParam, 2), 40);
    EXPECT_EQ(block(9).LastReply, pressure);
    EXPECT_EQ(state->requests.CompensationSelector, 3);
}

TEST_F(Offline, APatchListThatDoesNotFitChangesNothingAndSaysSo)
{
    const QList<qint32> values = block(GasParam).Values;
    // The first record would fit by itself. Unchanged values therefore show that the whole list is
    // checked before anything is stored.
    state->requests.Block3Patches = {{1, 2, 0}, {300, 1, 0}};
    apply(REQ_WRITE_BLK3);
    EXPECT_EQ(block(GasParam).Values, values);
    EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("E29")});
    // The refused request is cleared too, so the next tick does not repeat it and its message.
    EXPECT_EQ(state->link.PendingRequest, 0);
}

TEST_F(Offline, ADroppedScanRequestEnablesTheScanToolAgain)
{
    for (qint32 code : {REQ_SCAN_FREEZE_FRAME, REQ_SCAN_STORED_DTCS, REQ_SCAN_VEHICLE_INFO, REQ_SCAN_CLEAR_DTCS,
                        REQ_SCAN_PENDING_DTCS}) {
        // The log is emptied for each code because the comparison below covers the complete list
        // of calls.
        forms->log.calls.clear();
        apply(code);
        EXPECT_EQ(forms->log.calls, QStringList {QStringLiteral("FrmTester.Enabled=1")}) << code;
    }
}

TEST_F(Offline, Request25PatchesBlocks3Then2Then15AndRefreshes)
{
    state->shell.CurrentPage = 17;
    state->requests.Block2Patches = {{1, 2, 0x40}};
    state->requests.Block3Patches = {{1, 33, 0x08}};
    // Value 0 with a mask clears the masked bit, the opposite of the two records above.
    state->requests.Block15Patches = {{0, 5, 0x01}};
    const qint32 b2 = value(2, 2);
    apply(REQ_WRITE_SERVICES);
    EXPECT_EQ(value(2, 2), b2 | 0x40);
    EXPECT_EQ(value(GasParam, 33) & 0x08, 0x08);
    EXPECT_EQ(value(15, 5) & 0x01, 0);
    // The expected code of each image is the fourth byte of that block's own request frame, so the
    // test needs no table of codes.
    for (int b : {2, 3, 15})
        EXPECT_EQ(block(b).LastReply, BuildReplyFrame(block(b), static_cast<quint8>(HexToBytes(block(b).RequestFrame)[3]))) << b;
    EXPECT_EQ(forms->log.count(QStringLiteral("FRM_VEPCommutazione.AggiornaSelezioni")), 3);
}

TEST_F(Offline, TheSessionTickRunsTheOfflineStepsThroughItsDefaultHooks)
{
    // Posts the request without apply(), so it passes only if the tick itself reaches the offline
    // step.
    state->requests.Block3Patches = {{38, 2, 0}};
    state->link.PendingRequest = REQ_WRITE_BLK3;
    Timer1_Timer(*state);
    EXPECT_EQ(value(GasParam, 2), 38);
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_TRUE(channel->frames().isEmpty());
}

TEST(OfflineImages, AnEmptyBlockGivesTheShortestReplyImage)
{
    EcuBlock empty;
    // With no fields the image is five header bytes and a checksum. The length byte is 4, the
    // total of 6 less 2.
    const QByteArray image = BuildReplyFrame(empty, 0x62);
    EXPECT_EQ(image.left(5), QByteArray::fromHex("4201046200"));
    EXPECT_EQ(image.size(), 6);
    // The last byte is the XOR of those before it, so the XOR over the whole image cancels to 0.
    EXPECT_EQ(ComputeXorChecksum(image), 0);
}

} // namespace
