/*
 * Runs the OBD initialisation against a simulated ECU whose car is scripted unit by unit, and
 * checks what it leaves behind. A run looks for a unit that offers PID 06, reads that unit's
 * bitmaps group by group, and stores the address, slots, bitmaps and switches in the ECU's blocks.
 * Each test sets ECU values and the car first, then calls run(), then compares ECU values,
 * recorded requests, dialog titles and prompts. Failures on the link are produced by hooks that
 * drop or shorten single frames.
 */
#include "obd_fixture.h"

#include "link/ecu_tables_data.h"
#include "pages/obd/obd_initialisation.h"
#include "session/session_tick.h"

#include <gtest/gtest.h>

namespace {

using namespace simblk;

const QByteArray SampleAddress = QByteArray::fromHex("000007E8");

// The set-up stage, reached through a stored protocol 6 that answers.
class ObdSetup : public ObdTest {
protected:
    void SetUp() override
    {
        ObdTest::SetUp();
        setEcuValue(Obd, 1, 6);
        // Start from an ECU that knows nothing of the car yet.
        for (int i = 14; i <= 25; ++i)
            setEcuValue(Obd, i, 0);
        // The group zero bitmap is stored here as well as in block ObdSettings3, so both places
        // must start without a usable answer.
        for (int i = 84; i <= 87; ++i)
            setEcuValue(Obd, i, 0);
        // Parameters 20 to 51 hold eight bitmap groups of four bytes. Filling them with 0x5A
        // instead of 0 proves that a run writes zeros for groups it got no bitmap for; with zeros
        // here such a group could be left untouched unnoticed.
        for (int i = 20; i <= 51; ++i)
            setEcuValue(ObdSettings3, i, 0x5A);
        channel->commands.clear();
    }

    // Only what the run itself sends is looked at.
    bool run()
    {
        channel->commands.clear();
        return RunObdInitialisation(*state);
    }

    QList<int> ecuValues(int block, int first, int count) const
    {
        QList<int> out;
        for (int i = first; i < first + count; ++i)
            out << ecuValue(block, i);
        return out;
    }
    // PIDs asked with service 01 of the unit, in order.
    QStringList pidsAsked() const
    {
        // A request is text in hex digits: service, PID, unit address. 0100000007E9 is service 01,
        // PID 00, unit 000007E9, and yields "00".
        QStringList out;
        for (const QString& r : obdRequests())
            if (r.startsWith(QStringLiteral("01")))
                out << r.mid(2, 2);
        return out;
    }
};

TEST_F(ObdSetup, AUnitWithEveryPidFillsAllEightSlotsAndTheGroupZeroBitmap)
{
    state->tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = true;
    // The last bit of the bitmap stands for PID 20, which announces the next group. FE leaves it
    // clear, so PIDs 01 to 1F are offered and no further group follows.
    scriptCar(6, {unit("000007E8", {{0, "FFFFFFFE"}})});
    dialog.clickOnClose = false;

    ASSERT_TRUE(run());
    EXPECT_EQ(ecuValues(Obd, 18, 8), (QList<int> {0x03, 0x06, 0x07, 0x08, 0x09, 0x15, 0x04, 0x01}));
    EXPECT_EQ(ecuValues(Obd, 84, 4), (QList<int> {0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(ecuValues(Obd, 14, 4), (QList<int> {0x00, 0x00, 0x07, 0xE8}));
    EXPECT_EQ(ecuValue(Obd, 1), 6);
    EXPECT_EQ(ecuValues(ObdSettings3, 0, 8), ecuValues(Obd, 18, 8)) << "the slots' mirror";
    // The program's own copy must match the ECU after the write, otherwise later edits would start
    // from old values.
    EXPECT_EQ(state->link.EcuBlocks[Obd].LastReply, ecu->blocks().replyFrame(Obd)) << "block 12 read back";
}

TEST_F(ObdSetup, TheSampleCarStoresThreeBitmapGroupsAndTheSwitches)
{
    state->tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = true;
    // The run has to turn 0x0A into 0x03: bit 0x01 is set, 0x08 is cleared and 0x02 must survive.
    // The same holds for 0x20 below, which becomes 0x2C.
    setEcuValue(ObdErrors, 0, 0x08 | 0x02);
    setEcuValue(Settings, 2, 0x20);
    scriptSampleCar();
    dialog.clickOnClose = false;

    ASSERT_TRUE(run());
    EXPECT_EQ(ecuValues(Obd, 18, 8), (QList<int> {0x03, 0x06, 0x07, 0, 0, 0x15, 0x04, 0x01}));
    QList<int> bitmaps = {0xBE, 0x3E, 0xB8, 0x11, 0x80, 0x00, 0xA0, 0x01, 0x44, 0x00, 0x80, 0x00};
    // Three groups take 12 of the 32 bytes. The other five groups must be written as 20 zeros.
    bitmaps += QList<int>(20, 0);
    EXPECT_EQ(ecuValues(ObdSettings3, 20, 32), bitmaps);
    // PID 00 is asked twice: once to see whether the unit offers PID 06, and again as group 0 of
    // the bitmaps.
    EXPECT_EQ(pidsAsked(), (QStringList {"00", "00", "20", "40"})) << "group 2 has no next group";
    EXPECT_EQ(ecuValue(ObdErrors, 0), 0x01 | 0x02) << "selective erase on, MIL-off cleared";
    EXPECT_EQ(ecuValue(Settings, 2), 0x20 | 0x04 | 0x08);
    EXPECT_EQ(state->link.EcuBlocks[Settings].Values[2], 0x2C);
}

TEST_F(ObdSetup, TheFirstUnitAnsweringNegativelyGivesWayToTheSecond)
{
    ScriptedUnit refusing = unit("000007E9", {});
    refusing.negative = true;
    scriptCar(6, {refusing, unit("000007E8", {{0, "BE3EB810"}})});
    dialog.clickOnClose = false;

    ASSERT_TRUE(run());
    EXPECT_EQ(ecuValues(Obd, 14, 4), (QList<int> {0x00, 0x00, 0x07, 0xE8}));
}

TEST_F(ObdSetup, NoUnitWithPid06EndsWithEntry31AndBlock12Unwritten)
{
    // BA is 1011 1010, which lacks the 0x04 bit of PID 06, and 80 offers just PID 01. Each unit is
    // asked once and refused.
    scriptCar(6, {unit("000007E9", {{0, "BA3EB811"}}), unit("000007E8", {{0, "80000000"}})});

    EXPECT_FALSE(run());
    EXPECT_EQ(state->obd.ObdInitOutcome, 3);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E31"));
    EXPECT_FALSE(frameCommands().contains(CMD_WRITE_OBD_DATA));
    EXPECT_EQ(pidsAsked(), (QStringList {"00", "00"}));
}

TEST_F(ObdSetup, AtMostTheThreeAddressesTheAnswerHoldsAreTried)
{
    QList<ScriptedUnit> four;
    for (const char* address : {"00000001", "00000002", "00000003", "00000004"})
        four << unit(address, {{0, "80000000"}});
    // No unit here offers PID 06, so the search would go on to the fourth if the limit of three
    // did not stop it.
    scriptCar(6, four);

    EXPECT_FALSE(run());
    EXPECT_EQ(pidsAsked().size(), 3);
    EXPECT_EQ(state->obd.ObdInitOutcome, 3);
}

TEST_F(ObdSetup, AGroupWithoutItsNextGroupBitEndsTheBitmapRequests)
{
    // Group 1 ends in 0, so group 2 must not be requested although the car could answer it.
    scriptCar(6, {unit("000007E8", {{0, "BE3EB811"}, {1, "80000000"}, {2, "FFFFFFFF"}})});
    dialog.clickOnClose = false;

    ASSERT_TRUE(run());
    EXPECT_EQ(pidsAsked(), (QStringList {"00", "00", "20"}));
    EXPECT_EQ(ecuValues(ObdSettings3, 24, 4), (QList<int> {0x80, 0, 0, 0}));
    EXPECT_EQ(ecuValues(ObdSettings3, 28, 24), QList<int>(24, 0));
}

TEST_F(ObdSetup, ALinkFailureOnOneGroupSkipsOnlyThatGroup)
{
    ScriptedUnit full = unit("000007E8", {{0, "BE3EB811"}});
    // The last byte carries the group number in its high digit and the next-group bit in its low
    // one: group 4 gives 0x41. A value stored in the wrong group would therefore be noticed.
    for (int g = 1; g < 8; ++g)
        full.bitmaps[g] = QByteArray::fromHex("000000") + QByteArray(1, char(0x01 | (g << 4)));
    // Group 7 is the last, so its next-group bit is clear.
    full.bitmaps[7] = QByteArray::fromHex("00000070");
    scriptCar(6, {full});
    // Bytes 4 and 5 of the request frame are service and PID. 0160 asks for group 3, since 0x60 =
    // 3 x 0x20.
    dropFrame = [](int, const QByteArray& request) { return request.mid(4, 2) == QByteArray::fromHex("0160"); };
    dialog.clickOnClose = false;

    ASSERT_TRUE(run());
    // Without an answer for group 3 its next-group bit is unknown, and the run goes on to group 4
    // rather than stopping.
    EXPECT_EQ(pidsAsked(), (QStringList {"00", "00", "20", "40", "60", "80", "A0", "C0", "E0"}));
    EXPECT_EQ(ecuValues(ObdSettings3, 32, 4), QList<int>(4, 0)) << "group 3";
    // The last byte of group g is parameter 20 + 4g + 3, so group 4 ends at 39 and group 7 at 51.
    EXPECT_EQ(ecuValue(ObdSettings3, 39), 0x41) << "group 4";
    EXPECT_EQ(ecuValue(ObdSettings3, 51), 0x70) << "group 7";
}

TEST_F(ObdSetup, AShortGroupAnswerIsSkippedAndTheNextGroupStillAsked)
{
    scriptCar(6, {unit("000007E8", {{0, "BE3EB811"}, {1, "8000A001"}, {2, "44008000"}})});
    // Keeping ten bytes cuts the answer for PID 20 short. None of its bytes may be stored, not
    // even those that did arrive.
    cutReply = [](const QByteArray& request, const QByteArray& reply) {
        return request.mid(4, 2) == QByteArray::fromHex("0120") ? reply.left(10) : reply;
    };
    dialog.clickOnClose = false;

    ASSERT_TRUE(run());
    EXPECT_EQ(pidsAsked(), (QStringList {"00", "00", "20", "40"}));
    EXPECT_EQ(ecuValues(ObdSettings3, 24, 4), QList<int>(4, 0));
    EXPECT_EQ(ecuValues(ObdSettings3, 28, 4), (QList<int> {0x44, 0x00, 0x80, 0x00}));
}

TEST_F(ObdSetup, Pid01WithoutSelectiveEraseLeavesItsSlotEmptyAndBlock20Alone)
{
    state->tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = false;
    scriptSampleCar();
    dialog.clickOnClose = false;

    ASSERT_TRUE(run());
    // The sample car does offer PID 01, as the top bit of BE shows. The slot is empty because the
    // firmware feature is off.
    EXPECT_EQ(ecuValue(Obd, 25), 0);
    EXPECT_FALSE(frameCommands().contains(CMD_WRITE_BLK20));
    EXPECT_FALSE(frameCommands().contains(CMD_WRITE_BLK3));
    EXPECT_TRUE(prompts.shown.isEmpty()) << "block 15 parameter 5 has no bit 0x08";
}

// The Euro 6 feature decides which block receives the switch, and so which write command and which
// text entry are expected.
struct AdaptivityCase {
    const char* name;
    bool euro6;
    int entry;
    int writeCommand;
};

class ObdSetupAdaptivity : public ObdSetup, public ::testing::WithParamInterface<AdaptivityCase> {};

TEST_P(ObdSetupAdaptivity, Block15Bit8SetsTheLoadSwitchAndShowsItsNote)
{
    state->tables.FirmwareFeatures[FirmwareFeatureEuro6] = GetParam().euro6;
    // 0x09 contains bit 0x08, the one that triggers the switch, plus another bit that must not
    // disturb the test.
    setEcuValue(ExtSettings, 5, 0x09);
    setEcuValue(ObdErrors, 0, 0x01);
    setEcuValue(GasParam, 50, 0);
    scriptSampleCar();
    dialog.clickOnClose = false;

    ASSERT_TRUE(run());
    EXPECT_TRUE(frameCommands().contains(GetParam().writeCommand));
    if (GetParam().euro6) {
        // Bit 0x04 is added to the 0x01 already there. The block belonging to the other firmware
        // must stay as it was.
        EXPECT_EQ(ecuValue(ObdErrors, 0), 0x05);
        EXPECT_EQ(ecuValue(GasParam, 50), 0);
    } else {
        EXPECT_EQ(ecuValue(GasParam, 50), 0x01);
        EXPECT_EQ(ecuValue(ObdErrors, 0), 0x01);
    }
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, QStringLiteral("E%1").arg(GetParam().entry));
    EXPECT_EQ(prompts.shown[0].title, sessionCaption(*state, false));
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Information);
}

INSTANTIATE_TEST_SUITE_P(Features, ObdSetupAdaptivity,
                         ::testing::Values(AdaptivityCase {"euro6", true, 75, CMD_WRITE_BLK20},
                                           AdaptivityCase {"older", false, 73, CMD_WRITE_BLK3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The simulated ECU's own car variants.
TEST_F(ObdSetup, TheSimulatedTwoUnitCarIsTakenAtItsSecondUnit)
{
    ecu->car().setKind(SimCar::Kind::TwoUnits);
    dialog.clickOnClose = false;

    ASSERT_TRUE(run());
    EXPECT_EQ(ecuValues(Obd, 14, 4), (QList<int> {0x00, 0x00, 0x07, 0xE8}));
    // Entry 0 is an earlier request. The two after it show the unit 7E9 being tried and passed
    // over before 7E8.
    EXPECT_EQ(obdRequests().mid(1, 2), (QStringList {"0100000007E9", "0100000007E8"}));
}

TEST_F(ObdSetup, TheSimulatedUnitWithoutPid06IsRefused)
{
    ecu->car().setKind(SimCar::Kind::NoPid06);

    EXPECT_FALSE(run());
    EXPECT_EQ(state->obd.ObdInitOutcome, 3);
    EXPECT_EQ(dialog.titles.last(), QStringLiteral("E31"));
}

} // namespace
