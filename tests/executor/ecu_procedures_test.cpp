/*
 * Calls the multi-step ECU procedures directly, without the request executor, and checks both the
 * frames that went out and the state they leave behind. The fixture clears the recorded commands
 * after its own set-up, so counts of frames, modes and time-outs cover only the procedure under
 * test. Failures are injected through the channel's one tamper hook; silence and cutReplies each
 * replace it, so a second call drops the first. The successor table and the map coefficients are
 * plain arithmetic and are tested on local arrays, with no ECU.
 */
#include "executor_fixture.h"

#include "link/ecu_exchange.h"
#include "link/ecu_procedures.h"
#include "link/link_records.h"
#include "session/stored_frame_requests.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/forms.h"

namespace {

using simblk::GasParam;
using simblk::Settings;

class Procedures : public ExecutorFixture {
protected:
    // Answers of LINK_SET_REPLY_TIMEOUT, in milliseconds, as sent.
    QList<qint64> replyTimeouts() const
    {
        QList<qint64> out;
        for (const LinkRequest& r : channel->commands)
            if (r.command == LINK_SET_REPLY_TIMEOUT)
                out.append(linkReplyTimeoutMilliseconds(r.text));
        return out;
    }
    // The injector states x = 0..3 of every block-3 write frame.
    QList<QList<int>> block3StateWrites() const
    {
        QList<QList<int>> out;
        for (const QByteArray& f : channel->frames()) {
            if (static_cast<quint8>(f[3]) != CMD_WRITE_BLK3)
                continue;
            // Cuts the four bytes up to and including the command, and the one byte after the
            // data, hence size - 5.
            const QByteArray data = f.mid(4, f.size() - 5);
            QList<int> states;
            // Parameter p lies at data byte p + 5 here, so x = 0 reads byte 21 and x = 3 reads
            // byte 18.
            for (int x = 0; x < 4; ++x)
                states.append(static_cast<quint8>(data[21 - x])); // parameter 16 - x
            out.append(states);
        }
        return out;
    }
};

TEST_F(Procedures, ToggleKeepsOutOfAChangeSomeoneElseStarted)
{
    // Bit 0 of settings value 2 is the change flag; raising it beforehand stands for a change
    // already under way.
    ecu->blocks().setValue(Settings, 2, 0x01);
    ASSERT_TRUE(ToggleSwitchState(*state));
    // One write: the requested fuel. No poll, no clearing write.
    EXPECT_EQ(framesWith(CMD_WRITE_BLK2), 1);
    EXPECT_EQ(framesWith(CMD_READ_BLK2), 2);
    EXPECT_EQ(simValue(Settings, 2) & 1, 1);
    // Mode 2 is taken for the procedure and mode 1, which the fixture set while connecting, is
    // given back.
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
}

TEST_F(Procedures, ToggleWritesNothingAfterAFailedRead)
{
    // The toggle also needs block 3, so losing that read has to stop it before its block-2 write.
    silence(CMD_READ_BLK3);
    EXPECT_FALSE(ToggleSwitchState(*state));
    EXPECT_EQ(framesWith(CMD_WRITE_BLK2), 0);
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
}

TEST_F(Procedures, CylinderCountSetUpOnGasStepsTheInjectorsUntilNothingChanges)
{
    ecu->blocks().setValue(Settings, 0, 3);
    ecu->blocks().setValue(Settings, 1, 3);
    // The new count and states go into a copy, so the link's own block 3 stays as read until the
    // procedure runs.
    EcuBlock staged = state->link.EcuBlocks[GasParam];
    staged.Values[1] = 4;
    const int states[] = {0, 1, 4, 2};
    for (int x = 0; x < 4; ++x)
        staged.Values[16 - x] = states[x];
    state->session.Block3Edit = staged;
    RequestData& r = state->requests;
    r.CylinderSetupMode = CylinderSetupModes::CylinderCount;
    r.CylinderSetupIndex = 4;
    r.CylinderSetupKind = 3;
    ASSERT_TRUE(ApplyCylinderSetup(*state));
    // The first injector steps 0, 1, 2, the second 1, 2 and the third 4, 3, while the fourth stays
    // at 2. The third write repeats the second, and that repeat ends the stepping.
    EXPECT_EQ(block3StateWrites(), (QList<QList<int>> {{1, 2, 3, 2}, {2, 2, 3, 2}, {2, 2, 3, 2}}));
    EXPECT_EQ(r.CylinderSetupMode, 0);
    EXPECT_EQ(r.CylinderSetupKind, -1);
    // The link must hold the same raw reply the ECU would give now, not the staged values.
    EXPECT_EQ(state->link.EcuBlocks[GasParam].LastReply, ecu->blocks().replyFrame(GasParam));
}

TEST_F(Procedures, SetUpWritesNothingWhileTheEcuChangesOnItsOwn)
{
    ecu->blocks().setValue(Settings, 1, 2);
    // Set in the session's copy of the live block, not in the simulated ECU, so a fresh read of
    // that block would replace it.
    state->link.EcuBlocks[simblk::Live].Values[37] = 0x01;
    RequestData& r = state->requests;
    r.CylinderSetupMode = CylinderSetupModes::OneInjector;
    r.CylinderSetupIndex = 1;
    r.CylinderSetupKind = 0;
    // Holding back counts as success: block 3 is read twice and never written.
    EXPECT_TRUE(ApplyCylinderSetup(*state));
    EXPECT_EQ(framesWith(CMD_WRITE_BLK3), 0);
    EXPECT_EQ(framesWith(CMD_READ_BLK3), 2);
    // With no set-up requested the procedure reports false rather than an empty success.
    r.CylinderSetupMode = CylinderSetupModes::Idle;
    EXPECT_FALSE(ApplyCylinderSetup(*state));
}

TEST_F(Procedures, AFailedSetUpLeavesBlock3AndEndsTheSetUp)
{
    const QList<qint32> values = state->link.EcuBlocks[GasParam].Values;
    // Block 2 has to be read before block 3 may be written. Losing that read must leave the local
    // block 3 alone, still drop the requested kind and still give mode 1 back.
    silence(CMD_READ_BLK2);
    RequestData& r = state->requests;
    r.CylinderSetupMode = CylinderSetupModes::OneInjector;
    r.CylinderSetupIndex = 0;
    r.CylinderSetupKind = 3;
    EXPECT_FALSE(ApplyCylinderSetup(*state));
    EXPECT_EQ(framesWith(CMD_WRITE_BLK3), 0);
    EXPECT_EQ(state->link.EcuBlocks[GasParam].Values, values);
    EXPECT_EQ(r.CylinderSetupKind, -1);
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
}

TEST_F(Procedures, ProcedureRunsUnderTheLongTimeOutAndReadsBlock15)
{
    // The wait time counts thousandths of a millisecond: the long time-out is 2500 x 100 / 1000 =
    // 250 ms and the normal one 2500 / 1000 = 2.5 ms.
    state->link.StoreWaitTime = 2500;
    state->link.StoreWaitFactor = 100;
    // A patch staged beforehand must be gone once the procedure has succeeded.
    state->requests.Block15Patches = {{1, 5, 0}};
    QByteArray reply;
    ASSERT_TRUE(RunEcuProcedure(*state, CMD_RUN_PROCEDURE, 1, reply));
    EXPECT_EQ(replyTimeouts(), (QList<qint64> {250, 2})); // 2.5 ms rounds to 2
    EXPECT_EQ(static_cast<quint8>(reply[3]), CMD_RUN_PROCEDURE);
    EXPECT_EQ(state->requests.Block15Patches, emptyPatchList());
    // The request frame is kept as hex text, so it is decoded before byte 3, the command, can be
    // compared.
    EXPECT_EQ(frameCommands().last(), static_cast<quint8>(HexToBytes(state->link.EcuBlocks[15].RequestFrame)[3]));
}

TEST_F(Procedures, AFailedProcedureGivesTheNormalTimeOutBack)
{
    state->link.StoreWaitTime = 100000;
    state->link.StoreWaitFactor = 30;
    silence(CMD_RUN_PROCEDURE);
    QByteArray reply;
    EXPECT_FALSE(RunEcuProcedure(*state, CMD_RUN_PROCEDURE, 2, reply));
    // 100000 / 1000 = 100 ms is the normal time-out and 30 times that the long one. Without the
    // second command, later exchanges would go on waiting up to 3000 ms.
    EXPECT_EQ(replyTimeouts(), (QList<qint64> {3000, 100}));
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
}

// The procedure's answer as the ECU sends it, cut one byte short of the
// shortest reply, or carrying another command; each from the same state.
enum class ProcedureAnswer { AsSent, TooShort, AnotherCommand };

class ProcedureAnswers : public Procedures, public ::testing::WithParamInterface<ProcedureAnswer> {};

TEST_P(ProcedureAnswers, OnlyTheProcedureOwnWholeAnswerIsItsAnswer)
{
    if (GetParam() == ProcedureAnswer::TooShort)
        cutReplies(CMD_RUN_PROCEDURE, EcuMinReplyLength - 1);
    if (GetParam() == ProcedureAnswer::AnotherCommand)
        channel->port().tamper = [](const QByteArray& request, const QByteArray& answer) -> std::optional<QByteArray> {
            QByteArray changed = answer;
            if (static_cast<quint8>(request[3]) == CMD_RUN_PROCEDURE)
                changed[3] = static_cast<char>(CMD_RUN_PROCEDURE + 1);
            return changed;
        };
    QByteArray reply;
    const bool answered = RunEcuProcedure(*state, CMD_RUN_PROCEDURE, 1, reply);
    EXPECT_EQ(answered, GetParam() == ProcedureAnswer::AsSent);
    // After a refusal the reply may be too short to index, so its command byte is looked at only
    // on success.
    if (answered)
        EXPECT_EQ(static_cast<quint8>(reply[3]), CMD_RUN_PROCEDURE);
}

INSTANTIATE_TEST_SUITE_P(Replies, ProcedureAnswers,
                         ::testing::Values(ProcedureAnswer::AsSent, ProcedureAnswer::TooShort,
                                           ProcedureAnswer::AnotherCommand),
                         [](const auto& info) {
                             // These strings become part of the test names, where gtest accepts
                             // only letters, digits and underscores.
                             switch (info.param) {
                             case ProcedureAnswer::AsSent: return "AsSent";
                             case ProcedureAnswer::TooShort: return "TooShort";
                             case ProcedureAnswer::AnotherCommand: break;
                             }
                             return "AnotherCommand";
                         });

TEST_F(Procedures, CompensationFramesFollowTheSelectorAndTheMultiAirGeneration)
{
    RequestData& r = state->requests;
    // Entry 0 is a filler: the frames are numbered from 1 to 5, so commands, blocks and
    // CompensationFrames share the index e.
    const quint8 commands[] = {0, CMD_WRITE_COM_GAS, CMD_WRITE_COM_RID, CMD_WRITE_COM_PRESS, CMD_WRITE_COM_SMAG,
                               CMD_WRITE_COM_MULTIAIR};
    const int blocks[] = {0, 8, 7, 9, 13, 16};
    for (int e = 1; e <= 5; ++e)
        r.CompensationFrames[e] = buildEcuRequest(commands[e], EncodeBlockValues(state->link.EcuBlocks[blocks[e]]));
    // With this flag off the fifth frame, the MultiAir one, stays unsent although it is prepared,
    // and selector 0 sends the other four.
    state->session.NewHw3Firmware = false;
    r.CompensationSelector = 0;
    ASSERT_TRUE(SendCompensationFrames(*state));
    QList<int> reads;
    for (int b : {8, 7, 9, 13})
        reads.append(static_cast<quint8>(HexToBytes(state->link.EcuBlocks[b].RequestFrame)[3]));
    // Every write is followed at once by a read of the same block, in the order 8, 7, 9, 13.
    EXPECT_EQ(frameCommands(), (QList<int> {CMD_WRITE_COM_GAS, reads[0], CMD_WRITE_COM_RID, reads[1], CMD_WRITE_COM_PRESS,
                                           reads[2], CMD_WRITE_COM_SMAG, reads[3]}));
    // Forgets the eight frames of the first run, so the emptiness check below sees only the
    // second.
    channel->commands.clear();
    r.CompensationSelector = 3;
    r.CompensationFrames[3].clear();
    EXPECT_FALSE(SendCompensationFrames(*state)); // an unprepared frame is not sent
    EXPECT_TRUE(channel->frames().isEmpty());
}

TEST_F(Procedures, PressureVectorFrameCarriesTheValueInTheLastField)
{
    const QList<qint32> before = state->link.EcuBlocks[9].Values;
    ASSERT_TRUE(BuildPressureVectorFrame(*state, 36));
    EcuBlock copy = state->link.EcuBlocks[9];
    copy.Values.last() = 36;
    EXPECT_EQ(state->requests.CompensationFrames[3], buildEcuRequest(CMD_WRITE_COM_PRESS, EncodeBlockValues(copy)));
    EXPECT_EQ(state->link.EcuBlocks[9].Values, before);
    // 70000 does not fit in 16 bits. The refusal must also empty the frame built for 36, because
    // an empty frame is what SendCompensationFrames refuses to send.
    EXPECT_FALSE(BuildPressureVectorFrame(*state, 70000));
    EXPECT_TRUE(state->requests.CompensationFrames[3].isEmpty());
}

TEST_F(Procedures, SequencePatchesKeepThePlainOrderForAnImpossibleAcquisition)
{
    state->link.EcuBlocks[15].Values[77] = 1;
    ASSERT_TRUE(BuildInjectionSequencePatches(*state, state->forms.FrmSeqInj->STR_IMPOSSIBILE()));
    EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("sequence impossible")});
    // Each patch gives the value first and the parameter index second, so channel k is mapped to
    // itself in parameter 6 + k.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(state->requests.Block15Patches[k], (ParamPatch {k, 6 + k, 0}));
    state->link.EcuBlocks[15].Values[77] = 0;
    state->link.EcuBlocks[GasParam].Values[1] = 4;
    // With four cylinders the injectors are 0 to 3, so the 9 makes the acquired order unusable.
    const qint32 order[] = {0, 2, 3, 9};
    for (int i = 0; i < 4; ++i)
        state->link.EcuBlocks[15].Values[78 + i] = order[i];
    EXPECT_FALSE(BuildInjectionSequencePatches(*state, state->forms.FrmSeqInj->STR_IMPOSSIBILE()));
}

TEST(SuccessorTable, GivesTheInjectorFiredNext)
{
    std::array<qint32, 8> t {0, 1, 2, 3, 4, 5, 6, 7};
    // In the order 0, 2, 3, 1 injector 0 is followed by 2, 1 by 0 (the order wraps), 2 by 3 and 3
    // by 1. Entries 4 to 7 lie beyond the last index, 3, and keep their values.
    ASSERT_TRUE(BuildSuccessorTable(t, {0, 2, 3, 1}, 3));
    EXPECT_EQ(t, (std::array<qint32, 8> {2, 0, 3, 1, 4, 5, 6, 7}));
    // Refused in turn: injector 4, which is above the last index; injector 2 given twice; and two
    // entries where four are needed.
    EXPECT_FALSE(BuildSuccessorTable(t, {0, 4, 1, 2}, 3));
    EXPECT_FALSE(BuildSuccessorTable(t, {0, 2, 2, 1}, 3));
    EXPECT_FALSE(BuildSuccessorTable(t, {0, 1}, 3));
}

TEST(MapCoefficients, AppliesMultiplierAndOffsetPerCellHalvesToEven)
{
    CalibrationMap map {};
    CoefficientSet set;
    set.DivFactor = 4;
    map[fuelMapIndex(0, 0)] = 10;
    set.MMap[0][0] = 3;
    set.QMap[0][0] = 0; // 30 / 4 = 7.5 -> 8
    map[fuelMapIndex(2, 1)] = 10;
    set.MMap[2][1] = 1;
    set.QMap[2][1] = 0; // 10 / 4 = 2.5 -> 2
    // The divisor applies to the offset as well: (100 x 2 - 4) / 4 = 49.
    map[fuelMapIndex(22, 23)] = 100;
    set.MMap[22][23] = 2;
    set.QMap[22][23] = -4; // 50 - 1
    ASSERT_TRUE(ApplyMapCoefficients(map, set));
    EXPECT_EQ(map[fuelMapIndex(0, 0)], 8);
    EXPECT_EQ(map[fuelMapIndex(2, 1)], 2);
    EXPECT_EQ(map[fuelMapIndex(22, 23)], 49);

    const CalibrationMap kept = map;
    // A zero divisor cannot be applied, and the refusal must come before any cell has changed.
    set.DivFactor = 0;
    EXPECT_FALSE(ApplyMapCoefficients(map, set));
    EXPECT_EQ(map, kept);
    set.DivFactor = 1;
    // 70000 x 70000 is 4900000000, beyond a 32-bit integer, so the map has to be refused as a
    // whole instead of being stored with a wrapped cell.
    map[0] = 70000;
    set.MMap[0][0] = 70000;
    CalibrationMap overflowing = map;
    EXPECT_FALSE(ApplyMapCoefficients(overflowing, set));
    EXPECT_EQ(overflowing, map);
}

TEST_F(Procedures, StoredFrameUsesTheLongThenTheNormalTimeOutAndReadsBlock5Back)
{
    state->link.StoreWaitTime = 100000;
    state->link.StoreWaitFactor = 10;
    EcuBlock production = state->link.EcuBlocks[5];
    production.Values[4] = 282;
    state->requests.ProductionDataFrame = buildEcuRequest(CMD_WRITE_BLK5, EncodeBlockValues(production));
    ASSERT_TRUE(SendFrameAndStore(*state, state->requests.ProductionDataFrame));
    QList<QByteArray> texts;
    for (const LinkRequest& r : channel->commands)
        if (r.command == LINK_SET_REPLY_TIMEOUT)
            texts.append(r.text);
    // The time-outs travel as little-endian 32-bit numbers: E8030000 is 1000 ms (100000 x 10 /
    // 1000) and 64000000 is 100 ms.
    EXPECT_EQ(texts, (QList<QByteArray> {QByteArray::fromHex("E8030000"), QByteArray::fromHex("64000000")}));
    // Only the write and the store are fixed here; the read-back after them shows in the value
    // checked next.
    EXPECT_EQ(frameCommands().mid(0, 2), (QList<int> {CMD_WRITE_BLK5, CMD_STORE}));
    EXPECT_EQ(state->link.EcuBlocks[5].Values[4], 282);
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
}

TEST_F(Procedures, AStoreThatGetsNoAnswerFailsAndLeavesTheLongTimeOut)
{
    state->link.StoreWaitTime = 100000;
    state->link.StoreWaitFactor = 10;
    silence(CMD_STORE);
    EXPECT_FALSE(SendFrameAndStore(*state, buildEcuRequest(CMD_WRITE_BLK5, QByteArray(16, '\0'))));
    // Unlike a failed RunEcuProcedure, a failed store does not send the normal time-out again,
    // though the mode does go back to 1.
    EXPECT_EQ(replyTimeouts(), QList<qint64> {1000});
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
}

TEST_F(Procedures, AFailedBlock10ReadKeepsTheImage)
{
    const QByteArray image = state->link.EcuBlocks[10].LastReply;
    const int read10 = static_cast<quint8>(HexToBytes(state->link.EcuBlocks[10].RequestFrame)[3]);
    silence(read10);
    // This call returns a result code in which zero is success, unlike the procedures that return
    // a bool.
    EXPECT_NE(ReadBlock10(*state), 0);
    EXPECT_EQ(state->link.EcuBlocks[10].LastReply, image);
    // The read sends no mode command of its own, so it runs in whatever mode the caller has set.
    EXPECT_TRUE(setModes().isEmpty());
}

TEST_F(Procedures, ClearingErrorsReadsBlock4AndGivesTheModeBackEvenAfterAFailure)
{
    // Errors are raised first; otherwise the zeros checked below could have been there all along.
    ecu->raiseSampleErrors();
    ASSERT_TRUE(ClearEcuErrors(*state));
    for (qint32 v : state->link.EcuBlocks[4].Values)
        EXPECT_EQ(v, 0);
    channel->commands.clear();
    silence(CMD_CLEAR_ERRORS);
    EXPECT_FALSE(ClearEcuErrors(*state));
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
}

} // namespace
