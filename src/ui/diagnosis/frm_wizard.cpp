/*
 * Connects the guided diagnosis dialog with the wizard model. A click on yes or no, and on exit
 * outside an ECU search, just sets a flag in the model; the next TMR_Wizard_Proc tick lets the
 * model act on it, and showView then copies the model's view into the controls. startWizard hands
 * over step and title, loads the model and shows the window. The refuse methods return true when
 * their caller has to give up what it was about to do, because of a test set-up still held or a
 * search under way.
 */
#include "ui/diagnosis/frm_wizard.h"

#include "program/program_state.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>

namespace {

constexpr TwipsSize DesignSize {8610, 4725};
const QString DesignFace = QStringLiteral("Comic Sans MS");

} // namespace

FrmWizard::FrmWizard(ProgramState& state, QWidget* mainWindow)
    : DesignForm(DesignSize), state_(state), wizard_(state, *this), beep_([] { QApplication::beep(); })
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::CustomizeWindowHint);
    setObjectName(QStringLiteral("FrmWizard"));
    setBackground(QColor(0xE0, 0xE0, 0xE0));
    setFixedSize(size());
    if (mainWindow) {
        setWindowIcon(mainWindow->windowIcon());
        // winId creates the native window now; without it windowHandle would still be null here
        // and could not take a transient parent.
        winId();
        if (mainWindow->windowHandle())
            windowHandle()->setTransientParent(mainWindow->windowHandle());
    }
    buildDesign(*this, designLayout(), designTable());
    Prog_Bar->setRange(0, 100);
    Prog_Bar->setValue(0);
    slot_.hold(state_.forms.FrmWizard, this);
}

QList<DesignRow<FrmWizard>> FrmWizard::designTable()
{
    using F = FrmWizard;
    using namespace DesignFlags;
    // The three answers share one width and differ in their left edge: 120, 2940 and 5760 with a
    // width of 2715 leave gaps of 105 twips, and 5760 + 2715 = 8475 ends level with the white
    // shape above, at 120 + 8355.
    const auto answer = [](const DesignSlot<F, LvButton>& slot, double left, const QString& caption) {
        return button(slot, {left, 3000, 2715, 615}, LvButton::Mode::Command, 0, 14.25)
            .inFace(DesignFace)
            .flagged(Bold | FixedFont)
            .showing(caption);
    };
    return {
        shape(unnamed<F, DashboardShape>(), {120, 120, 8355, 2775}, DashboardShape::Kind::RoundedRectangle,
              QColor(Qt::white), Qt::black, 2),
        label(slot(&F::TXT_Istruzioni, "TXT_Istruzioni"), {240, 300, 8115, 2415}, 14.25,
              Bold | Centre | Wrap | FixedFont)
            .inFace(DesignFace)
            .showing(QStringLiteral("***")),
        answer(slot(&F::CMD_Ex, "CMD_Ex"), 120, QStringLiteral("Esci"))
            .onClick([](F& f) { f.exitClicked(); }),
        answer(slot(&F::CMD_No, "CMD_No"), 2940, QStringLiteral("No"))
            .onClick([](F& f) { f.wizard_.NoClicked = true; }),
        answer(slot(&F::CMD_Si, "CMD_Si"), 5760, QStringLiteral("S\u00EC"))
            .onClick([](F& f) { f.wizard_.YesClicked = true; }),
        control<QProgressBar>(slot(&F::Prog_Bar, "Prog_Bar"), {120, 3720, 8355, 495}),
    };
}

void FrmWizard::startWizard(qint16 step, const QString& title)
{
    // Step and title are set before load runs, so that it finds the new test's values.
    wizard_.Step = step;
    wizard_.TitleDia = title;
    drawnFrom(state_.link.Connected);
    // Also over a running test: tests 4 and 6 save the ECU's values and
    // write their set-up only from their load.
    wizard_.load();
    // Only a hidden dialog is given its font and centred; one that is already up stays where the
    // user has moved it.
    if (!isVisible()) {
        SetTopmost(*this, -1);
        ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    // The view is copied before the window appears, so it does not open with the previous test's
    // texts.
    showView();
    show();
}

void FrmWizard::TMR_Wizard_Proc()
{
    drawnFrom(state_.link.Connected);
    // The model can hide the dialog during this step through closeDialog, so visibility is asked
    // afterwards.
    wizard_.TMR_Wizard_Proc();
    if (isVisible())
        showView();
}

void FrmWizard::showView()
{
    const WizardView& v = wizard_.view();
    // The order must match the view's enabled list: 0 is yes, 1 is no, 2 is exit.
    LvButton* const buttons[3] {CMD_Si, CMD_No, CMD_Ex};
    for (int i = 0; i < 3; ++i) {
        // Here and below a control is written only when its value differs, so a tick without news
        // neither repaints nor fits the text again.
        if (buttons[i]->isEnabled() != v.enabled[size_t(i)])
            buttons[i]->setEnabled(v.enabled[size_t(i)]);
    }
    if (TXT_Istruzioni->text() != v.caption)
        setFittedText(TXT_Istruzioni, v.caption);
    if (Prog_Bar->value() != v.progress)
        Prog_Bar->setValue(v.progress);
    if (CMD_Si->caption() != v.yesCaption)
        CMD_Si->setCaption(v.yesCaption);
    if (CMD_No->caption() != v.noCaption)
        CMD_No->setCaption(v.noCaption);
    if (CMD_Ex->caption() != v.exitCaption)
        CMD_Ex->setCaption(v.exitCaption);
    if (windowTitle() != v.windowCaption)
        setWindowTitle(v.windowCaption);
}

void FrmWizard::showConnection()
{
    // A search or going offline leaves the test up (its Exit gives the
    // set-up back); a download ends one made on other values.
    if (state_.link.Connected.ecu != EcuIdentity {} && shownFrom() != state_.link.Connected)
        wizard_.endWithTheConnection();
    drawnFrom(state_.link.Connected);
}

void FrmWizard::exitClicked()
{
    // The steps wait for the search to end; the installer learns at once.
    if (state_.session.SearchingForEcu)
        wizard_.endWithTheConnection();
    else
        wizard_.ExitClicked = true;
}

bool FrmWizard::refuseWhileTheSetupIsHeld()
{
    if (!isVisible() || !wizard_.holdsTestSetup())
        return false;
    beep_();
    raise();
    activateWindow();
    return true;
}

// The mailbox check does not depend on the dialog being visible, unlike refuseWhileTheSetupIsHeld,
// which answers false for a hidden one.
bool FrmWizard::refuseInstallerClose()
{
    // Closing drops whatever the mailbox still holds.
    if (wizard_.restoreWaitsInMailbox()) {
        beep_();
        return true;
    }
    return refuseWhileTheSetupIsHeld() || wizard_.closeRefusedOverOwedRestore();
}

bool FrmWizard::refuseWhileSearching()
{
    if (!state_.session.SearchingForEcu)
        return false;
    beep_();
    return true;
}

bool FrmWizard::refuseStart()
{
    // A set-up posted with no ECU connected would go into the ECU found.
    return refuseWhileSearching() || refuseWhileTheSetupIsHeld();
}

void FrmWizard::closeEvent(QCloseEvent* event)
{
    // Guards the title bar's close button. The model's own closeDialog calls hide, which sends no
    // close event and so does not pass through here.
    if (!wizard_.AbletoExit) {
        event->ignore();
        beep_();
        return;
    }
    QWidget::closeEvent(event);
}
