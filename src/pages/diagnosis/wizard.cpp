/*
 * Runs the guided tests and the idle learning as a state machine driven by a timer. Each tick
 * reads the live conditions once and hands control to the method that owns the current Step;
 * button clicks are flags that a tick picks up. Texts go into view_, and requests go through a
 * mailbox that holds one at a time, so a step that must post waits until nothing is pending. Tests
 * 4 and 6 change ECU settings first, and writeTestSetup and writeRestore track where that set-up
 * went so that the saved values return to the same ECU.
 */
#include "pages/diagnosis/wizard.h"

#include "config/config_sections.h"
#include "pages/diagnosis/diagnosis_page.h"
#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "link/operating_point.h"
#include "link/owed_to_ecu.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "session/page_helpers.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "pages/diagnosis/diagnosis_data.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "forms/frm_wizard_ops.h"
#include "forms/forms.h"

#include <QLocale>

#include <cmath>

namespace {

const QString CRLF = QStringLiteral("\r\n");

constexpr int SetupPressureFirst = 32;
constexpr int SetupPressureSecond = 33;
constexpr int FirstTestFlag = 15;
constexpr int SensorKeyParameter = 47;
// The question after the wizard's last text.
constexpr int OwedRestoreQuestion = 83;
constexpr int EndedWithTheConnectionEntry = 84;
constexpr int SetupOwedToItsEcuEntry = 85;
// The text of each guided test left before its result.
constexpr std::array<int, 6> LeftBeforeTheResultEntries {24, 42, 51, 56, 65, 72};

// The locale's decimal separator, no trailing zeros.
QString numberText(double v)
{
    QString t = QLocale().toString(v, 'f', 2);
    const QChar point = QLocale().decimalPoint().at(0);
    // Zeros are cut only behind a decimal separator, so 12.50 becomes "12.5" and 12.00 becomes
    // "12", while the zeros of a whole number stay.
    if (t.contains(point)) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(point))
            t.chop(1);
    }
    return t;
}

double twoDecimals(double v) { return roundHalfEven(v * 100.0) / 100.0; }

// Gives the introduction text for the first step of a guided test; -1 marks a start without one,
// such as step 150.
int introEntry(qint16 step)
{
    switch (step) {
    case 10: return 20;
    case 20: return 32;
    case 30: return 36;
    case 40: return 37;
    case 50: return 38;
    case 60: return 39;
    default: return -1;
    }
}

}

static qint32 liveValue(const CoreContext& s, int index) { return tableValueOr(s.link.EcuBlocks, EcuBlockIndex::LiveData, index); }

QString Wizard::entry(int offset) const
{
    // Without the marker every text is empty, never some unrelated entry.
    if (DictionaryBase < 0)
        return QString();
    return state_.language.LanguageDictionary.currentText(DictionaryBase + offset);
}

bool Wizard::pending() const { return state_.link.PendingRequest != 0; }

// Resets what an earlier run left behind and prepares the first view for the current Step. Step
// and TitleDia must be set before the call, because the introduction is appended to the title.
void Wizard::load()
{
    const ClsLingue& d = state_.language.LanguageDictionary;
    AbletoExit = false;
    PostPending = false;
    YesClicked = NoClicked = ExitClicked = false;
    SampleCount = SampleSum = SecondSum = TableRow = 0;
    ShowLiveVoltage = false;
    setupHeld_ = false;
    view_ = WizardView {};
    // As designed until the first tick sets the step's pattern.
    view_.enabled = {true, true, true};
    view_.caption = QStringLiteral("***");
    view_.windowCaption = state_.edition.windowTitle;
    // Must come before the first entry() call below, since entry() adds its offset to this base.
    DictionaryBase = d.findEntry(QStringLiteral("[Frm_Wizard]"), d.IdLingua());
    Res = false;
    state_.startup.values.WizardDoneFlag = false;
    const int intro = introEntry(Step);
    if (intro > 0) {
        TitleDia += CRLF + CRLF + entry(intro);
        view_.Tag = TitleDia;
        view_.caption = view_.Tag;
        // Tests 4 and 6 need their set-up in the ECU first; the flag makes the first free tick
        // write it before the buttons are enabled.
        PostPending = Step == 40 || Step == 60;
    } else if (Step == 150) {
        view_.windowCaption = entry(28);
        view_.caption = entry(2);
    }
    view_.yesCaption = entry(Step == 40 ? 41 : 3);
    view_.noCaption = entry(Step == 40 ? 40 : 6);
    view_.exitCaption = entry(4);
}

void Wizard::buttons(bool yes, bool no, bool exit) { view_.enabled = {yes, no, exit}; }

void Wizard::showTag() { view_.caption = view_.Tag; }

// Replaces only the Tag, which appears when the tick next calls showTag(). Step is left alone, so
// the user can correct the condition and click again.
void Wizard::refuse(const QString& reason)
{
    view_.Tag = entry(1) + CRLF + CRLF + reason;
    host_.beep();
}

// Reports the first condition that fails, in the order key, engine, gas, and returns true when it
// has refused. Callers clear YesClicked beforehand, so one click gives one refusal.
bool Wizard::refuseUnlessReady(bool needsEngine)
{
    if (!keyOn_)
        refuse(entry(9));
    else if (needsEngine && !engineRunning_)
        refuse(entry(15));
    else if (onGas_)
        refuse(entry(16));
    else
        return false;
    return true;
}

// Takes one sample per tick and returns true on the 101st, when SampleSum changes from a sum into
// the mean. The caller must zero SampleCount and SampleSum before the first sample.
bool Wizard::measure(double sample)
{
    // The running sum is an integer, so fractions are rounded off at each addition: samples of
    // 120.4 add 120 each time. Callers scale their values to keep the digits they need.
    SampleSum = roundHalfEvenToInt(double(SampleSum) + sample);
    view_.progress = std::clamp(SampleCount, 0, 100);
    ++SampleCount;
    if (SampleCount <= 100)
        return false;
    SampleSum = roundHalfEvenToInt(double(SampleSum) / 101.0);
    return true;
}

// Both sums share the one SampleCount inside measure(), so the second value is added first and
// both means cover the same 101 ticks.
bool Wizard::measureTwo(double first, double second)
{
    SecondSum = roundHalfEvenToInt(double(SecondSum) + second);
    const bool done = measure(first);
    if (done)
        SecondSum = roundHalfEvenToInt(double(SecondSum) / 101.0);
    return done;
}

void Wizard::close()
{
    ExitClicked = false;
    // Set before the dialog is asked to close, and WizardActive is cleared after it;
    // endWithTheConnection() does nothing once that is 0.
    AbletoExit = true;
    host_.closeDialog();
    state_.startup.values.WizardActive = 0;
}

// Leaves a test without a result: state 2 is neither the 0 of a pass nor the 1 of a failure that
// finishedClose() stores. Tests count from 1, the state array from 0.
void Wizard::abortedClose(int test, int textEntry)
{
    state_.session.GuidedTestStates[size_t(test - 1)] = 2;
    state_.forms.FRM_VEPDiagnosi->AggiornaStato();
    state_.forms.FRM_VEPDiagnosi->setSuggestion(entry(textEntry));
    close();
}

// Ends a test with the result in Res and hands the last Tag on as the suggestion, so both must be
// final before the call.
void Wizard::finishedClose(int test)
{
    state_.session.GuidedTestStates[size_t(test - 1)] = Res ? 0 : 1;
    state_.forms.FRM_VEPDiagnosi->AggiornaStato();
    state_.forms.FRM_VEPDiagnosi->setSuggestion(view_.Tag);
    close();
    // Only tests 4 to 6 raise this flag on a finished run; load() lowers it at each start.
    if (test >= 4)
        state_.startup.values.WizardDoneFlag = true;
}

// Posts for the ECU connected now. The patches are stored by the callback given to stageAndPost
// rather than beforehand, so that staging and posting stay one operation.
void Wizard::writeBlock15(const QList<ParamPatch>& patches)
{
    stageAndPost(state_.link, *state_.forms.FrmUpdate, REQ_WRITE_BLK15, false,
                 [&] { state_.requests.Block15Patches = patches; }, state_.link.Connected);
}

// The same write for values that belong to a given ECU, which a restore needs when another ECU, or
// none, is connected by then.
void Wizard::writeBlock15(const QList<ParamPatch>& patches, const ConnectedEcu& madeFrom)
{
    stageAndPost(state_.link, *state_.forms.FrmUpdate, REQ_WRITE_BLK15, false,
                 [&] { state_.requests.Block15Patches = patches; }, madeFrom);
}

// Returns whether the request was posted; tests 3 and 6 keep PostPending set on false and try
// again on a later tick.
bool Wizard::postProcedure(qint32 request) { return PostRequest(state_.link, *state_.forms.FrmUpdate, request, false, state_.link.Connected); }

// Characters count from 1, so character 5 is reply[4]. An empty reply would also count as an
// error, so callers first check that one has arrived.
bool Wizard::procedureByteNotZero(int character) const
{
    // A reply too short for the character counts as an error.
    const QByteArray& reply = state_.requests.DiagnosisReplyText;
    return character > reply.size() || reply[character - 1] != '\0';
}

QString Wizard::procedureError() const
{
    const QByteArray& reply = state_.requests.DiagnosisReplyText;
    // The error code is the fifth character; a reply too short to hold it is reported with code 0.
    const quint8 code = reply.size() >= 5 ? quint8(reply[4]) : 0;
    return EcuResultMessage(state_.language.LanguageDictionary, code, true, false, true);
}

QString Wizard::liveVoltageLine() const
{
    // A raw value of 366 gives 366 * 5 / 1024 * 6720 = 12009.375 millivolts, shown as 12.01.
    const double millivolts = float(double(qint64(liveValue(state_, 34)) * 5) / 1024.0 * 6720.0);
    return view_.Tag + CRLF + CRLF + entry(21) + QLatin1Char(' ') + numberText(twoDecimals(millivolts / 1000.0))
        + QLatin1Char(' ') + entry(keyOn_ ? 23 : 22);
}

// Runs one step of the active procedure per tick. A Step outside the listed ranges does nothing.
void Wizard::TMR_Wizard_Proc()
{
    // Comes before the step runs, because the step may post another block-15 write that would blur
    // where the set-up went.
    noteWhereTheSetupWent();
    const LiveConditions c = readLiveConditions(state_);
    keyOn_ = c.keyOn;
    engineRunning_ = c.engineRunning;
    onGas_ = c.onGas;
    if (Step >= 10 && Step <= 13)
        test1();
    else if (Step >= 20 && Step <= 22)
        test2();
    else if (Step >= 30 && Step <= 32)
        test3();
    else if (Step >= 40 && Step <= 43)
        test4();
    else if (Step >= 50 && Step <= 52)
        test5();
    else if (Step >= 60 && Step <= 62)
        test6();
    else if (Step == 150 || Step == 151 || Step == 152 || Step == 200)
        idleLearning();
}

// Wants the key off at first, waits for it to be turned on, then averages the voltage. A Yes with
// the key already on is refused and turns on the live reading.
void Wizard::test1()
{
    switch (Step) {
    case 10:
        buttons(true, false, true);
        view_.caption = ShowLiveVoltage ? liveVoltageLine() : view_.Tag;
        if (ExitClicked)
            return abortedClose(1, 24);
        if (!YesClicked)
            return;
        YesClicked = false;
        if (keyOn_) {
            view_.Tag = entry(1) + CRLF + CRLF + entry(8);
            ShowLiveVoltage = true;
            host_.beep();
            return;
        }
        view_.Tag = entry(11);
        SampleCount = SampleSum = 0;
        Step = 11;
        return;
    case 11:
        buttons(false, false, true);
        view_.caption = liveVoltageLine();
        // The bar only shows that the wait goes on, stepping by 10 and starting over after 100;
        // nothing is measured here.
        view_.progress = SampleCount;
        SampleCount += 10;
        if (SampleCount > 100)
            SampleCount = 0;
        if (ExitClicked)
            return abortedClose(1, 24);
        if (keyOn_) {
            view_.Tag = entry(25);
            // The bar above used SampleCount, so it must return to 0 before measure() counts with
            // it.
            SampleCount = SampleSum = 0;
            Step = 12;
        }
        return;
    case 12: {
        buttons(false, false, false);
        view_.caption = liveVoltageLine();
        const double millivolts = float(double(qint64(liveValue(state_, 34)) * 5) / 1024.0 * 6720.0);
        // Samples are tenths of a volt, so 12009 millivolts average to 120; the limits are
        // compared on that scale and exclude their end values.
        if (!measure(millivolts / 100.0))
            return;
        const DiagnosisSettings& s = state_.diagnosis.settings;
        Step = 13;
        Res = s.VoltageMin < SampleSum && SampleSum < s.VoltageMax;
        view_.Tag = entry(Res ? 30 : 31);
        return;
    }
    default:
        buttons(false, false, true);
        showTag();
        if (ExitClicked)
            finishedClose(1);
    }
}

// Averages two temperatures together. The first mean alone decides between pass and fail, unless
// the second lies outside the limits and the user answers Yes.
void Wizard::test2()
{
    const DiagnosisSettings& s = state_.diagnosis.settings;
    switch (Step) {
    case 20:
        buttons(true, false, true);
        showTag();
        if (ExitClicked)
            return abortedClose(2, 42);
        if (!YesClicked)
            return;
        YesClicked = false;
        if (!keyOn_)
            return refuse(entry(9));
        if (onGas_)
            return refuse(entry(16));
        view_.Tag = entry(33);
        SampleCount = SampleSum = SecondSum = 0;
        Step = 21;
        return;
    case 21: {
        buttons(false, false, false);
        const double t1 = float(liveValue(state_, 42));
        const double t2 = float(liveValue(state_, 43));
        view_.caption = view_.Tag + CRLF + CRLF + entry(34) + QLatin1Char(' ') + numberText(t1) + CRLF + entry(35)
            + QLatin1Char(' ') + numberText(t2);
        if (!measureTwo(t1, t2))
            return;
        // Moved on before the question below, so a tick that runs while it is open does not take
        // another sample.
        Step = 22;
        Res = s.TemperatureMin <= SampleSum && SampleSum <= s.TemperatureMax;
        QString text = entry(Res ? 43 : 44);
        if (s.TemperatureMin <= SecondSum && SecondSum <= s.TemperatureMax) {
            text += CRLF + entry(45);
        } else if (state_.prompts.showMessage(state_.edition.windowTitle, entry(46), UserPrompts::Icon::None,
                                              UserPrompts::Buttons::YesNo)
                   == UserPrompts::Answer::Yes) {
            text += CRLF + entry(47);
            // Yes turns even a good first reading into a failure; No leaves the first reading's
            // result as it was.
            Res = false;
        } else {
            text += CRLF + entry(48);
        }
        view_.Tag = text + CRLF + entry(Res ? 49 : 50);
        return;
    }
    default:
        buttons(false, false, true);
        showTag();
        if (ExitClicked)
            finishedClose(2);
    }
}

void Wizard::test3()
{
    switch (Step) {
    case 30:
        buttons(true, false, true);
        showTag();
        if (ExitClicked)
            return abortedClose(3, 51);
        if (!YesClicked)
            return;
        YesClicked = false;
        if (refuseUnlessReady(true))
            return;
        view_.Tag = entry(52);
        // An old reply must be gone before the post, because step 31 takes any non-empty reply as
        // the answer.
        state_.requests.DiagnosisReplyText.clear();
        // A busy mailbox must not lose the procedure: the next tick posts it.
        PostPending = !postProcedure(REQ_GUIDED_TEST_1);
        SampleCount = SampleSum = SecondSum = 0;
        Step = 31;
        return;
    case 31: {
        buttons(false, false, true);
        if (PostPending && !pending())
            PostPending = !postProcedure(REQ_GUIDED_TEST_1);
        showTag();
        QByteArray& reply = state_.requests.DiagnosisReplyText;
        if (!reply.isEmpty()) {
            // Character 5 reports an error of the procedure itself and character 6 a test not
            // passed; both must be zero to reach step 32.
            if (procedureByteNotZero(5)) {
                Res = false;
                view_.Tag = entry(53) + CRLF + CRLF + procedureError();
                reply.clear();
                // After a failure the reply is cleared and the procedure posted again, so this
                // step repeats until a reply passes or the user exits.
                PostPending = true;
            } else if (procedureByteNotZero(6)) {
                Res = false;
                view_.Tag = entry(52) + CRLF + CRLF + entry(54);
                reply.clear();
                PostPending = true;
            } else {
                Res = true;
                Step = 32;
                view_.Tag = entry(55);
            }
        }
        if (ExitClicked)
            abortedClose(3, 51);
        return;
    }
    default:
        buttons(false, false, true);
        showTag();
        if (ExitClicked)
            finishedClose(3); // Res is True here: passed
    }
}

// Posts a test's temporary settings and records what is needed to undo them: the ECU, its
// generation and two counters. The caller must save the old values first, because nothing here
// keeps them.
void Wizard::writeTestSetup(const QList<ParamPatch>& setup)
{
    // Both counters are read before the post; a later difference shows that a write reached an ECU
    // or that the settings were replaced.
    writesBeforeSetup_ = state_.requests.Block15EcuWrites;
    replacementsBeforeSetup_ = state_.session.ExtendedSettingsReplaced;
    state_.requests.GuidedTestSetupEcu = state_.link.Connected.ecu;
    setupGeneration_ = state_.link.Connected.generation;
    setupServed_ = false;
    writeBlock15(setup);
    postedSetup_ = setup;
    setupHeld_ = true;
}

void Wizard::noteWhereTheSetupWent()
{
    // Settled at once, so that a later block-15 write to the ECU (the No of
    // test 4 after a connection) does not pass for the set-up's own.
    if (!setupHeld_ || setupServed_ || waitsInMailbox(postedSetup_))
        return;
    setupServed_ = true;
    // The counter moves only when a write went to an ECU; unchanged, the set-up left the mailbox
    // without reaching one.
    setupWentToEcu_ = state_.requests.Block15EcuWrites != writesBeforeSetup_;
}

bool Wizard::setupReachedEcu() const
{
    // Once settled, the stored answer counts, since later block-15 writes would move the counter
    // too. Until then the counter itself is compared.
    return setupServed_ ? setupWentToEcu_ : state_.requests.Block15EcuWrites != writesBeforeSetup_;
}

bool Wizard::setupImageReplaced() const
{
    // The set-up changed only the offline copy, and a download or another
    // file has since put its own values in its place: they are not the
    // test's to restore.
    return !setupReachedEcu() && state_.session.ExtendedSettingsReplaced != replacementsBeforeSetup_;
}

// Undoes the set-up in one of three ways: nothing when other values have replaced it, a plain
// write when it never reached an ECU, and otherwise a restore owed to the ECU that received it.
void Wizard::writeRestore(const QList<ParamPatch>& restore)
{
    noteWhereTheSetupWent();
    const bool replaced = setupImageReplaced();
    // Cleared only after the checks above, which still need the set-up's record.
    setupHeld_ = false;
    if (replaced) {
        postedRestore_.clear();
        return;
    }
    RequestData& requests = state_.requests;
    // Only when the set-up may be in the ECU: otherwise the saved values
    // came from the local image and belong to no ECU.
    if (!setupReachedEcu()) {
        writeBlock15(restore);
        postedRestore_ = restore;
        return;
    }
    // Recorded as owed before the write, so the restore is still known if the ECU is not there to
    // take it.
    oweBlock15Restore(requests, requests.GuidedTestSetupEcu, restore);
    // Owed to its ECU, whatever generation of its values is held: made for
    // the connected ECU when that is the one, else from the set-up's values,
    // which reach no other ECU (offline they go into the image alone).
    const ConnectedEcu& connected = state_.link.Connected;
    const ConnectedEcu madeFrom = isEcuOf(requests.GuidedTestSetupEcu, connected)
                                      ? connected
                                      : ConnectedEcu {requests.GuidedTestSetupEcu, setupGeneration_};
    requests.Block15RestoreDue = false;
    // There is an entry to dereference because the restore was recorded just above for this same
    // ECU.
    postedRestore_ = *owedBlock15RestoreOf(requests, madeFrom);
    writeBlock15(postedRestore_, madeFrom);
}

// Compares the patches as well as the request number, because different block-15 writes share that
// number. An empty list counts as not waiting, which is what clearing a posted list relies on.
bool Wizard::waitsInMailbox(const QList<ParamPatch>& patches) const
{
    return !patches.isEmpty() && state_.link.PendingRequest == REQ_WRITE_BLK15
        && state_.requests.Block15Patches == patches;
}

bool Wizard::restoreWaitsInMailbox() const
{
    // Nothing else can be posted before the restore is served.
    return waitsInMailbox(postedRestore_);
}

// Returns true only when a restore is owed and the user answers No, so the close goes on in the
// other cases.
bool Wizard::closeRefusedOverOwedRestore()
{
    // The owed restore goes out only at the next connection; a close now
    // leaves the test's set-up in the ECU.
    if (state_.requests.Block15RestoresOwed.isEmpty())
        return false;
    const ClsLingue& d = state_.language.LanguageDictionary;
    // Looked up here, because entry() depends on the base that load() sets.
    const int marker = d.findEntry(QStringLiteral("[Frm_Wizard]"));
    const QString question = marker < 0 ? QString() : d.currentText(marker + OwedRestoreQuestion);
    return state_.prompts.showMessage(state_.edition.windowTitle, question, UserPrompts::Icon::Question,
                                      UserPrompts::Buttons::YesNo)
        == UserPrompts::Answer::No;
}

// Ends a running wizard when the connection is gone. A set-up that reached the ECU is not restored
// now but recorded as owed, and the return value tells whether a wizard was running.
bool Wizard::endWithTheConnection()
{
    if (state_.startup.values.WizardActive == 0)
        return false;
    noteWhereTheSetupWent();
    // Steps 40 to 43 give 4 and 60 to 62 give 6; idle learning gives 15 or 20, which is no test
    // and takes the plain close below.
    const int test = Step / 10;
    // Decided before setupHeld_ is cleared, and used again for the notice after the dialog has
    // closed.
    const bool setupOwed = setupHeld_ && setupReachedEcu() && (test == 4 || test == 6);
    if (setupOwed) {
        QList<ParamPatch> restore;
        if (test == 4) {
            restore = {{SavedPressureSettings[0], SetupPressureFirst, 0}, {SavedPressureSettings[1], SetupPressureSecond, 0}};
        } else {
            for (int i = 0; i < 8; ++i)
                restore.append({SavedTestFlags[size_t(i)], FirstTestFlag + i, 0});
        }
        oweBlock15Restore(state_.requests, state_.requests.GuidedTestSetupEcu, restore);
    }
    setupHeld_ = false;
    postedSetup_.clear();
    postedRestore_.clear();
    PostPending = false;
    if (test >= 1 && test <= 6)
        abortedClose(test, LeftBeforeTheResultEntries[size_t(test - 1)]);
    else
        close();
    QString said = entry(EndedWithTheConnectionEntry);
    if (setupOwed)
        said += CRLF + CRLF + entry(SetupOwedToItsEcuEntry);
    state_.prompts.showNotice(state_.edition.windowTitle, said);
    return true;
}

// Must run before the set-up is written, since it reads the values that the set-up overwrites.
void Wizard::savePressureSettings()
{
    SavedPressureSettings = {tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, SetupPressureFirst),
                             tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, SetupPressureSecond)};
}

void Wizard::restorePressureSettings()
{
    writeRestore({{SavedPressureSettings[0], SetupPressureFirst, 0}, {SavedPressureSettings[1], SetupPressureSecond, 0}});
}

// Finds the pressure limits for the fitted sensor. The key in the ECU's settings is tried first,
// then the key from the default preset file for the fuel; TableRow stays -1 when neither is in the
// table.
void Wizard::choosePressureRow()
{
    const QList<PressureTableRow>& table = state_.diagnosis.settings.PressureTable;
    const auto find = [&](qint32 key) {
        for (int i = 0; i < table.size(); ++i)
            if (table[i].key == key)
                return i;
        return -1;
    };
    TableRow = find(tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, SensorKeyParameter));
    if (TableRow >= 0)
        return;
    // Bit 0x20 of gas parameter 33 selects the CNG preset file, otherwise the LPG one is read.
    const bool cng = (tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::GasParameters, 33) & 0x20) != 0;
    const ConfigData& paths = state_.startup.config;
    qint32 key = 0;
    ReadFileBlockParameter(state_.link, EcuBlockIndex::ExtendedSettings,
                           cng ? paths.DefaultCngPresetPath : paths.DefaultLpgPresetPath, QStringLiteral("[BLK_6]"),
                           SensorKeyParameter, key);
    TableRow = find(key);
}

// Writes a set-up, runs a procedure in the ECU, then averages the pressure against the sensor's
// table row. The ways out through Exit restore the saved settings before closing.
void Wizard::test4()
{
    QByteArray& reply = state_.requests.DiagnosisReplyText;
    switch (Step) {
    case 40:
        if (PostPending) {
            buttons(false, false, false);
            showTag();
            if (pending())
                return;
            PostPending = false;
            savePressureSettings();
            writeTestSetup({{1, SetupPressureFirst, 0}, {1, SetupPressureSecond, 0}});
            return;
        }
        buttons(true, true, true);
        showTag();
        if (ExitClicked) {
            // ExitClicked stays set while a request is pending, so the restore and the close
            // follow on a later tick without another click.
            if (!pending()) {
                restorePressureSettings();
                abortedClose(4, 56);
            }
            return;
        }
        if (NoClicked && !pending()) {
            NoClicked = false;
            if (keyOn_ && !onGas_ && engineRunning_) {
                // The No answer first changes the setting and then goes on as a Yes; the next tick
                // with a free mailbox starts the procedure, so the write is served first.
                YesClicked = true;
                const qint32 p33 = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, SetupPressureSecond);
                // Clears the two low bits and keeps the others, so 7 becomes 4.
                const QList<ParamPatch> answer {{p33 & ~0x03, SetupPressureSecond, 0}};
                if (holdsTestSetup())
                    return writeBlock15(answer);
                // A download took the set-up's place: the answer changes
                // the ECU's own values, which the exit then restores.
                savePressureSettings();
                writeTestSetup(answer);
                return;
            }
            const QString reason = !keyOn_ ? entry(9) : engineRunning_ ? entry(14) : !onGas_ ? QString() : entry(16);
            return refuse(reason);
        }
        if (YesClicked && !pending()) {
            YesClicked = false;
            if (refuseUnlessReady(true))
                return;
            reply.clear();
            postProcedure(REQ_GUIDED_TEST_3);
            SampleCount = SampleSum = TableRow = 0;
            Step = 41;
        }
        return;
    case 41:
        buttons(false, false, true);
        showTag();
        if (!reply.isEmpty()) {
            // Any reply ends at the result step by default; only the passing branch moves on to
            // the measurement in step 42.
            Step = 43;
            if (procedureByteNotZero(5)) {
                view_.Tag = entry(57) + CRLF + procedureError();
                reply.clear();
                Res = false;
            } else if (!procedureByteNotZero(6) && !procedureByteNotZero(7)) {
                view_.Tag = entry(61);
                SampleCount = SampleSum = TableRow = 0;
                Step = 42;
                // Provisional, since step 42 sets the result again from the measured pressure.
                Res = true;
            } else {
                QString text = entry(57);
                if (procedureByteNotZero(6))
                    text += CRLF + entry(58);
                if (procedureByteNotZero(7))
                    text += CRLF + entry(59);
                view_.Tag = text + CRLF + CRLF + entry(60);
                reply.clear();
                Res = false;
            }
        }
        if (ExitClicked && !pending()) {
            restorePressureSettings();
            abortedClose(4, 56);
        }
        return;
    case 42: {
        buttons(false, false, false);
        const double p = float(liveValue(state_, 33));
        view_.caption = view_.Tag + CRLF + CRLF + entry(62) + QLatin1Char(' ') + numberText(twoDecimals(p / 1000.0));
        // A value of 2500 is shown as 2.5 and sampled as 250, which is the scale the table limits
        // must use.
        if (!measure(p / 10.0))
            return;
        Step = 43;
        choosePressureRow();
        const QList<PressureTableRow>& table = state_.diagnosis.settings.PressureTable;
        // No row for the sensor (or no table) fails the test.
        Res = TableRow >= 0 && table[TableRow].min < SampleSum && SampleSum < table[TableRow].max;
        view_.Tag = entry(Res ? 63 : 64);
        return;
    }
    default:
        buttons(false, false, true);
        showTag();
        if (ExitClicked && !pending()) {
            restorePressureSettings();
            finishedClose(4);
        }
    }
}

// Averages the manifold pressure and, on a pass, writes the outcome to the ECU. The normal range
// passes at once, the confirm range only after a Yes, and other values fail.
void Wizard::test5()
{
    const DiagnosisSettings& s = state_.diagnosis.settings;
    switch (Step) {
    case 50:
        buttons(true, false, true);
        showTag();
        if (ExitClicked)
            return abortedClose(5, 65);
        if (!YesClicked)
            return;
        YesClicked = false;
        if (refuseUnlessReady(true))
            return;
        view_.Tag = entry(33);
        SampleCount = SampleSum = 0;
        Step = 51;
        return;
    case 51: {
        buttons(false, false, false);
        const double q = float(liveValue(state_, 48));
        view_.caption = view_.Tag + CRLF + CRLF + entry(66) + QLatin1Char(' ') + numberText(twoDecimals(q / 1000.0));
        if (!measure(q / 10.0))
            return;
        Step = 52;
        view_.Tag.clear();
        // The patch for a plain pass has value 0; a pass confirmed by the user changes the value
        // to 1 below.
        manifoldResult_ = {0, 5, 8};
        Res = false;
        if (s.ManifoldPressureMin <= SampleSum && SampleSum <= s.ManifoldPressureMax) {
            Res = true;
            view_.Tag = entry(67) + CRLF + entry(68);
        } else if (s.ManifoldPressureConfirmMin <= SampleSum && SampleSum <= s.ManifoldPressureConfirmMax
                   && state_.prompts.showMessage(state_.edition.windowTitle, entry(70), UserPrompts::Icon::None,
                                                 UserPrompts::Buttons::YesNo)
                       == UserPrompts::Answer::Yes) {
            Res = true;
            view_.Tag = entry(67) + CRLF + entry(69);
            manifoldResult_.value = 1;
        }
        // Only a pass is written, so a failed test leaves the ECU's setting as it was.
        PostPending = Res;
        if (!Res)
            view_.Tag = entry(71);
        return;
    }
    default:
        // The buttons stay disabled from step 51 until this write is posted, and Exit is read only
        // afterwards, so the result cannot be left unsent.
        if (PostPending) {
            if (pending())
                return;
            PostPending = false;
            writeBlock15({manifoldResult_});
            return;
        }
        buttons(false, false, true);
        showTag();
        if (ExitClicked)
            finishedClose(5);
    }
}

void Wizard::restoreTestFlags()
{
    QList<ParamPatch> patches;
    for (int i = 0; i < 8; ++i)
        patches.append({SavedTestFlags[size_t(i)], FirstTestFlag + i, 0});
    writeRestore(patches);
}

// Sets one flag per cylinder, runs a procedure and reads its reply. A failure is final here and
// not repeated as in test 3, and the old flags go back on exit.
void Wizard::test6()
{
    QByteArray& reply = state_.requests.DiagnosisReplyText;
    switch (Step) {
    case 60:
        if (PostPending) {
            buttons(false, false, false);
            showTag();
            if (pending())
                return;
            PostPending = false;
            const qint32 cylinders = tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::GasParameters, 1);
            QList<ParamPatch> setup;
            for (int i = 0; i < 8; ++i) {
                // Each flag is saved before the set-up is posted, as restoreTestFlags() has no
                // other source.
                SavedTestFlags[size_t(i)] =
                    tableValueOr(state_.link.EcuBlocks, EcuBlockIndex::ExtendedSettings, FirstTestFlag + i);
                // With 4 cylinders, parameters 15 to 18 become 1 and 19 to 22 become 0.
                setup.append({i < cylinders ? 1 : 0, FirstTestFlag + i, 0});
            }
            writeTestSetup(setup);
            return;
        }
        buttons(true, false, true);
        showTag();
        if (ExitClicked) {
            if (!pending()) {
                restoreTestFlags();
                abortedClose(6, 72);
            }
            return;
        }
        if (!YesClicked)
            return;
        YesClicked = false;
        if (refuseUnlessReady(true))
            return;
        reply.clear();
        // Posted again at the next free tick when the mailbox is busy now.
        PostPending = !postProcedure(REQ_GUIDED_TEST_2);
        SampleCount = SampleSum = SecondSum = 0;
        Step = 61;
        return;
    case 61:
        buttons(false, false, true);
        if (PostPending && !pending())
            PostPending = !postProcedure(REQ_GUIDED_TEST_2);
        showTag();
        if (!reply.isEmpty()) {
            Step = 62;
            if (procedureByteNotZero(5)) {
                view_.Tag = entry(73) + CRLF + procedureError();
                reply.clear();
                Res = false;
            } else if (!procedureByteNotZero(6) && !procedureByteNotZero(7) && !procedureByteNotZero(8)
                       && !procedureByteNotZero(9)) {
                view_.Tag = entry(82);
                Res = true;
            } else {
                QString text = entry(73);
                // Characters 6 to 13 map to texts 74 to 81, one line for each that is not zero.
                for (int k = 6; k <= 13; ++k)
                    if (procedureByteNotZero(k))
                        text += CRLF + entry(68 + k);
                view_.Tag = text;
                reply.clear();
                Res = false;
            }
        }
        if (ExitClicked && !pending()) {
            restoreTestFlags();
            abortedClose(6, 72);
        }
        return;
    default:
        buttons(false, false, true);
        showTag();
        if (ExitClicked && !pending()) {
            restoreTestFlags();
            finishedClose(6);
        }
    }
}

// Finds the operating point the engine idles at and offers to store it in the map descriptor. No
// guided test state is touched, so it leaves through close() alone.
void Wizard::idleLearning()
{
    switch (Step) {
    case 150:
        buttons(true, false, true);
        if (ExitClicked)
            return close();
        if (!YesClicked)
            return;
        YesClicked = false;
        if (liveValue(state_, 32) != 0 && !onGas_ && keyOn_) {
            Step = 151;
            SampleCount = SampleSum = TableRow = 0;
            return;
        }
        view_.caption = entry(7) + CRLF + CRLF + entry(2);
        return;
    case 151: {
        buttons(false, false, false);
        if (view_.caption != entry(13))
            view_.caption = entry(13);
        view_.progress = std::clamp(SampleCount, 0, 100);
        // Row and column are summed counting from 1, and TableRow holds the column sum here. Both
        // become means after 101 ticks.
        SampleSum += GetOperatingPointRow(state_) + 1;
        TableRow += GetOperatingPointColumn(state_) + 1;
        ++SampleCount;
        if (SampleCount <= 100)
            return;
        SampleSum = roundHalfEvenToInt(double(SampleSum) / 101.0);
        TableRow = roundHalfEvenToInt(double(TableRow) / 101.0);
        const qint32 r = SampleSum;
        const qint32 c = TableRow;
        // A mean outside these rows and columns offers nothing to store and ends in step 200,
        // where only Exit works.
        if (r >= 1 && r <= 14 && c >= 1 && c <= 7) {
            // The texts show the upper neighbour of the mean: row 3 with a band width of 500 gives
            // 4 * 500 / 1000 = 2, and column 2 gives 3 * 512 = 1536.
            const double load = twoDecimals(double(r + 1) * state_.session.LoadBandWidth / 1000.0);
            view_.caption = entry(12) + CRLF + CRLF + entry(26) + QStringLiteral(": ") + numberText(load) + CRLF
                + entry(27) + QStringLiteral(": ") + QString::number((c + 1) * 512) + CRLF + CRLF + entry(10);
            view_.yesCaption = entry(5);
            Step = 152;
        } else {
            view_.caption = entry(29);
            Step = 200;
        }
        return;
    }
    case 152: {
        buttons(true, true, false);
        // The click is kept while a request is pending and acted on at the first free tick.
        if (!(YesClicked || NoClicked) || pending())
            return;
        // The edit is made on a copy, padded to full length so that the two bytes set below exist;
        // the held descriptor is not changed here.
        QByteArray edit = state_.map.MapDescriptor;
        if (edit.size() < MapDescriptorLength)
            edit.resize(MapDescriptorLength, '\0');
        // No stores 0 in both bytes, which cannot be confused with a learned point because those
        // start at 1.
        edit[11] = char(YesClicked ? SampleSum : 0);
        edit[5] = char(YesClicked ? TableRow : 0);
        YesClicked = NoClicked = false;
        stageAndPost(state_.link, *state_.forms.FrmUpdate, REQ_WRITE_MAP_DESC, true,
                     [&] { state_.map.MapDescriptorEdit = edit; }, state_.link.Connected);
        return close();
    }
    default:
        buttons(false, false, true);
        if (ExitClicked)
            close();
    }
}

// Marks the wizard active after starting it; close() clears the mark again.
void StartGuidedWizard(CoreContext& state, qint16 step, const QString& title)
{
    state.forms.FrmWizard->startWizard(step, title);
    state.startup.values.WizardActive = 1;
}

// Starts idle learning at step 150 with an empty title, as load() sets that step's captions
// itself.
void CmdWizNOOBDMin_Click(CoreContext& state)
{
    if (!state.forms.FrmWizard->refuseStart())
        StartGuidedWizard(state, 150, QString());
}
