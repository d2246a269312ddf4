/*
 * Checks the functions that change ECU parameter blocks, running them against simulated blocks. A
 * writer takes its patches from the pending requests, reads the block, applies them, writes it and
 * reads it back, switching the link mode around the whole. Tests break one of these exchanges
 * through the port's tamper hook and then compare three things: what the ECU holds, what the
 * program believes, and whether the patch list survived. The list is given up only after complete
 * success, while the values in memory must follow the ECU even when the writer fails.
 */
#include "executor_fixture.h"

#include "link/block_codec.h"
#include "session/block_writers.h"
#include "forms/forms.h"

namespace {

using simblk::GasParam;

class BlockWriters : public ExecutorFixture {};

TEST_F(BlockWriters, OnePatchChangesExactlyThatValueAndTheListIsReset)
{
    const QByteArray before = ecu->blocks().data(GasParam);
    const QByteArray firstLastReply = state->link.EcuBlocks[GasParam].LastReply;
    // A patch is value, field index, mask: this one puts 41 into field 2, and a mask of 0 replaces
    // the whole field.
    state->requests.Block3Patches = {{41, 2, 0}};
    ASSERT_TRUE(WriteBlock3(*state));

    EXPECT_EQ(simValue(GasParam, 2), 41);
    QByteArray expected = before;
    expected[2] = 41;
    EXPECT_EQ(ecu->blocks().data(GasParam), expected);
    // The block is read first because it is written whole: fields without a patch must go back
    // with the values the ECU has now.
    EXPECT_EQ(frameCommands(), (QList<int> {CMD_READ_BLK3, CMD_WRITE_BLK3, CMD_READ_BLK3}));
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
    EXPECT_EQ(state->requests.Block3Patches, emptyPatchList());
    EXPECT_EQ(value(GasParam, 2), 41);
    // The stored reply must be that of the read-back, not the one from before the write.
    EXPECT_NE(state->link.EcuBlocks[GasParam].LastReply, firstLastReply);
    EXPECT_EQ(state->link.EcuBlocks[GasParam].LastReply, ecu->blocks().replyFrame(GasParam));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(BlockWriters, TheEmptyListWritesTheBlockAsReadAndBlock3SetsTheRpmFactor)
{
    // This changes the ECU after the program has loaded its values, so the factor below comes out
    // right only if the writer uses what it has just read.
    ecu->blocks().setValue(GasParam, 0, 2);
    state->link.RpmFactor = 1.0f;
    const QByteArray ecuBlock = ecu->blocks().data(GasParam);
    ASSERT_TRUE(WriteBlock3(*state));
    EXPECT_EQ(ecu->blocks().data(GasParam), ecuBlock);
    EXPECT_EQ(state->link.RpmFactor, ComputeRpmFactor(simValue(GasParam, 1), 2));
}

// The same record meets the same start value, 0x0A, in both blocks. Block 20 also takes value bit
// 0x04, which lies outside the mask 0x01, and gives 0x0F; block 15 lets in only the masked bit
// 0x01 and gives 0x0B.
TEST_F(BlockWriters, MaskedRecordsFollowTheBlock20RuleOnlyInTheBlock20Writer)
{
    ecu->blocks().setValue(simblk::ObdErrors, 0, 0x0A);
    ecu->blocks().setValue(simblk::ExtSettings, 5, 0x0A);
    state->requests.Block20Patches = {{0x05, 0, 0x01}};
    state->requests.Block15Patches = {{0x05, 5, 0x01}};
    ASSERT_TRUE(WriteBlock20(*state));
    ASSERT_TRUE(WriteBlock15(*state));
    EXPECT_EQ(simValue(simblk::ObdErrors, 0), 0x0F);
    EXPECT_EQ(simValue(simblk::ExtSettings, 5), 0x0B);
}

struct ReadFault {
    const char* name;
    // Receives the true reply and returns the one to deliver; an empty optional means that no
    // answer arrives.
    std::function<std::optional<QByteArray>(const QByteArray&)> reply;
};

class FailedFirstRead : public BlockWriters, public ::testing::WithParamInterface<ReadFault> {};

// Without a good first read there is no base to patch, so nothing may be written, the values in
// memory stay and the patch remains pending. The mode still has to be given back.
TEST_P(FailedFirstRead, WritesNothingKeepsTheListAndGivesTheModeBack)
{
    const QByteArray before = ecu->blocks().data(GasParam);
    const QList<qint32> values = state->link.EcuBlocks[GasParam].Values;
    const auto fault = GetParam().reply;
    channel->port().tamper = [fault](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        // Byte 3 of a request is its command, so other exchanges, such as those for other blocks,
        // pass unchanged.
        if (static_cast<quint8>(request[3]) == CMD_READ_BLK3)
            return fault(reply);
        return reply;
    };
    state->requests.Block3Patches = {{41, 2, 0}};
    EXPECT_FALSE(WriteBlock3(*state));
    EXPECT_EQ(framesWith(CMD_WRITE_BLK3), 0);
    EXPECT_EQ(ecu->blocks().data(GasParam), before);
    EXPECT_EQ(state->link.EcuBlocks[GasParam].Values, values);
    EXPECT_EQ(state->requests.Block3Patches, (QList<ParamPatch> {{41, 2, 0}}));
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
}

// The three faults cover no reply at all, a reply cut to 30 bytes, and one of full length that
// carries another command in byte 3.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailedFirstRead,
    ::testing::Values(ReadFault {"EcuSilent", [](const QByteArray&) { return std::optional<QByteArray>(); }},
                      ReadFault {"TooShortForTheFields", [](const QByteArray& r) { return std::optional(r.left(30)); }},
                      ReadFault {"WrongCommand",
                                 [](const QByteArray& r) {
                                     QByteArray other = r;
                                     other[3] = static_cast<char>(CMD_READ_BLK2);
                                     return std::optional(other);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// Cut to one byte, 300 would become 44 and be written as a plausible value. The writer must refuse
// the patch instead, before any write is sent. An index past the end is refused in the same way:
// the last valid one is 56.
TEST_F(BlockWriters, AValueItsFieldCannotHoldIsNeverWrapped)
{
    const QByteArray before = ecu->blocks().data(GasParam);
    state->requests.Block3Patches = {{300, 2, 0}};
    EXPECT_FALSE(WriteBlock3(*state));
    EXPECT_EQ(framesWith(CMD_WRITE_BLK3), 0);
    EXPECT_EQ(ecu->blocks().data(GasParam), before);
    EXPECT_NE(value(GasParam, 2), 300);
    state->requests.Block3Patches = {{5, 57, 0}}; // block 3 has 57 fields
    EXPECT_FALSE(WriteBlock3(*state));
    EXPECT_EQ(framesWith(CMD_WRITE_BLK3), 0);
}

TEST_F(BlockWriters, AFailedReadBackFailsTheWriterAndKeepsTheList)
{
    int reads = 0;
    channel->port().tamper = [&reads](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        // The first read supplies the base, so the second one is the read-back after the write.
        if (static_cast<quint8>(request[3]) == CMD_READ_BLK3 && ++reads == 2)
            return std::nullopt;
        return reply;
    };
    state->requests.Block3Patches = {{41, 2, 0}};
    EXPECT_FALSE(WriteBlock3(*state));
    // A false result therefore does not mean that the ECU is unchanged.
    EXPECT_EQ(simValue(GasParam, 2), 41); // the ECU took the write
    EXPECT_EQ(state->requests.Block3Patches, (QList<ParamPatch> {{41, 2, 0}}));
    EXPECT_EQ(setModes(), (QList<int> {2, 1}));
}

// A write the ECU took, with its answer or the read-back after it cut short:
// the writer fails, and the block's values are what the ECU holds, not what
// was read before the write.
struct CutAnswer {
    const char* name;
    quint8 command;
    int nth;
};

class CutAnswerAroundAWrite : public BlockWriters, public ::testing::WithParamInterface<CutAnswer> {};

TEST_P(CutAnswerAroundAWrite, LeavesTheValuesTheEcuHolds)
{
    const CutAnswer c = GetParam();
    // The hook holds its own copy of the shared pointer, so the counter stays alive and keeps
    // counting for as long as the hook is installed.
    auto seen = std::make_shared<int>(0);
    channel->port().tamper = [c, seen](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        // The count rises only for the chosen command, because the comparison on the left is
        // tested first. Two bytes are too few to reach the command in byte 3.
        if (static_cast<quint8>(request[3]) == c.command && ++*seen == c.nth)
            return reply.left(2);
        return reply;
    };
    // If the field already held 41, the check after the write would pass on old values.
    ASSERT_NE(value(GasParam, 2), 41);
    // Picks a number that differs from the present one, 6 for 4 and otherwise 4, so a factor left
    // over from before the write can be told apart.
    const qint32 cylinders = simValue(GasParam, 1) == 4 ? 6 : 4;
    state->requests.Block3Patches = {{41, 2, 0}, {cylinders, 1, 0}};
    EXPECT_FALSE(WriteBlock3(*state));
    ASSERT_EQ(simValue(GasParam, 2), 41); // the ECU took the write
    EXPECT_EQ(value(GasParam, 2), 41);
    // The live figures are worked out from the cylinders it holds now.
    EXPECT_EQ(state->link.RpmFactor, ComputeRpmFactor(cylinders, simValue(GasParam, 0)));
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutAnswerAroundAWrite,
                         ::testing::Values(CutAnswer {"TheWritesAnswer", CMD_WRITE_BLK3, 1},
                                           CutAnswer {"TheReadBack", CMD_READ_BLK3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

struct MirrorCase {
    const char* name;
    bool block12;
    qint32 index;
    bool mirrorRead;
};

class MirrorRead : public BlockWriters, public ::testing::WithParamInterface<MirrorCase> {};

// Slots 18 to 25 of block 12 and 0 to 7 of block 19 hold the same data, 18 apart: a patch to slot
// 25 appears at 7 on the other side, and one to slot 7 at 25. A patch in that range must cause one
// read of the other block, so that both copies in memory agree; the neighbours 17, 26 and 8 must
// cause none.
TEST_P(MirrorRead, FollowsOnlyAListThatTouchedThePidSlots)
{
    const MirrorCase& c = GetParam();
    const int mirror = c.block12 ? simblk::ObdSettings3 : simblk::Obd;
    // The read command is taken from the block's own request frame, so the test follows that
    // table.
    const int mirrorRead = static_cast<quint8>(HexToBytes(state->link.EcuBlocks[mirror].RequestFrame)[3]);
    if (c.block12) {
        state->requests.Block12Patches = {{0x0C, c.index, 0}};
        ASSERT_TRUE(WriteBlock12(*state));
    } else {
        state->requests.Block19Patches = {{0x0C, c.index, 0}};
        ASSERT_TRUE(WriteBlock19(*state));
    }
    EXPECT_EQ(framesWith(mirrorRead), c.mirrorRead ? 1 : 0);
    if (c.mirrorRead) { // the simulated ECU mirrors the slots itself
        EXPECT_EQ(value(mirror, c.block12 ? c.index - 18 : c.index + 18), 0x0C);
    }
}

INSTANTIATE_TEST_SUITE_P(Slots, MirrorRead,
                         ::testing::Values(MirrorCase {"Block12Slot18", true, 18, true},
                                           MirrorCase {"Block12Slot25", true, 25, true},
                                           MirrorCase {"Block12Value17", true, 17, false},
                                           MirrorCase {"Block12Value26", true, 26, false},
                                           MirrorCase {"Block19Slot0", false, 0, true},
                                           MirrorCase {"Block19Slot7", false, 7, true},
                                           MirrorCase {"Block19Value8", false, 8, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The writer reports failure here, yet the ECU has changed both blocks. Reading back only the
// written one would leave an old slot value in the other.
TEST_F(BlockWriters, AWriteOfThePidSlotsWhoseAnswerWasCutReadsTheirMirrorToo)
{
    channel->port().tamper = [](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        if (static_cast<quint8>(request[3]) == CMD_WRITE_BLK19)
            return reply.left(2);
        return reply;
    };
    ASSERT_NE(value(simblk::Obd, 18), 0x0C);
    state->requests.Block19Patches = {{0x0C, 0, 0}};
    EXPECT_FALSE(WriteBlock19(*state));
    ASSERT_EQ(simValue(simblk::Obd, 18), 0x0C); // the ECU took it and mirrored the slot
    EXPECT_EQ(value(simblk::Obd, 18), 0x0C);
}

// Which forms are refreshed, and in what order, depends on the page that is open; page 11
// refreshes none. The log keeps growing, so it is cleared before each further write.
TEST_F(BlockWriters, Block3RefreshesTheOpenPage)
{
    state->shell.CurrentPage = 3;
    ASSERT_TRUE(WriteBlock3(*state));
    EXPECT_EQ(forms->log.calls, (QStringList {QStringLiteral("FrmInjSetPopUp.AggiornaSelezioni(True)"),
                                              QStringLiteral("FRM_VEPCommutazione.AggiornaSelezioni")}));
    forms->log.calls.clear();
    state->shell.CurrentPage = 18;
    ASSERT_TRUE(WriteBlock3(*state));
    EXPECT_EQ(forms->log.calls, (QStringList {QStringLiteral("FRM_VEPSensori.CaricaSoglieLivello"),
                                              QStringLiteral("FRM_VEPSensori.AggiornaSelezioni")}));
    forms->log.calls.clear();
    state->shell.CurrentPage = 11;
    ASSERT_TRUE(WriteBlock3(*state));
    EXPECT_TRUE(forms->log.calls.isEmpty());
}

// Both records change field 70, which starts at 0x21, and both take effect: the first brings in
// bit 0x10, the second clears bit 0x01, giving 0x30. Bit 0x20 stays set although the first mask
// covers it and the value lacks it, so a masked record does not simply replace the bits under its
// mask.
TEST_F(BlockWriters, TheEmulationWriterAppliesMaskedRecordsInOrder)
{
    ecu->blocks().setValue(simblk::Emulation, 70, 0x21);
    state->requests.Block11Patches = {{0x10, 70, 0x30}, {0, 70, 0x01}};
    ASSERT_TRUE(WriteEmulationBlock(*state));
    EXPECT_EQ(simValue(simblk::Emulation, 70), 0x30);
    EXPECT_EQ(value(simblk::Emulation, 70), 0x30);
    constexpr int ReadEmulation = 0x41; // block 11's own read request
    EXPECT_EQ(frameCommands(), (QList<int> {ReadEmulation, CMD_WRITE_EMULA, ReadEmulation}));
    EXPECT_EQ(state->requests.Block11Patches, emptyPatchList());
}

TEST_F(BlockWriters, ASilentEmulationWriteGivesTheModeBackAndKeepsTheList)
{
    channel->port().tamper = [](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        if (static_cast<quint8>(request[3]) == CMD_WRITE_EMULA)
            return std::nullopt;
        return reply;
    };
    const QList<ParamPatch> patches {{23, 65, 0}};
    state->requests.Block11Patches = patches;
    EXPECT_FALSE(WriteEmulationBlock(*state));
    EXPECT_EQ(state->requests.Block11Patches, patches);
    // Only the first and last mode changes are fixed, not what lies between. value() returns 0 for
    // an index outside the list, so an empty list fails these checks instead of stopping the
    // program.
    EXPECT_EQ(setModes().value(0), 2);
    EXPECT_EQ(setModes().value(setModes().size() - 1), 1);
}

} // namespace
