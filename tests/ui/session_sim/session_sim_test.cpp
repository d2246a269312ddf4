// The installer's whole session simulated: seeds choose his actions and the
// link's faults, and after every step each ECU must hold its own record, a
// write that did not land must be said, the page must show the ECU, and no
// mark may be left up. A failing seed prints its steps, shrunk.
#include "support/session_sim.h"
#include "support/session_sim_shrink.h"

#include <QElapsedTimer>
#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

// The seeds the suite runs; SESSION_SIM_SEEDS="first count" runs others.
std::pair<quint32, int> seedRange()
{
    const QStringList chosen = qEnvironmentVariable("SESSION_SIM_SEEDS").split(u' ', Qt::SkipEmptyParts);
    if (chosen.size() == 2)
        return {chosen[0].toUInt(), chosen[1].toInt()};
    return {1, 8};
}

constexpr int StepsPerSeed = 40;

QList<SimStep> stepsOfSeed(quint32 seed) { return chooseSimSteps(seedBytes(seed, 4 * StepsPerSeed), StepsPerSeed); }

// The failure, its steps shrunk to the fewest that still fail the same check.
std::string failureReport(SessionSim& sim, const QList<SimStep>& steps, const SimOutcome& outcome)
{
    if (qEnvironmentVariableIsSet("SESSION_SIM_NO_SHRINK"))
        return outcome.describe(steps).toStdString();
    const QList<SimStep> failing = steps.mid(0, outcome.failedStep + 1);
    const QList<SimStep> shrunk = shrinkFailingSteps<SimStep>(failing, [&](const QList<SimStep>& candidate) {
        return sim.run(candidate).failedCheck == outcome.failedCheck;
    });
    const SimOutcome again = sim.run(shrunk);
    return (outcome.describe(steps) + QStringLiteral("\nshrunk to %1 steps:\n").arg(shrunk.size())
            + again.describe(shrunk) + QStringLiteral("\nas a list:\n") + simStepsAsCode(shrunk))
        .toStdString();
}

void expectHeld(const QList<SimStep>& steps)
{
    SessionSim sim;
    const SimOutcome outcome = sim.run(steps);
    if (outcome.failed())
        ADD_FAILURE() << failureReport(sim, steps, outcome);
}

} // namespace

TEST(SessionSim, EverySeedHoldsEveryCheckAfterEveryStep)
{
    const auto [first, count] = seedRange();
    QElapsedTimer timer;
    timer.start();
    int steps = 0;
    SessionSim sim;
    for (quint32 seed = first; seed < first + quint32(count); ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const QList<SimStep> chosen = stepsOfSeed(seed);
        const SimOutcome outcome = sim.run(chosen);
        steps += outcome.stepsRun;
        if (outcome.failed())
            ADD_FAILURE() << "seed " << seed << ":\n" << failureReport(sim, chosen, outcome);
    }
    const double seconds = std::max(timer.elapsed(), qint64(1)) / 1000.0;
    std::printf("session simulation: %d sequences, %d steps in %.1f s, %.1f steps per second\n", count, steps,
                seconds, steps / seconds);
}

// The steps of SESSION_SIM_STEPS ("MapCellStep 4 5 0 0; Ticks 3 0 0 0"),
// run and, when they fail, shrunk.
TEST(SessionSim, TheStepsGivenHoldEveryCheck)
{
    const QList<SimStep> steps = parseSimSteps(qEnvironmentVariable("SESSION_SIM_STEPS"));
    if (steps.isEmpty())
        GTEST_SKIP() << "no SESSION_SIM_STEPS";
    expectHeld(steps);
}

// No real time decides anything: a seed run twice sees the same frames,
// boxes and pages.
TEST(SessionSim, ASeedGivesOneRunEveryTime)
{
    const QList<SimStep> steps = stepsOfSeed(2);
    SessionSim sim;
    const SimOutcome first = sim.run(steps);
    const SimOutcome second = sim.run(steps);
    EXPECT_GT(first.stepsRun, 10);
    EXPECT_EQ(first.events, second.events);
    EXPECT_EQ(first.ticks, second.ticks);
}

namespace {

struct Regression {
    const char* name;
    QList<SimStep> steps;
};

// Sequences the simulation once failed with, shrunk.
const Regression regressions[] {
    // A log record owed to ECU A, posted by the page change as the cable
    // moves to ECU B, ran on B after the search.
    {"ALogRecordPostedForOneEcuReachesNoOtherFoundBySearch",
     {{SimStepKind::SimplifiedStep, 1, 0, 1, 0}, {SimStepKind::Swap, 1, 0, 0, 0}, {SimStepKind::Search, 0, 0, 0, 0}}},
    // A value typed on the map while the program searched: the page took it,
    // no ECU got it, and nothing said so.
    {"AValueTypedDuringASearchIsNotTakenSilently",
     {{SimStepKind::Swap, 2, 0, 0, 0}, {SimStepKind::MapCellValue, 1, 7, 8, 1}}},
    // A setting picked while the program searched went into the ECU found.
    {"ASettingPickedDuringASearchReachesNoEcuLater",
     {{SimStepKind::LostAnswer, 5, 0, 0, 0}, {SimStepKind::SettingWrite, 2, 0, 0, 60}}},
    // A simplified-map edit the ECU refused stayed in the map, and the next
    // cell step wrote it into the ECU.
    {"ARefusedMapEditGoesInWithNoLaterWrite",
     {{SimStepKind::Refusal, 0, 0, 0, 0},
      {SimStepKind::SimplifiedStep, 2, 0, 1, 0},
      {SimStepKind::SettingWrite, 3, 0, 0, 0},
      {SimStepKind::MapCellStep, 6, 1, 0, 0}}},
    // A guided test started while the program searched: its block-15 set-up
    // went into the ECU found.
    {"AGuidedTestStartedDuringASearchSetsUpNoEcuFound",
     {{SimStepKind::LostAnswer, 1, 0, 0, 0}, {SimStepKind::GuidedTest, 0, 0, 0, 3}}},
    // A map step the ECU refused, keeping its map, and the map read again
    // cut: after the box the page shows the ECU's map, and the refused step
    // does not go in with the next one.
    {"ARefusedMapStepWhoseReadBackIsCutLeavesThePageOnTheEcusMap",
     {{SimStepKind::Refusal, 0, 0, 0, 0},
      {SimStepKind::CutAnswer, 1, 4, 0, 0},
      {SimStepKind::MapCellStep, 0, 5, 1, 0},
      {SimStepKind::MapCellStep, 9, 19, 0, 0}}},
    // An edit on the full map beneath the compensation tables, after the
    // cable moved to ECU B and the program found it: the grid still showed
    // A's map, and the edit wrote it into B.
    {"AnEditBeneathTheCompensationTablesAfterAReconnectionWritesNoOtherEcusMap",
     {{SimStepKind::CompensationEdit, 0, 1, 0, 0},
      {SimStepKind::Swap, 1, 0, 0, 0},
      {SimStepKind::Ticks, 6, 0, 0, 0},
      {SimStepKind::MapCellValue, 2, 3, 50, 0}}},
    // An injector clicked on the diagnosis page while the program searched:
    // its switch went into the ECU found.
    {"AnInjectorClickedDuringASearchSwitchesNoInjectorOfTheEcuFound",
     {{SimStepKind::Swap, 1, 0, 0, 0}, {SimStepKind::InjectorClick, 0, 0, 0, 8}}},
    // The level bars kept ECU A's thresholds after the program found B, and a
    // bar step wrote a threshold made from A's into B.
    {"TheLevelBarsShowTheEcuFoundAndAStepWritesFromItsThresholds",
     {{SimStepKind::SensorsBar, 1, 0, 0, 0},
      {SimStepKind::Swap, 1, 0, 0, 0},
      {SimStepKind::Ticks, 6, 0, 0, 0},
      {SimStepKind::SensorsBar, 1, 0, 0, 0}}},
    // A map step the ECU refused, and its read-back refused too: the page kept
    // the step, and the next step in another chunk wrote it in.
    {"AMapStepRefusedWithItsReadBackLeavesThePageOnTheEcusMap",
     {{SimStepKind::Refusal, 0, 0, 0, 0},
      {SimStepKind::Refusal, 1, 0, 0, 0},
      {SimStepKind::MapCellStep, 4, 5, 0, 0},
      {SimStepKind::MapCellStep, 9, 19, 0, 0}}},
    // An error flag clicked while the program searched: ECU A's flag word,
    // the flag toggled, went into the ECU found.
    {"AnErrorFlagClickedDuringASearchWritesNoFlagWordIntoTheEcuFound",
     {{SimStepKind::Swap, 1, 0, 0, 0}, {SimStepKind::ErrorFlag, 0, 0, 0, 8}}},
    // A setting picked as the page's entry sent the installer-log record the
    // map step owed: the page showed the new value, the ECU never got it, no box.
    {"ASettingPickedWhileTheLogRecordGoesOutReachesTheEcuOrIsSaid",
     {{SimStepKind::MapCellStep, 0, 0, 1, 0}, {SimStepKind::SettingWrite, 2, 0, 0, 0}}},
    // The same for a level bar's step.
    {"ALevelBarSteppedWhileTheLogRecordGoesOutReachesTheEcuOrIsSaid",
     {{SimStepKind::MapCellStep, 0, 0, 1, 0}, {SimStepKind::SensorsBar, 1, 0, 0, 0}}},
    // A map cell copied with Ctrl+C and pasted with Ctrl+V into the cell to
    // its right: the page kept the cell, and another cell of the ECU took a
    // value the page never showed.
    {"ACellCopiedAndPastedToItsRightWritesNoOtherCell", {{SimStepKind::MapUndoPaste, 5, 3, 1, 0}}},
    // Undo after a step on the simplified map, whose copy held no descriptor:
    // the descriptor's first bytes went into the ECU as another page's copy
    // left them.
    {"AnUndoAfterASimplifiedStepWritesNoDescriptor",
     {{SimStepKind::SimplifiedStep, 1, 0, 1, 0},
      {SimStepKind::PageChange, 3, 0, 0, 0},
      {SimStepKind::MapUndoPaste, 0, 0, 0, 0}}},
    // A level bar's step the ECU took, its block read back cut: after the box
    // the bars went back to the thresholds read before the write.
    {"ALevelBarStepWhoseReadBackIsCutLeavesTheBarsOnTheEcusThresholds",
     {{SimStepKind::CutAnswer, 5, 1, 0, 0}, {SimStepKind::SensorsBar, 3, 0, 1, 1}}},
    // A level bar's step the ECU took, its read-back refused: the bar went
    // back to the threshold from before, which the ECU no longer held.
    {"ALevelBarStepWhoseReadBackIsRefusedShowsWhatTheEcuTook",
     {{SimStepKind::Refusal, 3, 0, 0, 0}, {SimStepKind::SensorsBar, 1, 0, 1, 0}}},
    // A serial value written from the production panel gave the ECU a new
    // identity; the next value typed there was dropped as made for an ECU no
    // longer connected.
    {"ASecondProductionValueAfterASerialOneReachesTheEcu",
     {{SimStepKind::ConfigSave, 0, 0, 0, 0},
      {SimStepKind::ProductionValue, 2, 0, 1, 0},
      {SimStepKind::ProductionValue, 5, 0, 1, 0}}},
    // The line page's reset clicked as the cable moved from ECU B to A: its
    // animated redraw let the program find A, and the write of B's line went
    // into A, made from A's connection.
    {"ALineResetAsTheCableMovesWritesNoOtherEcusMap",
     {{SimStepKind::Swap, 1, 0, 0, 0},
      {SimStepKind::Ticks, 6, 0, 0, 0},
      {SimStepKind::Swap, 0, 0, 0, 0},
      {SimStepKind::LineReset, 0, 0, 0, 0}}},
    // The same with the program finding A while the reset's question is up.
    {"ALineResetAnsweredAfterTheCableMovedWritesNoOtherEcusMap",
     {{SimStepKind::Swap, 1, 0, 0, 0},
      {SimStepKind::Ticks, 6, 0, 0, 0},
      {SimStepKind::Swap, 0, 0, 0, 0},
      {SimStepKind::LineReset, 0, 300, 0, 0}}},
    // A configuration saved over an earlier one on a full disk: the save
    // says it failed and the earlier file stays whole.
    {"AConfigurationSavedOnAFullDiskLeavesTheEarlierFileWhole",
     {{SimStepKind::ConfigSave, 0, 0, 0, 0},
      {SimStepKind::FileUnwritable, 0, 0, 0, 0},
      {SimStepKind::ConfigSave, 0, 0, 0, 0}}},
    // Enter on the full map or the lambda table while the program searched:
    // the value dialog came up, and the cell was dropped later with the box of
    // a change made for an ECU no longer connected.
    {"AValueTypedOnTheFullMapDuringASearchIsRefusedAtOnce",
     {{SimStepKind::Swap, 1, 0, 0, 0}, {SimStepKind::MapCellValue, 1, 7, 8, 8}}},
    {"AValueTypedOnTheLambdaTableDuringASearchIsRefusedAtOnce",
     {{SimStepKind::Swap, 1, 0, 0, 0}, {SimStepKind::LambdaEdit, 1, 2, 7, 8}}},
    // The Enter that closed a refused write's box: its release came to the
    // map's grid beneath and opened the value dialog.
    {"TheEnterThatClosedAWritesBoxOpensNoValueEntryBeneath",
     {{SimStepKind::Refusal, 7, 0, 0, 0}, {SimStepKind::BoxInKey, 0, 0, 0, 0}, {SimStepKind::MapCellValue, 2, 3, 50, 0}}},
    // An error flag clicked once the program is online with B, before the
    // simulation saw it idle: the page shows B's flags by then.
    {"AnErrorFlagClickedAsTheConnectionEndsIsTheFoundEcusChoice",
     {{SimStepKind::Swap, 1, 0, 0, 0}, {SimStepKind::ErrorFlag, 1, 1, 0, 80}}},
    // The OBD management kind picked as the link falls silent: its write
    // fails without a box and the page shows the ECU's kind again.
    {"AnObdManagementPickCutBySilenceLeavesThePageOnTheEcusKind",
     {{SimStepKind::FuelSwitch, 0, 0, 0, 0}, {SimStepKind::Silence, 5, 16, 0, 0}, {SimStepKind::ObdPick, 0, 0, 1, 0}}},
    // A simplified-map step over two chunks whose first chunk's answer was
    // cut: the page kept the step's other chunk, which the ECU never got, and
    // the next cell step wrote it in.
    {"AMapStepCutAfterItsFirstChunkSendsNoOtherChunkOfItLater",
     {{SimStepKind::CutAnswer, 0, 1, 0, 0},
      {SimStepKind::SimplifiedStep, 2, 0, 0, 0},
      {SimStepKind::PageChange, 2, 0, 0, 0},
      {SimStepKind::MapCellStep, 9, 19, 0, 0}}},
    // A production value typed as the log record went out stayed marked and
    // unsent; the next value typed went in, made from the ECU's values, and
    // the simulation took the panel for nobody's.
    {"AProductionValueAfterOneLeftUnsentReachesTheEcuShown",
     {{SimStepKind::MapUndoPaste, 3, 0, 0, 0},
      {SimStepKind::MapCellValue, 0, 3, 17, 0},
      {SimStepKind::ProductionValue, 7, 0, 0, 0},
      {SimStepKind::ProductionValue, 3, 0, 0, 0}}},
    // A production value typed as a setting's log record went out stayed
    // marked and unsent; the next box's value went in alone, and the
    // simulation, comparing the unsent box with the ECU, took the panel for
    // nobody's.
    {"AProductionValueAfterOneRefusedBehindASettingReachesTheEcuShown",
     {{SimStepKind::SettingWrite, 3, 0, 0, 0},
      {SimStepKind::SettingWrite, 1, 0, 0, 0},
      {SimStepKind::ProductionValue, 4, 0, 1, 0},
      {SimStepKind::ProductionValue, 7, 0, 0, 0}}},
    // A production value the ECU took whose answer was cut: the panel kept
    // the value from before, and the next value's frame wrote it back.
    {"AProductionValueWhoseAnswerIsCutIsNotWrittenBackByTheNext",
     {{SimStepKind::CutAnswer, 0, 1, 0, 0},
      {SimStepKind::ProductionValue, 7, 0, 1, 0},
      {SimStepKind::ProductionValue, 3, 0, 0, 0}}},
    // The OBD page left open while ECU A learned its corrections showed the
    // averages of its last table read, two seconds old at most, and a fresh
    // entry read them anew.
    {"TheObdPagesAveragesOfLearnedCorrectionsFollowTheEcu",
     {{SimStepKind::LineStep, 0, 0, 0, 0},
      {SimStepKind::ErrorFlag, 1, 0, 0, 0},
      {SimStepKind::SimplifiedStep, 1, 0, 0, 0},
      {SimStepKind::SimplifiedStep, 0, 0, 0, 0},
      {SimStepKind::MapUndoPaste, 4, 7, 1, 0},
      {SimStepKind::FileUnwritable, 1, 0, 0, 0},
      {SimStepKind::MapCellStep, 2, 2, 0, 8},
      {SimStepKind::Search, 0, 0, 0, 0},
      {SimStepKind::LambdaEdit, 1, 3, 15, 8},
      {SimStepKind::LostAnswer, 1, 0, 0, 0},
      {SimStepKind::LineStep, 3, 0, 1, 0},
      {SimStepKind::ChangeoverEdit, 3, 0, 1, 0},
      {SimStepKind::ObdPick, 1, 0, 1, 2},
      {SimStepKind::FileUnwritable, 0, 0, 0, 0},
      {SimStepKind::FuelSwitch, 0, 0, 0, 2}}},
    // The OBD page left open across a reconnection to ECU C showed the
    // averages of the corrections ECU A had learned until its next periodic
    // read of the tables.
    {"TheObdPageLeftOpenAcrossAReconnectionShowsTheAveragesOfTheEcuFound",
     {{SimStepKind::ObdPick, 1, 0, 1, 0},
      {SimStepKind::FuelSwitch, 0, 0, 0, 0},
      {SimStepKind::Ticks, 3, 0, 0, 0},
      {SimStepKind::ConfigSave, 0, 0, 0, 0},
      {SimStepKind::Swap, 2, 0, 0, 0},
      {SimStepKind::ObdPick, 1, 0, 1, 0}}},
    // ECU C's map learning switched off by the question's Yes, then the OBD
    // switched on by the installer: the next connection gives C its map
    // learning back and leaves the OBD as he chose it.
    // An edit on ECU C, which learns, made in the last second of its
    // connection: the question came up there, and its Yes switched C's
    // learning off though the edit itself was refused.
    {"AnEditInTheConnectionsLastSecondAsksNothing",
     {{SimStepKind::Swap, 2, 0, 0, 0}, {SimStepKind::CompensationEdit, 0, 1, 0, 60}}},
    // An error flag clicked there: the page shows the ECU found by then.
    {"AnErrorFlagClickedInTheConnectionsLastSecondIsTheFoundEcusChoice",
     {{SimStepKind::Swap, 2, 0, 0, 0}, {SimStepKind::ErrorFlag, 1, 1, 0, 60}}},
    {"TheMapLearningComesBackBesideTheObdChosenAfterTheYes",
     {{SimStepKind::Swap, 2, 0, 0, 0},
      {SimStepKind::AdaptivityAnswer, 0, 0, 0, 0},
      {SimStepKind::MapCellStep, 0, 0, 0, 0},
      {SimStepKind::ObdPick, 1, 0, 1, 0},
      {SimStepKind::Search, 0, 0, 0, 0},
      {SimStepKind::Search, 0, 0, 0, 0}}},
};

// The long actions, each of which fails when the program drops what it
// owes the ECU at their end.
const Regression longActions[] {
    // A close tried during the update: its notice goes with the update's end.
    {"AFirmwareUpdateWithACloseTriedEndsWithItsNotice", {{SimStepKind::FirmwareUpdate, 0, 5, 0, 0}}},
    // ... and so does one whose restore the ECU refuses, which the page says.
    {"AFirmwareUpdateWhoseRestoreIsRefusedSaysSoAndEndsWithItsNotice",
     {{SimStepKind::Refusal, 100, 0, 0, 0}, {SimStepKind::FirmwareUpdate, 0, 2, 0, 0}}},
    // The update on ECU B, whose map and tables its start image lacks: the
    // configuration saved before it is back in B after it.
    {"AFirmwareUpdateGivesTheEcuItsConfigurationBack",
     {{SimStepKind::Swap, 1, 0, 0, 0}, {SimStepKind::Search, 0, 0, 0, 0}, {SimStepKind::FirmwareUpdate, 0, 0, 0, 0}}},
    // The cable moved to ECU B while a calibration on A runs: what it saved
    // of A does not go into B.
    {"ACalibrationLeftForAnotherEcuWritesNothingOfItsOwnIntoIt", {{SimStepKind::Calibration, 1, 0, 1, 0}}},
    // The OBD management switched on, then an update: the configuration is
    // saved with it switched off, and so it comes back.
    {"AnUpdateAfterTheObdWasSwitchedOnGivesBackTheConfigurationAsSaved",
     {{SimStepKind::ObdPick, 1, 0, 1, 0}, {SimStepKind::FirmwareUpdate, 0, 0, 0, 0}}},
};

void PrintTo(const Regression& regression, std::ostream* out) { *out << regression.name; }

class SessionSimRegression : public ::testing::TestWithParam<Regression> {};

} // namespace

TEST_P(SessionSimRegression, HoldsEveryCheck) { expectHeld(GetParam().steps); }

INSTANTIATE_TEST_SUITE_P(Shrunk, SessionSimRegression, ::testing::ValuesIn(regressions),
                         [](const ::testing::TestParamInfo<Regression>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(LongActions, SessionSimRegression, ::testing::ValuesIn(longActions),
                         [](const ::testing::TestParamInfo<Regression>& info) { return std::string(info.param.name); });
