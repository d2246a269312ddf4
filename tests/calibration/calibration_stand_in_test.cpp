#include "fast_calibration_settings.h"
#include "support/test_paths.h"

#include "pages/calibration/calibration_data.h"
#include "pages/calibration/calibration_idle.h"
#include "pages/calibration/calibration_run.h"
#include "pages/calibration/calibration_steps.h"
#include "forms/frm_autotuning_ops.h"
#include "link/ecu_frame.h"
#include "link/fuel_map.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "link/session_data.h"
#include "program/program_state.h"
#include "base/waits.h"
#include "support/recording_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace EcuBlockIndex;

// The real clock; every pump also lets the installer act.
class OperatorRealClock final : public Clock {
public:
    double microseconds() override { return real_.microseconds(); }
    void pumpEvents(int maxWaitMs) override
    {
        real_.pumpEvents(maxWaitMs);
        if (onPump)
            onPump();
    }
    std::function<void()> onPump;

private:
    RealClock real_;
};

// The page's OK button: the installer presses it whenever it is enabled.
class ConfirmingAutoTuning final : public FrmAutoTuningOps {
public:
    void SetCmdCalOkEnabled(bool enabled) override { okEnabled = enabled; }
    bool okEnabled = false;
};

// The calibration run against the real stand-in process: a private bin
// folder with the staged stand-in, the sample dictionary, fast engine
// settings and the control file through which the installer raises the
// engine speed.
class CalibrationStandIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        bin = dir.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        const QString staged = stagePath("/TorvinOBD/bin/");
        for (const QString& name : {QStringLiteral("Nostrel"), QStringLiteral("SetObd.ini")})
            ASSERT_TRUE(QFile::copy(staged + name, QDir(bin).filePath(name))) << name.toStdString();
        QFile ini(QDir(bin).filePath(QStringLiteral("linkserver.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Written and closed before the server is started, so the process finds the complete
        // settings when it reads them.
        ini.write("[ecu]\nstart_image = none\n[engine]\nrpm_ramp = 100000\nideal_offset = 1000\n"
                  "changeover_delay_ms = 300\n");
        ini.close();

        state = std::make_unique<ProgramState>(edition, clock, prompts);
        // Prompts from loading the dictionary go to a separate object. The recorder then holds
        // what the tested code showed, and the tests can expect it to be empty.
        SilentPrompts quiet;
        ASSERT_TRUE(LoadMessageDictionary(QDir(bin).filePath(QStringLiteral("SetObd.ini")), state->link, clock, quiet));
        StartLinkServer(*state, bin);
        ASSERT_TRUE(state->link.server.channel);
        const qint64 window = state->link.PipeTimeout;
        // The order matters: the link is reset and started before the port is opened, and the
        // block reads below need an open port.
        ASSERT_EQ(SendLinkCommand(*state, LINK_RESET, linkZeroByteText(), window), LINK_RESULT_OK);
        ASSERT_EQ(SendLinkCommand(*state, LINK_START, linkZeroByteText(), window), LINK_RESULT_OK);
        ASSERT_EQ(SendLinkCommand(*state, LINK_OPEN_PORT, linkOpenPortText(0), window), LINK_RESULT_OK);
        for (int b = 0; b < state->link.EcuBlocks.size(); ++b)
            readCalibrationBlock(*state, b);
        // The blocks read stand for a connection's download.
        state->link.Connected.ecu = ecuIdentityOf(state->link.EcuBlocks);
        // The run is called directly and not through the page, so the session is put into the
        // calibration state by hand.
        state->session.SessionState = SessionStates::Calibration;

        const QString tune = dir.filePath(QStringLiteral("Tune/"));
        state->startup.paths.CalibrationLogPaths = {tune + "StatoTun.Txt", tune + "StatoTun1.Txt",
                                                    tune + "StatoTun2.Txt", tune + "StatoTun3.Txt",
                                                    tune + "StatoTun4.Txt"};
        TypeRecord type;
        type.Values = {0, 7, 2100, 1600, 3100, 2500, 9000, 1000, 300, 0};
        // A single injector type, so the index 0 chosen in the tests' conditions hooks selects
        // this record.
        state->startup.config.InjectorTypes = {type};
        state->forms.FrmAutoTuning = &page;
        state->calibration.Settings = fastCalibrationSettings();
    }

    void TearDown() override
    {
        // The test's operator may hold references to the test body's locals.
        clock.onPump = nullptr;
        // The tear-down also runs when an assertion stopped the set-up, so both the state and the
        // channel may still be absent. Quitting here ends the process while its folder exists.
        if (state && state->link.server.channel)
            SendLinkCommand(*state, LINK_QUIT, {}, state->link.PipeTimeout);
    }

    // Opening for writing empties the file, so each call replaces the previous instructions. The
    // file closes on return.
    void control(const QByteArray& lines)
    {
        QFile file(QDir(bin).filePath(QStringLiteral("linkserver.control")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }

    // The values of the block as the ECU holds them now.
    QList<qint32> ecuValues(int block)
    {
        EXPECT_TRUE(readCalibrationBlock(*state, block)) << block;
        return state->link.EcuBlocks[block].Values;
    }

    QTemporaryDir dir;
    QString bin;
    Edition edition = makeFirstEdition();
    OperatorRealClock clock;
    RecordingPrompts prompts;
    ConfirmingAutoTuning page;
    // Declared last and so destroyed first, while the page, prompts, clock and folder it was set
    // up with still exist.
    std::unique_ptr<ProgramState> state;
};

TEST_F(CalibrationStandIn, RunThroughTheInjectorPhaseThenTheBackupGoesBack)
{
    QList<qint32> block2 = ecuValues(Settings);
    const QList<qint32> block3 = ecuValues(GasParameters);
    const QList<qint32> block9 = ecuValues(PressureCompensation);
    const QList<qint32> block15 = ecuValues(ExtendedSettings);
    const QByteArray descriptor = readCalibrationDescriptor(*state);

    state->calibration.WaitCalibrationConditions = [](CoreContext& s) {
        s.calibration.SelectedInjectorType = 0;
        s.calibration.CalibrationType = 1;
        return CalibrationResults::Done;
    };
    bool raised = false;
    clock.onPump = [this, &raised] {
        // The callback runs many times during phase 4. The flag makes it write the higher speed
        // once, and also proves afterwards that the phase was reached.
        if (!raised && state->calibration.AutoCalPhase == 4) {
            raised = true;
            control("rpm = 2600\n");
        }
    };
    qint32 offset = 0;
    state->calibration.CalibrateIdle = [this, &offset](CoreContext&) {
        // Read from the ECU before the cancel, because the write-back replaces this value with the
        // saved one.
        offset = ecuValues(Settings)[6];
        control("rpm = 800\n");
        return CalibrationResults::Cancelled; // the write-back follows
    };

    RunAutoCalibration(*state);

    EXPECT_TRUE(raised);
    EXPECT_NEAR(offset, 1000, 150);
    EXPECT_GT(state->calibration.HighRpmPetrolTime, state->calibration.IdlePetrolTime);
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
    EXPECT_TRUE(prompts.shown.isEmpty());

    QList<qint32> after = ecuValues(Settings);
    // These values move by themselves between two reads, so they are set to 0 on both sides. The
    // rest, including the offset at index 6, must match exactly.
    for (int counter : {1, 3, 4, 7, 10, 11}) { // fuel in use and the running counters
        after[counter] = 0;
        block2[counter] = 0;
    }
    EXPECT_EQ(after, block2);
    EXPECT_EQ(ecuValues(GasParameters), block3);
    EXPECT_EQ(ecuValues(PressureCompensation), block9);
    EXPECT_EQ(ecuValues(ExtendedSettings), block15);
    EXPECT_EQ(readCalibrationDescriptor(*state), descriptor);
}

TEST_F(CalibrationStandIn, AWholeMapCalibrationIsStoredAndReadBack)
{
    state->calibration.WaitCalibrationConditions = [](CoreContext& s) {
        s.calibration.SelectedInjectorType = 0;
        s.calibration.CalibrationType = 1;
        return CalibrationResults::Done;
    };
    qint32 phase = 0;
    qint32 idleResult = -1;
    clock.onPump = [this, &phase] {
        const qint32 now = state->calibration.AutoCalPhase;
        // Acts on entering a phase, not on every pump: 2600 when phase 4 begins and 800 when phase
        // 6 begins. The last phase seen is remembered to detect the change.
        if (now != phase && (now == 4 || now == 6))
            control(now == 4 ? "rpm = 2600\n" : "rpm = 800\n");
        phase = now;
        if (page.okEnabled)
            state->calibration.AutoCalOkPressed = true;
    };
    // Wraps the real idle calibration to keep its result. The initial -1 would show that the run
    // ended before reaching it.
    state->calibration.CalibrateIdle = [&idleResult](CoreContext& s) {
        idleResult = CalibrateIdle(s);
        return idleResult;
    };

    RunAutoCalibration(*state);

    ASSERT_EQ(idleResult, CalibrationResults::Done);
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_TRUE(prompts.shown.isEmpty());
    QByteArray map, descriptor;
    ASSERT_EQ(ReadFuelMap(*state, map, descriptor), LINK_RESULT_OK);
    // A fresh read from the ECU must equal the program's copy, so the map was both stored and
    // taken back correctly.
    EXPECT_EQ(map, state->map.FuelMap);
    EXPECT_EQ(static_cast<quint8>(descriptor[MapDescriptorFlagsByte]) & MapFlagCorrectionLine, 0);
    // The mask compares the low four bits and ignores the others in this value.
    EXPECT_EQ(ecuValues(ProductionData)[7] & 0x0F, 5);
    EXPECT_NEAR(ecuValues(Settings)[6], 1000, 150);
}

} // namespace

namespace {

TEST_F(CalibrationStandIn, AfterASilentEcuTheNextRestorePutsTheSavedConfigurationBack)
{
    // The backup is put together by hand from the ECU's present contents, as no run takes place
    // here. It must also be tied to the connected ECU before it is checked for completeness.
    CalibrationBackupData& b = state->calibration.CalibrationBackup;
    const QList<qint32> block3 = ecuValues(GasParameters);
    b.Block2 = state->link.EcuBlocks[Settings];
    b.Block3 = state->link.EcuBlocks[GasParameters];
    b.Block5 = state->link.EcuBlocks[ProductionData];
    b.Block9 = state->link.EcuBlocks[PressureCompensation];
    b.Block15 = state->link.EcuBlocks[ExtendedSettings];
    b.MapDescriptor = readCalibrationDescriptor(*state);
    ASSERT_EQ(ReadFuelMap(*state, b.FuelMap, state->map.MapDescriptor), LINK_RESULT_OK);
    b.RpmAxisVector = state->map.RpmAxisVector;
    b.InjTimeAxisVector = state->map.InjTimeAxisVector;
    noteBackupEcu(*state, b);
    // The ECU must really differ from the backup. Otherwise the final comparison would hold even
    // if the restore wrote nothing.
    ASSERT_TRUE(b.complete());
    // The run changed the ECU before the link went.
    setBlockValue(*state, GasParameters, 20, blockValue(*state, GasParameters, 20) + 7);
    ASSERT_TRUE(writeCalibrationBlock(*state, GasParameters, CMD_WRITE_BLK3));
    ASSERT_NE(ecuValues(GasParameters), block3);

    control("silent_after_frames = 0\n");
    // The control file is read by another process, so it gets 300 ms of real time to take up the
    // change before the link is used.
    WaitMicroseconds(300000, clock);
    RestoreInterruptedCalibration(*state);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(state->session.AutoCalInterrupted, -1.0);

    control("silent_after_frames = -1\n");
    WaitMicroseconds(300000, clock);
    // Cleared by hand so that the last check means something: a second failure would set it to -1
    // again. The prompt count staying at 1 shows that the retry succeeded without a message.
    state->session.AutoCalInterrupted = 0.0;
    RestoreInterruptedCalibration(*state);
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
    EXPECT_EQ(ecuValues(GasParameters), block3);
    EXPECT_EQ(state->link.server.LinkMode, 0);
    EXPECT_EQ(state->map.MapDescriptor, b.MapDescriptor);
}

} // namespace
