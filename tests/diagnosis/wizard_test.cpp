/*
 * Drives the wizard tick by tick through its guided tests and the idle learning, checking texts,
 * buttons, results and requests. start sets the step and loads the view, yes and exitWizard raise
 * a click flag that the following tick consumes, serve empties the mailbox, and reply supplies a
 * procedure's answer. The made-up dictionary texts name their own offset, so an expected w(30)
 * tells which line is shown. Tests that change block 15 for their duration are followed up to the
 * write that restores it. The last tests use the sample install tree's dictionary and look for
 * real words instead.
 */
#include "diagnosis_fixture.h"

#include "pages/diagnosis/wizard.h"
#include "lang/cls_lingue.h"
#include "session/request_codes.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "forms/frm_wizard_ops.h"
#include "forms/forms.h"

#include <QRegularExpression>

namespace {

const QString CRLF = QStringLiteral("\r\n");

class RecordingHost final : public WizardHost {
public:
    void beep() override { ++beeps; }
    void closeDialog() override { ++closes; }
    int beeps = 0;
    int closes = 0;
};

class RecordingDiagnosisPage final : public FRM_VEPDiagnosiOps {
public:
    void AggiornaStato() override { ++stateRefreshes; }
    void setSuggestion(const QString& text) override { suggestion = text; }
    int stateRefreshes = 0;
    QString suggestion;
};

QString w(int n) { return QStringLiteral("W%1").arg(n); }

class WizardTest : public DiagnosisTest {
protected:
    void SetUp() override
    {
        QStringList entries {"[Frm_Wizard]"};
        for (int n = 1; n <= 90; ++n)
            entries << w(n);
        entries << "[VEP_Err2]";
        for (int n = 1; n <= 12; ++n)
            entries << QStringLiteral("M%1").arg(n);
        loadDictionary(entries);
        previousPage_ = state.forms.FRM_VEPDiagnosi;
        state.forms.FRM_VEPDiagnosi = &page;
    }
    // The page is a member of the fixture and dies with it, so the pointer in the forms must be
    // put back before that.
    void TearDown() override { state.forms.FRM_VEPDiagnosi = previousPage_; }
    FRM_VEPDiagnosiOps* previousPage_ = nullptr;

    // Step and title have to be set before load, which builds the intro from them. WizardActive is
    // set here because it is otherwise the starting page's task, as the OBD button test shows.
    void start(qint16 step)
    {
        wizard.Step = step;
        wizard.TitleDia = QStringLiteral("T");
        wizard.load();
        state.startup.values.WizardActive = 1;
    }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            wizard.TMR_Wizard_Proc();
    }
    // Sets what the wizard asks for before it begins: the key in bit 0 of value 37, the engine
    // speed in value 32 and the fuel in the settings block. The defaults, key on, engine running
    // and on petrol, suit the procedures and the pressure tests; the battery test wants the key
    // off first.
    void ready(bool key = true, bool engine = true, bool gas = false)
    {
        setValue(EcuBlockIndex::LiveData, 37, key ? 0x01 : 0);
        setValue(EcuBlockIndex::LiveData, 32, engine ? 1100 : 0);
        setValue(EcuBlockIndex::Settings, 1, gas ? 1 : 0);
    }
    void yes()
    {
        wizard.YesClicked = true;
        tick();
    }
    void exitWizard()
    {
        wizard.ExitClicked = true;
        tick();
    }
    void serve() { state.link.PendingRequest = 0; }
    void reply(std::initializer_list<int> bytes)
    {
        // Four leading bytes come before the answer, so the first byte given by a test is the
        // fifth of the reply.
        QByteArray r("\x42\x01\x10\x5C", 4);
        for (int b : bytes)
            r.append(char(b));
        state.requests.DiagnosisReplyText = r;
    }
    QString tag() const { return wizard.view().Tag; }
    std::array<bool, 3> buttons() const { return wizard.view().enabled; }
    const QList<ParamPatch>& patches() const { return state.requests.Block15Patches; }
    DiagnosisSettings& settings() { return state.diagnosis.settings; }

    RecordingHost host;
    RecordingDiagnosisPage page;
    Wizard wizard {state, host};
};

TEST_F(WizardTest, LoadGivesTheIntroCaptionsAndAMissingMarkerEmptyTexts)
{
    // Step 40 is the gas pressure test. It offers two ways to start, hence a caption for No as
    // well as Yes, and it has a set-up to write, so PostPending is already true after load.
    start(40);
    EXPECT_EQ(tag(), "T" + CRLF + CRLF + w(37));
    EXPECT_EQ(wizard.view().noCaption, w(40));
    EXPECT_EQ(wizard.view().yesCaption, w(41));
    EXPECT_TRUE(wizard.PostPending);
    start(150);
    EXPECT_EQ(wizard.view().windowCaption, w(28));
    EXPECT_EQ(wizard.view().caption, w(2));
    EXPECT_EQ(wizard.view().yesCaption, w(3));
    EXPECT_FALSE(state.startup.values.WizardDoneFlag);
    loadDictionary({"no marker", "a", "b", "c", "d"});
    start(10);
    EXPECT_EQ(wizard.DictionaryBase, -1);
    EXPECT_EQ(tag(), "T" + CRLF + CRLF);
    EXPECT_EQ(wizard.view().exitCaption, "");
}

TEST_F(WizardTest, BatteryTestRefusesTheKeyOnThenMeasuresWithStrictBounds)
{
    setValue(EcuBlockIndex::LiveData, 34, 1024); // 33.6 V: 336 tenths
    // 336 tenths lies inside 335 to 337, but equals a bound in the other two runs and fails there:
    // both limits are exclusive in this test.
    for (auto [min, max, passed] : {std::tuple {335, 337, true}, {336, 337, false}, {335, 336, false}}) {
        settings().VoltageMin = min;
        settings().VoltageMax = max;
        start(10);
        ready(true);
        yes();
        // Yes with the key on is refused: the step stays at 10 and the text asks for the key to be
        // turned off. The wizard goes on only after a further Yes with the key off.
        EXPECT_EQ(wizard.Step, 10);
        EXPECT_EQ(tag(), w(1) + CRLF + CRLF + w(8));
        tick();
        EXPECT_TRUE(wizard.view().caption.endsWith(" 33.6 " + w(23))) << wizard.view().caption.toStdString();
        ready(false);
        yes();
        EXPECT_EQ(wizard.Step, 11);
        // Step 11 waits for the key to be turned on; the progress moves meanwhile, but only the
        // key ends the step.
        tick(3);
        EXPECT_EQ(wizard.view().progress, 20);
        ready(true);
        tick();
        EXPECT_EQ(wizard.Step, 12);
        // The measurement needs 101 ticks: after 100 it is still at step 12 with the three buttons
        // off, and the next tick gives the result.
        tick(100);
        EXPECT_EQ(wizard.Step, 12);
        EXPECT_EQ(buttons(), (std::array<bool, 3> {false, false, false}));
        tick();
        EXPECT_EQ(wizard.Step, 13);
        EXPECT_EQ(wizard.Res, passed);
        EXPECT_EQ(tag(), w(passed ? 30 : 31));
        exitWizard();
        // The result goes to the row Step / 10 - 1, here 0, as 0 for passed and 1 for failed, and
        // the final text is handed to the diagnosis page as its suggestion.
        EXPECT_EQ(state.session.GuidedTestStates[0], passed ? 0 : 1);
        EXPECT_EQ(page.suggestion, tag());
        EXPECT_EQ(state.startup.values.WizardActive, 0);
        EXPECT_TRUE(wizard.AbletoExit);
    }
    EXPECT_EQ(host.beeps, 3);
    // This test leaves the done flag down, so the diagnosis page has no reason to clear the errors
    // after it.
    EXPECT_FALSE(state.startup.values.WizardDoneFlag);
}

TEST_F(WizardTest, TemperatureBoundsAreInclusiveAndTheSecondAsksTheInstaller)
{
    settings().TemperatureMin = 40;
    settings().TemperatureMax = 90;
    // The first two cases sit on the bounds 40 and 90 and pass, as these limits are inclusive.
    // With 91 the first temperature fails outright. A second temperature out of range, 20 here,
    // does not decide by itself: the installer is asked, No lets the test pass and Yes makes it
    // fail. The three lines of the text follow this order: first value, second value, overall
    // result.
    struct Case {
        qint32 t1, t2;
        UserPrompts::Answer answer;
        QString text;
        bool res;
    } cases[] {
        {40, 90, UserPrompts::Answer::Yes, w(43) + CRLF + w(45) + CRLF + w(49), true},
        {91, 90, UserPrompts::Answer::Yes, w(44) + CRLF + w(45) + CRLF + w(50), false},
        {50, 20, UserPrompts::Answer::No, w(43) + CRLF + w(48) + CRLF + w(49), true},
        {50, 20, UserPrompts::Answer::Yes, w(43) + CRLF + w(47) + CRLF + w(50), false},
    };
    for (const Case& c : cases) {
        start(20);
        // The temperature test needs the key on but not a running engine.
        ready(true, false);
        setValue(EcuBlockIndex::LiveData, 42, c.t1);
        setValue(EcuBlockIndex::LiveData, 43, c.t2);
        prompts.answers = {c.answer};
        yes();
        tick(101);
        EXPECT_EQ(wizard.Step, 22);
        EXPECT_EQ(tag(), c.text);
        EXPECT_EQ(wizard.Res, c.res);
    }
    // Refusals: key off, then on gas.
    start(20);
    ready(false);
    yes();
    EXPECT_EQ(tag(), w(1) + CRLF + CRLF + w(9));
    ready(true, true, true);
    yes();
    EXPECT_EQ(tag(), w(1) + CRLF + CRLF + w(16));
    exitWizard();
    // Leaving without a result stores 2, which is neither passed nor failed, and the page gets
    // text 42 as its suggestion.
    EXPECT_EQ(state.session.GuidedTestStates[1], 2);
    EXPECT_EQ(page.suggestion, w(42));
}

TEST_F(WizardTest, ProcedureOneRepeatsAfterAnErrorReplyAndARefusedPost)
{
    start(30);
    ready();
    // The step moves to 31 at the click even though nothing can be posted yet. The foreign request
    // 9 stays in place, and the procedure goes out on the first tick with an empty mailbox.
    state.link.PendingRequest = 9; // busy: the first post waits for the next free tick
    yes();
    EXPECT_EQ(wizard.Step, 31);
    tick();
    EXPECT_EQ(state.link.PendingRequest, 9);
    serve();
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_GUIDED_TEST_1);
    serve();
    // The first byte is not 0, so the text names an error and adds a message from the second
    // dictionary section. The reply is emptied once read; otherwise the next tick would take the
    // same answer again instead of posting the procedure anew.
    reply({0xFF, 0});
    tick();
    EXPECT_EQ(tag(), w(53) + CRLF + CRLF + "M1");
    EXPECT_TRUE(state.requests.DiagnosisReplyText.isEmpty());
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_GUIDED_TEST_1);
    serve();
    // A first byte of 0 with a second of 1 is a different failure with its own text, but the
    // procedure is repeated after it just the same. Only two zeros end the step.
    reply({0, 1});
    tick();
    EXPECT_EQ(tag(), w(52) + CRLF + CRLF + w(54));
    serve();
    reply({0}); // too short: counts as an error, never read past the reply
    tick();
    EXPECT_EQ(wizard.Step, 31);
    serve();
    reply({0, 0});
    tick();
    EXPECT_EQ(wizard.Step, 32);
    EXPECT_EQ(tag(), w(55));
    exitWizard();
    EXPECT_EQ(state.session.GuidedTestStates[2], 0);
    EXPECT_EQ(page.suggestion, w(55));
}

TEST_F(WizardTest, GasPressureTestSetsUpMeasuresByTheSensorRowAndRestores)
{
    // These are the values the test must bring back at the end. Value 47 selects the row of the
    // pressure table by its key, not by its position.
    setValue(EcuBlockIndex::ExtendedSettings, 32, 7);
    setValue(EcuBlockIndex::ExtendedSettings, 33, 6);
    setValue(EcuBlockIndex::ExtendedSettings, 47, 5); // no row has key 5
    // The default file's parameter 47 picks row 1.
    state.startup.config.DefaultLpgPresetPath = write("lpg.cmx", "[BLK_6]\r\n00\r\n");
    // Position 1 has key 0 and the limits 99 to 101. The raw pressure of 1000 set below is 100
    // tenths and lies within them, while the limits of position 0, 0 to 10, would make the test
    // fail.
    settings().PressureTable = {{1, 0, 10}, {0, 99, 101}};
    start(40);
    state.link.PendingRequest = 3;
    // The set-up cannot be written while the mailbox is busy, and until it is, the buttons stay
    // off so that no test can start without it.
    tick();
    EXPECT_EQ(buttons(), (std::array<bool, 3> {false, false, false}));
    serve();
    tick();
    EXPECT_EQ(patches(), (QList<ParamPatch> {{1, 32, 0}, {1, 33, 0}}));
    EXPECT_TRUE(wizard.holdsTestSetup());
    serve();
    // Imitates the set-up having arrived in block 15. The restore must still bring back 6, the
    // value read before the set-up, and not this 1.
    setValue(EcuBlockIndex::ExtendedSettings, 33, 1);
    ready();
    // No first changes parameter 33 to 0 and then continues as if Yes had been clicked. That makes
    // two requests, and the procedure has to wait until the write has been served.
    wizard.NoClicked = true;
    tick();
    EXPECT_EQ(patches(), (QList<ParamPatch> {{0, 33, 0}}));
    tick();
    EXPECT_EQ(wizard.Step, 40); // the Yes waits for the mailbox
    serve();
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_GUIDED_TEST_3);
    EXPECT_EQ(wizard.Step, 41);
    serve();
    // Three zeros let the procedure pass, so the wizard moves on to step 42 and measures for 101
    // ticks.
    reply({0, 0, 0});
    setValue(EcuBlockIndex::LiveData, 33, 1000); // 100 tenths
    tick();
    EXPECT_EQ(wizard.Step, 42);
    tick(101);
    EXPECT_EQ(wizard.Step, 43);
    EXPECT_EQ(wizard.TableRow, 1);
    EXPECT_TRUE(wizard.Res);
    EXPECT_EQ(tag(), w(63));
    // Leaving is held up as long as the restore cannot be posted: the step stays at 43, and a
    // plain tick after serve finishes the exit without another click.
    state.link.PendingRequest = 3;
    exitWizard();
    EXPECT_EQ(wizard.Step, 43); // the restore waits
    serve();
    tick();
    EXPECT_EQ(patches(), (QList<ParamPatch> {{7, 32, 0}, {6, 33, 0}}));
    EXPECT_FALSE(wizard.holdsTestSetup());
    EXPECT_EQ(state.session.GuidedTestStates[3], 0);
    EXPECT_TRUE(state.startup.values.WizardDoneFlag);
}

TEST_F(WizardTest, GasPressureFailsOnProcedureBytesAndWithoutATableRow)
{
    start(40);
    tick();
    serve();
    ready();
    yes();
    serve();
    // A byte of 1 in the answer ends the test at once: step 42 with its measurement is skipped and
    // the text says which part failed.
    reply({0, 1, 0});
    tick();
    EXPECT_EQ(wizard.Step, 43);
    EXPECT_EQ(tag(), w(57) + CRLF + w(58) + CRLF + CRLF + w(60));
    EXPECT_FALSE(wizard.Res);

    // The procedure passes this time and the pressure is measured, but without a row there are no
    // limits to compare with, so the result is a failure with text 64.
    settings().PressureTable.clear();
    start(40);
    tick();
    serve();
    yes();
    serve();
    reply({0, 0, 0});
    tick();
    tick(101);
    EXPECT_EQ(wizard.Step, 43);
    EXPECT_FALSE(wizard.Res);
    EXPECT_EQ(tag(), w(64));
    exitWizard();
    // A failed test has to put block 15 back as well; the two patches are the parameters 32 and
    // 33.
    EXPECT_EQ(patches().size(), 2);
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_BLK15);
}

TEST_F(WizardTest, ManifoldBandsDecideBitThree)
{
    settings().ManifoldPressureMin = 100;
    settings().ManifoldPressureMax = 200;
    settings().ManifoldPressureConfirmMin = 300;
    settings().ManifoldPressureConfirmMax = 400;
    // Raw values are ten times the limits' unit. 1000 and 2000 become 100 and 200, the inclusive
    // ends of the first band, and write 0. 4000 becomes 400, the end of the second band, where the
    // installer decides: Yes writes 1, while No, as with 3500, fails and writes nothing. 2500 lies
    // between the bands and fails whatever the answer would be.
    struct Case {
        qint32 raw;
        UserPrompts::Answer answer;
        bool res;
        qint32 written; // -1: nothing
    } cases[] {
        {1000, UserPrompts::Answer::No, true, 0},
        {2000, UserPrompts::Answer::No, true, 0},
        {4000, UserPrompts::Answer::Yes, true, 1},
        {3500, UserPrompts::Answer::No, false, -1},
        {2500, UserPrompts::Answer::Yes, false, -1},
    };
    for (const Case& c : cases) {
        serve();
        // Empties what the previous case posted, so that its patch cannot pass for one of this
        // case.
        state.requests.Block15Patches = emptyPatchList();
        start(50);
        ready();
        setValue(EcuBlockIndex::LiveData, 48, c.raw);
        prompts.answers = {c.answer};
        yes();
        tick(101);
        EXPECT_EQ(wizard.Res, c.res) << c.raw;
        tick();
        if (c.written >= 0)
            EXPECT_EQ(patches(), (QList<ParamPatch> {{c.written, 5, 8}}));
        else
            EXPECT_EQ(tag(), w(71));
        EXPECT_EQ(state.link.PendingRequest, c.written >= 0 ? REQ_WRITE_BLK15 : 0);
        exitWizard();
        EXPECT_TRUE(state.startup.values.WizardDoneFlag);
    }
}

TEST_F(WizardTest, ProcedureTwoSetsTheCylindersUpListsFailuresAndRestores)
{
    setValue(EcuBlockIndex::GasParameters, 1, 4);
    // The eight parameters 15 to 22 get distinct values, so a restore that mixes up two cylinders
    // would show.
    for (int i = 0; i < 8; ++i)
        setValue(EcuBlockIndex::ExtendedSettings, 15 + i, 10 + i);
    start(60);
    tick();
    QList<ParamPatch> setup;
    // Four cylinders give 1 for the first four parameters and 0 for the rest.
    for (int i = 0; i < 8; ++i)
        setup.append({i < 4 ? 1 : 0, 15 + i, 0});
    EXPECT_EQ(patches(), setup);
    ready();
    yes(); // mailbox still busy: the procedure is posted at the next free tick
    EXPECT_EQ(wizard.Step, 61);
    serve();
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_GUIDED_TEST_2);
    serve();
    // Counted from 0, bytes 2 and 7 are set and give the texts 75 and 80: each failure's text is
    // 73 plus the byte's position, below the heading w(73).
    reply({0, 0, 1, 0, 0, 0, 0, 1, 0});
    tick();
    EXPECT_EQ(tag(), w(73) + CRLF + w(75) + CRLF + w(80));
    EXPECT_FALSE(wizard.Res);
    // The restore writes the old values 10 to 17 and not the 1 and 0 of the set-up, although the
    // test failed.
    exitWizard();
    QList<ParamPatch> restore;
    for (int i = 0; i < 8; ++i)
        restore.append({10 + i, 15 + i, 0});
    EXPECT_EQ(patches(), restore);
    EXPECT_EQ(state.session.GuidedTestStates[5], 1);

    serve();
    start(60);
    tick();
    serve();
    yes();
    serve();
    reply({0, 0, 0, 0, 0, 0, 1});
    tick();
    EXPECT_EQ(tag(), w(82));
    EXPECT_TRUE(wizard.Res);
}

TEST_F(WizardTest, IdleLearningShowsThePointAndStoresOrClearsIt)
{
    // With bands of 64 a load of 300 falls into row 4, as 300 / 64 is 4.69, and 960 / 64 is 15,
    // the top row, which is refused. The speeds fit bands of 512: 1100 falls into column 2, and
    // 4200 into column 8, also refused.
    state.session.LoadBandWidth = 64;
    state.map.MapDescriptor = QByteArray(16, '\x09');
    struct Case {
        qint32 load, rpm;
        bool answerYes;
        qint16 step;
        char byte11, byte5;
    } cases[] {
        {300, 1100, true, 152, 4, 2},
        {300, 1100, false, 152, 0, 0},
        {960, 1100, true, 200, 0, 0}, // top row
        {300, 4200, true, 200, 0, 0}, // top column
    };
    for (const Case& c : cases) {
        serve();
        start(150);
        // On gas the learning is refused: the reason is put above the instruction and the step
        // stays, so the second Yes on petrol can start it.
        ready(true, true, true);
        yes();
        EXPECT_EQ(wizard.view().caption, w(7) + CRLF + CRLF + w(2));
        ready();
        setValue(EcuBlockIndex::LiveData, 48, c.load);
        setValue(EcuBlockIndex::LiveData, 32, c.rpm);
        yes();
        EXPECT_EQ(wizard.Step, 151);
        tick(101);
        // A point in the top row or column leads to step 200, where the failure is shown and
        // leaving posts nothing.
        ASSERT_EQ(wizard.Step, c.step);
        if (c.step == 200) {
            EXPECT_EQ(wizard.view().caption, w(29));
            exitWizard();
            EXPECT_EQ(state.link.PendingRequest, 0);
            continue;
        }
        // The text shows the upper edge of the point's bands: row 4 ends at 5 * 64 = 320, shown as
        // 0.32, and column 2 at 3 * 512 = 1536.
        EXPECT_EQ(wizard.view().caption,
                  w(12) + CRLF + CRLF + w(26) + ": 0.32" + CRLF + w(27) + ": 1536" + CRLF + CRLF + w(10));
        tick(); // no answer yet: the step waits, Exit off
        EXPECT_EQ(buttons(), (std::array<bool, 3> {true, true, false}));
        EXPECT_EQ(state.link.PendingRequest, 0);
        (c.answerYes ? wizard.YesClicked : wizard.NoClicked) = true;
        tick();
        // Both answers write the descriptor. Yes stores row 4 and column 2 in the bytes 11 and 5,
        // No sets them to 0, and byte 0 shows that the rest keeps its 9. The wizard then closes
        // without an Exit click.
        EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_MAP_DESC);
        EXPECT_EQ(state.map.MapDescriptorEdit[11], c.byte11);
        EXPECT_EQ(state.map.MapDescriptorEdit[5], c.byte5);
        EXPECT_EQ(state.map.MapDescriptorEdit[0], '\x09');
        EXPECT_EQ(state.startup.values.WizardActive, 0);
    }
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(WizardTest, TheObdPageButtonStartsTheIdleLearningUnlessTheWizardRefuses)
{
    // Replaces the wizard's form to record what the button asks of it. The step starts at 0, so it
    // shows whether startWizard was called at all.
    struct Starter final : FrmWizardOps {
        bool refuseStart() override { return refuses; }
        void startWizard(qint16 s, const QString& t) override
        {
            step = s;
            title = t;
        }
        bool refuses = false;
        qint16 step = 0;
        QString title = "x";
    } starter;
    FrmWizardOps* const previous = state.forms.FrmWizard;
    state.forms.FrmWizard = &starter;
    starter.refuses = true;
    CmdWizNOOBDMin_Click(state);
    // A refusal must also leave WizardActive at 0, or the program would believe a wizard was
    // running.
    EXPECT_EQ(starter.step, 0);
    EXPECT_EQ(state.startup.values.WizardActive, 0);
    starter.refuses = false;
    CmdWizNOOBDMin_Click(state);
    EXPECT_EQ(starter.step, 150);
    EXPECT_EQ(starter.title, "");
    EXPECT_EQ(state.startup.values.WizardActive, 1);
    // starter is local to this test, so the forms must not keep its address.
    state.forms.FrmWizard = previous;
}

}

namespace {

// The restore is owed to the ECU only when the set-up's write ran against
// it; a set-up that changed only the local image owes the ECU nothing, and
// once a download has replaced that image, owes it no restore either.
TEST_F(WizardTest, TheRestoreIsOwedToTheEcuOnlyWhenTheSetUpWasWrittenToIt)
{
    // The identity is taken from the blocks, so the identification block needs a reply before
    // ecuIdentityOf can name an ECU that the restore may be owed to.
    state.link.EcuBlocks[EcuBlockIndex::Identification].LastReply = "this ECU";
    const EcuIdentity ecu = ecuIdentityOf(state.link.EcuBlocks);
    ASSERT_TRUE(isEcuOf(ecu, state.link.EcuBlocks));
    state.link.Connected.ecu = ecu;
    for (int i = 0; i < 8; ++i)
        setValue(EcuBlockIndex::ExtendedSettings, 15 + i, 20 + i);
    setValue(EcuBlockIndex::ExtendedSettings, 32, 5);
    setValue(EcuBlockIndex::ExtendedSettings, 33, 6);
    QList<ParamPatch> flags;
    for (int i = 0; i < 8; ++i)
        flags.append({20 + i, 15 + i, 0});
    const QList<ParamPatch> pressure {{5, 32, 0}, {6, 33, 0}};
    struct Case {
        qint16 step;
        bool setupReachedEcu;
        bool downloadAfterIt;
        QList<ParamPatch> restore;
    };
    // Both tests with a set-up, steps 60 and 40, run with each combination of set-up written to
    // the ECU or not and download afterwards or not. Only a set-up that never reached the ECU and
    // whose image has since been replaced expects an empty restore.
    for (const Case& c : {Case {60, true, false, flags}, Case {60, false, false, flags}, Case {40, true, false, pressure},
                          Case {40, false, false, pressure}, Case {60, true, true, flags},
                          Case {60, false, true, {}}, Case {40, true, true, pressure}, Case {40, false, true, {}}}) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " ecu " << c.setupReachedEcu << " download "
                                        << c.downloadAfterIt);
        state.requests.Block15RestoresOwed.clear();
        // Starts as true so that the check after the exit can see it being taken back.
        state.requests.Block15RestoreDue = true;
        start(c.step);
        tick(); // the set-up is posted
        const QList<ParamPatch> setup = patches();
        // Counted between the post and serve, as a write that ran online would be; this is how the
        // wizard can tell that the set-up reached the ECU.
        if (c.setupReachedEcu)
            ++state.requests.Block15EcuWrites; // the executor ran it online
        serve();
        tick();
        // The download replaces the local image, and a later write by another page raises the same
        // counter. That second count must not be taken for the set-up's own write.
        if (c.downloadAfterIt) {
            ++state.session.ExtendedSettingsReplaced;
            ++state.requests.Block15EcuWrites; // another page's write after the connection
        }
        // After a download the wizard still holds its set-up if the ECU received it, because the
        // ECU's own parameters are still changed.
        EXPECT_EQ(wizard.holdsTestSetup(), c.setupReachedEcu || !c.downloadAfterIt);
        EXPECT_TRUE(state.requests.Block15RestoresOwed.isEmpty()) << "nothing owed while the test runs";
        exitWizard();
        EXPECT_EQ(state.startup.values.WizardActive, 0);
        // Without a restore nothing is posted and the patch list still shows the set-up; otherwise
        // the exit replaces it with the old values.
        EXPECT_EQ(state.link.PendingRequest, c.restore.isEmpty() ? 0 : REQ_WRITE_BLK15);
        EXPECT_EQ(patches(), c.restore.isEmpty() ? setup : c.restore);
        // The debt is recorded together with the ECU's identity, so it can be settled with the
        // same ECU later even if the posted write never gets there.
        const QList<OwedBlock15Restore> owed = c.setupReachedEcu ? QList<OwedBlock15Restore> {{ecu, c.restore}}
                                                                 : QList<OwedBlock15Restore> {};
        EXPECT_EQ(state.requests.Block15RestoresOwed, owed);
        if (c.setupReachedEcu) {
            EXPECT_FALSE(state.requests.Block15RestoreDue) << "owed until the next connection, not due now";
        }
        EXPECT_FALSE(wizard.holdsTestSetup());
        serve();
    }
}

}

namespace {

// The wizard and the diagnosis page on the sample install tree's dictionary.
class ShippedWizardTexts : public WizardTest {
protected:
    // Reads a text by its marker and distance, as the wizard does. A missing marker gives an empty
    // text and not a line from elsewhere.
    QString sectionText(const char* marker, int offset) const
    {
        const ClsLingue& d = state.language.LanguageDictionary;
        const int base = d.findEntry(QLatin1String(marker));
        return base < 0 ? QString() : d.currentText(base + offset);
    }
};

// What the idle learning says at each step: the instruction, the running
// measurement up to its last sample, the point found with its question, and
// the failure.
TEST_F(ShippedWizardTexts, TheIdleLearningsTextsFollowItsSteps)
{
    // Holds one word or phrase for each step and language, enough to recognise the text without
    // fixing its full wording.
    struct Words {
        int language;
        const char* measuring;
        const char* found;
        const char* failed;
    } languages[] {{0, "Measuring", "found", "nothing was stored"}, {1, "gemessen", "gefunden", "nichts gespeichert"}};
    state.session.LoadBandWidth = 64;
    for (const Words& w : languages) {
        SCOPED_TRACE(w.language);
        ASSERT_NO_FATAL_FAILURE(loadShippedDictionary(w.language));
        // 300 lies in an inner row and is found, 960 / 64 gives 15, the top row, and must end in
        // the failure text.
        for (const qint32 load : {300, 960}) {
            SCOPED_TRACE(load);
            serve();
            start(150);
            tick();
            EXPECT_EQ(wizard.view().caption, sectionText("[Frm_Wizard]", 2));
            ready();
            setValue(EcuBlockIndex::LiveData, 48, load);
            setValue(EcuBlockIndex::LiveData, 32, 1100);
            yes();
            ASSERT_EQ(wizard.Step, 151);
            // Runs the 101 ticks of the measurement. The last one already leaves step 151, so the
            // measuring text is asked for only while that step lasts.
            for (int sample = 0; sample <= 100; ++sample) {
                tick();
                if (wizard.Step == 151) {
                    ASSERT_TRUE(wizard.view().caption.contains(QLatin1String(w.measuring)))
                        << sample << ": " << wizard.view().caption.toStdString();
                }
            }
            const QString caption = wizard.view().caption;
            if (load == 300) {
                ASSERT_EQ(wizard.Step, 152);
                EXPECT_TRUE(caption.contains(QLatin1String(w.found))) << caption.toStdString();
                EXPECT_TRUE(caption.endsWith(QLatin1Char('?'))) << caption.toStdString();
                EXPECT_FALSE(caption.contains(QLatin1String(w.failed)));
            } else {
                ASSERT_EQ(wizard.Step, 200);
                EXPECT_TRUE(caption.contains(QLatin1String(w.failed))) << caption.toStdString();
                EXPECT_FALSE(caption.contains(QLatin1String(w.found)));
            }
        }
    }
}

// Each guided row's title names what its test runs, and the test's intro
// names it too; no text of the wizard is a stand-in line.
TEST_F(ShippedWizardTexts, TheGuidedTestsAreNamedByWhatTheyRun)
{
    // intro is the distance behind [Frm_Wizard] at which the test's opening text stands. The array
    // follows the rows of the diagnosis page, so tests[3] is the gas pressure test that starts at
    // step 40.
    struct Test {
        int intro;
        const char* english;
        const char* german;
    } tests[] {
        {20, "battery voltage", "batteriespannung"}, {32, "temperature", "temperatur"},
        {36, "self-test", "selbsttest"},             {37, "gas pressure", "gasdruck"},
        {38, "manifold pressure", "saugrohrdruck"},  {39, "injector", "injektor"},
    };
    const QRegularExpression standIn(QStringLiteral("^(Test|Note|Hinweis) \\d+(, (step|line|Schritt|Zeile) \\d+)?$"));
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(loadShippedDictionary(language));
        for (int row = 0; row < 6; ++row) {
            SCOPED_TRACE(row);
            const QString title = sectionText("[Start_VEP_Diagnosis]", 18 + row);
            // The intro must contain the whole title, so a title reworded in one section has to be
            // changed in the other too, in both languages.
            const QString intro = sectionText("[Frm_Wizard]", tests[row].intro);
            EXPECT_TRUE(title.contains(QLatin1String(language == 0 ? tests[row].english : tests[row].german),
                                       Qt::CaseInsensitive))
                << title.toStdString();
            EXPECT_TRUE(intro.contains(title, Qt::CaseInsensitive)) << intro.toStdString();
        }
        for (int n = 1; n <= 83; ++n) {
            if (n >= 17 && n <= 19) // used by no step
                continue;
            const QString text = sectionText("[Frm_Wizard]", n);
            EXPECT_FALSE(text.isEmpty() || text == QLatin1String("~") || standIn.match(text).hasMatch())
                << "+" << n << ": " << text.toStdString();
        }
    }
}

}
