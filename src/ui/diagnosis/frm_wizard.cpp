#include "ui/diagnosis/frm_wizard.h"

#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/startup/form_helpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>

namespace {

QFont wizardFont(double points)
{
    QFont f(QStringLiteral("Comic Sans MS"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

}

FrmWizard::FrmWizard(ProgramState& state, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      state_(state), wizard_(state, *this), beep_([] { QApplication::beep(); })
{
    setObjectName(QStringLiteral("FrmWizard"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    setPalette(pal);
    setFixedSize(twipsToPixels(8610), twipsToPixels(4725));
    if (mainWindow) {
        setWindowIcon(mainWindow->windowIcon());
        winId();
        if (mainWindow->windowHandle())
            windowHandle()->setTransientParent(mainWindow->windowHandle());
    }
    auto* frame = new DashboardShape(DashboardShape::Kind::RoundedRectangle, this);
    frame->setFill(Qt::white);
    frame->setOutline(Qt::black, 2);
    frame->setGeometry(twipsToPixels(120), twipsToPixels(120), twipsToPixels(8355), twipsToPixels(2775));
    TXT_Istruzioni = new QLabel(QStringLiteral("***"), this);
    TXT_Istruzioni->setObjectName(QStringLiteral("TXT_Istruzioni"));
    TXT_Istruzioni->setAlignment(Qt::AlignCenter);
    TXT_Istruzioni->setWordWrap(true);
    TXT_Istruzioni->setFont(wizardFont(14.25));
    TXT_Istruzioni->setGeometry(twipsToPixels(240), twipsToPixels(300), twipsToPixels(8115), twipsToPixels(2415));
    CMD_Ex = button(120);
    CMD_No = button(2940);
    CMD_Si = button(5760);
    CMD_Ex->setCaption(QStringLiteral("Esci"));
    CMD_No->setCaption(QStringLiteral("No"));
    CMD_Si->setCaption(QStringLiteral("S\u00EC"));
    connect(CMD_Si, &LvButton::clicked, this, [this] { wizard_.YesClicked = true; });
    connect(CMD_No, &LvButton::clicked, this, [this] { wizard_.NoClicked = true; });
    connect(CMD_Ex, &LvButton::clicked, this, [this] { wizard_.ExitClicked = true; });
    Prog_Bar = new QProgressBar(this);
    Prog_Bar->setRange(0, 100);
    Prog_Bar->setValue(0);
    Prog_Bar->setGeometry(twipsToPixels(120), twipsToPixels(3720), twipsToPixels(8355), twipsToPixels(495));
}

FrmWizard::~FrmWizard()
{
    static FrmWizardOps idle;
    if (state_.forms.FrmWizard == this)
        state_.forms.FrmWizard = &idle;
}

LvButton* FrmWizard::button(int left)
{
    auto* b = new LvButton(this);
    b->setFont(wizardFont(14.25));
    b->setGeometry(twipsToPixels(left), twipsToPixels(3000), twipsToPixels(2715), twipsToPixels(615));
    return b;
}

void FrmWizard::startWizard(qint16 step, const QString& title)
{
    wizard_.Step = step;
    wizard_.TitleDia = title;
    // Also over a running test: tests 4 and 6 save the ECU's values and
    // write their set-up only from their load.
    wizard_.load();
    if (!isVisible()) {
        SetTopmost(*this, -1);
        ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    showView();
    show();
}

void FrmWizard::TMR_Wizard_Proc()
{
    wizard_.TMR_Wizard_Proc();
    if (isVisible())
        showView();
}

void FrmWizard::showView()
{
    const WizardView& v = wizard_.view();
    LvButton* const buttons[3] {CMD_Si, CMD_No, CMD_Ex};
    for (int i = 0; i < 3; ++i) {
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

bool FrmWizard::refuseWhileTheSetupIsHeld()
{
    if (!isVisible() || !wizard_.holdsTestSetup())
        return false;
    beep_();
    raise();
    activateWindow();
    return true;
}

bool FrmWizard::refuseInstallerClose()
{
    // Closing drops whatever the mailbox still holds.
    if (wizard_.restoreWaitsInMailbox()) {
        beep_();
        return true;
    }
    return refuseWhileTheSetupIsHeld() || wizard_.closeRefusedOverOwedRestore();
}

bool FrmWizard::refuseStart() { return refuseWhileTheSetupIsHeld(); }

void FrmWizard::closeEvent(QCloseEvent* event)
{
    if (!wizard_.AbletoExit) {
        event->ignore();
        beep_();
        return;
    }
    QWidget::closeEvent(event);
}
