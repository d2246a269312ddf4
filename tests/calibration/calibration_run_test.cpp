/*
 * Drives complete calibration runs against a simulated ECU and checks what is left afterwards: the
 * log, the page messages, the ECU contents and the session state. A test replaces the hooks for
 * the conditions phase and the idle phase, and where needed cuts replies or silences the ECU, then
 * starts the run. Several tests take an image of the ECU before the run and compare it with one
 * taken after the backup has gone back. Where the write-back fails, AutoCalInterrupted stays at -1
 * and a later Timer1_Timer call reconnects and finishes it.
 */
#include "calibration_test_support.h"

#include "link/owed_to_ecu.h"
#include "pages/calibration/calibration_run.h"
#include "pages/calibration/calibration_steps.h"
#include "session/request_codes.h"
#include "base/date_text.h"
#include "forms/frm_matrix_ops.h"
#include "forms/param_top_bar_ops.h"
#include "forms/forms.h"

#include <QDateTime>

namespace {

using namespace EcuBlockIndex;

class CalibrationRun : public CalibrationFixture {
protected:
    void SetUp() override
    {
        // The base set-up and the connection come first. The command list is emptied last, so that
        // counts such as the single LINK_SET_MODE in the cancel test belong to the run and not to
        // connecting.
        CalibrationFixture::SetUp();
        connectOnline();
        channel->commands.clear();
    }

    // Phase 1 ends the run with the code; the installer cancels when asked.
    void phaseOneReturns(qint32 result)
    {
        // The hook takes the place of the whole first phase. For a cancel it also raises
        // AutoCalCancel, so the run finds the flag and the result code in agreement. The result is
        // captured by value because the hook outlives this call.
        state->calibration.WaitCalibrationConditions = [result](CoreContext& s) {
            if (result == CalibrationResults::Cancelled)
                s.calibration.AutoCalCancel = true;
            return result;
        };
    }

    // A run that shows the label and does not blink has one entry, which gives 0. A run that
    // blinks is expected to give 10, from eleven entries.
    int toggles() const { return page.visibility.size() - 1; } // the first shows the label
};

// How each generation moves is LogRotation's; here the run moves them once,
// before its own log replaces the first.
TEST_F(CalibrationRun, ALogWithItsTwoHeaderLinesAndTheOlderOnesMovedOn)
{
    // The folder is made here because the earlier log has to exist before the run starts. It is
    // closed before the run, so its text is on disk when the file is moved.
    const auto& paths = state->startup.paths.CalibrationLogPaths;
    QDir().mkpath(QFileInfo(paths[0]).absolutePath());
    QFile previous(paths[0]);
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("the previous run");
    previous.close();
    phaseOneReturns(CalibrationResults::Cancelled);
    // The two times enclose the run, since the moment at which the header is stamped is not known
    // exactly.
    const QDateTime started = QDateTime::currentDateTime();
    runCalibration();
    const QDateTime ended = QDateTime::currentDateTime();
    const QStringList lines = logText().split(QStringLiteral("\r\n"));
    // Two header lines, each ended by CR LF, split into three pieces, the last being what follows
    // the second line end. A cancel in the first phase adds no further line.
    ASSERT_EQ(lines.size(), 3);
    // The date and time to the second, in the system's general form.
    const QString caption = sessionCaption(*state, false) + QStringLiteral(" - ");
    bool stamped = false;
    // The start is cut to the whole second before stepping. For a run from 10:00:00.900 to
    // 10:00:02.100 this tries :00, :01 and :02. Stepping from .900 would stop after :01.900 and
    // miss a stamp of :02.
    for (QDateTime t = started.addMSecs(-started.time().msec()); t <= ended; t = t.addSecs(1))
        stamped = stamped || lines[0] == caption + GeneralDateTimeText(t);
    EXPECT_TRUE(stamped) << lines[0].toStdString();
    // The two temperatures share one line with no separator, so the first value runs straight into
    // the text TEMP 1.
    EXPECT_EQ(lines[1], QStringLiteral("TEMP - %1TEMP 1 - %2")
                            .arg(blockValue(*state, LiveData, 42))
                            .arg(blockValue(*state, LiveData, 43)));
    QFile one(paths[1]);
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    EXPECT_EQ(one.readAll(), "the previous run");
    EXPECT_FALSE(QFile::exists(paths[2])); // moved once
}

// The caption names the loaded configuration file: the log holds it in the
// code page the program reads its files in.
TEST_F(CalibrationRun, TheLogKeepsTheCaptionInTheFilesCodePage)
{
    // These characters have one-byte codes in Windows-1252, while UTF-8 would need two or three
    // bytes for each. The euro sign, for example, must arrive as the single byte 80 hex.
    state->session.CaptionSuffix = QStringLiteral(u" \u20AC \u2013 \u2018 \u2019 \u00E4 \u00F6 \u00FC");
    phaseOneReturns(CalibrationResults::Cancelled);
    runCalibration();
    QFile log(state->startup.paths.CalibrationLogPaths[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray firstLine = log.readLine();
    // The bytes are compared before any decoding, so a matching mistake in writing and reading
    // cannot hide. The next check then decodes the line and finds the caption again.
    EXPECT_TRUE(firstLine.contains(" \x80 \x96 \x91 \x92 \xE4 \xF6 \xFC - ")) << firstLine.toHex(' ').toStdString();
    EXPECT_TRUE(DecodeAnsiText(firstLine).startsWith(sessionCaption(*state, false) + QStringLiteral(" - ")));
}

// The log is an aid and not a condition of the run: failing to open it costs one prompt, and the
// session still returns to Online.
TEST_F(CalibrationRun, ALogThatCannotBeOpenedWarnsOnceAndTheRunGoesOn)
{
    // A folder where the log file should be.
    QDir().mkpath(state->startup.paths.CalibrationLogPaths[0]);
    phaseOneReturns(CalibrationResults::Cancelled);
    runCalibration();
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
}

TEST_F(CalibrationRun, CancelInPhaseOneWritesNothingAndRecordsNothing)
{
    // What an earlier run saved is not this run's to write back.
    CalibrationBackupData& old = state->calibration.CalibrationBackup;
    old.Block2 = state->link.EcuBlocks[Settings];
    old.Block3 = state->link.EcuBlocks[GasParameters];
    old.Block5 = state->link.EcuBlocks[ProductionData];
    old.Block9 = state->link.EcuBlocks[PressureCompensation];
    old.Block15 = state->link.EcuBlocks[ExtendedSettings];
    old.MapDescriptor = state->map.MapDescriptor;
    old.FuelMap = state->map.FuelMap;
    old.RpmAxisVector = state->map.RpmAxisVector;
    old.InjTimeAxisVector = state->map.InjTimeAxisVector;
    // The old backup must be complete, otherwise the absence of writes would prove nothing: an
    // incomplete one might be passed over for that reason alone.
    ASSERT_TRUE(old.complete());
    phaseOneReturns(CalibrationResults::Cancelled);
    runCalibration();
    EXPECT_EQ(writesSent(), 0);
    EXPECT_TRUE(QFile::exists(state->startup.paths.CalibrationLogPaths[0])); // the Tune folder was made
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_NE(state->link.PendingRequest, REQ_APPEND_INSTALLER_LOG);
    EXPECT_EQ(page.messages.last(), QStringLiteral("E104 <Start>"));
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E107")));
    EXPECT_EQ(toggles(), 10);
    EXPECT_TRUE(page.visibility.last());
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
    // One command in total also shows that a run cancelled this early did not switch the link to
    // another mode first.
    EXPECT_EQ(channel->count(LINK_SET_MODE), 1); // mode 0 at the end
}

// All cases share one fixture, so the recorded messages, the visibility list and the cancel flag
// are reset before each run. Codes 2 and 3 lead to the same text. Code 7 ends without a prompt,
// yet the label is still shown once, hence 0 toggles and not -1.
TEST_F(CalibrationRun, EachResultCodeShowsItsMessage)
{
    struct Case {
        qint32 result;
        const char* message; // empty: no message and no wait for cancel
    };
    const Case cases[] = {
        {2, "E115"}, {3, "E115"}, {4, "E112"}, {5, "E107\r\n\r\nE113"}, {6, "E116"}, {8, "E146"},
        {9, "E153"}, {7, ""},
    };
    for (const Case& c : cases) {
        page.messages.clear();
        page.visibility.clear();
        state->calibration.AutoCalCancel = false;
        phaseOneReturns(c.result);
        runCalibration();
        const QString prompt = QLatin1String(c.message) + QStringLiteral("\r\n\r\nE117 < E138 >");
        if (*c.message) {
            EXPECT_TRUE(page.messages.contains(prompt)) << c.result;
            EXPECT_EQ(toggles(), 10) << c.result; // after the cancel the run blinks "cancelled"
        } else {
            EXPECT_EQ(toggles(), 0) << c.result;
        }
        EXPECT_EQ(page.messages.last(), QStringLiteral("E104 <Start>")) << c.result;
        EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    }
}

TEST_F(CalibrationRun, ToTheInjectorPhaseAndBackWhenTheIdlePhaseCancels)
{
    // Taken before the run as the reference for the write-back.
    const EcuImage before = ecuImage();
    scriptPhaseOne(1);
    raiseSpeedFromPhaseFour();
    ecu->inputs().idealOffset = 1000;
    qint32 offsetAfterInjectors = 0;
    // The hook runs between the injector phase and the write-back, the one moment when the
    // calibrated offset can be read from the ECU. It then lowers the speed target to 800 and
    // cancels, which sends the backup back.
    state->calibration.CalibrateIdle = [this, &offsetAfterInjectors](CoreContext&) {
        offsetAfterInjectors = ecu->blocks().intValue(Settings, 6);
        ecu->inputs().rpmTarget = 800;
        return CalibrationResults::Cancelled;
    };
    runCalibration();

    EXPECT_EQ(page.progress.mid(0, 4), QList<int>({2, 3, 4, 5}));
    // The simulated engine is ideal at an offset of 1000, so a result from 850 to 1150 counts as
    // found.
    EXPECT_NEAR(offsetAfterInjectors, 1000, 150);
    EXPECT_GT(state->calibration.HighRpmPetrolTime, state->calibration.IdlePetrolTime);
    WaitMicroseconds(1'000'000, clock);
    EXPECT_EQ(ecuImage(), before);
    EXPECT_FALSE(calibrationRecordOwed(state->requests, state->link.Connected));
    EXPECT_EQ(state->link.PendingRequest, 0); // written back: nothing to record
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
    // The program's own copy of the map has to return to the old state too, not just the ECU's.
    EXPECT_EQ(state->map.FuelMap, before.map);
    const QString log = logText();
    for (const char* line : {"Campiona minimo\r\n", "Campiona massimo\r\n", "Tara iniettori\r\n", "Cilindro n. 4\r\n"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
}

// Fails in the idle sampling, after the preparation has saved the backup. A run that was undone
// completely owes no record, so neither the owed flag nor a pending request may remain.
TEST_F(CalibrationRun, AFailedIdleSamplingIsWrittenBackAndNotRecorded)
{
    scriptPhaseOne(0);
    state->calibration.Settings.RpmMassimo = 0;
    ecu->inputs().running = false; // speed 0 in the idle sampling
    runCalibration();
    // The backup was complete: it went back, so nothing is recorded.
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E115\r\n\r\nE117 < E138 >")));
    EXPECT_FALSE(calibrationRecordOwed(state->requests, state->link.Connected));
    EXPECT_EQ(state->link.PendingRequest, 0);
}

TEST_F(CalibrationRun, AFailedMapReadInThePreparationWritesNothing)
{
    scriptPhaseOne(1);
    // Cuts the reply to a map read to its first four bytes and passes other replies unchanged. The
    // request code is taken from byte 3 of the request.
    channel->port().tamper = [](const QByteArray& request, const QByteArray& reply) {
        return static_cast<quint8>(request[3]) == CMD_READ_MAP ? reply.left(4) : reply;
    };
    runCalibration();
    EXPECT_EQ(writesSent(), 0);
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E112\r\n\r\nE117 < E138 >")));
    // Nothing had been written when the read failed, so no write-back is left for a later
    // connection.
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
}

TEST_F(CalibrationRun, ALinkLostInTheInjectorPhaseLeavesTheWriteBackToTheNextConnection)
{
    scriptPhaseOne(1);
    raiseSpeedFromPhaseFour();
    // The script that raises the speed is copied before the variable is replaced, because the new
    // script still has to call it. Losing it would leave the engine at idle speed.
    const auto raise = script;
    script = [this, raise] {
        raise();
        // Waits for the first gas sample in phase 5, so the link goes down when the ECU is already
        // running on gas. A value of 0 silences the ECU at once and -1 lets it answer again.
        if (state->calibration.AutoCalPhase == 5 && !page.gasSamples.isEmpty())
            ecu->faults().silentAfterFrames = 0;
    };
    const EcuImage before = ecuImage();
    runCalibration();
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E112\r\n\r\nE117 < E138 >")));
    EXPECT_EQ(state->session.AutoCalInterrupted, -1.0);
    EXPECT_EQ(state->session.ConnectRequested, 1);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 0), 3); // still on gas: nothing went back
    EXPECT_TRUE(calibrationRecordOwed(state->requests, state->link.Connected));

    // The ECU answers again: the reconnection writes the backup back.
    ecu->faults().silentAfterFrames = -1;
    // Without its script the engine is not raised again, and the target goes back to 800 as it
    // would after a real interruption. One timer call then covers both the reconnection and the
    // write-back.
    script = nullptr;
    ecu->inputs().rpmTarget = 800;
    Timer1_Timer(*state);
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
    EXPECT_EQ(state->link.server.LinkMode, 0);
    WaitMicroseconds(1'000'000, clock);
    EXPECT_EQ(ecuImage(), before);
}

TEST_F(CalibrationRun, AFailedWriteBackEndsAsALostLinkAndIsRetried)
{
    scriptPhaseOne(1);
    state->calibration.Settings.DisabilitaCentraggioCompensazione = 0;
    raiseSpeedFromPhaseFour();
    state->calibration.CalibrateIdle = [](CoreContext&) { return CalibrationResults::Cancelled; };
    // The ECU has already handled the request when its reply is cut, so the program sees a failed
    // write whatever the ECU stored. The restore is therefore incomplete and must be repeated in
    // full.
    channel->port().tamper = [](const QByteArray& request, const QByteArray& reply) {
        return static_cast<quint8>(request[3]) == CMD_WRITE_COM_PRESS ? reply.left(4) : reply;
    };
    const EcuImage before = ecuImage();
    runCalibration();
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E112\r\n\r\nE117 < E138 >")));
    EXPECT_EQ(state->session.AutoCalInterrupted, -1.0);
    EXPECT_EQ(state->session.ConnectRequested, 1);

    channel->port().tamper = nullptr;
    script = nullptr;
    ecu->inputs().rpmTarget = 800;
    Timer1_Timer(*state);
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
    WaitMicroseconds(1'000'000, clock);
    EXPECT_EQ(ecuImage(), before);
}

// Keeps the menu indexes in the order they were clicked, so a test can check the page opened and
// that it was opened once.
class RecordingTopBar final : public ParamTopBarOps {
public:
    void BUT_Menu_Click(int index) override { clicks.append(index); }
    QList<int> clicks;
};

// Keeps each map handed to the grid. The list shows both how often the grid was filled and with
// which contents.
class RecordingMatrix final : public FrmMatrixOps {
public:
    void CaricaMatriceInGriglia(const QByteArray& map, qint32) override { maps.append(map); }
    QList<QByteArray> maps;
};

// Lets the idle phase succeed, so that the run goes on to read the map back and refresh the pages.
// The recorders and the unpack counter show which of the two refreshes took place.
class CalibrationReadBack : public CalibrationRun {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, as the lines below attach to the state it prepares.
        CalibrationRun::SetUp();
        state->forms.ParamTopBar = &topBar;
        state->forms.FrmMatrix = &matrix;
        state->map.UnpackCorrectionLineFromMap = [this](const QByteArray&, CorrectionLineTableArray&) { ++unpacks; };
        raiseSpeedFromPhaseFour();
        state->calibration.CalibrateIdle = [this](CoreContext&) {
            ecu->inputs().rpmTarget = 800;
            return CalibrationResults::Done;
        };
    }
    RecordingTopBar topBar;
    RecordingMatrix matrix;
    int unpacks = 0;
};

TEST_F(CalibrationReadBack, ASuccessfulRunRefreshesTheMapPagesAndOpensTheMapPage)
{
    scriptPhaseOne(1);
    runCalibration();
    ASSERT_EQ(matrix.maps.size(), 1);
    // Compared with the ECU's own map, so a grid filled from an outdated copy in the program would
    // fail here.
    EXPECT_EQ(matrix.maps.first(), ecu->fuelMap());
    EXPECT_EQ(unpacks, 0);
    EXPECT_EQ(topBar.clicks, QList<int>({2}));
    EXPECT_EQ(toggles(), 0);
    // The opposite of the cancelled runs: the calibration stays in the ECU, so the record is owed
    // and its request is already pending.
    EXPECT_TRUE(calibrationRecordOwed(state->requests, state->link.Connected));
    EXPECT_EQ(state->link.PendingRequest, REQ_APPEND_INSTALLER_LOG);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 0), 3); // the calibration stays
}

// With type 0 the map grid stays untouched and the correction line is unpacked once. The map page
// is opened as it is for type 1.
TEST_F(CalibrationReadBack, InLineModeOnlyTheLineTableIsRebuilt)
{
    scriptPhaseOne(0);
    runCalibration();
    EXPECT_TRUE(matrix.maps.isEmpty());
    EXPECT_EQ(unpacks, 1);
    EXPECT_EQ(topBar.clicks, QList<int>({2}));
}

TEST_F(CalibrationReadBack, AFailedMapReadBackIsALinkFailureAndUndoesTheRun)
{
    scriptPhaseOne(1);
    const EcuImage before = ecuImage();
    // The fault is installed inside the idle hook, because the preparation also reads the map.
    // Cutting replies from the start would end the run before the phase under test.
    state->calibration.CalibrateIdle = [this](CoreContext&) {
        ecu->inputs().rpmTarget = 800;
        channel->port().tamper = [](const QByteArray& request, const QByteArray& reply) {
            return static_cast<quint8>(request[3]) == CMD_READ_MAP ? reply.left(4) : reply;
        };
        return CalibrationResults::Done;
    };
    runCalibration();
    EXPECT_TRUE(page.messages.contains(QStringLiteral("E112\r\n\r\nE117 < E138 >")));
    EXPECT_TRUE(topBar.clicks.isEmpty());
    // The map reads still fail, so the write-back's read-back fails too.
    EXPECT_EQ(state->session.AutoCalInterrupted, -1.0);
    channel->port().tamper = nullptr;
    Timer1_Timer(*state);
    WaitMicroseconds(1'000'000, clock);
    EXPECT_EQ(ecuImage(), before);
}

} // namespace
