/*
 * Checks how a pick in a changeover list becomes parameter patches, a request number and side
 * effects such as a refusal or a temperature shift. Each test prepares in-memory blocks, calls
 * changeoverEdit through pick or calls editNumCilindri, and compares the returned edit; no link to
 * an ECU is involved. The stored cylinder and coil counts, the rpm source mode and the key and
 * fuel fields steer the result, so they must be set before the pick.
 */
#include "changeover_fixture.h"

#include "pages/changeover/changeover_page.h"

#include <gtest/gtest.h>

namespace {

using C = ChangeoverCombo;

class ChangeoverEdits : public ::testing::Test {
protected:
    ChangeoverEdits() : blocks(sampleBlocks()) { setCounts(4, 4); }
    void setCounts(qint32 cylinders, qint32 coils)
    {
        b3(1) = cylinders;
        b3(0) = coils;
    }
    qint32& b3(int i) { return blocks[3].Values[i]; }
    ChangeoverEdit pick(C c, int index, const QString& item, std::optional<QString> rpm = std::nullopt)
    {
        ChangeoverEditInput in {&blocks, ".", rpm};
        return changeoverEdit(c, index, item, in, sensitivity);
    }
    QList<EcuBlock> blocks;
    Sensitivity sensitivity = PredisponiSensibilita({}, ".", "h", "l");
};

struct RpmCase {
    qint32 cylinders, coils, mode;
    const char* item;
    qint32 period, injectorPeriod;
};

TEST_F(ChangeoverEdits, AnRpmPickWritesBothPeriods)
{
    // The pick is lowered by 2 rpm before the division: 15000000 / 1498 gives 10013. Field 3
    // scales the constant by coils / cylinders, so 8 and 1 give 1875000 / 5998 = 312, while field
    // 35 ignores the counts and is halved in mode 2: 7500000 / 1198 = 6260. Picks of 0 and 2 leave
    // no speed and give the cap 65535; 9 cylinders give 0 in field 3 only.
    const RpmCase cases[] {
        {4, 4, 1, "1500", 10013, 10013},
        {4, 4, 0, "1500", 10013, 10013},
        {8, 1, 1, "6000", 312, 2500},
        {4, 4, 2, "1200", 12520, 6260},
        {4, 4, 1, "0", 65535, 65535},
        {4, 4, 1, "2", 65535, 65535},
        {9, 4, 1, "1000", 0, 15030},
    };
    for (const RpmCase& c : cases) {
        SCOPED_TRACE(c.item);
        setCounts(c.cylinders, c.coils);
        b3(42) = c.mode;
        const ChangeoverEdit e = pick(C::SwtchRpm, 0, c.item);
        EXPECT_EQ(e.request, 7);
        EXPECT_EQ(e.block3, (QList<ParamPatch> {{c.period, 3, 0}, {c.injectorPeriod, 35, 0}}));
    }
}

TEST_F(ChangeoverEdits, SimpleListsWriteTheirRecords)
{
    const struct {
        C combo;
        int index;
        const char* item;
        ParamPatch patch;
        qint32 request;
    } cases[] {
        {C::SwtchForce, 0, "No", {1638375, 37, 0}, 7},
        {C::SwtchForce, 1, "2.5", {2500, 37, 0}, 7},
        {C::SwitchDir, 1, "b", {1, 33, 2}, 7},
        {C::SwitchDir, 0, "a", {0, 33, 2}, 7},
        {C::SwitchSovrap, 2, "100", {100, 5, 0}, 7},
        {C::TempoSeqInj, 1, "200", {200, 41, 0}, 7},
        {C::TempoAutoCalda, 0, "No", {0, 43, 0}, 7},
        {C::TempoAutoCalda, 2, "60", {60, 43, 0}, 7},
        {C::DelayOpenEv, 0, "0", {0, 83, 0}, 21},
        {C::DelayOpenEv, 5, "5", {5, 83, 0}, 21},
        {C::SogliaTensRpm, 2, "1", {14, 72, 0}, 54},
        {C::SogliaTensRpmOLD, 1, "high", {1, 5, 4}, 54},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const ChangeoverEdit e = pick(c.combo, c.index, c.item);
        EXPECT_EQ(e.request, c.request);
        // The request tells which patch list is filled: 21 goes with block 12, 54 with block 15,
        // and the 7 of the other cases with block 3.
        const QList<ParamPatch>& list = c.request == 21 ? e.block12 : c.request == 54 ? e.block15 : e.block3;
        EXPECT_EQ(list, QList<ParamPatch> {c.patch});
    }
}

TEST_F(ChangeoverEdits, ATemperaturePickSetsTheConditionAndAsksForTheShift)
{
    const ChangeoverEdit e = pick(C::SwtchTempCNG, 0, "40");
    EXPECT_EQ(e.request, 16);
    EXPECT_EQ(e.block3, (QList<ParamPatch> {{4, 33, 4}, {40, 2, 0}}));
    EXPECT_EQ(e.shiftTemperature, 40);
}

TEST_F(ChangeoverEdits, AnItemTheFieldCannotHoldOrNoNumberPostsNothing)
{
    const struct {
        C combo;
        int index;
        const char* item;
    } cases[] {
        {C::SwtchTemp, 0, "-10"},       // the changeover temperature is unsigned
        {C::SwtchTemp, 0, "hot"},
        {C::SwtchRpm, 0, "fast"},
        {C::SwitchSovrap, 0, "70000"},
        {C::TempoAutoCalda, 1, "300"},
        {C::SwtchForce, 1, "x"},
        {C::NumBobine, 0, "many"},
        {C::SogliaTensRpm, 99, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const ChangeoverEdit e = pick(c.combo, c.index, c.item);
        EXPECT_EQ(e.request, 0);
        EXPECT_TRUE(e.refresh);
        EXPECT_FALSE(e.shiftTemperature);
    }
}

TEST_F(ChangeoverEdits, CoilsAndRpmSourceStartFromTheShownChangeoverRpm)
{
    ChangeoverEdit e = pick(C::NumBobine, 1, "2", QStringLiteral("1200"));
    EXPECT_EQ(e.request, 7);
    // The coil pick uses the new count, not the stored 4: 15000000 * 2 / 4 = 7500000, and 7500000
    // / 1198 = 6260.
    EXPECT_EQ(e.block3, (QList<ParamPatch> {{2, 0, 0}, {6260, 3, 0}}));

    e = pick(C::Injx12FiloRpm, 2, "mode 2", QStringLiteral("1200"));
    // Unlike the coil pick, the rpm source pick takes nothing off a shown 1200: 7500000 / 1200 =
    // 6250 in mode 2, 15000000 / 1200 = 12500 in mode 1. Index 0 also stores mode 1 and differs
    // only in the 0 for field 33.
    EXPECT_EQ(e.block3, (QList<ParamPatch> {{2, 42, 0}, {6250, 35, 0}, {1, 33, 1}}));
    e = pick(C::Injx12FiloRpm, 1, "mode 1", QStringLiteral("1200"));
    EXPECT_EQ(e.block3, (QList<ParamPatch> {{1, 42, 0}, {12500, 35, 0}, {1, 33, 1}}));
    e = pick(C::Injx12FiloRpm, 0, "wire", QStringLiteral("1200"));
    EXPECT_EQ(e.block3, (QList<ParamPatch> {{1, 42, 0}, {12500, 35, 0}, {0, 33, 1}}));
    e = pick(C::Injx12FiloRpm, 0, "wire", QStringLiteral("0"));
    EXPECT_EQ(e.block3[1], (ParamPatch {65535, 35, 0}));

    // No changeover item shown: the rpm of the stored period, 2 off once.
    b3(3) = 15000; // 1000 rpm at 4/4, shown as 998
    e = pick(C::NumBobine, 1, "2");
    // Both picks divide by 998, so the 2 rpm must not come off again: 7500000 / 998 = 7515 here
    // and 15000000 / 998 = 15030 below.
    EXPECT_EQ(e.block3, (QList<ParamPatch> {{2, 0, 0}, {7515, 3, 0}}));
    e = pick(C::Injx12FiloRpm, 1, "mode 1");
    EXPECT_EQ(e.block3[1], (ParamPatch {15030, 35, 0}));
}

TEST_F(ChangeoverEdits, KeyOnRefusesTheRpmSourceOnGasAndTheCylinderCount)
{
    blocks[1].Values[37] = 0x01;
    ChangeoverEdit e = pick(C::Injx12FiloRpm, 1, "mode 1", QStringLiteral("1200"));
    EXPECT_EQ(e.request, 7); // key on, petrol
    // With the key on, a 3 in field 1 or in field 0 of block 2 is enough to refuse; field 1 goes
    // back to 0 first so that the second check rests on field 0 alone.
    blocks[2].Values[1] = 3;
    e = pick(C::Injx12FiloRpm, 1, "mode 1", QStringLiteral("1200"));
    EXPECT_EQ(e.request, 0);
    EXPECT_EQ(e.refusalEntry, 16);
    EXPECT_TRUE(e.refresh);
    blocks[2].Values[1] = 0;
    blocks[2].Values[0] = 3;
    EXPECT_EQ(pick(C::Injx12FiloRpm, 1, "mode 1", QStringLiteral("1200")).refusalEntry, 16);

    e = editNumCilindri("4", {&blocks, ".", std::nullopt});
    EXPECT_EQ(e.refusalEntry, 17);
    EXPECT_FALSE(e.cylinderSetup);
}

TEST_F(ChangeoverEdits, TheCylinderCountStagesAWholeBlockCopy)
{
    const struct {
        qint32 stored;
        const char* item;
        qint32 period;
    } cases[] {{15000, "6", 15030}, {15000, "2", 15030}, {65535, "4", 65535}, {0, "4", 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Starting from 1 in all sixteen fields proves that the zeros expected below were written
        // by the edit.
        for (int i = 9; i <= 24; ++i)
            b3(i) = 1;
        b3(3) = c.stored;
        const ChangeoverEdit e = editNumCilindri(c.item, {&blocks, ".", std::nullopt});
        ASSERT_TRUE(e.cylinderSetup);
        EXPECT_EQ(e.request, 13);
        const qint32 n = QString::fromLatin1(c.item).toInt();
        EXPECT_EQ(e.cylinderCount, n);
        const QList<qint32>& v = e.cylinderSetup->Values;
        EXPECT_EQ(v[0], n);
        EXPECT_EQ(v[1], n);
        // Coils and cylinders become equal, so their ratio is 1 for 6 as for 2: stored 15000 reads
        // as 998 rpm and returns as 15030. A stored 65535 or 0 reads as no speed and gives 65535.
        EXPECT_EQ(v[3], c.period);
        for (int i = 0; i < 8; ++i) {
            // Cylinder 1 sits in field 16 and the next ones below it: a count of 6 sets fields 16
            // to 11 and clears 10 and 9.
            EXPECT_EQ(v[16 - i], i < n ? 1 : 0) << i;
            EXPECT_EQ(v[24 - i], 0) << i;
        }
        EXPECT_EQ(e.cylinderSetup->FieldTypes, blocks[3].FieldTypes);
        EXPECT_EQ(blocks[3].Values[1], 4); // the blocks themselves stay
    }
}

TEST(RpmPeriods, BothDirectionsRoundDownAndCap)
{
    // A period does not give back the rpm it came from: 1498 becomes 10013, which divides to 1498
    // again but is shown 2 lower, as 1496. At 100 rpm the quotient 150000 is over the cap of
    // 65535.
    EXPECT_EQ(rpmToPeriod(15000000.0, 1498), 10013);
    EXPECT_EQ(shownRpm(15000000.0, 10013), 1496);
    EXPECT_EQ(shownRpm(1875000.0, 312), 6007);
    EXPECT_EQ(shownRpm(15000000.0, 65535), 0);
    EXPECT_EQ(shownRpm(15000000.0, 0), 0);
    EXPECT_EQ(rpmToPeriod(15000000.0, 100), 65535);
    EXPECT_EQ(rpmToPeriod(1.0, 5), 0);
}

} // namespace
