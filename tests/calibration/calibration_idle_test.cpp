/*
 * Runs the idle phase of the automatic calibration against a simulated ECU and checks what is left
 * on both sides of the link. Small tests first pin the arithmetic, preset names and text lookups
 * the phase uses. The fixture then wraps the phase-six hook, while its script plays both the
 * engine and the user answering the page. After a run the tests compare the result code, the log,
 * the page messages, the ECU's blocks and map, and the program's own copies. Later fixtures put
 * altered presets in a language folder of their own, or break the link at a chosen request, and
 * expect the ECU to return to its earlier image.
 */
#include "calibration_test_support.h"
#include "support/test_paths.h"

#include "pages/calibration/calibration_build.h"
#include "pages/calibration/calibration_idle.h"
#include "pages/calibration/calibration_settings_file.h"
#include "pages/calibration/calibration_steps.h"
#include "pages/calibration/calibration_store.h"
#include "config/config_file.h"
#include "config/config_sections.h"
#include "config/map_file_readers.h"
#include "base/numbers.h"
#include "link/block_codec.h"
#include "link/ecu_exchange.h"
#include "link/fuel_map.h"
#include "session/offline_block_images.h"
#include "link/request_gate.h"
#include "base/hex.h"
#include "config/presets.h"
#include "link/correction_line.h"
#include "pages/compensation/multiair_section.h"
#include "session/request_codes.h"
#include "forms/forms.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace EcuBlockIndex;
using namespace CalibrationResults;

// The expected values follow step * (measured - reference) / 100, held to plus or minus max. For
// 2100 against 2500 with step 50 that is 50 * -400 / 100 = -200. In line mode the offset of 120
// cannot absorb it, so the correction shrinks to -120.
TEST(IdleCorrection, IsLimitedAndKeepsTheLineOffsetAtZero)
{
    struct Case {
        qint32 measured, reference, step, max, offset;
        bool line;
        qint32 expected;
    };
    const Case cases[] = {
        {1100, 2500, 50, 300, 0, false, -300},  // -700 limited
        {2100, 2500, 50, 300, 120, true, -120}, // line mode: the offset ends at 0
        {2100, 2500, 50, 300, 120, false, -200}, // other modes: it may go to -80
        {2600, 2500, 50, 300, 0, false, 50},
        {2501, 2500, 50, 300, 0, false, 0}, // 0.5 rounds to even
    };
    for (const Case& c : cases)
        EXPECT_EQ(idleCorrection(c.measured, c.reference, c.step, c.max, c.offset, c.line), c.expected)
            << c.measured << " " << c.offset;
}

// The results match 128 * (1 + offset / petrol time) held to one byte, 128 standing for no change.
// With 300 and 2500 that is 143.36, stored as 143.
TEST(IdleMapValue, FromTheOffsetAndTheFirstCalibrationFactor)
{
    EXPECT_EQ(idleMapValue(300, 2500, false, 110), 143);
    // With the first-calibration flag set, the value is raised to 110 %: 143 * 1.10 = 157.3,
    // stored as 157. The other cases pass the same 110 with the flag off, which shows that it is
    // then ignored.
    EXPECT_EQ(idleMapValue(300, 2500, true, 110), 157);
    // 128 * (1 - 1.2) is negative and 128 * (1 + 2) is 384. Both would wrap in a byte, so the
    // first must stop at 0 and the second at 255.
    EXPECT_EQ(idleMapValue(-3000, 2500, false, 110), 0);
    EXPECT_EQ(idleMapValue(5000, 2500, false, 110), 255);
}

TEST(LinePresetPath, GetsTheLineSuffixInBothEditions)
{
    EXPECT_EQ(linePresetPath(QStringLiteral("/lng/X.xmx"), 3), QStringLiteral("/lng/X_RETTA.xzq"));
    // A path that already carries the suffix must not get it twice, so the function can be applied
    // to its own result.
    EXPECT_EQ(linePresetPath(QStringLiteral("/lng/X_RETTA.xmx"), 3), QStringLiteral("/lng/X_RETTA.xzq"));
    EXPECT_EQ(linePresetPath(QStringLiteral("/lng/X.xzq"), 3), QStringLiteral("/lng/X_RETTA.xzq"));
}

TEST(CompensationStore, PresetFileByFuelAndPressureKind)
{
    EXPECT_EQ(compensationPresetFile(false, false), QStringLiteral("KandrexCompPressLpg.ini"));
    EXPECT_EQ(compensationPresetFile(true, true), QStringLiteral("KandrexCompLowPrCng.ini"));
    EXPECT_EQ(compensationPresetFile(false, true), QStringLiteral("KandrexCompLowPrLpg.ini"));
    EXPECT_EQ(compensationPresetFile(true, false), QStringLiteral("KandrexCompPressCng.ini"));
}

TEST(CompensationStore, ThresholdsFromTheLastListStrictlyAbove)
{
    const QStringList lines = {QStringLiteral("[Vacuum Compensazione]"), QStringLiteral("1|2"),
                               QStringLiteral("[Vacuum Compensazione]"), QStringLiteral("800|x|1000|1200"),
                               QStringLiteral("[Rpm Compensazione]")};
    // The key appears twice and the later list wins, so 1 and 2 are not returned. The "x" between
    // the numbers is dropped without ending the list.
    const QList<double> list = configListNumbers(lines, QStringLiteral("[Vacuum Compensazione]"));
    EXPECT_EQ(list, QList<double>({800, 1000, 1200}));
    EXPECT_TRUE(configListNumbers(lines, QStringLiteral("[Rpm Compensazione]")).isEmpty()); // key on the last line
    double found = 0;
    EXPECT_TRUE(firstThresholdAbove(list, 950, found));
    EXPECT_EQ(found, 1000);
    // A value equal to a threshold is not below it, so 1000 moves on to 1200.
    EXPECT_TRUE(firstThresholdAbove(list, 1000, found));
    EXPECT_EQ(found, 1200);
    // The marker -1 shows that a failed search leaves the caller's variable alone. A value above
    // the whole list is a normal outcome, and the caller has to look at the return value.
    found = -1;
    EXPECT_FALSE(firstThresholdAbove(list, 1250, found));
    EXPECT_EQ(found, -1);
}

TEST(CompensationStore, CalibratedMarkAndFeatureBits)
{
    // Only the low four bits become 5. The high four bits belong to something else and must
    // survive, so both 0x23 and 0x2F give 0x25.
    EXPECT_EQ(calibratedMark(0x23), 0x25);
    EXPECT_EQ(calibratedMark(0x2F), 0x25);
    // The two lowest bits are cleared, and each flag sets one bit above them: 0x04, 0x08 and 0x10
    // in argument order. Thus 0x23 with the first flag gives 0x24, and 0x03 with the other two
    // gives 0x18.
    EXPECT_EQ(restoredFeatureBits(0x23, true, false, false), 0x24);
    EXPECT_EQ(restoredFeatureBits(0x03, false, true, true), 0x18);
}

TEST(MultiAirSection, FirstBlockWhoseKeyIsAtLeastTheValue)
{
    const QString text = QStringLiteral("[COM_MULTIAIR]\r\n#120\r\nAA\r\n[COM_MULTIAIR]\r\n#140\r\nBB\r\n"
                                        "[COM_MULTIAIR]\r\n#160\r\nCC\r\n");
    QString line;
    // The search takes the first block in file order whose number is not below the value: 135
    // passes over #120 and stops at #140. Above #160 there is no block to fall back on and the
    // call fails.
    ASSERT_TRUE(findMultiAirLine(text, 135, line));
    EXPECT_EQ(line, QStringLiteral("BB"));
    EXPECT_FALSE(findMultiAirLine(text, 170, line));
    // A key that is not a number is no match even for the value 1, which a key read carelessly
    // might satisfy.
    EXPECT_FALSE(findMultiAirLine(QStringLiteral("[COM_MULTIAIR]\r\n#x\r\nAA\r\n"), 1, line));
    EXPECT_FALSE(findMultiAirLine(QStringLiteral("a\r\n[COM_MULTIAIR]\r\n#1"), 1, line)); // no room for a block
}

// Whole runs on the simulated ECU; the script brings the engine back to idle
// in phase 6 and answers the page's confirmations.
class IdleCalibration : public CalibrationFixture {
protected:
    // The base fixture comes first because it creates the state and the ECU used below. The online
    // connection is made before the hook and the script are installed.
    void SetUp() override
    {
        CalibrationFixture::SetUp();
        connectOnline();
        ecu->inputs().idealOffset = 600;
        script = [this] { drive(); };
        // The hook prepares the phase and then calls the real routine, keeping its result for the
        // test. The inner call names the free function, not the hook being assigned, so it does
        // not call itself.
        state->calibration.CalibrateIdle = [this](CoreContext& s) {
            onPhaseSix();
            idleResult = CalibrateIdle(s);
            return idleResult;
        };
    }

    // Plays the engine and the user from the current phase. It holds no state of its own and works
    // everything out afresh on each call, so it may be called as often as the run likes.
    void drive()
    {
        CalibrationData& cal = state->calibration;
        // Phases 4 and 5 get 2600 rpm and the others 800. With keepSpeed the engine also stays at
        // 2600 in phase 6, as if the driver never let go of the pedal.
        const bool raised = cal.AutoCalPhase == 4 || cal.AutoCalPhase == 5 || (cal.AutoCalPhase == 6 && keepSpeed);
        ecu->inputs().rpmTarget = raised ? 2600 : 800;
        if (cal.AutoCalPhase != 6 || page.messages.isEmpty())
            return;
        // Only the newest message counts. An older confirmation still in the list must not be
        // answered again.
        const QString& last = page.messages.last();
        // E145 is the question whose answer decides between storing and giving up, so the test's
        // flag picks which button is set. E137 below is always accepted.
        if (last.contains(QStringLiteral("E145")))
            (cancelAtConfirmation ? cal.AutoCalCancel : cal.AutoCalOkPressed) = true;
        if (last.contains(QStringLiteral("E137")))
            cal.AutoCalOkPressed = true;
    }

    // Phase 6 starts from the offset the engine wants, so only the idle
    // loop's own settings decide how it goes.
    void onPhaseSix()
    {
        // Written before phaseSixSetup runs, so a test that then changes idealOffset creates a gap
        // between what the ECU holds and what the engine wants. Going from 600 to 1500, for
        // example, forces corrections.
        ecu->blocks().setValue(Settings, 6, ecu->inputs().idealOffset);
        if (phaseSixSetup)
            phaseSixSetup();
    }

    // Sample and correction lines after "Tara al minimo".
    QStringList idleLines() const
    {
        const QString log = logText();
        const qsizetype start = log.indexOf(QStringLiteral("Tara al minimo"));
        // The first piece after the split is the heading itself, hence mid(1). Without the heading
        // in the log the list is empty, the same as for a phase that stopped before its first
        // sample.
        return start < 0 ? QStringList() : log.mid(start).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
    }
    static bool isCorrection(const QString& line)
    {
        // A correction line has "0" as its third field between the # signs. A line with fewer
        // fields gives an empty string here and counts as a sample.
        return line.split(QLatin1Char('#')).value(2) == QStringLiteral("0");
    }
    int corrections() const
    {
        int n = 0;
        for (const QString& l : idleLines())
            n += isCorrection(l) ? 1 : 0;
        return n;
    }

    // A language folder of the test's own holding these shipped files, the
    // fuel preset among them the one for the ECU.
    QString languageFolderWith(const QStringList& shipped)
    {
        // Several tests need a folder they may change, since the shipped one is shared.
        // Expectations are used instead of assertions because a fatal assertion cannot return from
        // a function with a result.
        const QString lng = QDir(dir.path()).filePath(QStringLiteral("lng/"));
        EXPECT_TRUE(QDir().mkpath(lng));
        // QFile::copy does not overwrite, so a second call with the same names in one test fails
        // unless the files were removed in between.
        for (const QString& name : shipped)
            EXPECT_TRUE(QFile::copy(sourcePath("/install/lng/") + name, lng + name)) << name.toStdString();
        state->startup.paths.LanguageFolder = lng;
        // The path is set even when the fuel preset is not among the copied files. A caller
        // passing an empty list must write that file itself before the run.
        state->startup.config.DefaultLpgPresetPath = lng + FuelPreset;
        return lng;
    }
    static inline const QString FuelPreset = QStringLiteral("06 LPG_STL14.xmx");
    // Has to be the name linePresetPath makes from FuelPreset, or a line run would not find the
    // copied file.
    static inline const QString LinePreset = QStringLiteral("06 LPG_STL14_RETTA.xzq");
    static inline const QString MultiAirPreset = QStringLiteral("KandrexCompPressLpg.ini");

    // Stays at -1 until the phase-six hook has returned, which tells a run that never got that far
    // from one that ended with a result.
    qint32 idleResult = -1;
    bool cancelAtConfirmation = false;
    bool keepSpeed = false;
    // Runs just before the real idle routine, after the ECU's offset was set. It is the place for
    // faults that must not disturb the earlier phases.
    std::function<void()> phaseSixSetup;
};

TEST_F(IdleCalibration, NarrowsThreeTimesAndAsksForConfirmation)
{
    scriptPhaseOne(1);
    cancelAtConfirmation = true;
    runCalibration();
    EXPECT_EQ(idleResult, Cancelled);
    // Two cycles in tolerance at 3, 2 and 1 %: six cycles of three samples.
    EXPECT_EQ(idleLines().size(), 18);
    // The ECU starts on the very offset the engine wants, so a single correction here would mean
    // the loop reacts to a deviation inside its tolerance.
    EXPECT_EQ(corrections(), 0);
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E132\r\n\r\nE145 <>")));
    EXPECT_TRUE(page.steps.contains(QStringLiteral("E44 100 %")));
    EXPECT_GT(state->calibration.IdlePressureAverage, 0);
}

TEST_F(IdleCalibration, NoConvergenceBeforeANarrowingIsFive)
{
    scriptPhaseOne(1);
    state->calibration.Settings.MaxCicliNonInTolleranzaMinimo = 4;
    // Four corrections of at most 5 move the offset by 20 at most, while the engine wants 3000 and
    // the ECU starts at 600. The loop therefore cannot converge before its cycle limit.
    state->calibration.Settings.MassimaCorrezioneMinimoUs = 5;
    phaseSixSetup = [this] { ecu->inputs().idealOffset = 3000; };
    runCalibration();
    EXPECT_EQ(idleResult, NoConvergence);
    EXPECT_EQ(corrections(), 4);
}

TEST_F(IdleCalibration, PetrolWhileSettlingIsWrongFuel)
{
    scriptPhaseOne(1);
    // Changed on the ECU, not in the program's copy, so the program has to notice it by reading.
    // The empty list below shows that it stops before the first sample.
    phaseSixSetup = [this] { ecu->blocks().setValue(Settings, 0, 0); };
    runCalibration();
    EXPECT_EQ(idleResult, WrongFuel);
    EXPECT_TRUE(idleLines().isEmpty());
}

TEST_F(IdleCalibration, AStoppedEngineEndsThePhaseAfterTheWatchdog)
{
    scriptPhaseOne(1);
    phaseSixSetup = [this] { ecu->inputs().running = false; };
    runCalibration();
    EXPECT_EQ(idleResult, EngineSpeed);
}

TEST_F(IdleCalibration, ElevenSlowPassesGoOnTheTwelfthEndsThePhase)
{
    setBlockValue(*state, LiveData, 32, 800);
    EXPECT_TRUE(idleSpeedWatchdog(*state));
    setBlockValue(*state, LiveData, 32, 0);
    // Eleven slow passes are tolerated so that a short dip does not end the phase. The twelfth in
    // a row does.
    for (int pass = 1; pass <= 11; ++pass)
        EXPECT_TRUE(idleSpeedWatchdog(*state)) << pass;
    EXPECT_FALSE(idleSpeedWatchdog(*state));
    setBlockValue(*state, LiveData, 32, 800);
    EXPECT_TRUE(idleSpeedWatchdog(*state));
    // A pass at normal speed is accepted at once but does not reset the count. It leaves 10, so an
    // engine that keeps stalling gets less patience than one that stalls for the first time.
    EXPECT_EQ(state->calibration.CalibrationStallCount, 10);
}

TEST_F(IdleCalibration, WithoutAHighSpeedTargetTheIdleLoopStartsAtOnce)
{
    scriptPhaseOne(1);
    cancelAtConfirmation = true;
    keepSpeed = true; // the engine never comes back below "Rpm ritorno minimo"
    // A target of 0 means the engine was never asked to rev up, so there is no return to idle to
    // wait for. With the speed held at 2600 such a wait could not end in the normal way.
    phaseSixSetup = [this] { state->calibration.Settings.RpmMassimo = 0; };
    runCalibration();
    EXPECT_NE(idleResult, -1);
    EXPECT_TRUE(logText().contains(QStringLiteral("Tara al minimo")));
    for (const QString& m : page.messages)
        EXPECT_FALSE(m.startsWith(QStringLiteral("E128\r\n2"))) << m.toStdString(); // no speed line
}

TEST_F(IdleCalibration, ARefusedCorrectionEndsTheLoopWithItsText)
{
    scriptPhaseOne(1);
    cancelAtConfirmation = true;
    phaseSixSetup = [this] {
        // The gap from 600 to 1500 makes the loop ask for a correction, which the raised minimum
        // then refuses. Without the gap no correction would be tried and the refusal never met.
        ecu->inputs().idealOffset = 1500;
        setBlockValue(*state, GasParameters, 36, 60000); // every gas time below the minimum
    };
    runCalibration();
    EXPECT_EQ(idleResult, Cancelled);
    EXPECT_EQ(corrections(), 1);
    // The refusal text E131 comes ahead of the usual confirmation in one message. The refusal ends
    // the loop but not the run, and the user still decides, which is why the result is Cancelled.
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E131\r\n\r\nE132\r\n\r\nE145 <>")));
}

TEST_F(IdleCalibration, TheMapTypeStoresAUniformMapAndMarksTheEcu)
{
    scriptPhaseOne(1);
    ecu->blocks().setValue(ProductionData, 7, 0x25); // calibrated before: no first-calibration factor
    state->map.FuelMapUndoValid = 1;                 // an edit before the run
    runCalibration();
    ASSERT_EQ(idleResult, Done);
    // Computed from the offset and petrol time the run ended with, not from fixed numbers, so
    // small changes in the simulated engine do not break the test. The flag is false because the
    // mark was already 0x25.
    const qint32 b = idleMapValue(ecu->blocks().intValue(Settings, 6), state->calibration.IdlePetrolTime, false, 110);
    EXPECT_EQ(ecu->fuelMap(), QByteArray(FuelMapLength, static_cast<char>(b)));
    EXPECT_EQ(ecu->blocks().intValue(ProductionData, 7) & 0x0F, 5);
    // The allowed distance is 0.03 * 2800 = 84, so the final offset may lie between 516 and 684.
    EXPECT_NEAR(ecu->blocks().intValue(Settings, 6), 600, 0.03 * 2800);
    EXPECT_EQ(state->map.FuelMapUndo, state->map.FuelMap);
    EXPECT_EQ(state->map.FuelMapUndoValid, 0) << "the stored map has no earlier one to go back to";
    EXPECT_EQ(state->link.PendingRequest, REQ_APPEND_INSTALLER_LOG);
}

TEST_F(IdleCalibration, ThePressureCompensationSwitchedOffForTheRunIsWrittenBackFromThePreset)
{
    scriptPhaseOne(1);
    state->calibration.Settings.DisabilitaCentraggioCompensazione = 1;
    const QString lng = sourcePath("/install/lng/");
    state->startup.paths.LanguageFolder = lng;
    state->startup.config.DefaultLpgPresetPath = lng + QStringLiteral("06 LPG_STL14.xmx");
    const StartupPaths& paths = state->startup.paths;
    const QString preset =
        GetPresetFilePath(state->startup.config, state->link, paths.LanguageFolder, paths.PresetSuffix);
    QString line;
    ASSERT_TRUE(ReadLineAfterKey(preset, ConfigKey::ComPress, line)) << preset.toStdString();
    // Copying the program's block gives the decoder the field layout it needs. Decoding into the
    // copy leaves the link's own values alone, so the expectation cannot influence the run.
    EcuBlock fromPreset = state->link.EcuBlocks[PressureCompensation];
    decodeBlockReplyQuietly(HexToBytes(line), fromPreset, state->link, 0.0f);
    const QList<qint32>& expected = fromPreset.Values;
    ASSERT_GE(expected.size(), 32);
    // The switch is the last value but one. The assertion after it matters: with a preset that
    // leaves the compensation off, a missing write-back would go unnoticed.
    const int enable = expected.size() - 2;
    ASSERT_NE(expected[enable], 0) << "the preset switches the compensation on";
    bool disabledDuringTheRun = false;
    // The hook refers to locals of this test, so it is valid only while this body runs. It looks
    // at the ECU itself at the start of phase 6, when the compensation must already be off.
    phaseSixSetup = [&] { disabledDuringTheRun = ecu->blocks().intValue(PressureCompensation, enable) == 0; };
    runCalibration();
    ASSERT_EQ(idleResult, Done);
    EXPECT_TRUE(disabledDuringTheRun);
    // The sample preset's corrections start at 0 in column 0, so nothing is
    // centred: the ECU gets the preset's table back, switched on again.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(ecu->blocks().intValue(PressureCompensation, i), expected[i]) << i;
    EXPECT_EQ(state->link.EcuBlocks[PressureCompensation].Values, expected);
}

TEST_F(IdleCalibration, ACoefficientSetKeepsTheIdleCellAtTheMapValue)
{
    scriptPhaseOne(1);
    ecu->blocks().setValue(ProductionData, 7, 0x25);
    CoefficientSet set;
    // The set is chosen by its Id, so it takes the number the ECU reports. Any other number would
    // leave it unused and the map uniform.
    set.Id = ecu->blocks().intValue(ExtendedSettings, 47);
    set.DivFactor = 100;
    for (auto& row : set.MMap)
        row.fill(100);
    // With DivFactor 100 the 3000 adds 3000 / 100 = 30 to cell 0 alone, while the flat MMap of 100
    // treats the cells alike.
    set.QMap[0][0] = 3000; // cell 0 lies 30 above the others
    state->startup.config.CoefficientSets = {set};
    runCalibration();
    ASSERT_EQ(idleResult, Done);
    const CalibrationOperatingPoint& p = state->calibration.OperatingPoint;
    // Cells are counted as column * 23 + row. If the idle point fell on cell 0, the raised cell
    // would be the reference itself and the checks below would mean nothing.
    ASSERT_NE(p.Column * 23 + p.Row, 0);
    const QByteArray map = ecu->fuelMap();
    const int b = static_cast<quint8>(map[p.Column * 23 + p.Row]);
    EXPECT_EQ(b, idleMapValue(ecu->blocks().intValue(Settings, 6), state->calibration.IdlePetrolTime, false, 110));
    // The shape is laid around the idle cell, which keeps the calibrated value b, so cell 0 ends
    // 30 higher. The sum is capped at 255, the most one byte can hold.
    EXPECT_EQ(static_cast<quint8>(map[0]), std::min(b + 30, 255));
    EXPECT_EQ(static_cast<quint8>(map[1]), b);
}

TEST_F(IdleCalibration, TheEasyTypeLoadsTheCompensationPresetAndTheSohThresholds)
{
    scriptPhaseOne(2);
    ecu->blocks().setValue(ProductionData, 7, 0x25);
    const QString lng = sourcePath("/install/lng/");
    state->startup.paths.LanguageFolder = lng;
    // The lists are made so that the strict comparison shows. A pressure of 400 equals the second
    // entry and so moves on to 5000, while a speed near 900 takes 1000.
    state->startup.config.ConfigLines = {QStringLiteral("[Vacuum Compensazione]"), QStringLiteral("200|400|5000"),
                                         QStringLiteral("[Rpm Compensazione]"), QStringLiteral("500|1000|3000")};
    state->startup.config.CoefficientSets = {};
    // Starts with bit 0x10 clear, so finding it set after the run proves that the run switched it
    // on.
    ecu->blocks().setValue(GasParameters, 50, 0x01);
    runCalibration();
    ASSERT_EQ(idleResult, Done);
    EXPECT_EQ(state->startup.paths.PressureCompPresetPath, lng + QStringLiteral("KandrexCompPressLpg.ini"));
    const qint32 b = idleMapValue(ecu->blocks().intValue(Settings, 6), state->calibration.IdlePetrolTime, false, 110);
    EXPECT_EQ(ecu->fuelMap(), QByteArray(FuelMapLength, static_cast<char>(b)));
    // Mean pressure 350 + 50 and speed about 800 + 100.
    EXPECT_EQ(ecu->blocks().intValue(ExtendedSettings, 87), 5000);
    EXPECT_EQ(ecu->blocks().intValue(ExtendedSettings, 86), 1000);
    EXPECT_EQ(ecu->blocks().intValue(GasParameters, 50) & 0x10, 0x10);
    EXPECT_EQ(sentCount({CMD_WRITE_COM_MULTIAIR}), 1);
}

TEST_F(IdleCalibration, FeaturesSwitchedOnAgainAreConfirmedAndTheTablesCleared)
{
    scriptPhaseOne(1);
    ecu->blocks().setValue(Settings, 2, 0x2C); // OBD and adaptive map on: phase 2 clears them
    runCalibration();
    ASSERT_EQ(idleResult, Done);
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E133\r\nE135\r\nE136\r\nE137 ")));
    // The low half of 0x2C is 0x0C, the bits 0x04 and 0x08 that were on before the run. They must
    // come back although they were off while the engine was measured.
    EXPECT_EQ(ecu->blocks().intValue(Settings, 2) & 0x0F, 0x0C);
    EXPECT_EQ(sentCount({0x1E}), 1);
    EXPECT_EQ(sentCount({0x40}), 1);
    EXPECT_EQ(sentCount({0x3F}), 1);
    EXPECT_EQ(sentCount({CMD_CLEAR_ERRORS}), 2);
}

TEST_F(IdleCalibration, TheSecondEditionClearsOnlyTheExtendedTablesAndTheErrors)
{
    // Set before the run is scripted, because the edition decides which clearing commands are sent
    // at the end.
    edition = makeSecondEdition();
    scriptPhaseOne(1);
    runCalibration();
    ASSERT_EQ(idleResult, Done);
    EXPECT_EQ(sentCount({0x1E, 0x40, 0x3F}), 0);
    EXPECT_EQ(sentCount({0x86}), 1);
    EXPECT_EQ(sentCount({0x88}), 1);
    EXPECT_EQ(sentCount({CMD_CLEAR_ERRORS}), 2);
}

TEST_F(IdleCalibration, TheLineTypeStoresThePackedLineInLineMode)
{
    scriptPhaseOne(0);
    ecu->blocks().setValue(ProductionData, 7, 0x25); // calibrated before: no first-calibration factor
    const QString lng = QDir(dir.path()).filePath(QStringLiteral("lng/"));
    ASSERT_TRUE(QDir().mkpath(lng));
    ASSERT_TRUE(QFile::copy(sourcePath("/install/lng/06 LPG_STL14.xmx"), lng + QStringLiteral("06 LPG_STL14.xmx")));
    const QString linePreset = lng + QStringLiteral("06 LPG_STL14_RETTA.xzq");
    ASSERT_TRUE(QFile::copy(sourcePath("/install/lng/06 LPG_STL14_RETTA.xzq"), linePreset));
    state->startup.paths.LanguageFolder = lng;
    state->startup.config.DefaultLpgPresetPath = lng + QStringLiteral("06 LPG_STL14.xmx");

    // The preset's line, its offset and dead time.
    QByteArray presetMap(FuelMapLength, '\0');
    // Read ahead of the run through the program's own readers, so the expected line comes from the
    // same file the run will use.
    CorrectionLineTableArray preset {};
    ReadMapFromFile(*state, linePreset, presetMap, preset);
    qint32 presetOffset = 0, presetDeadTime = 0;
    ASSERT_TRUE(ReadFileBlockParameter(state->link, ExtendedSettings, linePreset, QStringLiteral("[BLK_6]"),
                                       LineOffsetParameter, presetOffset));
    ASSERT_TRUE(ReadFileBlockParameter(state->link, ExtendedSettings, linePreset, QStringLiteral("[BLK_6]"), 0,
                                       presetDeadTime));
    // The sum is the divisor of the ratio below.
    ASSERT_NE(presetOffset + presetDeadTime, 0);

    runCalibration();
    ASSERT_EQ(idleResult, Done);
    EXPECT_EQ(static_cast<quint8>(ecu->mapDescriptor()[MapDescriptorFlagsByte]) & MapFlagCorrectionLine,
              MapFlagCorrectionLine);

    // The idle result split into the injector's dead time and the line offset.
    const qint32 idleOffset = ecu->blocks().intValue(Settings, 6);
    const qint32 deadTime = 300; // the injector type's base offset
    EXPECT_EQ(ecu->blocks().intValue(ExtendedSettings, 0), deadTime);
    // The part above the dead time becomes the line offset. At or below 300 there would be nothing
    // to split, and the clamp would hide a wrong sum.
    ASSERT_GT(idleOffset, deadTime);

    // Each breakpoint keeps its position; its deviation from 1.0 is scaled by
    // the idle result against the preset's offset plus dead time.
    const float ratio = static_cast<float>(std::clamp(idleOffset, 0, 5120))
                        / static_cast<float>(presetOffset + presetDeadTime);
    const CorrectionLineModelData& model = state->map.CorrectionLineModel;
    for (int b = 0; b < CorrectionLinePointCount; ++b) {
        // One array holds both things: entries from LinePositionEntry on give the breakpoint
        // positions, and each position is in turn the index of its correction. For a position of
        // 20 the correction is preset[20].
        const int p = roundHalfEvenToInt(preset[LinePositionEntry + b]);
        // 128 stands for a factor of 1.0. With a ratio of 2, a preset correction of 120 deviates
        // by 8, which doubles to 16 and gives 112.
        const int deviation = roundHalfEvenToInt(128 - preset[p]);
        EXPECT_EQ(model.points[b].position, p) << b;
        EXPECT_EQ(model.points[b].correction, 128 - roundHalfEvenToInt(ratio * deviation)) << b;
    }
    // Positions must rise strictly, since two breakpoints on one position leave no span to draw
    // the line across.
    for (int b = 1; b < CorrectionLinePointCount; ++b)
        EXPECT_GT(model.points[b].position, model.points[b - 1].position) << b;

    // The offset gives back what the line itself adds at the idle petrol time.
    const qint32 idle = state->calibration.IdlePetrolTime;
    // For an idle time of 2560 the entry is 2560 / 128 = 20. A correction of 120 there gives 2560
    // * 120 / 128 - 2560 = -160, so the line takes 160 away at idle.
    const float added =
        static_cast<float>(state->map.CorrectionLineTable[roundHalfEvenToInt(idle / 128.0)] * idle / 128.0 - idle);
    // What the line takes away is put into the offset, so that idle gets the measured amount. With
    // an idle offset of 600 the example gives (600 - 300) + 160 = 460.
    const qint32 offset = std::clamp(roundHalfEvenToInt((idleOffset - deadTime) - added), 0, 5120);
    EXPECT_EQ(ecu->blocks().intValue(ExtendedSettings, LineOffsetParameter), offset);
    EXPECT_EQ(model.offset, offset);

    // The ECU's map holds that line.
    CorrectionLineTableArray stored {};
    UnpackCorrectionLineFromMap(ecu->fuelMap(), stored);
    for (int i = 0; i <= LineLastIndex; ++i)
        EXPECT_FLOAT_EQ(stored[i], state->map.CorrectionLineTable[i]) << i;
    // Past the last breakpoint the calibrated line goes on at its last value,
    // not at the preset's.
    ASSERT_NE(stored[LineLastIndex], preset[LineLastIndex]);
    for (int i = LineLastIndex + 1; i <= LineTailEntryLast; ++i)
        EXPECT_FLOAT_EQ(lineCorrectionAt(stored, i), stored[LineLastIndex]) << i;
}

// A preset line that cannot stand for its block: the step that reads it
// fails, nothing from it reaches the ECU and the backup goes back.
struct BadPresetLine {
    // Also becomes part of the test's name once spaces and punctuation are removed, so two entries
    // must still differ after that.
    const char* what;
    bool multiAir; // the easy type's block-16 line, else the centring's "[COM_PRESS]"
    // Gets the shipped line as hex text, two characters to a byte, and returns the damaged one.
    std::function<QString(const QString&)> spoil;
};

// Found by the test framework through the parameter's type. Without it a failing case would be
// printed as raw bytes instead of its description.
void PrintTo(const BadPresetLine& c, std::ostream* os) { *os << c.what; }

// Characters 6 and 7 are the fourth byte of the frame, the command. Replacing just these keeps the
// length and the data, so the command is what marks the line as belonging elsewhere.
QString withCommand(const QString& line, const char* command) { return line.left(6) + QLatin1String(command) + line.mid(8); }

// The cuts keep 50 characters, 25 bytes. The mended case has 3 bytes in front and 62 characters,
// 31 bytes, behind them, and 0x1F is 31, so the length byte agrees with the cut and cannot give it
// away.
const BadPresetLine BadPresetLines[] = {
    {"pressure line cut to 25 bytes", false, [](const QString& l) { return l.left(50); }},
    {"pressure line cut, its length byte mended", false,
     [](const QString& l) { return QStringLiteral("42011F") + l.mid(6, 62); }},
    {"pressure line with a letter that is no hex", false, [](const QString& l) { return l.left(20) + 'G' + l.mid(21); }},
    {"pressure table of another block", false, [](const QString& l) { return withCommand(l, "5D"); }},
    {"MultiAir line cut to 25 bytes", true, [](const QString& l) { return l.left(50); }},
    {"MultiAir line with a letter that is no hex", true, [](const QString& l) { return l.left(20) + 'G' + l.mid(21); }},
    {"MultiAir line of the pressure table", true, [](const QString& l) { return withCommand(l, "38"); }},
};

class BadPresetLineRun : public IdleCalibration, public ::testing::WithParamInterface<BadPresetLine> {
protected:
    // The shipped file in a language folder of the test's own, every line
    // after `key` (or after a "#" line below it) spoilt.
    void copySpoilt(const QString& source, const QString& key, const BadPresetLine& c)
    {
        QFile in(source);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << source.toStdString();
        QStringList lines = QString::fromLatin1(in.readAll()).split(QStringLiteral("\r\n"));
        int spoilt = 0;
        // Starts at 1 because each line is judged by the one before it. In "[COM_MULTIAIR]",
        // "#120", "AA" the line "#120" is left as it is and "AA" is spoilt, and the same happens
        // at each later occurrence of the key.
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const bool underKey = lines[i - 1] == key || (i >= 2 && lines[i - 2] == key && lines[i - 1].startsWith('#'));
            if (underKey && !lines[i].startsWith('#')) {
                lines[i] = c.spoil(lines[i]);
                ++spoilt;
            }
        }
        // A key that is not found would leave a good file, and the run would then fail for a
        // reason that has nothing to do with the spoilt line.
        ASSERT_GT(spoilt, 0);
        QFile out(QDir(lng).filePath(QFileInfo(source).fileName()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lines.join(QStringLiteral("\r\n")).toLatin1());
    }
    QList<qint32> ecuBlock(int block) const
    {
        // The field count comes from the program's block but the values from the ECU, so the list
        // shows what was really written there.
        QList<qint32> values;
        for (int i = 0; i < state->link.EcuBlocks[block].Values.size(); ++i)
            values.append(ecu->blocks().intValue(block, i));
        return values;
    }
    // Can use dir already here, because base class members are constructed before this one is
    // initialised.
    QString lng = QDir(dir.path()).filePath(QStringLiteral("lng/"));
};

TEST_P(BadPresetLineRun, EndsTheRunWithNothingWrittenFromIt)
{
    const BadPresetLine& c = GetParam();
    ASSERT_TRUE(QDir().mkpath(lng));
    const QString shipped = sourcePath("/install/lng/");
    state->startup.paths.LanguageFolder = lng;
    // No preset list: the default preset is the one for the ECU.
    const QString preset = shipped + QStringLiteral("06 LPG_STL14.xmx");
    state->startup.config.DefaultLpgPresetPath = lng + QFileInfo(preset).fileName();
    const QString multiAir = shipped + QStringLiteral("KandrexCompPressLpg.ini");
    // A failed assertion inside the helper only leaves the helper. This wrapper stops the test as
    // well, so it does not go on with a half-made folder.
    ASSERT_NO_FATAL_FAILURE(c.multiAir ? copySpoilt(multiAir, QStringLiteral("[COM_MULTIAIR]"), c)
                                       : copySpoilt(preset, ConfigKey::ComPress, c));
    // The other file is copied unharmed, so the spoilt line stays the only reason for the run to
    // fail.
    ASSERT_TRUE(QFile::copy(c.multiAir ? preset : multiAir,
                            lng + QFileInfo(c.multiAir ? preset : multiAir).fileName()));
    scriptPhaseOne(c.multiAir ? 2 : 1);
    // Makes the run switch the pressure compensation off and later read its line from the preset,
    // which is the step the pressure cases aim at.
    state->calibration.Settings.DisabilitaCentraggioCompensazione = 1;
    state->startup.config.CoefficientSets = {};
    // Taken before the run. Comparing with them afterwards covers both ways to go wrong: values
    // from the spoilt line reaching the ECU, and a backup that is not put back.
    const QByteArray map = ecu->fuelMap();
    const QList<qint32> pressure = ecuBlock(PressureCompensation);
    const QList<qint32> multiAirBlock = ecuBlock(MultiAirCompensation);

    runCalibration();

    EXPECT_EQ(idleResult, LinkFailure) << c.what;
    EXPECT_EQ(sentCount({CMD_WRITE_COM_MULTIAIR}), c.multiAir ? 1 : 0) << "the write-back's only: " << c.what;
    EXPECT_EQ(ecuBlock(PressureCompensation), pressure) << c.what;
    EXPECT_EQ(ecuBlock(MultiAirCompensation), multiAirBlock) << c.what;
    EXPECT_EQ(ecu->fuelMap(), map) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Lines, BadPresetLineRun, ::testing::ValuesIn(BadPresetLines),
                         [](const ::testing::TestParamInfo<BadPresetLine>& info) {
                             QString name = QString::fromLatin1(info.param.what);
                             // The framework takes only letters, digits and underscores in a
                             // parameter's name.
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                             return name.toStdString();
                         });

// A line run whose line preset gives no line ends with 9 and the backup goes
// back: no preset, or one whose breakpoints lie on top of each other (the
// fuel preset's map bytes under the line preset's name).
TEST_F(IdleCalibration, ALinePresetThatMakesNoLineEndsWithNineAndTheBackupGoesBack)
{
    // Both cases share one fixture, so what the first leaves behind has to be undone by hand: the
    // messages, the cancel flag, the result and the copied files.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "a map under the line name" : "no line preset");
        const QString lng = languageFolderWith({FuelPreset});
        if (present) {
            ASSERT_TRUE(QFile::copy(lng + FuelPreset, lng + LinePreset));
        }
        scriptPhaseOne(0);
        const EcuImage before = ecuImage();
        page.messages.clear();
        state->calibration.AutoCalCancel = false;
        // Back to the start value, so a second run that never reaches phase 6 cannot pass on the
        // first run's result.
        idleResult = -1;
        runCalibration();
        EXPECT_EQ(idleResult, NoUsableIdleResult);
        EXPECT_TRUE(page.messages.contains(QStringLiteral("E153\r\n\r\nE117 < E138 >")));
        WaitMicroseconds(1'000'000, clock);
        EXPECT_EQ(ecuImage(), before);
        // Cleared away for the next round, because the copies made there fail on a name that
        // already exists. In the round without a line preset this call finds no file and does
        // nothing.
        QFile::remove(lng + LinePreset);
        QFile::remove(lng + FuelPreset);
    }
}

// The pressure compensation the store writes back when it centres: a preset
// whose corrections are not 0 below column 3, so centring moves its axis.
class StoredPressureCompensation : public IdleCalibration, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        IdleCalibration::SetUp();
        state->calibration.Settings.DisabilitaCentraggioCompensazione = 1;
        // An empty list creates the folder and points the configuration at a fuel preset that does
        // not exist yet. The altered one is written there at the end of this function.
        const QString lng = languageFolderWith({});
        QFile in(sourcePath("/install/lng/") + FuelPreset);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromLatin1(in.readAll()).split(QStringLiteral("\r\n"));
        // indexOf gives -1 for a missing key, so the sum is 0 and the assertion catches it.
        // Otherwise the table is the line right below the key.
        const qsizetype at = lines.indexOf(ConfigKey::ComPress) + 1;
        ASSERT_GT(at, 0);
        EcuBlock table = state->link.EcuBlocks[PressureCompensation];
        const QByteArray shipped = HexToBytes(lines[at]);
        decodeBlockReplyQuietly(shipped, table, state->link, 0.0f);
        ASSERT_GE(table.Values.size(), 32);
        // The corrections sit at odd places, after their pressures: values 1, 3 and 5 become 9, 6
        // and 3, and value 7 becomes 0. The correction thus reaches 0 at column 3, away from the
        // start of the axis.
        for (int k = 0; k < 3; ++k)
            table.Values[2 * k + 1] = 9 - 3 * k;
        table.Values[7] = 0;
        // The frame is built anew from the changed values and keeps the shipped line's command
        // byte, because a line with another command would be rejected as another block's.
        lines[at] = BytesToHex(BuildReplyFrame(table, static_cast<quint8>(shipped[3])));
        preset = table.Values;
        QFile out(lng + FuelPreset);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lines.join(QStringLiteral("\r\n")).toLatin1());
    }
    QList<qint32> ecuPressureTable() const
    {
        QList<qint32> values;
        for (int i = 0; i < preset.size(); ++i)
            values.append(ecu->blocks().intValue(PressureCompensation, i));
        return values;
    }
    QList<qint32> preset;
};

// Centred on the idle pressure the last cycle measured; a loop that ends on
// a refused correction has measured none since, so the preset's table goes
// back as it is.
TEST_P(StoredPressureCompensation, IsCentredOnAMeasuredIdlePressureOnly)
{
    const bool refused = GetParam();
    scriptPhaseOne(1);
    // Captures refused by value. In the case that converges it returns at once and leaves the
    // engine on its ideal offset.
    phaseSixSetup = [this, refused] {
        if (!refused)
            return;
        ecu->inputs().idealOffset = 1500;
        setBlockValue(*state, GasParameters, 36, 60000); // every gas time below the minimum
    };
    runCalibration();
    ASSERT_EQ(idleResult, Done);
    // Starts as the preset's table, and centring changes it in place. In the refused case it stays
    // untouched and so demands that the preset goes back value for value.
    QList<qint32> expected = preset;
    if (!refused) {
        ASSERT_GT(state->calibration.IdlePressureAverage, 0);
        ASSERT_TRUE(centerPressureAxis(expected, state->calibration.IdlePressureAverage));
    }
    EXPECT_EQ(ecuPressureTable(), expected);
    EXPECT_EQ(state->link.EcuBlocks[PressureCompensation].Values, expected);
}

INSTANTIATE_TEST_SUITE_P(IdleLoopEnds, StoredPressureCompensation, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "OnARefusedCorrection" : "InTolerance");
                         });

// A store that fails after the calibrated mark: the ECU gets back all the
// run changed, and the program holds what the ECU then holds, so the line
// page's next write sends that line again. The ECU starts on a line of its
// own; the failure is a refusal, or the link lost and the backup put back at
// the reconnection.
struct FailedStore {
    const char* what;
    // The number given to scriptPhaseOne: 0 for the line run, 2 for the easy run.
    qint32 type;
    bool linkLost;
};

void PrintTo(const FailedStore& c, std::ostream* os) { *os << c.what; }

class FailedStoreRun : public IdleCalibration, public ::testing::WithParamInterface<FailedStore> {
protected:
    // The base connects to the ECU as it is by default. The ECU is then changed directly, so a
    // second connection is needed before the program can know the new line.
    void SetUp() override
    {
        IdleCalibration::SetUp();
        // The low half is 4, not 5, so the mark set by the run changes the value to 0x25 and the
        // test can see whether it was taken back.
        ecu->blocks().setValue(ProductionData, 7, 0x24); // never calibrated
        languageFolderWith({FuelPreset, LinePreset, MultiAirPreset});
        ASSERT_NO_FATAL_FAILURE(giveTheEcuItsOwnLine());
        connectOnline();
    }

    // Goes through the program's own building, packing and writing, so the ECU holds a line the
    // program can read back without loss.
    void giveTheEcuItsOwnLine()
    {
        CorrectionLineModelData model;
        DisponiMatriceModDefault(model);
        // Gives 116, 119, 122 and so on, a slope that is easily told from a line the run would
        // leave behind.
        for (int i = 0; i < CorrectionLinePointCount; ++i)
            model.points[i].correction = 116 + 3 * i;
        model.offset = EcuLineOffset;
        CorrectionLineTableArray table {};
        QList<ParamPatch> patches;
        ASSERT_TRUE(BuildCorrectionLineTable(table, model, patches));
        QByteArray map(FuelMapLength, '\0');
        PackCorrectionLineIntoMap(map, table);
        QByteArray descriptor = ecu->mapDescriptor();
        // Clears the simplified-map flag and sets the line flag, keeping the other bits of the
        // byte. The map's bytes are read as a line only under that flag.
        descriptor[MapDescriptorFlagsByte] = static_cast<char>(
            (static_cast<quint8>(descriptor[MapDescriptorFlagsByte]) & ~MapFlagSimplifiedMap) | MapFlagCorrectionLine);
        ASSERT_TRUE(WriteFuelMap(*state, map, descriptor, descriptor, 1));
        // The offset is not part of the packed map but a parameter of its own, so it has to be
        // written separately.
        ecu->blocks().setValue(ExtendedSettings, LineOffsetParameter, EcuLineOffset);
    }

    // The second error clearing comes after the calibrated mark.
    void failTheSecondErrorClearing(bool linkLost)
    {
        // Shared ownership keeps the count alive after this function returns, and copies of the
        // callback go on using the same number.
        auto clears = std::make_shared<int>(0);
        channel->port().tamper = [this, clears, linkLost](const QByteArray& request,
                                                          const QByteArray& reply) -> std::optional<QByteArray> {
            // The order of the two tests matters: the count goes up only for an error clearing,
            // because the second half is skipped for other commands. Only the second one is
            // disturbed, and later ones pass again, which the write-back needs.
            if (static_cast<quint8>(request[3]) != CMD_CLEAR_ERRORS || ++*clears != 2)
                return reply;
            // Four bytes are left of the reply, so an answer does arrive but cannot be taken as a
            // success.
            if (!linkLost)
                return reply.left(4);
            // The ECU goes silent from here on and this reply is dropped too. The write-back
            // cannot get through either and has to wait for the reconnection.
            ecu->faults().silentAfterFrames = 0;
            return std::nullopt;
        };
    }

    QList<qint32> ecuValues(int block) const
    {
        QList<qint32> values;
        for (int i = 0; i < ecu->blocks().fieldCount(block); ++i)
            values.append(ecu->blocks().intValue(block, i));
        return values;
    }

    static constexpr qint32 EcuLineOffset = 777;
};

TEST_P(FailedStoreRun, GivesBackTheEcuAndTheProgramHoldsWhatTheEcuHolds)
{
    const FailedStore& c = GetParam();
    scriptPhaseOne(c.type);
    state->map.FuelMapUndoValid = 1; // an edit before the run
    // Taken after the ECU got its own line and before the fault is armed, so it is the state the
    // write-back must reproduce.
    const EcuImage before = ecuImage();
    failTheSecondErrorClearing(c.linkLost);

    runCalibration();
    ASSERT_EQ(idleResult, LinkFailure);
    channel->port().tamper = nullptr;
    if (c.linkLost) {
        ASSERT_EQ(ecu->blocks().intValue(ProductionData, 7), 0x25) << "the link went after the mark";
        // The -1 shows that the interrupted run still owes the ECU its backup. It goes to 0 once
        // the reconnection has put it back.
        ASSERT_EQ(state->session.AutoCalInterrupted, -1.0);
        ecu->faults().silentAfterFrames = -1;
        // Without the script the engine no longer follows the calibration phases. It is set to
        // idle by hand for the reconnection.
        script = nullptr;
        ecu->inputs().rpmTarget = 800;
        // One timer pass has to do both, going online again and putting the backup back.
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
        EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
    }
    WaitMicroseconds(1'000'000, clock);
    EXPECT_EQ(ecuImage(), before);

    // The expected line, model and offset are decoded from the ECU's bytes. The program's copies
    // must equal these, not the values the failed store had prepared.
    CorrectionLineTableArray ecuLine {};
    UnpackCorrectionLineFromMap(ecu->fuelMap(), ecuLine);
    CorrectionLineModelData ecuModel {};
    ReadCorrectionLineModel(ecuLine, ecuModel, ecu->blocks().intValue(ExtendedSettings, LineOffsetParameter));
    EXPECT_EQ(state->map.FuelMap, ecu->fuelMap());
    EXPECT_EQ(state->map.CorrectionLineTable, ecuLine);
    EXPECT_EQ(state->map.CorrectionLineModel, ecuModel);
    // The edit made before the run can no longer be undone, since its earlier map does not belong
    // to what the program now holds.
    EXPECT_EQ(state->map.FuelMapUndoValid, 0);
    for (int block : {ProductionData, MultiAirCompensation})
        EXPECT_EQ(state->link.EcuBlocks[block].Values, ecuValues(block)) << block;

    // The practical check: the line page's write is sent from the program's copies. If one of them
    // still held the failed run's line, this write would put it on the ECU and the last comparison
    // would fail.
    ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, REQ_WRITE_CORRECTION_LINE, false, state->link.Connected));
    Timer1_Timer(*state);
    ASSERT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(ecuImage(), before);
}

const FailedStore FailedStores[] = {
    {"line run refused", 0, false},
    {"easy run refused", 2, false},
    {"line run with the link lost", 0, true},
    {"easy run with the link lost", 2, true},
};

INSTANTIATE_TEST_SUITE_P(Stores, FailedStoreRun, ::testing::ValuesIn(FailedStores),
                         [](const ::testing::TestParamInfo<FailedStore>& info) {
                             QString name = QString::fromLatin1(info.param.what);
                             name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
                             return name.toStdString();
                         });

} // namespace
