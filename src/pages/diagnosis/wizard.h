#pragma once

#include "link/ecu_identity.h"
#include "link/param_patch.h"

#include <QList>
#include <QString>

#include <array>

struct CoreContext;

// What the wizard does outside its own state: the refusal sound and closing
// its dialog.
class WizardHost {
public:
    virtual ~WizardHost() = default;
    virtual void beep() = 0;
    virtual void closeDialog() = 0;
};

// The dialog as the installer sees it, kept as data so the steps are tested
// without widgets.
struct WizardView {
    enum Button { Yes = 0, No = 1, Exit = 2 };
    std::array<bool, 3> enabled {};
    QString Tag;      // the current instruction text
    QString caption;  // what the instruction label shows
    int progress = 0; // Prog_Bar, 0..100
    QString yesCaption, noCaption, exitCaption;
    QString windowCaption;
};

// The guided diagnosis wizard's step machine: tests 1 to 6 (steps 10..62)
// and the idle learning without OBD (steps 150..200). One tick per display
// tick; clicks only raise flags the next tick consumes.
class Wizard {
public:
    Wizard(CoreContext& state, WizardHost& host) : state_(state), host_(host) {}

    // The dialog's load for the Step and TitleDia the starter set.
    void load();
    void TMR_Wizard_Proc();

    const WizardView& view() const { return view_; }
    // Test 4 or 6 has its set-up in the image it was written to (the ECU or
    // the offline copy) and the restore is not posted yet.
    bool holdsTestSetup() const { return setupHeld_ && !setupImageReplaced(); }
    // The restore posted by the last exit of test 4 or 6 is not served yet.
    bool restoreWaitsInMailbox() const;
    // With a restore still owed to the ECU, asks whether to close all the
    // same; true when the installer answers No.
    bool closeRefusedOverOwedRestore();
    // The running test can go on with no ECU it was made on (a search runs,
    // or a download read another connection): it ends at once, left before
    // its result. A set-up of test 4 or 6 that reached the
    // ECU is owed back to that ECU, written at its next connection. The
    // notice says so. False when no test was running.
    bool endWithTheConnection();

    qint16 Step = 0;
    QString TitleDia;
    bool Res = false;
    bool AbletoExit = false;
    bool YesClicked = false;
    bool NoClicked = false;
    bool ExitClicked = false;

    qint32 DictionaryBase = -1;
    qint32 SampleCount = 0;
    qint32 SampleSum = 0;
    qint32 SecondSum = 0;
    qint32 TableRow = 0;
    bool ShowLiveVoltage = false;
    bool PostPending = false;
    std::array<qint32, 2> SavedPressureSettings {};
    std::array<qint32, 8> SavedTestFlags {};

private:
    QString entry(int offset) const;
    void buttons(bool yes, bool no, bool exit);
    void showTag();
    void refuse(const QString& reason);
    bool refuseUnlessReady(bool needsEngine);
    bool measure(double sample);
    bool measureTwo(double first, double second);
    QString liveVoltageLine() const;
    void close();
    void abortedClose(int test, int textEntry);
    void finishedClose(int test);
    void writeBlock15(const QList<ParamPatch>& patches);
    void writeBlock15(const QList<ParamPatch>& patches, const ConnectedEcu& madeFrom);
    bool postProcedure(qint32 request);
    bool procedureByteNotZero(int character) const;
    QString procedureError() const;
    bool pending() const;

    void test1();
    void test2();
    void test3();
    void test4();
    void test5();
    void test6();
    void idleLearning();
    void restorePressureSettings();
    void restoreTestFlags();
    void savePressureSettings();
    void writeTestSetup(const QList<ParamPatch>& setup);
    void noteWhereTheSetupWent();
    bool setupReachedEcu() const;
    bool setupImageReplaced() const;
    bool waitsInMailbox(const QList<ParamPatch>& patches) const;
    void writeRestore(const QList<ParamPatch>& restore);
    void choosePressureRow();

    CoreContext& state_;
    WizardHost& host_;
    WizardView view_;
    bool setupHeld_ = false;
    // The generation of the ECU's values the set-up was made from.
    quint32 setupGeneration_ = 0;
    QList<ParamPatch> postedSetup_;
    QList<ParamPatch> postedRestore_;
    quint32 writesBeforeSetup_ = 0;
    quint32 replacementsBeforeSetup_ = 0;
    // Settled once the set-up's write has been served.
    bool setupServed_ = false;
    bool setupWentToEcu_ = false;
    ParamPatch manifoldResult_ {0, 5, 8};
    bool keyOn_ = false;
    bool engineRunning_ = false;
    bool onGas_ = false;
};

// The starters: a guided test from the diagnosis page, the idle learning from
// the OBD page's button. Each shows the dialog, then marks the wizard active.
void StartGuidedWizard(CoreContext& state, qint16 step, const QString& title);
void CmdWizNOOBDMin_Click(CoreContext& state);
