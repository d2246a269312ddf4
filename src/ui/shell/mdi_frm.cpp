#include "ui/shell/mdi_frm.h"
#include "ui/shell/ecu_view_walk.h"

#include "session/session_tick.h"
#include "shell/page_entry/page_preparation.h"
#include "shell/connection_icon.h"
#include "shell/display_tick.h"
#include "shell/main_layout.h"
#include "shell/page_switch.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "ui/controls/center_form.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/twips_geometry.h"
#include "ui/controls/windows_color.h"
#include "ui/compensation/frm_selezalim.h"
#include "ui/diagnosis/frm_wizard.h"
#include "ui/logger/frm_expert.h"
#include "ui/logger/frm_replay.h"
#include "ui/map/frm_abilautoadat.h"
#include "ui/obd/frm_initobd.h"
#include "ui/scantool/frm_tester.h"
#include "ui/obd/frm_calcolovacuum.h"
#include "ui/obd/frm_mappetta.h"
#include "ui/obd/frm_obd_mobile.h"
#include "ui/shell/child_forms.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/frm_vepportsearch.h"
#include "ui/startup/form_helpers.h"
#include "ui/startup/frm_bivalente.h"
#include "ui/startup/frm_enter_value.h"
#include "forms/frm_archiviodatiinstallatore_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_prima_ops.h"
#include "forms/frm_vepconnected_ops.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>

namespace {

// The order in which the load hides, and thereby loads, the child forms.
constexpr ShellForm LoadOrder[] {
    ShellForm::FRM_VEPMain, ShellForm::FRM_VEPMap, ShellForm::FRM_VEPMenu, ShellForm::ParamTopBar,
    ShellForm::FRM_VEPMenuTop2, ShellForm::FRM_VEPDashBoard, ShellForm::FRM_VEPPortSearch,
    ShellForm::FRM_VEPLanguage, ShellForm::FRM_VEPConnected, ShellForm::FRM_VEPCommutazione,
    ShellForm::FRM_VEPCarburazione, ShellForm::FRM_VEPDiagnosi, ShellForm::FRM_VEPSensori,
    ShellForm::FRM_VEPGestione, ShellForm::FRM_VEPLoadSave, ShellForm::FrmCommutatore, ShellForm::FrmMisc,
    ShellForm::FrmLogger, ShellForm::FrmInjSetPopUp, ShellForm::FrmRetta, ShellForm::FrmError,
    ShellForm::FrmFirmware, ShellForm::FrmCompensa, ShellForm::FrmAutoTuning, ShellForm::FRM_VEPLambda,
    ShellForm::FrmObd, ShellForm::FrmMatrix, ShellForm::FrmSeqInj,
};

constexpr quint32 ClientBackColor = 0x777777;

// A tool window's own close: it lets go of what it holds (a replay, the
// expert lines, the main window it disabled). A viewer that closes deletes
// itself later, never inside the tick that closes.
void closeToolWindow(QWidget* window)
{
    if (window && window->isVisible())
        window->close();
}
constexpr int BusyPointer = 11;

}

MDIFrm::MDIFrm(ProgramState& state)
    : state_(state), timer1_(state.clock), timer2_(state.clock), closeServices_(systemCloseServices(state))
{
    setObjectName(QStringLiteral("MDIFrm"));
    setWindowTitle(state.edition.windowTitle + state.edition.versionText);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("MDIClient"));
    client_->setAutoFillBackground(true);
    QPalette background = client_->palette();
    background.setColor(QPalette::Window, fromWindowsColor(ClientBackColor));
    client_->setPalette(background);
    setCentralWidget(client_);

    timer1_.setInterval(50);
    timer2_.setInterval(100);
    connect(&timer1_, &ProgramTimer::timeout, this, [this] { Timer1_Timer(state_); });
    connect(&timer2_, &ProgramTimer::timeout, this, [this] { Timer2_Timer(state_); });
}

MDIFrm::~MDIFrm()
{
    timer1_.stop();
    timer2_.stop();
    if (busyPointer_)
        QApplication::restoreOverrideCursor();
    // A form that hides calls back into this window: let it do so while the
    // window is still whole, not from the base class's teardown.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->hide();
    // The child forms go with the window; the registry must not keep them.
    for (auto undo = registryUndo_.crbegin(); undo != registryUndo_.crend(); ++undo)
        (*undo)();
}

void MDIFrm::Load()
{
    setWindowIcon(FrmBivalenteIcon(state_.edition));
    state_.shell.IconTickCount = 0;
    state_.shell.IconFrameIndex = 0;
    // Without a window manager (a kiosk session, a bare X server) nobody
    // maximises the window: it takes the screen's room itself first.
    if (const QScreen* place = screen())
        setGeometry(place->availableGeometry());
    showMaximized();
    QCoreApplication::processEvents();

    createChildForms();
    loadChildForms();
    ecuViews_ = std::make_unique<EcuViewWalk>();
    EcuViewsOps* const previousViews = state_.forms.EcuViews;
    state_.forms.EcuViews = ecuViews_.get();
    registryUndo_.append([this, previousViews] { state_.forms.EcuViews = previousViews; });
    pagePreparation_ = std::make_unique<PagePreparation>(state_);
    PagePreparationOps* const previousPreparation = state_.forms.PagePreparation;
    state_.forms.PagePreparation = pagePreparation_.get();
    registryUndo_.append([this, previousPreparation] { state_.forms.PagePreparation = previousPreparation; });
    // The OBD search dialog is a tool window of this window and goes with it.
    FrmInitObdOps* const previousInitObd = state_.forms.FrmInitObd;
    state_.forms.FrmInitObd = new FrmInitObd(state_, this);
    registryUndo_.append([this, previousInitObd] { state_.forms.FrmInitObd = previousInitObd; });
    // The scan tool is one more tool window of this window.
    FrmTesterOps* const previousTester = state_.forms.FrmTester;
    state_.forms.FrmTester = new FrmTester(state_, this);
    registryUndo_.append([this, previousTester] { state_.forms.FrmTester = previousTester; });
    // The replay and expert data windows are tool windows of this window too.
    FrmReplayOps* const previousReplay = state_.forms.FrmReplay;
    state_.forms.FrmReplay = new FrmReplay(state_, this);
    registryUndo_.append([this, previousReplay] { state_.forms.FrmReplay = previousReplay; });
    FrmExpertOps* const previousExpert = state_.forms.FrmExpert;
    state_.forms.FrmExpert = new FrmExpert(state_, this);
    registryUndo_.append([this, previousExpert] { state_.forms.FrmExpert = previousExpert; });
    // The OBD tool windows: the viewer and the prompt belong to this window,
    // the mini-window to none.
    FrmMappettaOps* const previousMappetta = state_.forms.FrmMappetta;
    state_.forms.FrmMappetta = new FrmMappetta(state_, this);
    registryUndo_.append([this, previousMappetta] { state_.forms.FrmMappetta = previousMappetta; });
    FrmCalcoloVacuumOps* const previousVacuum = state_.forms.FrmCalcoloVacuum;
    state_.forms.FrmCalcoloVacuum = new FrmCalcoloVacuum(state_, this);
    registryUndo_.append([this, previousVacuum] { state_.forms.FrmCalcoloVacuum = previousVacuum; });
    Frm_OBD_MobileOps* const previousMobile = state_.forms.Frm_OBD_Mobile;
    obdMobile_ = std::make_unique<Frm_OBD_Mobile>(state_, this);
    state_.forms.Frm_OBD_Mobile = obdMobile_.get();
    registryUndo_.append([this, previousMobile] { state_.forms.Frm_OBD_Mobile = previousMobile; });
    // So is the adaptivity warning, whose reminder sits by the live-values strip.
    FrmAbilAutoAdatOps* const previousAbilAutoAdat = state_.forms.FrmAbilAutoAdat;
    state_.forms.FrmAbilAutoAdat = new FrmAbilAutoAdat(state_, this, [this] {
        const QWidget* strip = form(ShellForm::FRM_VEPDashBoard);
        return strip ? strip->mapToGlobal(QPoint(0, 0)) : mapToGlobal(QPoint(0, 0));
    });
    registryUndo_.append([this, previousAbilAutoAdat] { state_.forms.FrmAbilAutoAdat = previousAbilAutoAdat; });
    // The guided wizard is a window of its own beside this one.
    FrmWizardOps* const previousWizard = state_.forms.FrmWizard;
    auto* wizard = new FrmWizard(state_, this);
    state_.forms.FrmWizard = wizard;
    forms_[std::size_t(ShellForm::FrmWizard)] = wizard;
    registryUndo_.append([this, previousWizard, wizard] {
        state_.forms.FrmWizard = previousWizard;
        forms_[std::size_t(ShellForm::FrmWizard)] = nullptr;
        delete wizard;
    });
    // The fuel-supply chooser opens over this window, afresh each time.
    FrmSelezAlimOps* const previousChooser = state_.forms.FrmSelezAlim;
    fuelSupplyChooser_ = std::make_unique<FuelSupplyChooser>(state_, *this);
    state_.forms.FrmSelezAlim = fuelSupplyChooser_.get();
    registryUndo_.append([this, previousChooser] { state_.forms.FrmSelezAlim = previousChooser; });
    loaded_ = true;
    MDIForm_Resize();
    for (ShellForm f : {ShellForm::FrmUpdate, ShellForm::FRM_VEPMenu, ShellForm::FRM_VEPConnected})
        showForm(f);
    state_.forms.FRM_VEPConnected->ShowStatePicture(OfflinePicture);

    presetStartValues(state_);
    SelezioneScheda(Pages::StartMenu);
    state_.forms.FrmMisc->ElencaSelezionaLingue();
    if (ticksOnTimers_) {
        timer1_.start();
        timer2_.start();
    }
    state_.forms.FrmPrima->SetFADEME(true);
    state_.session.Hooks->FillInjectorTypeLists(state_);
}

void MDIFrm::createChildForms()
{
    for (ShellForm f : childFormsInCreationOrder()) {
        const TextFitBatch fitOnceBuilt(*this);
        forms_[std::size_t(f)] = createChildForm(f, state_, client_, registryUndo_);
    }
}

void MDIFrm::loadChildForms()
{
    for (ShellForm f : LoadOrder)
        hideForm(f);
}

void MDIFrm::SetMousePointer(int pointer)
{
    const bool busy = pointer == BusyPointer;
    if (busy == busyPointer_)
        return;
    busyPointer_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MDIFrm::SelezioneScheda(int page)
{
    ::SelezioneScheda(state_, *this, page);
}

void MDIFrm::AbilitaDisabilitaForm(bool enabled)
{
    ::AbilitaDisabilitaForm(state_, *this, enabled);
}

void MDIFrm::AbilitaTastiNautici()
{
    ::AbilitaTastiNautici(state_);
}

void MDIFrm::AggiornaIconaConnessione()
{
    ::AggiornaIconaConnessione(state_);
}

void MDIFrm::MDIForm_Resize()
{
    ::MDIForm_Resize(state_.shell, *this);
}

void MDIFrm::ResizaFormPese()
{
    ::ResizaFormPese(state_.shell, *this);
}

int MDIFrm::MDIForm_QueryUnload(int unloadMode)
{
    return ::MDIForm_QueryUnload(state_, *this, unloadMode, closeServices_);
}

void MDIFrm::Unload()
{
    // Called from inside the session tick: the forms are only hidden here and
    // destroyed with the window once the event loop has ended.
    closingByProgram_ = true;
    close();
}

void MDIFrm::closeEvent(QCloseEvent* event)
{
    const int mode = closingByProgram_ ? UnloadByProgram : UnloadByUser;
    closingByProgram_ = false;
    if (MDIForm_QueryUnload(mode) != 0) {
        event->ignore();
        return;
    }
    timer1_.stop();
    timer2_.stop();
    event->accept();
}

void MDIFrm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (loaded_)
        MDIForm_Resize();
}

TwipsSize MDIFrm::outerSize() const
{
    return pixelSizeToTwips(frameGeometry().size());
}

QWidget* MDIFrm::form(ShellForm f) const
{
    const int i = static_cast<int>(f);
    return i >= 0 && i < ShellFormCount ? forms_[std::size_t(i)] : nullptr;
}

void MDIFrm::showForm(ShellForm f)
{
    if (QWidget* w = form(f))
        w->show();
}

void MDIFrm::hideForm(ShellForm f)
{
    if (QWidget* w = form(f))
        w->hide();
}

void MDIFrm::bringToFront(ShellForm f)
{
    if (QWidget* w = form(f))
        w->raise();
}

void MDIFrm::moveForm(ShellForm f, const TwipsRect& rect)
{
    if (QWidget* w = form(f))
        w->setGeometry(twipsToPixelRect(rect));
}

TwipsRect MDIFrm::formRect(ShellForm f) const
{
    if (QWidget* w = form(f))
        return pixelRectToTwips(w->geometry());
    return {};
}

void MDIFrm::setFormEnabled(ShellForm f, bool enabled)
{
    if (QWidget* w = form(f))
        w->setEnabled(enabled);
}

void MDIFrm::centerOverWindow(ShellForm f)
{
    if (QWidget* w = form(f))
        CenterFormOnForm(*w, *this);
}

void MDIFrm::unloadForm(ShellForm f)
{
    switch (f) {
    case ShellForm::FrmEnterValue: UnloadEnterValueDialog(*this); return;
    case ShellForm::Frm_OBD_Mobile:
        if (obdMobile_)
            obdMobile_->Unload();
        return;
    case ShellForm::FrmReplay: closeToolWindow(dynamic_cast<QWidget*>(state_.forms.FrmReplay)); return;
    case ShellForm::FrmExpert: closeToolWindow(dynamic_cast<QWidget*>(state_.forms.FrmExpert)); return;
    case ShellForm::FrmArchivioDatiInstallatore:
        closeToolWindow(dynamic_cast<QWidget*>(state_.forms.FrmArchivioDatiInstallatore));
        return;
    default: break;
    }
    QWidget* w = form(f);
    if (!w)
        return;
    if (auto* bar = qobject_cast<MenuBarForm*>(w))
        bar->Unload();
    else if (auto* banner = qobject_cast<FRM_VEPPortSearch*>(w))
        banner->Unload();
    else
        w->hide();
}

void MDIFrm::setDisplayTickEnabled(bool enabled)
{
    if (enabled && ticksOnTimers_)
        timer2_.start();
    else
        timer2_.stop();
}

void MDIFrm::applyFontToWindow()
{
    // The window itself holds no control with a font; its child forms apply
    // the program font themselves and must not inherit a change from here.
}

std::unique_ptr<MDIFrm> CreateMainWindow(ProgramState& state)
{
    auto window = std::make_unique<MDIFrm>(state);
    state.forms.MDIFrm = window.get();
    return window;
}
