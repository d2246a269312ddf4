/*
 * Posts request codes into the link's mailbox, runs ExecuteRequest and checks the outcome: frames
 * sent, values in the simulated ECU, messages shown, form calls recorded and the code left in
 * PendingRequest. A request that chains leaves its follow-up code there instead of zero, and a
 * test that wants the follow-up runs ExecuteRequest again. The fixture connects and clears its
 * recordings beforehand; within a test, recordings and the tamper hook stay until they are cleared
 * or replaced. Later tests put a second ECU on the link and check that work owed to one ECU is
 * settled only by that one.
 */
#include "executor_fixture.h"

#include "link/correction_line.h"
#include "link/ecu_identity.h"
#include "link/installer_log.h"
#include "link/map_data.h"
#include "link/owed_to_ecu.h"
#include "pages/settings/production_data.h"
#include "session/request_codes.h"
#include "session/request_executor.h"
#include "session/session_tick.h"
#include "base/hex.h"
#include "forms/forms.h"
#include "support/posted_request.h"

namespace {

using simblk::GasParam;
using simblk::Settings;

class Executor : public ExecutorFixture {
protected:
    void run(qint32 code)
    {
        // Posting and executing happen in one call, so after run the mailbox holds either zero or
        // the follow-up code.
        postAsAPage(state->link, code);
        ExecuteRequest(*state);
    }
    bool logMarked() const { return state->startup.values.EcuWrittenSincePageChange; }
    const CallLog& calls() const { return forms->log; }
    bool called(const char* call) const { return forms->log.has(QString::fromLatin1(call)); }
};

TEST_F(Executor, Request7WritesTheOnePatchRefreshesAndMarksTheLog)
{
    state->shell.CurrentPage = 18;
    // A patch gives the value first and the parameter index second: 41 goes into parameter 2.
    state->requests.Block3Patches = {{41, 2, 0}};
    run(REQ_WRITE_BLK3);
    EXPECT_EQ(simValue(GasParam, 2), 41);
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_TRUE(logMarked());
    EXPECT_TRUE(called("FRM_VEPSensori.VisualizzaDiscrepanza"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(Executor, TheSessionTickRunsTheExecutorThroughItsDefaultHooks)
{
    state->requests.Block3Patches = {{39, 2, 0}};
    // Put straight into the mailbox instead of through run, because the timer tick has to find and
    // execute the code itself.
    state->link.PendingRequest = REQ_WRITE_BLK3;
    Timer1_Timer(*state);
    EXPECT_EQ(simValue(GasParam, 2), 39);
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
}

TEST_F(Executor, Request25StopsAtTheFirstFailureWithOneMessage)
{
    // Block 2 is read before it is written; when that read fails, blocks 3 and 15 must not get a
    // write frame at all.
    silence(CMD_READ_BLK2);
    state->shell.CurrentPage = 17;
    run(REQ_WRITE_SERVICES);
    EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("E29")});
    EXPECT_EQ(prompts.shown.first().title, QStringLiteral("TORVIN OBD"));
    EXPECT_EQ(framesWith(CMD_WRITE_BLK3), 0);
    EXPECT_EQ(framesWith(CMD_WRITE_BLK15), 0);
    EXPECT_TRUE(called("FRM_VEPCommutazione.AggiornaSelezioni"));
    // The mark is set even though the request failed.
    EXPECT_TRUE(logMarked());
}

TEST_F(Executor, Request1GoesOnAfterAFailedBlock2WriteEachWithItsMessage)
{
    silence(CMD_READ_BLK2);
    run(REQ_WRITE_OBD_SETUP);
    // One message for block 2 only: unlike request 25, this request goes on, and the three writes
    // after it succeed silently.
    EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("E29")});
    EXPECT_EQ(framesWith(CMD_WRITE_MAP_DESC), 1);
    EXPECT_EQ(framesWith(CMD_WRITE_BLK14), 1);
    EXPECT_EQ(framesWith(CMD_WRITE_BLK3), 1);
}

TEST_F(Executor, Request20StagesThePresetAndChainsRequest1EvenWhenTheInitFails)
{
    // The initialisation service reports failure, yet staging, chaining and the absence of a
    // message must not depend on it.
    forms->services.result = false;
    state->requests.Block2Patches = {{1, 2, 4}};
    run(REQ_OBD_INIT);
    EXPECT_TRUE(called("RunObdInitialisation"));
    EXPECT_EQ(state->link.PendingRequest, REQ_WRITE_OBD_SETUP);
    // The patch staged before the run must be gone, or the chained request 1 would write it along
    // with the preset.
    EXPECT_EQ(state->requests.Block2Patches, emptyPatchList());
    const AdaptivePreset& preset = state->startup.config.ObdAdaptivePreset;
    // Preset entries 19 and 17 go to parameters 49 and 51 of block 3, while entry 18 goes to byte
    // 12 of the map descriptor.
    EXPECT_EQ(state->requests.Block3Patches, (QList<ParamPatch> {{preset[19], 49, 0}, {preset[17], 51, 0}}));
    EXPECT_EQ(state->requests.Block14Patches.size(), 16);
    EXPECT_EQ(static_cast<quint8>(state->map.MapDescriptorEdit[12]), preset[18]);
    EXPECT_TRUE(prompts.shown.isEmpty());
    // Request 20 leaves the mark alone; its staged values reach the ECU only when request 1 runs.
    EXPECT_FALSE(logMarked());
}

TEST_F(Executor, Request86ChainsRequest7OnlyAfterAGoodBlock14Write)
{
    run(REQ_WRITE_BLK14_THEN_BLK3);
    EXPECT_EQ(state->link.PendingRequest, REQ_WRITE_BLK3);
    // One run of the request sends the block-14 write twice.
    EXPECT_EQ(framesWith(CMD_WRITE_BLK14), 2);
    silence(CMD_WRITE_BLK14);
    run(REQ_WRITE_BLK14_THEN_BLK3);
    EXPECT_EQ(state->link.PendingRequest, 0);
    // A failed block-14 write is quiet here: the only sign is that no follow-up code is left.
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(Executor, Request23ChainsTheMapWriteOnlyAfterTheAxesAreWritten)
{
    MapData& map = state->map;
    for (int i = 0; i < RpmAxisLength; ++i)
        map.RpmAxis[i] = static_cast<char>(i * 5);
    for (int i = 0; i < InjTimeAxisLength; ++i)
        map.InjTimeAxis[i] = static_cast<char>(i * 7);
    run(REQ_WRITE_MAP_AXES);
    EXPECT_EQ(state->link.PendingRequest, REQ_WRITE_FUEL_MAP);
    EXPECT_EQ(static_cast<quint8>(ecu->rpmVector()[10]), 2); // 10 x 64 rpm lies in column 2 (5..9 is 1)
    EXPECT_TRUE(called("FrmMatrix.CaricaAssiInMatrice"));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // The ECU kept its axes: the axes, vectors and map from before the
    // re-sampling come back, and no map is sent.
    const QByteArray heldAxis = map.RpmAxis;
    const QByteArray heldVector = map.RpmAxisVector;
    const QByteArray heldMap = map.FuelMap;
    // Has to come before the two edits below, since what is kept here is what a failed write
    // brings back.
    keepAxesEditOrigin(map, heldAxis, map.InjTimeAxis);
    // Entry 1 goes from 5 to 6 and one map cell rises by 1, so the restored data can be told from
    // the edited data.
    map.RpmAxis[1] = 6;
    map.FuelMap[0] = static_cast<char>(static_cast<quint8>(heldMap[0]) + 1);
    silence(CMD_WRITE_RPM_AXIS);
    run(REQ_WRITE_MAP_AXES);
    EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("E9")});
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(map.RpmAxis, heldAxis);
    EXPECT_EQ(map.RpmAxisVector, heldVector);
    EXPECT_EQ(map.FuelMap, heldMap);
    // The kept origin is used up by the restore, so a later failure cannot bring back outdated
    // axes.
    EXPECT_FALSE(map.AxesBeforeEdit);
    EXPECT_TRUE(called("FrmMatrix.AbilitaTasti"));
}

TEST_F(Executor, Request56StagesTheAcquiredSequenceAndChains54)
{
    run(REQ_ACQUIRE_SEQUENCE);
    ASSERT_EQ(state->link.PendingRequest, REQ_WRITE_BLK15);
    EXPECT_FALSE(state->requests.DiagnosisReplyText.isEmpty());
    // Request 56 only stages patches; this second run is the block-15 write that carries them to
    // the ECU.
    ExecuteRequest(*state);
    QList<qint32> channels;
    for (int k = 0; k < 8; ++k)
        channels.append(simValue(simblk::ExtSettings, 6 + k));
    // This is the successor table of the firing order 0, 2, 3, 1: after 0 comes 2, after 1 comes
    // 0, after 2 comes 3 and after 3 comes 1. Channels 4 to 7 map to themselves.
    EXPECT_EQ(channels, (QList<qint32> {2, 0, 3, 1, 4, 5, 6, 7}));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(Executor, Request56EndsWithoutAFollowUpWhenTheProcedureFails)
{
    silence(CMD_RUN_PROCEDURE);
    run(REQ_ACQUIRE_SEQUENCE);
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("E29")});
}

TEST_F(Executor, Request16HoldsCode15WhileThePressureVectorGoesOut)
{
    qint32 pendingWhileSent = 0;
    // The hook runs while the frame is on its way, which is the only moment when the temporary
    // code in the mailbox can be seen; after the run it is zero again.
    channel->port().tamper = [&](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        if (static_cast<quint8>(request[3]) == CMD_WRITE_COM_PRESS)
            pendingWhileSent = state->link.PendingRequest;
        return reply;
    };
    run(REQ_WRITE_BLK3_AND_PRESSURE);
    EXPECT_EQ(pendingWhileSent, REQ_WRITE_COMPENSATION);
    EXPECT_EQ(state->link.PendingRequest, 0);
    // Field 31 of the pressure block takes gas parameter 2 plus one, so a parameter of 35 would
    // give 36.
    EXPECT_EQ(simValue(simblk::CompPressure, 31), simValue(GasParam, 2) + 1);
    EXPECT_EQ(framesWith(CMD_WRITE_COM_PRESS), 1);
}

TEST_F(Executor, ConfigurationFilesGoThroughTheirService)
{
    state->requests.ConfigFileToSave = QStringLiteral("saved.cmx");
    run(REQ_SAVE_CONFIG_FILE);
    EXPECT_TRUE(called("Save(saved.cmx)"));
    EXPECT_TRUE(state->requests.ConfigFileToSave.isEmpty());
    for (qint32 code : {REQ_LOAD_CONFIG_FILE_17, REQ_LOAD_CONFIG_FILE, REQ_LOAD_CONFIG_FILE_53}) {
        forms->log.calls.clear();
        // Set back in each round, so the 1 expected below comes from this load and not from the
        // one before.
        state->session.ConnectRequested = 0;
        state->session.ConfigFileToLoad = QStringLiteral("preset.xmx");
        run(code);
        EXPECT_EQ(forms->log.calls, QStringList {QStringLiteral("Load(preset.xmx,0)")}) << code;
        // A good load asks for a new connection and uses up the file name; the failing load
        // further down must not ask for one.
        EXPECT_EQ(state->session.ConnectRequested, 1) << code;
        EXPECT_TRUE(state->session.ConfigFileToLoad.isEmpty()) << code;
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
    forms->services.result = false;
    state->session.ConnectRequested = 0;
    run(REQ_LOAD_CONFIG_FILE);
    run(REQ_SAVE_CONFIG_FILE);
    EXPECT_EQ(state->session.ConnectRequested, 0);
    EXPECT_EQ(shownTexts(), (QStringList {QStringLiteral("E29"), QStringLiteral("E29")}));
}

TEST_F(Executor, LambdaEmulationWritesBlock11AndRefreshesTheLambdaPage)
{
    state->requests.Block11Patches = {{23, 65, 0}};
    run(REQ_WRITE_EMULATION);
    EXPECT_EQ(simValue(simblk::Emulation, 65), 23);
    EXPECT_EQ(forms->log.calls, (QStringList {QStringLiteral("FRM_VEPLambda.AggiornaSelezioni")}));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // 0x14 has bits 4 and 2 set. The request must clear bit 4 (0x10) and keep bit 2, which leaves
    // 0x04.
    ecu->blocks().setValue(Settings, 2, 0x14);
    ecu->blocks().setValue(GasParam, 38, 0);
    value(Settings, 2) = 0x14; // as the last poll of block 2 left it
    state->requests.Block3Patches = {{0, 38, 0}};
    state->requests.Block11Patches = {{24, 65, 0}};
    run(REQ_WRITE_BLK3_EMULATION);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(simValue(simblk::Emulation, 65), 24);
    EXPECT_EQ(simValue(Settings, 2), 0x04); // emulation bit cleared without a probe
    EXPECT_TRUE(logMarked());
}

TEST_F(Executor, Request41WritesBlock11OnlyWhileItIsStillInTheMailbox)
{
    // Empties the mailbox as soon as the block-3 write passes, as if the request had been
    // withdrawn halfway; the block-11 write must then stay unsent.
    channel->port().tamper = [this](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
        if (static_cast<quint8>(request[3]) == CMD_WRITE_BLK3)
            state->link.PendingRequest = 0;
        return reply;
    };
    const qint32 before = simValue(simblk::Emulation, 65);
    // One more than the present value, so a write that went out by mistake would show in the ECU.
    state->requests.Block11Patches = {{before + 1, 65, 0}};
    run(REQ_WRITE_BLK3_EMULATION);
    EXPECT_EQ(simValue(simblk::Emulation, 65), before);
    EXPECT_EQ(framesWith(CMD_WRITE_EMULA), 0);
}

TEST_F(Executor, CorrectionLineGoesThroughTheLinePageAndRequest51OpensIt)
{
    // With this set, the redraw of the load regions comes first in the calls expected below.
    state->shell.MappettaOpen = 1;
    CorrectionLineModelData& model = state->map.CorrectionLineModel;
    DisponiMatriceModDefault(model);
    for (CorrectionLinePoint& point : model.points)
        point.correction = 77;
    run(REQ_SWITCH_TO_CORRECTION_LINE);
    EXPECT_EQ(forms->log.calls,
              (QStringList {QStringLiteral("FrmMappetta.DisponiRegioniCarico"), QStringLiteral("FrmRetta.Ridisponi_TabMod"),
                            QStringLiteral("MDIFrm.SelezioneScheda(2)")}));
    EXPECT_EQ(static_cast<quint8>(ecu->fuelMap()[0]), 77); // the packed line went out
    // Entries of the packed line are two bytes wide, so the byte offset is twice the entry number.
    EXPECT_EQ(static_cast<quint8>(ecu->fuelMap()[2 * LineAlphaEntry]), 128);
    EXPECT_EQ(model.points[4].correction, 77); // the model as read back from the packed bytes
    EXPECT_EQ(framesWith(CMD_WRITE_BLK15), 1);
    state->map.MapDescriptorEdit[3] = 9;
    EXPECT_GE(framesWith(CMD_WRITE_MAP_DESC), 1);
    forms->log.calls.clear();
    run(REQ_WRITE_CORRECTION_LINE);
    // Both requests write the line, but only request 51 goes on to select tab 2.
    EXPECT_FALSE(called("MDIFrm.SelezioneScheda(2)"));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(Executor, AFailedLineWriteShowsItsMessageAndStillRefreshesTheLinePage)
{
    silence(CMD_WRITE_BLK15);
    DisponiMatriceModDefault(state->map.CorrectionLineModel);
    run(REQ_WRITE_CORRECTION_LINE);
    EXPECT_FALSE(shownTexts().isEmpty());
    // The refresh does not depend on the result of the write.
    EXPECT_TRUE(called("FrmRetta.Ridisponi_TabMod"));
    EXPECT_EQ(state->link.PendingRequest, 0);
}

// One scan-tool code with the exact form calls it has to make, in order.
struct ScanCase {
    qint32 code;
    QStringList calls;
};

TEST_F(Executor, ScanToolRequestsRunTheirServiceAndEnableTheWindow)
{
    // The order is part of the check: the window is enabled only after the service has run, and
    // clearing refreshes the selective error list after that. Stored and pending codes differ only
    // in the number passed to ReadObdDtcs, 91 or 95.
    const QList<ScanCase> cases = {
        {REQ_SCAN_FREEZE_FRAME, {"FrmTester.ReadFreezeFrame", "FrmTester.Enabled=1"}},
        {REQ_SCAN_STORED_DTCS,
         {"FrmTester.MarkSupportedPids", "FrmTester.FillSupportedPidGrid", "FrmTester.ReadObdDtcs(91)", "FrmTester.Enabled=1"}},
        {REQ_SCAN_PENDING_DTCS,
         {"FrmTester.MarkSupportedPids", "FrmTester.FillSupportedPidGrid", "FrmTester.ReadObdDtcs(95)", "FrmTester.Enabled=1"}},
        {REQ_SCAN_VEHICLE_INFO, {"FrmTester.ReadVehicleInfo", "FrmTester.Enabled=1"}},
        {REQ_SCAN_CLEAR_DTCS, {"FrmTester.ClearObdDtcs", "FrmTester.Enabled=1", "FrmObd.AggiornaElencoErroriSelettiviOBD"}},
    };
    for (const ScanCase& c : cases) {
        forms->log.calls.clear();
        run(c.code);
        EXPECT_EQ(forms->log.calls, c.calls) << c.code;
        EXPECT_EQ(state->link.PendingRequest, 0);
    }
    // The services are recorded calls here, so a frame on the channel could only have come from
    // the executor itself.
    EXPECT_TRUE(channel->frames().isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(Executor, Request63RecordsACalibrationOnceAndWritesBlock17)
{
    state->installerLog.PcCode = QStringLiteral("ABC12345");
    // The record is owed to an identity, so the connected ECU has to carry the same one before the
    // debt counts as its own.
    state->link.Connected.ecu = ecuIdentityOf(state->link.EcuBlocks);
    oweCalibrationRecord(state->requests, ecuIdentityOf(state->link.EcuBlocks));
    run(REQ_APPEND_INSTALLER_LOG);
    EXPECT_FALSE(calibrationRecordOwed(state->requests, state->link.Connected));
    EXPECT_EQ(framesWith(CMD_WRITE_BLK17), 1);
    EXPECT_EQ(simValue(simblk::InstallerLog, 13), InstallerLogTypeCalibration);
    EXPECT_EQ(state->installerLog.InstallerLog[0].Type, InstallerLogTypeCalibration);
    // Writing the log does not itself mark the ECU as written.
    EXPECT_FALSE(logMarked());

    oweCalibrationRecord(state->requests, ecuIdentityOf(state->link.EcuBlocks));
    silence(CMD_WRITE_BLK17);
    run(REQ_APPEND_INSTALLER_LOG);
    // A failed write settles the debt too: the record is tried once, and the message is all that
    // remains of the failure.
    EXPECT_FALSE(calibrationRecordOwed(state->requests, state->link.Connected));
    EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("E9")});
}

TEST_F(Executor, WithoutAnInstallerLogRequests63And48WriteNothingAndSayNothing)
{
    state->session.InstallerLogSupported = false;
    // If a block-17 write went out after all, it would get no answer, so both the frame and any
    // message about it would show up below.
    silence(CMD_WRITE_BLK17);
    run(REQ_APPEND_INSTALLER_LOG);
    run(REQ_ERASE_INSTALLER_LOG);
    EXPECT_TRUE(channel->frames().isEmpty());
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(state->link.PendingRequest, 0);
}

TEST_F(Executor, Request48ErasesAndRefreshesTheViewer)
{
    state->installerLog.InstallerLogEraseIndex = 3;
    run(REQ_ERASE_INSTALLER_LOG);
    EXPECT_EQ(framesWith(CMD_WRITE_BLK17), 1);
    EXPECT_TRUE(called("FrmArchivioDatiInstallatore.AggiornaInfo"));
    // A record is 15 fields long with its type in field 13, so the type of record 3 is field 3 x
    // 15 + 13 = 58.
    EXPECT_EQ(simValue(simblk::InstallerLog, 3 * 15 + 13), InstallerLogTypeEmpty);
}

TEST_F(Executor, MessagesByRequest)
{
    // The code to run, the command left unanswered and the messages expected; an empty list means
    // that the request says nothing. A silent command of -1 matches no command byte, so every
    // frame is answered.
    struct Case {
        qint32 code;
        int silentCommand;
        QStringList texts;
    };
    const QList<Case> cases = {
        {REQ_WRITE_BLK20, CMD_WRITE_BLK20, {"E41"}},
        {REQ_WRITE_BLK15_BLK20, CMD_WRITE_BLK20, {"E41"}},
        {REQ_WRITE_BLK12_BLK20, CMD_WRITE_OBD_DATA, {}}, // block 12's result is not tested
        {REQ_WRITE_BLK3_BLK15, CMD_WRITE_BLK3, {"E9"}},
        {REQ_WRITE_BLK12, CMD_WRITE_OBD_DATA, {}},
        {REQ_READ_ERRORS, 0x16, {}},
        {REQ_CLEAR_ERRORS, CMD_CLEAR_ERRORS, {"E29"}},
        {REQ_WRITE_BLK19, CMD_WRITE_BLK19, {"E29"}},
        {REQ_NONE_104, -1, {}},
        {3, -1, {"E29"}},
    };
    for (const Case& c : cases) {
        prompts.shown.clear();
        // Replaces the hook of the case before, so exactly one command at most is silent in each
        // round.
        silence(c.silentCommand);
        run(c.code);
        EXPECT_EQ(shownTexts(), c.texts) << c.code;
        EXPECT_EQ(state->link.PendingRequest, 0) << c.code;
    }
}

TEST_F(Executor, Request103AsksForInfoErrorsOnlyWithTheFeature)
{
    run(REQ_READ_OBD_INFO_ERRORS);
    EXPECT_FALSE(called("LeggiOBDInfoError"));
    // The same code again with the feature on and a failing service: now it must be called, and
    // its failure shown.
    state->tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = true;
    forms->services.result = false;
    run(REQ_READ_OBD_INFO_ERRORS);
    EXPECT_TRUE(called("LeggiOBDInfoError"));
    EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("E41")});
    run(REQ_READ_BLK18);
    EXPECT_TRUE(called("ReadBlock18"));
}

TEST_F(Executor, TheSecondEditionsRequests1And20AreShort)
{
    const Edition second = makeSecondEdition();
    ProgramState secondState(second, clock, prompts);
    secondState.link.EcuBlocks = state->link.EcuBlocks;
    // The channel changes owner but stays the same object, so the same simulated ECU answers the
    // second program and the fixture's framesWith goes on counting its frames.
    secondState.link.server.channel = std::move(state->link.server.channel);
    secondState.link.PipeTimeout = state->link.PipeTimeout;
    RecordingForms secondForms(secondState);
    secondState.link.PendingRequest = REQ_OBD_INIT;
    ExecuteRequest(secondState);
    // In this edition request 20 chains nothing and stages nothing for block 3.
    EXPECT_EQ(secondState.link.PendingRequest, 0);
    EXPECT_EQ(secondState.requests.Block3Patches, emptyPatchList());
    secondState.link.PendingRequest = REQ_WRITE_OBD_SETUP;
    ExecuteRequest(secondState);
    // Request 1 writes block 2 here but neither the map descriptor nor block 3.
    EXPECT_EQ(framesWith(CMD_WRITE_BLK2), 1);
    EXPECT_EQ(framesWith(CMD_WRITE_MAP_DESC), 0);
    EXPECT_EQ(framesWith(CMD_WRITE_BLK3), 0);
    // Must be given back before secondState goes out of scope, or the channel would be destroyed
    // with it and the fixture's pointer would dangle.
    state->link.server.channel = std::move(secondState.link.server.channel);
}

TEST_F(Executor, Request38SendsOnlyAWholeResultTable)
{
    const QString path = dir.filePath(QStringLiteral("table.cmx"));
    auto writeTable = [&path](const QByteArray& line) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[INFO]\r\nx\r\n[TRisult]\r\n" + line + "\r\n[TIsto]\r\n00\r\n");
    };
    state->session.ConfigFileToLoad = path;
    QByteArray cells(120, '\x05');
    // Four leading bytes, two zero bytes, 120 cells and one closing byte make the 127 checked
    // next.
    QByteArray good = BuildEcuFrame(0x42, 0x01, CMD_READ_OBD_RESULT, QByteArray(2, '\0') + cells);
    ASSERT_EQ(good.size(), 127);
    // Three damaged lines: 252 hex digits are 126 bytes, one too few; digits 6 and 7 are byte 3,
    // the command, overwritten; and zz is not hexadecimal.
    const QList<QByteArray> bad = {good.toHex().left(252), good.toHex().replace(6, 2, "1F"), "zz" + good.toHex().mid(2)};
    for (const QByteArray& line : bad) {
        writeTable(line);
        prompts.shown.clear();
        run(REQ_SEND_RESULT_TABLE);
        EXPECT_EQ(shownTexts(), QStringList {QStringLiteral("E29")}) << line.toStdString();
        EXPECT_TRUE(channel->frames().isEmpty());
    }
    writeTable(good.toHex().toUpper());
    prompts.shown.clear();
    run(REQ_SEND_RESULT_TABLE);
    EXPECT_TRUE(prompts.shown.isEmpty());
    const QList<QByteArray> frames = channel->frames();
    ASSERT_EQ(framesWith(CMD_WRITE_OBD_RESULT), 1);
    for (const QByteArray& f : frames) {
        if (static_cast<quint8>(f[3]) == CMD_WRITE_OBD_RESULT) {
            EXPECT_EQ(static_cast<quint8>(f[2]), 123);
            // The stored reply has two more bytes in front of its cells than the write frame,
            // hence offset 6 on one side and 4 on the other.
            EXPECT_EQ(f.mid(4, 120), good.mid(6, 120));
        }
    }
    // The mask 0x28 looks at bits 5 and 3 together: bit 3 must be set and bit 5 clear.
    EXPECT_EQ(simValue(Settings, 2) & 0x28, 0x08);
    EXPECT_TRUE(called("FrmObd.AggiornaSelezioniObd"));
    EXPECT_TRUE(logMarked());
}

TEST_F(Executor, Request12EndsWithTheFuelStateAtTheTarget)
{
    ASSERT_EQ(simValue(Settings, 1), 0);
    run(REQ_TOGGLE_SWITCH);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(simValue(Settings, 0), 3);
    EXPECT_EQ(simValue(Settings, 1), 3);
    EXPECT_EQ(simValue(Settings, 2) & 1, 0); // the change flag is cleared again
    // A second run goes back to 0, so the target comes from the present state and is not a fixed
    // value.
    run(REQ_TOGGLE_SWITCH);
    EXPECT_EQ(simValue(Settings, 1), 0);
}

} // namespace

namespace {

// Only a good write of exactly the owed restore, to the ECU it is owed to,
// settles it; every block-15 write run against the ECU is counted, failed
// or not.
TEST_F(Executor, Request54SettlesAnOwedRestoreOnlyByWritingItToTheEcu)
{
    // The identity is worked out from the blocks, so the simulated ECU's identification reply has
    // to be in place first.
    state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply = ecu->identity();
    const EcuIdentity thisEcu = ecuIdentityOf(state->link.EcuBlocks);
    state->link.Connected.ecu = thisEcu;
    EcuIdentity otherEcu = thisEcu;
    // One differing serial field is enough to make it another ECU.
    otherEcu.serial[0] += 1;
    const QList<ParamPatch> owed {{3, 15, 0}, {4, 16, 0}};
    struct Case {
        const char* name;
        QList<ParamPatch> written;
        bool ecuSilent;
        bool settled;
        EcuIdentity owedTo;
    };
    for (const Case& c : {Case {"the owed list", owed, false, true, thisEcu},
                          Case {"another list", {{3, 15, 0}}, false, false, thisEcu},
                          Case {"a failed write", owed, true, false, thisEcu},
                          Case {"owed to another ECU", owed, false, false, otherEcu}}) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the silence of the failed write would otherwise last
        // into the case after it.
        channel->port().tamper = nullptr;
        if (c.ecuSilent)
            silence(CMD_WRITE_BLK15);
        state->requests.Block15RestoresOwed = {{c.owedTo, owed}};
        state->requests.Block15Patches = c.written;
        // The counter runs on through all cases, so each one is measured from its own starting
        // value.
        const quint32 writes = state->requests.Block15EcuWrites;
        run(REQ_WRITE_BLK15);
        EXPECT_EQ(state->requests.Block15EcuWrites, writes + 1);
        EXPECT_EQ(state->requests.Block15RestoresOwed.isEmpty(), c.settled);
        if (c.settled) {
            // The owed list puts 4 into parameter 16; reading it from the simulated ECU shows that
            // the restore arrived there.
            EXPECT_EQ(simValue(simblk::ExtSettings, 16), 4);
        }
    }
}

}

namespace {

// Two ECUs of one firmware, each with its own serial, taking turns on the
// link; each connection reads every block of the ECU attached.
class TwoEcus : public Executor {
protected:
    void SetUp() override
    {
        Executor::SetUp();
        other = makeStagedSimEcu();
        ASSERT_TRUE(other);
        // Raising the first production field by one gives the second ECU a serial of its own.
        other->blocks().setValue(simblk::Production, 0, ecu->blocks().value(simblk::Production, 0) + 1);
        detached = std::make_unique<SimLinkChannel>(*other, clock);
        attached = channel;
        attachedEcu = ecu.get();
        connectTheAttachedEcu();
        // With empty serials the two ECUs could not be told apart by serial, and the tests below
        // would prove nothing.
        ASSERT_NE(ecuIdentityOf(state->link.EcuBlocks).serial, QList<qint32> {});
    }

    // Exchanges the channel in use with the waiting one and connects again. The channels only
    // change owner and are not rebuilt, so raw pointers to them and the frames they recorded stay
    // valid.
    void swapEcus()
    {
        // Taken before the move below, which leaves detached empty.
        auto* next = static_cast<SimLinkChannel*>(detached.get());
        std::unique_ptr<LinkChannel> was = std::move(state->link.server.channel);
        state->link.server.channel = std::move(detached);
        detached = std::move(was);
        // The fixture's own channel pointer stays on the first ECU, and so do silence and
        // framesWith; after a swap, use attached to reach the ECU on the link.
        attached = next;
        attachedEcu = attachedEcu == ecu.get() ? other.get() : ecu.get();
        connectTheAttachedEcu();
    }
    void connectTheAttachedEcu()
    {
        attached->port().tamper = nullptr;
        readEveryBlock();
        state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply = attachedEcu->identity();
        ConvertInstallerLog(*state, true);
        // The generation rises with each connection, even when the same ECU is connected again.
        state->link.Connected = {ecuIdentityOf(state->link.EcuBlocks), state->link.Connected.generation + 1};
    }
    // The switch, its ECU falling silent right after the first block-2
    // write, which raised the change flag.
    void cutTheSwitch()
    {
        bool flagWritten = false;
        attached->port().tamper = [&](const QByteArray& request, const QByteArray& reply) -> std::optional<QByteArray> {
            // Tested before it is updated, so the reply to the first block-2 write still passes
            // and every later one is dropped.
            if (flagWritten)
                return std::nullopt;
            flagWritten = request.size() > 3 && static_cast<quint8>(request[3]) == CMD_WRITE_BLK2;
            return reply;
        };
        run(REQ_TOGGLE_SWITCH);
        // The hook refers to the local flagWritten, so it must be gone before this method returns.
        attached->port().tamper = nullptr;
    }
    qint32 changeFlag() const { return attachedEcu->blocks().intValue(simblk::Settings, 2) & 1; }
    qsizetype recordsWritten() const
    {
        const QList<QByteArray> frames = attached->frames();
        return std::count_if(frames.begin(), frames.end(),
                             [](const QByteArray& f) { return f.size() > 3 && quint8(f[3]) == CMD_WRITE_BLK17; });
    }

    std::unique_ptr<SimEcu> other;
    // Owns the channel that is not in use; the one in use belongs to the link server, and attached
    // only points to it.
    std::unique_ptr<LinkChannel> detached;
    SimLinkChannel* attached = nullptr;
    SimEcu* attachedEcu = nullptr;
};

// A switch the link cut in each of two ECUs leaves the change flag raised in
// both: each one's next switch lowers its own.
TEST_F(TwoEcus, AChangeFlagLeftInEachEcuIsLoweredByThatEcusNextSwitch)
{
    cutTheSwitch();
    ASSERT_EQ(changeFlag(), 1);
    swapEcus();
    cutTheSwitch();
    ASSERT_EQ(changeFlag(), 1);
    // The link stands on the second ECU here, so the swap at the start of the first round goes
    // back to the first one.
    for (const char* name : {"the first ECU", "the other ECU"}) {
        SCOPED_TRACE(name);
        swapEcus();
        run(REQ_TOGGLE_SWITCH);
        EXPECT_EQ(changeFlag(), 0) << "read back";
    }
    // The list names the ECUs left with a raised flag; both have lowered theirs, so no entry may
    // remain.
    EXPECT_TRUE(state->requests.FuelChangeFlagsLeftIn.isEmpty());
}

// A calibration written into the first ECU owes it a record of the
// calibration type; a record appended meanwhile on the other ECU is a
// settings record and leaves it owed.
TEST_F(TwoEcus, TheCalibrationRecordOwedToOneEcuIsNotTakenByTheOtherOnesRecord)
{
    state->installerLog.PcCode = QStringLiteral("ABC12345");
    oweCalibrationRecord(state->requests, ecuIdentityOf(state->link.EcuBlocks));
    swapEcus();
    run(REQ_APPEND_INSTALLER_LOG);
    ASSERT_EQ(recordsWritten(), 1);
    // Connecting again reads the log back, so the type checked next is the one the ECU holds.
    connectTheAttachedEcu();
    EXPECT_EQ(state->installerLog.InstallerLog[0].Type, InstallerLogTypeSettings) << "read back";
    swapEcus();
    EXPECT_TRUE(calibrationRecordOwed(state->requests, state->link.Connected));
    run(REQ_APPEND_INSTALLER_LOG);
    // Each channel keeps its own frames, so this counts the first record on this ECU and not the
    // one written to the other.
    ASSERT_EQ(recordsWritten(), 1);
    connectTheAttachedEcu();
    EXPECT_EQ(state->installerLog.InstallerLog[0].Type, InstallerLogTypeCalibration) << "read back";
    EXPECT_TRUE(state->requests.CalibrationPendingRecord.isEmpty());
}

} // namespace

namespace {

// The production-data write gives the ECU the identity another entry is
// owed under already: one entry remains, the one already there keeping its
// values and taking those it lacked; the log record and the fuel flag follow
// without a second entry, and so do the adaptations owed.
TEST_F(Executor, Request19JoinsWhatIsOwedUnderTheOldAndTheNewIdentity)
{
    constexpr int Week = 2;
    state->link.EcuBlocks[EcuBlockIndex::Identification].LastReply = ecu->identity();
    const EcuIdentity before = ecuIdentityOf(state->link.EcuBlocks);
    state->link.Connected.ecu = before;
    const EcuBlock& production = state->link.EcuBlocks[EcuBlockIndex::ProductionData];
    // Gives a week that differs from the present one and stays within 1 to 50: 12 becomes 13 and
    // 50 becomes 1.
    const qint32 week = production.Values[Week] % 50 + 1;
    const std::optional<QByteArray> frame = buildProductionDataFrame(production, Week, week);
    ASSERT_TRUE(frame);
    EcuIdentity after = before;
    // The serial repeats the production value at the same index, so a new week means a new
    // identity.
    after.serial[Week] = week;
    RequestData& r = state->requests;
    oweBlock15Restore(r, before, {{3, 15, 0}, {4, 16, 0}});
    oweBlock15Restore(r, after, {{7, 16, 0}});
    oweInstallerLogRecord(r, before);
    oweInstallerLogRecord(r, after);
    oweFuelChangeFlag(r, before);
    oweFuelChangeFlag(r, after);
    oweAdaptivityRestore(r, before, 0x04);
    oweAdaptivityRestore(r, after, 0x20);
    r.ProductionDataFrame = *frame;
    run(REQ_WRITE_PRODUCTION_DATA);
    ASSERT_EQ(ecuIdentityOf(state->link.EcuBlocks), after) << "read back";
    // Parameter 16 is owed under both identities: the 7 already under the new one stays and the
    // old 4 is dropped. Parameter 15 was owed only under the old one and is added behind it.
    const QList<OwedBlock15Restore> joined {{after, {{7, 16, 0}, {3, 15, 0}}}};
    EXPECT_EQ(r.Block15RestoresOwed, joined);
    EXPECT_EQ(r.InstallerLogRecordsOwed, QList<EcuIdentity> {after});
    EXPECT_EQ(r.FuelChangeFlagsLeftIn, QList<EcuIdentity> {after});
    // The adaptations are bits and are joined as such: 0x04 and 0x20 give 0x24.
    const QList<OwedAdaptivityRestore> adaptations {{after, 0x24}};
    EXPECT_EQ(r.AdaptivityRestoresOwed, adaptations);
}

} // namespace
