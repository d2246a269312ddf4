/*
 * Runs the calibration phases against a simulated ECU and checks the result code, what reached the
 * ECU and what the program noted. Preparation saves the ECU's data into CalibrationBackup before
 * it writes; sampling turns petrol times into means; the injector phase corrects the offset and
 * has its fixture run the preparation first. Trouble comes in through the simulator's inputs and
 * faults, a tamper function that alters replies, and a script that reacts while a phase is
 * running.
 */
#include "calibration_test_support.h"

#include "link/owed_to_ecu.h"
#include "pages/calibration/calibration_phases.h"
#include "pages/calibration/calibration_steps.h"
#include "link/ecu_exchange.h"

namespace {

using namespace EcuBlockIndex;

class PreparationPhase : public CalibrationFixture {
protected:
    void SetUp() override
    {
        CalibrationFixture::SetUp();
        connectOnline();
        state->calibration.SelectedInjectorType = 1;
    }

    // Changes one byte in a copy of the present descriptor and sends it over the link, so the
    // other bytes stay as they are. A failed ASSERT here leaves just this helper, not the calling
    // test.
    void setEcuDescriptorFlags(quint8 flags)
    {
        QByteArray d = QByteArray(ecu->mapDescriptor());
        d[MapDescriptorFlagsByte] = static_cast<char>(flags);
        ASSERT_EQ(exchangeEcuFrame(*state, CMD_WRITE_MAP_DESC, d), LINK_RESULT_OK);
    }
    quint8 ecuDescriptorFlags() const { return static_cast<quint8>(ecu->mapDescriptor()[MapDescriptorFlagsByte]); }
};

TEST_F(PreparationPhase, MapModeFollowsTheCalibrationType)
{
    struct Case {
        qint32 type;
        quint8 before, after;
        qint32 block15Value0;
    };
    // The two mode bits exclude each other afterwards: type 0 leaves 0x04, types 1 and 2 leave
    // 0x08, even when both were set before, as in 0x0C.
    const Case cases[] = {{0, 0x08, 0x04, 0}, {2, 0x04, 0x08, 300}, {1, 0x0C, 0x08, 300}};
    for (const Case& c : cases) {
        setEcuDescriptorFlags(c.before);
        ecu->blocks().setValue(ExtendedSettings, 73, 5);
        state->calibration.CalibrationType = c.type;
        ASSERT_EQ(SaveAndPrepareForCalibration(*state), CalibrationResults::Done) << c.type;
        EXPECT_EQ(ecuDescriptorFlags(), c.after) << c.type;
        EXPECT_EQ(static_cast<quint8>(state->calibration.CalibrationBackup.MapDescriptor[MapDescriptorFlagsByte]),
                  c.before);
        EXPECT_EQ(ecu->blocks().intValue(ExtendedSettings, 0), c.block15Value0) << c.type;
        EXPECT_EQ(ecu->blocks().intValue(ExtendedSettings, 73), 0);
    }
}

TEST_F(PreparationPhase, InjectorTypeAndZeroTrimsAreWritten)
{
    ecu->blocks().setValue(GasParameters, 20, 5);
    ecu->blocks().setValue(GasParameters, 50, 0x13);
    ASSERT_EQ(SaveAndPrepareForCalibration(*state), CalibrationResults::Done);
    const SimBlockStore& b = ecu->blocks();
    EXPECT_EQ(b.intValue(GasParameters, 4), 7);
    EXPECT_EQ(b.intValue(GasParameters, 6), 2100);
    EXPECT_EQ(b.intValue(GasParameters, 7), 1600);
    EXPECT_EQ(b.intValue(GasParameters, 8), 3100);
    EXPECT_EQ(b.intValue(GasParameters, 36), 1000);
    EXPECT_EQ(b.intValue(GasParameters, 20), 0);
    EXPECT_EQ(b.intValue(GasParameters, 50), 0x03);
    // The ECU now holds 0 here while the backup has the 5, which shows that saving comes before
    // writing.
    EXPECT_EQ(state->calibration.CalibrationBackup.Block3.Values[20], 5);
    EXPECT_TRUE(state->calibration.CalibrationBackup.complete());
    EXPECT_TRUE(calibrationRecordOwed(state->requests, state->link.Connected));
}

TEST_F(PreparationPhase, AdaptiveFunctionsAreSwitchedOffAndMarked)
{
    struct Case {
        qint32 before, after, obd, map, bit10;
    };
    // 0x2D loses 0x04 and 0x08 and becomes 0x21, with two marks set. 0x10 loses its bit, which is
    // marked, and gains 0x01. From 0x00 there is nothing to clear, so 0x01 is added and no mark is
    // left.
    const Case cases[] = {{0x2D, 0x21, 1, 1, 0}, {0x10, 0x01, 0, 0, 1}, {0x00, 0x01, 0, 0, 0}};
    for (const Case& c : cases) {
        ecu->blocks().setValue(Settings, 2, c.before);
        ecu->blocks().setValue(Settings, 6, 250);
        ASSERT_EQ(SaveAndPrepareForCalibration(*state), CalibrationResults::Done);
        EXPECT_EQ(ecu->blocks().intValue(Settings, 2), c.after) << c.before;
        EXPECT_EQ(ecu->blocks().intValue(Settings, 6), 0);
        EXPECT_EQ(state->calibration.PrepClearedObd, c.obd) << c.before;
        EXPECT_EQ(state->calibration.PrepClearedAdaptiveMap, c.map) << c.before;
        EXPECT_EQ(state->calibration.PrepClearedBit10, c.bit10) << c.before;
    }
}

TEST_F(PreparationPhase, PressureCompensationIsWrittenOnlyWhenCentringIsOn)
{
    // With 0 the block is still read into the backup but not written. With 1 it is written and
    // value 30 goes to 0; sentCount adds up over both runs.
    state->calibration.Settings.DisabilitaCentraggioCompensazione = 0;
    ASSERT_EQ(SaveAndPrepareForCalibration(*state), CalibrationResults::Done);
    EXPECT_EQ(sentCount({CMD_WRITE_COM_PRESS}), 0);
    EXPECT_EQ(ecu->blocks().intValue(PressureCompensation, 30), 1);
    EXPECT_FALSE(state->calibration.CalibrationBackup.Block9.RequestFrame.isEmpty());

    state->calibration.Settings.DisabilitaCentraggioCompensazione = 1;
    ASSERT_EQ(SaveAndPrepareForCalibration(*state), CalibrationResults::Done);
    EXPECT_EQ(sentCount({CMD_WRITE_COM_PRESS}), 1);
    EXPECT_EQ(ecu->blocks().intValue(PressureCompensation, 30), 0);
}

TEST_F(PreparationPhase, AFailedSaveWritesNothing)
{
    const quint8 failing[] = {CMD_READ_MAP, CMD_READ_MAP_DESC, CMD_READ_RPM_AXIS};
    for (quint8 command : failing) {
        // Byte 3 of a request is its command. Replies to the chosen command are cut to four bytes,
        // so the save breaks at a different read in each case. The command is captured by copy
        // because the port keeps the function after this statement.
        channel->port().tamper = [command](const QByteArray& request, const QByteArray& reply) {
            return static_cast<quint8>(request[3]) == command ? reply.left(4) : reply;
        };
        const int before = writesSent();
        EXPECT_EQ(SaveAndPrepareForCalibration(*state), CalibrationResults::LinkFailure) << int(command);
        EXPECT_EQ(writesSent(), before) << int(command);
        EXPECT_FALSE(state->calibration.CalibrationBackup.complete());
        state->calibration.CalibrationBackup.clear();
    }
}

TEST_F(PreparationPhase, AWriteTheEcuDoesNotAnswerGoesOnAWrongAnswerFails)
{
    ecu->faults().silentCommands = {CMD_WRITE_BLK3};
    EXPECT_EQ(SaveAndPrepareForCalibration(*state), CalibrationResults::Done);
    ecu->faults().silentCommands.clear();
    // No answer at all is tolerated, a cut one is not. The second run therefore ends at block 3,
    // before its descriptor write, and the total below stays at 1.
    channel->port().tamper = [](const QByteArray& request, const QByteArray& reply) {
        return static_cast<quint8>(request[3]) == CMD_WRITE_BLK3 ? reply.left(4) : reply;
    };
    EXPECT_EQ(SaveAndPrepareForCalibration(*state), CalibrationResults::LinkFailure);
    EXPECT_EQ(sentCount({CMD_WRITE_MAP_DESC}), 1); // only the first run's
}

// Puts a scripted petrol time into every block-1 reply: the next value of
// the list for each sample the phase takes.
class SamplingPhase : public CalibrationFixture {
protected:
    void SetUp() override
    {
        CalibrationFixture::SetUp();
        connectOnline();
    }

    // The value is picked by the length of the page's sample list, so repeated reads before the
    // next sample is recorded see the same time, and a longer run repeats the last one. An empty
    // list gives 0.
    void scriptPetrolTimes(QList<qint32> times)
    {
        const EcuBlock live = state->link.EcuBlocks[LiveData];
        const quint8 liveCommand = static_cast<quint8>(QByteArray::fromHex(live.RequestFrame.toLatin1())[3]);
        channel->port().tamper = [this, times, live, liveCommand](const QByteArray& request, QByteArray reply) {
            if (static_cast<quint8>(request[3]) != liveCommand)
                return std::optional<QByteArray>(reply);
            const qint32 t = times.value(std::min<qsizetype>(page.petrolSamples.size(), times.size() - 1));
            // These eight fields get the same time, so their average is that time too. Field
            // positions count from 1, and the low byte comes first: 2400 is 0x0960, stored as
            // 0x60, 0x09.
            for (int p = 8; p <= 15; ++p) {
                const int at = live.FieldPositions[p] - 1;
                reply[at] = static_cast<char>(t & 0xFF);
                reply[at + 1] = static_cast<char>((t >> 8) & 0xFF);
            }
            return std::optional<QByteArray>(reply);
        };
    }
};

TEST_F(SamplingPhase, IdleTimeIsTheMeanOfOneSampleMoreThanTheSetting)
{
    struct Case {
        qint32 setting;
        QList<qint32> samples;
        qint32 mean;
    };
    // A setting of 4 takes five samples, whose sum 12035 gives 2407.
    const Case cases[] = {
        {4, {2400, 2410, 2400, 2420, 2405}, 2407},
        {1, {2, 3}, 2},  // 2.5 halves to even
        {1, {3, 4}, 4},  // 3.5
        {0, {2450}, 2450},
        {-3, {2450, 9999}, 2450}, // a negative count takes one sample
    };
    for (const Case& c : cases) {
        // The scripted value follows the length of this list; without clearing it a case would
        // begin in the middle of its samples.
        page.petrolSamples.clear();
        state->calibration.Settings.NumCampioniMinimo = c.setting;
        scriptPetrolTimes(c.samples);
        ASSERT_EQ(SampleIdle(*state), CalibrationResults::Done) << c.setting;
        EXPECT_EQ(state->calibration.IdlePetrolTime, c.mean) << c.setting;
        EXPECT_EQ(page.petrolSamples.size(), std::max(c.setting, 0) + 1);
    }
}

TEST_F(SamplingPhase, IdleSamplingStopsOnTheEngineConditions)
{
    struct Case {
        const char* what;
        std::function<void()> set;
        qint32 result;
    };
    // Some conditions are set in the simulated ECU and reach the phase over the link, others in
    // the program's own state. In each case the phase must stop before it records a sample.
    const Case cases[] = {
        {"stopped", [this] { ecu->inputs().running = false; }, CalibrationResults::EngineSpeed},
        {"slow", [this] { state->calibration.Settings.RpmMinimi = 900; }, CalibrationResults::EngineSpeed},
        {"key off", [this] { ecu->inputs().keyOn = false; }, CalibrationResults::IgnitionKey},
        {"gas asked", [this] { ecu->blocks().setValue(Settings, 0, 3); }, CalibrationResults::WrongFuel},
        {"cancel", [this] { state->calibration.AutoCalCancel = true; }, CalibrationResults::Cancelled},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(SampleIdle(*state), c.result) << c.what;
        EXPECT_TRUE(page.petrolSamples.isEmpty()) << c.what;
        ecu->inputs().running = true;
        ecu->inputs().keyOn = true;
        ecu->blocks().setValue(Settings, 0, 0);
        state->calibration.Settings.RpmMinimi = 500;
        state->calibration.AutoCalCancel = false;
        WaitMicroseconds(2'000'000, clock); // the engine starts again
    }
}

TEST_F(SamplingPhase, HighRpmSamplingWithoutATargetTakesTheIdleTime)
{
    state->calibration.Settings.RpmMassimo = 0;
    state->calibration.IdlePetrolTime = 2512;
    state->calibration.CalibrationLog.setFileName(state->startup.paths.CalibrationLogPaths[0]);
    QDir().mkpath(QFileInfo(state->startup.paths.CalibrationLogPaths[0]).absolutePath());
    ASSERT_TRUE(state->calibration.CalibrationLog.open(QIODevice::WriteOnly));
    const int framesBefore = channel->frames().size();
    EXPECT_EQ(SampleHighRpm(*state), CalibrationResults::Done);
    state->calibration.CalibrationLog.close();
    EXPECT_EQ(state->calibration.HighRpmPetrolTime, 2512);
    // Without a target speed the phase must not even ask the ECU: no frame goes out.
    EXPECT_EQ(channel->frames().size(), framesBefore);
    EXPECT_EQ(logText(), QStringLiteral("Campiona massimo =  Campiona minimo\r\n"));
}

TEST_F(SamplingPhase, HighRpmSamplingStartsOverBelowTheTargetSpeed)
{
    // Speed up, drop below the target after two samples, then up again.
    int dropped = 0;
    // The variable holds the stage. At 0 an E122 message raises the speed to 2600, and two
    // recorded samples lower it to 2400; at 1 the E122 2700 message raises it again; at 2 the
    // speed is left alone.
    script = [this, &dropped] {
        if (dropped == 0 && page.petrolSamples.size() == 2) {
            ecu->inputs().rpmTarget = 2400;
            dropped = 1;
        } else if (dropped == 1 && page.messages.last().startsWith(QStringLiteral("E122 2700"))) {
            ecu->inputs().rpmTarget = 2600;
            dropped = 2;
        } else if (dropped == 0 && page.messages.last().startsWith(QStringLiteral("E122"))) {
            ecu->inputs().rpmTarget = 2600;
        }
    };
    // The page's list keeps the two discarded samples, so the script goes on at 3100 after the
    // drop instead of beginning again: (3100 + 3200 + 3300) / 3 = 3200.
    scriptPetrolTimes({3000, 3000, 3100, 3200, 3300});
    ASSERT_EQ(SampleHighRpm(*state), CalibrationResults::Done);
    EXPECT_EQ(dropped, 2);
    // The two samples before the drop are gone: 3100, 3200, 3300.
    EXPECT_EQ(state->calibration.HighRpmPetrolTime, 3200);
}

class InjectorPhase : public CalibrationFixture {
protected:
    void SetUp() override
    {
        CalibrationFixture::SetUp();
        connectOnline();
        state->calibration.SelectedInjectorType = 1;
        state->calibration.CalibrationType = 1;
        ASSERT_EQ(SaveAndPrepareForCalibration(*state), CalibrationResults::Done);
        ecu->inputs().rpmTarget = 2600;
        // The engine needs time to reach the new speed. The live block is read afterwards, so that
        // the average stored as the high-speed time belongs to the raised speed and not to idle.
        WaitMicroseconds(500'000, clock);
        ASSERT_TRUE(readCalibrationBlock(*state, LiveData));
        state->calibration.IdlePetrolTime = 2800;
        state->calibration.HighRpmPetrolTime = GetAverageInjectionTime(*state);
    }

    QList<int> ecuInjectorStates() const
    {
        QList<int> states;
        // Cylinder 1 is stored at index 16 and cylinder 4 at 13, hence the count down.
        for (int c = 1; c <= 4; ++c)
            states.append(ecu->blocks().intValue(GasParameters, 17 - c));
        return states;
    }
};

TEST_F(InjectorPhase, CylindersComeInOneByOneAndTheOffsetConverges)
{
    ecu->inputs().injectorsNeverReady = true;
    ecu->inputs().idealOffset = 1000;
    state->calibration.CalibrationLog.setFileName(state->startup.paths.CalibrationLogPaths[0]);
    QDir().mkpath(QFileInfo(state->startup.paths.CalibrationLogPaths[0]).absolutePath());
    ASSERT_TRUE(state->calibration.CalibrationLog.open(QIODevice::WriteOnly));
    ASSERT_EQ(CalibrateInjectors(*state), CalibrationResults::Done);
    state->calibration.CalibrationLog.close();
    EXPECT_EQ(ecuInjectorStates(), QList<int>({1, 2, 2, 2}));
    // The phase stops once it is close enough, so the offset may differ from the ideal 1000 by up
    // to 150.
    EXPECT_NEAR(ecu->blocks().intValue(Settings, 6), 1000, 150);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 0), 3);
    EXPECT_TRUE(ecu->blocks().intValue(Settings, 2) & 0x02);
    EXPECT_EQ(state->calibration.UgelliDisplayBase, -300);
    const QString log = logText();
    EXPECT_TRUE(log.startsWith(QStringLiteral("Tara iniettori\r\nCilindro n. 1\r\n")));
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(log.count(QStringLiteral("Cilindro n. %1\r\n").arg(c)), 1) << c;
}

TEST_F(InjectorPhase, AllCylindersAtOnceIsOneStep)
{
    ecu->inputs().injectorsNeverReady = true;
    state->calibration.Settings.AttivaTuttiICil = 1;
    state->calibration.CalibrationLog.setFileName(state->startup.paths.CalibrationLogPaths[0]);
    QDir().mkpath(QFileInfo(state->startup.paths.CalibrationLogPaths[0]).absolutePath());
    ASSERT_TRUE(state->calibration.CalibrationLog.open(QIODevice::WriteOnly));
    ASSERT_EQ(CalibrateInjectors(*state), CalibrationResults::Done);
    state->calibration.CalibrationLog.close();
    // No cylinder follows another here, so all have state 1, where the one-by-one run ends with 1,
    // 2, 2, 2.
    EXPECT_EQ(ecuInjectorStates(), QList<int>({1, 1, 1, 1}));
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("Cilindro n. ")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Cilindro n. 4\r\n")), 1);
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E126\r\n\r\nE124 2700 E151")));
}

TEST_F(InjectorPhase, NoConvergenceAfterTheCycleLimit)
{
    ecu->inputs().idealOffset = 3000;
    // Corrections are capped at 20 and none beyond the first is granted, so an ideal of 3000
    // cannot be reached.
    state->calibration.Settings.MassimaCorrezioneInjUs = 20;
    state->calibration.Settings.MaxCicliNonInTolleranzaInj = 0;
    const int writesBefore = sentCount({CMD_WRITE_BLK2});
    EXPECT_EQ(CalibrateInjectors(*state), CalibrationResults::NoConvergence);
    // The gas request, then one correction.
    EXPECT_EQ(sentCount({CMD_WRITE_BLK2}) - writesBefore, 2);
    // Preparation had set the offset to 0; the gas request makes it 300, and the one capped
    // correction adds 20.
    EXPECT_EQ(ecu->blocks().intValue(Settings, 6), 320);
}

TEST_F(InjectorPhase, PressureOutsideTheCompensationAxis)
{
    // These values go into the program's copy. Value 28 at 1000 leaves the present pressure off
    // the axis; the second run keeps it, so its success comes from value 30 alone.
    setBlockValue(*state, PressureCompensation, 30, 1);
    setBlockValue(*state, PressureCompensation, 28, 1000);
    EXPECT_EQ(CalibrateInjectors(*state), CalibrationResults::PressureOutOfRange);
    setBlockValue(*state, PressureCompensation, 30, 0); // compensation off: not tested
    EXPECT_EQ(CalibrateInjectors(*state), CalibrationResults::Done);
}

TEST_F(InjectorPhase, BackToPetrolEndsThePhase)
{
    script = [this] {
        // Waits for the first gas sample before it sets fuel 0, so the change must be noticed
        // during the phase and not just at its start.
        if (!page.gasSamples.isEmpty())
            ecu->blocks().setValue(Settings, 0, 0);
    };
    EXPECT_EQ(CalibrateInjectors(*state), CalibrationResults::WrongFuel);
}

} // namespace
