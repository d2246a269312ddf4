/*
 * Checks how live ECU values are turned into a mean injection time and a map column and row, and
 * how an edit is held back while the adaptivity question is open. The fixture fills the ECU blocks
 * with plain word fields, and the tests write single parameters before calling the function under
 * test. The adaptivity tests add recording forms, whose show hook supplies the dialog's answer. A
 * result of 0 lets the edit go on and -1 drops it. The last test uses its own clock to act in the
 * middle of the wait.
 */
#include "link/operating_point.h"

#include "editions/edition.h"
#include "recording_forms.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "pages/map/adaptivity_warning.h"
#include "base/rgb_color.h"

#include <gtest/gtest.h>

namespace {

class OperatingPoint : public ::testing::Test, protected TestProgram {
protected:
    // Gives each block 100 zeroed fields of scale 1, two bytes apart from position 6. Parameter 37
    // of the live data starts at 0x09, whose lowest bit the row calculation needs to see the
    // engine as running.
    OperatingPoint()
    {
        for (int b = 0; b < EcuBlockCount; ++b) {
            EcuBlock block;
            block.MessageId = b;
            for (int i = 0; i < 100; ++i) {
                block.FieldTypes.append(QStringLiteral("UW"));
                block.FieldScales.append(1);
                block.FieldPositions.append(6 + 2 * i);
            }
            block.Values.resize(100, 0);
            state.link.EcuBlocks.append(block);
        }
        live(37) = 0x09;
    }

    // Both helpers return references into the state, so a test can assign through them.
    qint32& live(int i) { return state.link.EcuBlocks[EcuBlockIndex::LiveData].Values[i]; }
    qint32& value(int block, int i) { return state.link.EcuBlocks[block].Values[i]; }

};

TEST_F(OperatingPoint, MeanInjectionTimeLeavesOutDisabledCylinders)
{
    value(EcuBlockIndex::GasParameters, 1) = 4;
    const qint32 enables[] = {1, 1, 0, 1};
    // The 9999 belongs to the disabled third cylinder. The other three average 9300 / 3 = 3100;
    // counting it would give 4824.75.
    const qint32 times[] = {3000, 3100, 9999, 3200};
    for (int j = 0; j < 4; ++j) {
        value(EcuBlockIndex::GasParameters, 16 - j) = enables[j];
        live(15 - j) = times[j];
    }
    EXPECT_EQ(GetAverageInjectionTime(state), 3100);
    live(12) = 3301; // cylinder 4: (3000 + 3100 + 3301) / 3 = 3133.67
    // The mean is rounded to the nearest whole number; cutting it off would give 3133.
    EXPECT_EQ(GetAverageInjectionTime(state), 3134);
    // A cylinder count of 0 must give 0, not a division by zero.
    value(EcuBlockIndex::GasParameters, 1) = 0;
    EXPECT_EQ(GetAverageInjectionTime(state), 0);
}

TEST_F(OperatingPoint, ColumnFromTheRpm)
{
    for (auto [rpm, column] : {std::pair {3000, 4}, {400, 0}, {8000, 7}, {1024, 1}}) {
        live(32) = rpm;
        EXPECT_EQ(GetOperatingPointColumn(state), column) << rpm;
    }
}

TEST_F(OperatingPoint, ColumnFromTheMapColumnWhenTheRpmReadingIsMissing)
{
    // An rpm of 0 counts as no reading, so the speed is taken from the axis at the live map
    // column. Axis entries are in units of 64 rpm: 40 x 64 = 2560.
    live(32) = 0;
    live(50) = 7;
    state.map.RpmAxis[7] = 40; // 2560 rpm
    EXPECT_EQ(GetOperatingPointColumn(state), 4);
    live(50) = 200; // a column the axis does not have
    EXPECT_EQ(GetOperatingPointColumn(state), 0);
}

TEST_F(OperatingPoint, RowFromTheLoad)
{
    for (auto [load, row] : {std::pair {700, 9}, {0, 0}, {2000, 14}, {128, 1}}) {
        live(48) = load;
        EXPECT_EQ(GetOperatingPointRow(state), row) << load;
    }
    // With a band of 128, 700 / 128 is 5 in whole numbers and the row is one less, 4.
    state.session.LoadBandWidth = 128;
    live(48) = 700;
    EXPECT_EQ(GetOperatingPointRow(state), 4);
    // Drops the lowest bit of 0x09. The load is still 700, so row 0 can come only from the engine
    // state.
    live(37) = 0x08; // engine not running
    EXPECT_EQ(GetOperatingPointRow(state), 0);
}

TEST_F(OperatingPoint, RowFromTheObdLoadWhereTheEcuUsesIt)
{
    // This load stays at 700 throughout, so row 9 reveals that it was used, and rows 0 and 14 that
    // the OBD load was.
    live(48) = 700;
    value(EcuBlockIndex::ObdErrors, 0) = 0x04;
    state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = true;
    EXPECT_EQ(GetOperatingPointRow(state), 0); // OBD management off: load 0
    // This bit turns OBD management on, and the parameters below then supply the load.
    value(EcuBlockIndex::Settings, 2) = 0x04;
    value(EcuBlockIndex::ObdData, 0) = 1;
    value(EcuBlockIndex::ObdData, 24) = 1;
    value(EcuBlockIndex::ObdData, 50) = 255; // 100 %: load 1000
    EXPECT_EQ(GetOperatingPointRow(state), 14);
    state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = false;
    EXPECT_EQ(GetOperatingPointRow(state), 9); // the ECU's own load again
}

class AdaptivityCheck : public OperatingPoint {
protected:
    AdaptivityCheck() : forms(state)
    {
        state.startup.config.AdaptivityWarningEnabled = true;
        value(EcuBlockIndex::Settings, 2) = 0x20;
    }
    // The answer is stored from inside the show hook, so it is already there when the check starts
    // to wait. The hook runs after this method has returned, hence the capture of the answer by
    // value.
    void answerWith(quint8 answer)
    {
        forms.abilAutoAdat.onShow = [this, answer] { state.startup.values.AdaptivityDialogState = answer; };
    }
    RecordingForms forms;
};

TEST_F(AdaptivityCheck, LetsTheEditThroughWithoutAsking)
{
    state.startup.config.AdaptivityWarningEnabled = false;
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), 0);
    state.startup.config.AdaptivityWarningEnabled = true;
    // Each case removes one condition for asking and then restores it, so the next result has a
    // single cause: the option off, this bit set, or a setting without 0x20.
    value(EcuBlockIndex::GasParameters, 50) = 0x01;
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), 0);
    value(EcuBlockIndex::GasParameters, 50) = 0;
    value(EcuBlockIndex::Settings, 2) = 0x08;
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), 0);
    EXPECT_FALSE(forms.log.has(QStringLiteral("FrmAbilAutoAdat.Show")));
}

TEST_F(AdaptivityCheck, NoDropsTheEditAndTheDeclineQuietsTheCheck)
{
    state.shell.CurrentPage = 12;
    answerWith(1);
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1);
    EXPECT_EQ(state.requests.ActiveAdaptivityKind, 32);
    EXPECT_TRUE(forms.log.has(QStringLiteral("FrmMatrix.ColoraMatriceVuota")));
    EXPECT_EQ(forms.matrix.paintedBackground, (RgbColor {192, 255, 192}));
    EXPECT_EQ(state.link.PendingRequest, 0);
    // Set by hand, because answerWith stores just the dialog's answer. From here on the edit
    // passes and the dialog is not shown a second time.
    state.shell.AdaptivityWarningDeclined = 1; // what the dialog's No leaves
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), 0);
    EXPECT_EQ(forms.log.count(QStringLiteral("FrmAbilAutoAdat.Show")), 1);
}

TEST_F(AdaptivityCheck, YesStagesBothClearingRecordsAndPostsTheBlock2Write)
{
    // Both kinds are on, 0x04 and 0x20. The kind reported is 4, but the patches clear both bits of
    // parameter 2.
    value(EcuBlockIndex::Settings, 2) = 0x24;
    answerWith(2);
    EXPECT_EQ(CheckAdaptivityBeforeEdit(state), -1);
    EXPECT_EQ(state.requests.ActiveAdaptivityKind, 4);
    EXPECT_EQ(state.requests.Block2Patches, (QList<ParamPatch> {{0, 2, 0x04}, {0, 2, 0x20}}));
    EXPECT_EQ(state.link.PendingRequest, 27);
}

// A clock whose every pump runs one "event" of the test.
class EventClock final : public Clock {
public:
    double microseconds() override { return now_; }
    // Time advances 0.15 s per pump and nowhere else, whatever the argument, so a waiting loop
    // must pump to see it pass.
    void pumpEvents(int) override
    {
        now_ += 150'000;
        if (onPump)
            onPump();
    }
    std::function<void()> onPump;

private:
    double now_ = 0;
};

TEST_F(AdaptivityCheck, WaitsWithEventsRunningAndDropsAnEditMadeMeanwhile)
{
    EventClock events;
    // A second program state is needed because the clock is handed over at construction. It gets a
    // copy of the prepared blocks.
    ProgramState waiting(edition, events, prompts);
    waiting.link.EcuBlocks = state.link.EcuBlocks;
    waiting.startup.config.AdaptivityWarningEnabled = true;
    RecordingForms waitingForms(waiting);
    int pumps = 0;
    // The check does not return 99 in these tests, so the -1 expected later proves that the nested
    // call ran.
    qint32 nested = 99;
    events.onPump = [&] {
        // The nested edit comes before the answer, while the first call is still waiting. Answer 1
        // then lets that call finish.
        if (++pumps == 3) {
            nested = CheckAdaptivityBeforeEdit(waiting); // a second edit while the question is open
            waiting.startup.values.AdaptivityDialogState = 1;
        }
    };
    EXPECT_EQ(CheckAdaptivityBeforeEdit(waiting), -1);
    EXPECT_GE(pumps, 3);
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(waitingForms.log.count(QStringLiteral("FrmAbilAutoAdat.Show")), 1);
    // The running mark must be down again after the check, or it would outlast the question it
    // stands for.
    EXPECT_FALSE(waiting.requests.AdaptivityCheckRunning);
}

} // namespace
