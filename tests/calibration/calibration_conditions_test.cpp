/*
 * Drives the first calibration phase, which waits for the right engine conditions and the
 * installer's choices, and the restore that follows an interrupted calibration. A simulated ECU
 * answers the real requests, a page object records what would be shown, and a script run while the
 * phase waits plays the installer or changes the engine. Settings come from a text file written by
 * each test. The restore tests add a complete backup and one altered ECU value, which shows
 * whether the copies were written back.
 */
#include "calibration_test_support.h"

#include "pages/calibration/calibration_phases.h"
#include "pages/calibration/calibration_run.h"
#include "pages/calibration/calibration_steps.h"
#include "base/hex.h"
#include "forms/forms.h"

#include <functional>

namespace {

using namespace EcuBlockIndex;

// The page as phase 1 drives it: the installer's choice and what was shown.
class ChoicePage final : public FrmAutoTuningOps {
public:
    int OffsetLinguaTune() override { return 100; }
    void SetLblCalMsg(const QString& text) override { messages.append(text); }
    QString CmdCalOkCaption() override { return QStringLiteral("Ok"); }
    std::optional<qint32> CmbTipoInjSelectedTypeId() override { return selectedId; }
    void SetCmd_EasyVisible(bool visible) override { easy.append(visible); }
    void SetCmd_mappaVisible(bool visible) override { mapButton = visible; }
    void SetCmbTipoInjEnabled(bool enabled) override { comboEnabled = enabled; }
    void SetShape1BorderColor(RgbColor color) override { border = color; }
    bool shows(const QString& text) const { return messages.contains(text); }

    QStringList messages;
    QList<bool> easy;
    std::optional<qint32> selectedId;
    bool mapButton = false;
    bool comboEnabled = false;
    RgbColor border {};
};

class ConditionsPhase : public CalibrationFixture {
protected:
    void SetUp() override
    {
        // The inherited state and ECU are used right after this call, so the base set-up has to
        // run first.
        CalibrationFixture::SetUp();
        state->forms.FrmAutoTuning = &choice;
        state->startup.paths.CalibrationSettingsPath = QDir(dir.path()).filePath(QStringLiteral("MRLXTun.Txt"));
        // At 70 the reducer is above the 60 asked for in the settings, so the temperature check
        // passes unless a test lowers it.
        ecu->inputs().reducerStart = 70;
        ecu->inputs().reducerWarm = 70;
        writeSettings("TEMP taratura=60=60\r\nRpm minimi=500=500\r\n");
        connectOnline();
        // Drops the traffic of the connection, so counts in the tests cover just the phase itself.
        channel->commands.clear();
    }

    // Each line holds a name and two values: the first is used for an ordinary ECU, the second for
    // a CNG one. Truncating makes each call replace the earlier settings.
    void writeSettings(const QByteArray& text)
    {
        QFile f(state->startup.paths.CalibrationSettingsPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // The installer picks injector type 7 and the map when asked.
    void answerEveryQuestion()
    {
        // The script acts on the last message shown, so each answer is given only once its
        // question is on the page.
        script = [this] {
            if (choice.messages.isEmpty())
                return;
            if (choice.messages.last() == QStringLiteral("E109 <Ok>")) {
                choice.selectedId = 7;
                state->calibration.AutoCalOkPressed = true;
            } else if (choice.messages.last() == QStringLiteral("E152")) {
                state->calibration.CalibrationType = 1;
            }
        };
    }
    // Cancels once the clock passed the time.
    void cancelAfter(double us)
    {
        const double until = clock.microseconds() + us;
        const auto before = script;
        script = [this, until, before] {
            if (before)
                before();
            if (clock.microseconds() > until)
                state->calibration.AutoCalCancel = true;
        };
    }
    qint32 run() { return WaitCalibrationConditions(*state); }

    int requestsOf(int block) const
    {
        // The fourth byte of a frame is its command. The casts matter because the bytes are plain
        // char, which may be signed, so a command above 127 would not match.
        const quint8 command = static_cast<quint8>(HexToBytes(state->link.EcuBlocks[block].RequestFrame)[3]);
        int n = 0;
        for (const QByteArray& f : channel->frames())
            n += f.size() > 3 && static_cast<quint8>(f[3]) == command ? 1 : 0;
        return n;
    }

    ChoicePage choice;
};

TEST_F(ConditionsPhase, AWarmRunningEngineOnPetrolAndBothAnswersGoOn)
{
    answerEveryQuestion();
    state->calibration.CalibrationStallCount = -5; // an earlier run's count
    // A leftover copy from an earlier run, which the phase has to discard so that it cannot be
    // restored later.
    state->calibration.CalibrationBackup.Block2 = state->link.EcuBlocks[Settings];
    EXPECT_EQ(run(), CalibrationResults::Done);
    // Ends at 1 and not at the chosen id 7; it stays at -1 where nothing was selected, as a later
    // test shows.
    EXPECT_EQ(state->calibration.SelectedInjectorType, 1);
    EXPECT_EQ(state->calibration.CalibrationType, 1);
    EXPECT_EQ(state->calibration.CalibrationFuelCng, 0);
    EXPECT_EQ(state->calibration.CalibrationStallCount, 10);
    EXPECT_TRUE(state->calibration.CalibrationBackup.Block2.RequestFrame.isEmpty());
    EXPECT_EQ(state->calibration.Settings.TempTaratura, 60);
    EXPECT_EQ(choice.messages.first(), QStringLiteral("E118"));
    // Put back on the way out.
    EXPECT_FALSE(choice.mapButton);
    EXPECT_FALSE(choice.comboEnabled);
    EXPECT_EQ(choice.border, (RgbColor {199, 213, 250}));
    // On petrol already, the phase has nothing to change, so it only reads from the ECU.
    EXPECT_EQ(writesSent(), 0);
}

TEST_F(ConditionsPhase, ASlowOrStoppedEngineBeforeTheChecksOnlyWaits)
{
    struct Case {
        bool running;
        int rpmAboveMinimum; // the lowest speed against the engine's
    };
    // Exactly at the lowest speed runs; one above the engine's speed does not.
    for (const Case c : {Case {false, 500}, Case {true, 1}, Case {true, 0}}) {
        choice.messages.clear();
        state->calibration.AutoCalCancel = false;
        ecu->inputs().running = c.running;
        // Gives the simulated engine time to settle after the change before its speed is read.
        WaitMicroseconds(200000, clock);
        ASSERT_TRUE(readCalibrationBlock(*state, LiveData));
        const qint32 rpm = blockValue(*state, LiveData, 32);
        // The lowest speed is set relative to the speed just read, so the row with 0 tests exact
        // equality. The second column is for CNG and plays no part here.
        writeSettings("TEMP taratura=60=60\r\nRpm minimi=" + QByteArray::number(rpm + c.rpmAboveMinimum) + "=0\r\n");
        ASSERT_TRUE(readCalibrationBlock(*state, LiveData));
        // A drifting speed would make the limits of one above and exactly equal meaningless, so it
        // is read a second time.
        ASSERT_EQ(blockValue(*state, LiveData, 32), rpm);
        // Without this, cancelAfter would wrap the previous round's script, whose time has passed,
        // and the run would be cancelled at once.
        script = nullptr;
        cancelAfter(2'000'000);
        EXPECT_EQ(run(), CalibrationResults::Cancelled);
        // Reaching the injector question proves that the engine checks were passed.
        const bool waited = !choice.shows(QStringLiteral("E109 <Ok>"));
        EXPECT_EQ(choice.shows(QStringLiteral("E103")), waited) << c.running << c.rpmAboveMinimum;
        EXPECT_EQ(waited, !c.running || c.rpmAboveMinimum > 0) << rpm;
    }
}

TEST_F(ConditionsPhase, AColdEngineShowsTheTemperatureItWaitsFor)
{
    ecu->inputs().reducerStart = 45;
    ecu->inputs().reducerWarm = 45;
    cancelAfter(1'000'000);
    EXPECT_EQ(run(), CalibrationResults::Cancelled);
    // The limit in the message is the one read from the settings file, not the measured 45.
    EXPECT_EQ(choice.messages.last(), QStringLiteral("E106 (< 60)"));
}

TEST_F(ConditionsPhase, ACngEcuReadsTheCngColumn)
{
    ecu->blocks().setValue(GasParameters, 33, ecu->blocks().intValue(GasParameters, 33) | 0x20);
    // The bit was changed inside the simulated ECU, so the program's own copy of the block has to
    // be read again before the phase looks at it.
    ASSERT_TRUE(readCalibrationBlock(*state, GasParameters));
    writeSettings("TEMP taratura=60=61\r\nRpm minimi=500=600\r\n");
    answerEveryQuestion();
    EXPECT_EQ(run(), CalibrationResults::Done);
    // The masked bit itself is kept, so the value is 0x20 = 32 and not 1.
    EXPECT_EQ(state->calibration.CalibrationFuelCng, 32);
    EXPECT_EQ(state->calibration.Settings.RpmMinimi, 600);
    EXPECT_EQ(state->calibration.Settings.TempTaratura, 61);
}

TEST_F(ConditionsPhase, TheSwitchOnGasIsToggledOnceAndTheEngineRunsOnPetrol)
{
    // Value 0 of this block is the switch and value 1 the fuel in use, which follows after a
    // delay. Both stand at 3 on gas and at 0 on petrol.
    ecu->blocks().setValue(Settings, 0, 3);
    WaitMicroseconds(3'000'000, clock); // the changeover is done
    ASSERT_TRUE(readCalibrationBlock(*state, Settings));
    ASSERT_EQ(blockValue(*state, Settings, 1), 3);
    answerEveryQuestion();
    const double start = clock.microseconds();
    EXPECT_EQ(run(), CalibrationResults::Done);
    // The changeover back to petrol takes time, and the phase may not report success before it has
    // been waited for.
    EXPECT_GE(clock.microseconds() - start, 2'000'000);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 0), 0);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 1), 0);
}

TEST_F(ConditionsPhase, APendingChangeoverShowsItsNoticeUntilTheFuelFollows)
{
    // Set before the switch is moved, so the fuel in use stays behind and the changeover remains
    // pending.
    ecu->inputs().fuelNeverFollows = true;
    ecu->blocks().setValue(Settings, 0, 3);
    cancelAfter(1'000'000);
    EXPECT_EQ(run(), CalibrationResults::Cancelled);
    EXPECT_EQ(choice.messages.last(), QStringLiteral("E16"));
}

TEST_F(ConditionsPhase, OkWithNothingSelectedKeepsAsking)
{
    // Presses Ok again and again while selectedId stays empty. It is assigned before cancelAfter,
    // which then wraps it.
    script = [this] { state->calibration.AutoCalOkPressed = true; };
    cancelAfter(2'000'000);
    EXPECT_EQ(run(), CalibrationResults::Cancelled);
    EXPECT_EQ(choice.messages.last(), QStringLiteral("E109 <Ok>"));
    EXPECT_EQ(state->calibration.SelectedInjectorType, -1);
}

TEST_F(ConditionsPhase, TheTwelfthSlowCheckInARowEndsThePhase)
{
    // At the type question the engine drops below the lowest speed.
    int readsAtDrop = -1;
    script = [this, &readsAtDrop] {
        if (readsAtDrop < 0 && !choice.messages.isEmpty() && choice.messages.last() == QStringLiteral("E109 <Ok>")) {
            // 300 is below the lowest speed of 500. Before the question a slow engine just made
            // the phase wait, but from here on slow checks are counted.
            ecu->inputs().rpmTarget = 300;
            readsAtDrop = requestsOf(LiveData);
        }
    };
    EXPECT_EQ(run(), CalibrationResults::EngineSpeed);
    ASSERT_GE(readsAtDrop, 0);
    // Each check reads the live block once, so twelve further reads mean that the twelfth slow one
    // ended the phase.
    EXPECT_EQ(requestsOf(LiveData) - readsAtDrop, 12);
}

TEST_F(ConditionsPhase, TheKeyOffAfterThePetrolCheckEndsThePhase)
{
    script = [this] {
        if (!choice.messages.isEmpty() && choice.messages.last() == QStringLiteral("E109 <Ok>"))
            ecu->inputs().keyOn = false;
    };
    EXPECT_EQ(run(), CalibrationResults::IgnitionKey);
}

TEST_F(ConditionsPhase, TheEasyTypeIsOfferedOnlyWhereTheEcuHasIt)
{
    struct Case {
        qint32 generation;
        qint32 block15Bits, block3Bits;
        bool easy;
    };
    // Either bit is enough to withhold the choice: 0x08 in the extended settings or 0x40 in the
    // gas parameters. It is offered only in the first row, with both bits clear.
    const Case cases[] = {{HardwareGenerations::P48, 0, 0, true},
                          {HardwareGenerations::P48, 0x08, 0, false},
                          {HardwareGenerations::Hw3, 0, 0x40, false},
                          {3, 0, 0, false}};
    for (const Case& c : cases) {
        choice.easy.clear();
        state->session.HardwareGeneration = c.generation;
        // Clears the one bit before setting the row's own, which leaves the block's other bits as
        // they were and undoes the row before.
        ecu->blocks().setValue(ExtendedSettings, 5, (ecu->blocks().intValue(ExtendedSettings, 5) & ~0x08) | c.block15Bits);
        ecu->blocks().setValue(GasParameters, 33, (ecu->blocks().intValue(GasParameters, 33) & ~0x40) | c.block3Bits);
        ASSERT_TRUE(readCalibrationBlock(*state, ExtendedSettings));
        ASSERT_TRUE(readCalibrationBlock(*state, GasParameters));
        answerEveryQuestion();
        ASSERT_EQ(run(), CalibrationResults::Done);
        ASSERT_EQ(choice.easy.size(), 2); // offered, then hidden on the way out
        EXPECT_EQ(choice.easy.first(), c.easy) << c.generation << " " << c.block15Bits << " " << c.block3Bits;
        EXPECT_FALSE(choice.easy.last());
    }
}

TEST_F(ConditionsPhase, AShortLiveReplyIsALinkFailureNeverDecoded)
{
    const QByteArray live = HexToBytes(state->link.EcuBlocks[Settings].RequestFrame);
    channel->port().tamper = [live](const QByteArray& request, const QByteArray& reply) {
        // Cuts only replies to this block's request in half, so the rest of the traffic stays
        // intact and the failure can be traced to it.
        return request == live ? reply.left(reply.size() / 2) : reply;
    };
    const QList<qint32> before = state->link.EcuBlocks[Settings].Values;
    EXPECT_EQ(run(), CalibrationResults::LinkFailure);
    // The old values must survive, as a partly decoded block would look like fresh readings.
    EXPECT_EQ(state->link.EcuBlocks[Settings].Values, before);
}

// A backup of the ECU as it stands, then the ECU changed.
class InterruptedRestore : public ConditionsPhase {
protected:
    void SetUp() override
    {
        ConditionsPhase::SetUp();
        CalibrationBackupData& b = state->calibration.CalibrationBackup;
        // The backup copies the program's view of the blocks, so each is read from the ECU first.
        for (int block : {Settings, GasParameters, ProductionData, PressureCompensation, ExtendedSettings})
            ASSERT_TRUE(readCalibrationBlock(*state, block));
        b.Block2 = state->link.EcuBlocks[Settings];
        b.Block3 = state->link.EcuBlocks[GasParameters];
        b.Block5 = state->link.EcuBlocks[ProductionData];
        b.Block9 = state->link.EcuBlocks[PressureCompensation];
        b.Block15 = state->link.EcuBlocks[ExtendedSettings];
        b.MapDescriptor = readCalibrationDescriptor(*state);
        b.FuelMap = ecu->fuelMap();
        b.RpmAxisVector = ecu->rpmVector();
        b.InjTimeAxisVector = ecu->injVector();
        // Notes in the backup which ECU it was taken from. The restore compares this after a
        // reconnection before it writes anything.
        noteBackupEcu(*state, b);
        ASSERT_TRUE(b.complete());
        savedGasParameter = ecu->blocks().intValue(GasParameters, 20);
        // Moves one value away from its backup: finding the saved number again proves a restore,
        // and finding 5 more proves that nothing was written.
        ecu->blocks().setValue(GasParameters, 20, savedGasParameter + 5);
        channel->commands.clear();
    }
    int framesOf(quint8 command) const { return sentCount({command}); }
    // The session's reconnection after the lost link, with the mark set.
    void reconnect()
    {
        // The value -1.0 marks an interrupted calibration. It goes back to 0.0 once the restore
        // has succeeded.
        state->session.AutoCalInterrupted = -1.0;
        state->session.ConnectRequested = 1;
        // One tick carries out the whole connection and, with the mark set, the restore as well,
        // so results can be checked right after it.
        Timer1_Timer(*state);
    }
    // Hides the inherited count of the same name, so the tests of this fixture count the commands
    // listed here.
    int writesSent() const
    {
        return sentCount({CMD_WRITE_BLK2, CMD_WRITE_BLK3, CMD_WRITE_COM_PRESS, CMD_WRITE_BLK15, CMD_WRITE_MAP_DESC,
                          CMD_WRITE_MAP, CMD_WRITE_RPM_AXIS, CMD_WRITE_TINJ_AXIS});
    }
    int savedGasParameter = 0;
};

TEST_F(InterruptedRestore, NothingWithoutTheWholeBackup)
{
    // One empty part makes the backup incomplete, and then not even a read may be sent.
    state->calibration.CalibrationBackup.FuelMap.clear();
    RestoreInterruptedCalibration(*state);
    EXPECT_TRUE(channel->commands.isEmpty());
}

TEST_F(InterruptedRestore, OnGasTheSwitchGoesToPetrolFirstThenTheCopies)
{
    ecu->blocks().setValue(Settings, 0, 3);
    WaitMicroseconds(3'000'000, clock);
    RestoreInterruptedCalibration(*state);
    QList<QByteArray> block2Writes;
    for (const QByteArray& f : channel->frames()) {
        if (static_cast<quint8>(f[3]) == CMD_WRITE_BLK2)
            block2Writes.append(f);
    }
    // The first write moves the switch to petrol, with 0 in its first data byte, and the second
    // one brings back the saved block.
    ASSERT_EQ(block2Writes.size(), 2);
    EXPECT_EQ(static_cast<quint8>(block2Writes[0][4]), 0);
    EXPECT_EQ(ecu->blocks().intValue(GasParameters, 20), savedGasParameter);
    EXPECT_EQ(state->link.server.LinkMode, 0);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
}

TEST_F(InterruptedRestore, AnyFailureIsToldAndLeftForTheNextConnection)
{
    struct Case {
        quint8 failing;
        bool reReads; // the re-reads still run
    };
    // A failed write of block 3 ends the restore before its re-reads. After the other three
    // failures the re-reads still run, yet the restore as a whole counts as failed.
    for (const Case c : {Case {CMD_WRITE_BLK15, true}, Case {CMD_WRITE_MAP_DESC, true}, Case {CMD_WRITE_BLK5, true},
                         Case {CMD_WRITE_BLK3, false}}) {
        prompts.shown.clear();
        channel->commands.clear();
        state->session.AutoCalInterrupted = 0.0;
        // Only the first such write fails: the map write sends its descriptor too.
        auto failed = std::make_shared<bool>(false);
        channel->port().tamper = [c, failed](const QByteArray& request, const QByteArray& reply) {
            if (*failed || static_cast<quint8>(request[3]) != c.failing)
                return reply;
            *failed = true;
            return reply.left(4);
        };
        RestoreInterruptedCalibration(*state);
        channel->port().tamper = nullptr;
        EXPECT_EQ(requestsOf(PressureCompensation) > 0, c.reReads) << int(c.failing);
        ASSERT_EQ(prompts.shown.size(), 1) << int(c.failing);
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("E112"));
        // Started at 0.0 in this round, so the restore itself sets the mark that makes the next
        // connection try again.
        EXPECT_EQ(state->session.AutoCalInterrupted, -1.0);
        EXPECT_EQ(state->link.server.LinkMode, 0);
    }
}

TEST_F(InterruptedRestore, AnotherEcuAfterTheReconnectionIsToldAndGetsNothing)
{
    struct Case {
        const char* what;
        std::function<void(SimEcu&)> swap;
    };
    // Each row changes a single feature, which shows that any one difference is enough to treat
    // the ECU as another one.
    const Case cases[] = {
        {"another lot serial", [](SimEcu& e) { e.blocks().setValue(ProductionData, 0, e.blocks().intValue(ProductionData, 0) + 1); }},
        {"another client", [](SimEcu& e) { e.blocks().setValue(ProductionData, 4, e.blocks().intValue(ProductionData, 4) + 1); }},
        {"another identification", [](SimEcu& e) {
             QByteArray id = e.identity();
             id[4] = char(id[4] ^ 0x01); // the year of the firmware date
             e.setIdentity(id);
         }},
    };
    // Kept so that the first ECU can be put back after each row; otherwise the differences would
    // add up.
    const QByteArray identity = ecu->identity();
    QList<qint32> production;
    for (int i = 0; i < state->link.EcuBlocks[ProductionData].Values.size(); ++i)
        production.append(ecu->blocks().intValue(ProductionData, i));
    for (const Case& c : cases) {
        c.swap(*ecu);
        prompts.shown.clear();
        channel->commands.clear();
        reconnect();
        // A foreign ECU does not prevent the connection, it only gets no restore.
        ASSERT_EQ(state->session.SessionState, SessionStates::Online) << c.what;
        EXPECT_EQ(writesSent(), 0) << c.what;
        EXPECT_EQ(ecu->blocks().intValue(GasParameters, 20), savedGasParameter + 5) << c.what;
        ASSERT_EQ(prompts.shown.size(), 1) << c.what;
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("E154")) << c.what;
        EXPECT_EQ(state->session.AutoCalInterrupted, -1.0) << "kept for the ECU it belongs to: " << c.what;
        // The first ECU back on the cable.
        ecu->setIdentity(identity);
        for (int i = 0; i < production.size(); ++i)
            ecu->blocks().setValue(ProductionData, i, production[i]);
    }
    prompts.shown.clear();
    // With the original ECU back, the backup that was kept is written and the mark cleared.
    reconnect();
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(ecu->blocks().intValue(GasParameters, 20), savedGasParameter);
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
}

TEST_F(InterruptedRestore, AFailedReconnectionKeepsTheMarkForTheNextOne)
{
    // The ECU stays silent and the installer stops the search.
    ecu->faults().silentCommands.insert(CMD_READ_MEM1);
    script = [this] {
        if (state->session.SessionState == SessionStates::Connecting)
            state->session.LinkLost = 1;
    };
    reconnect();
    // Removed before the next attempt, which it would otherwise break off as well.
    script = nullptr;
    ASSERT_NE(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(writesSent(), 0);
    EXPECT_EQ(state->session.AutoCalInterrupted, -1.0);
    Timer1_Timer(*state); // the tick that goes offline
    EXPECT_EQ(state->session.AutoCalInterrupted, -1.0);

    ecu->faults().silentCommands.clear();
    // Requests the connection directly instead of through reconnect(), which would set the mark
    // again and hide its loss.
    state->session.ConnectRequested = 1;
    Timer1_Timer(*state);
    ASSERT_EQ(state->session.SessionState, SessionStates::Online);
    EXPECT_EQ(ecu->blocks().intValue(GasParameters, 20), savedGasParameter);
    EXPECT_EQ(state->session.AutoCalInterrupted, 0.0);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

} // namespace
