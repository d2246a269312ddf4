/*
 * Builds the page from a table of rows and turns its buttons into changes of the session state; OK
 * is the exception and runs the update inside the click. Update sets FirmwareUpdatePhase to 1, OK
 * does nothing unless the session is in its FirmwareUpdate state, and Cancel frees the bars and
 * sets the phase to 2. Texts, enabled states and the progress bar come in through the setters,
 * with the bar's width kept in design twips. updateRunning_ links the OK click with the key
 * handler, so that Esc during a run leaves the bars disabled.
 */
#include "ui/config/frm_firmware.h"

#include "config/firmware_update.h"
#include "lang/cls_lingue.h"
#include "shell/page_table.h"
#include "program/program_state.h"
#include "program/start_routine.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_vepmenutop2_ops.h"
#include "forms/mdi_frm_ops.h"
#include "forms/param_top_bar_ops.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>

namespace {

constexpr TwipsSize DesignSize {12000, 7005};
// Used by the step text's row and by LblBackBarWidth, so the width told to callers stays that of
// the box.
constexpr TwipsRect BackBarRect {2640, 4920, 8880, 480};
// The bar runs inside the step text's box, from its left edge plus 45.
constexpr int BarLeft = 2685, BarTop = 4980, BarHeight = 360;
constexpr double FontPoints = 9.0;
constexpr const char* Marker = "[Frm_Firmware]";

} // namespace

FrmFirmware::FrmFirmware(ProgramState& state, QWidget* parent) : DesignForm(DesignSize, parent), state_(state)
{
    setObjectName(QStringLiteral("FrmFirmware"));
    setBackground(QColor(0xDD, 0xDD, 0xDD));
    // Every control has its place once the page is first laid out.
    captions_ = buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    // The build above has filled the control pointers, which finishControls and the lines after it
    // dereference.
    finishControls();
    slot_.hold(state_.forms.FrmFirmware, this);

    CmdOldSW->setVisible(OlderProgramButtonVisible(state_.edition.isFirst(), state_.session.HardwareGeneration));
    // The page starts with Update as the one usable button; the other three wait for their
    // SetCmd...Enabled setters.
    CmdOldSW->setEnabled(false);
    CmdOk->setEnabled(false);
    CmdCancel->setEnabled(false);
    CaricaLingua();
    // Needs CaricaLingua first: it sets the offset text() counts from and loads the caption of
    // CmdUpdate that ends this message.
    SetLblMsg(text(FirmwareText::PressLeadIn) + QLatin1Char(' ') + CmdUpdate->caption());
}

namespace {

using F = FrmFirmware;
using Row = DesignRow<F>;
using namespace DesignFlags;

Row textLabel(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, unsigned flags = 0)
{
    // Wrap is added for every label, so a row names just its extra flags.
    return label(slot, rect, FontPoints, Wrap | flags);
}

Row command(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect, void (F::*click)())
{
    return button(slot, rect, LvButton::Mode::Command, 0, FontPoints).onClick(click);
}

} // namespace

QList<Row> FrmFirmware::designTable()
{
    // Rectangles are left, top, width and height in twips. The bottom buttons keep a gap of 300:
    // Update ends at 2640 + 2760 = 5400 and OK starts at 5700.
    return {
        control<QFrame>(slot(&F::SHP_Contorno, "SHP_Contorno"), {2400, 300, 9360, 6420}),
        textLabel(slot(&F::FrmInfo, "FrmInfo"), {2640, 540, 4560, 360}),
        textLabel(slot(&F::LblInfo, "LblInfo"), {2640, 960, 4560, 2520}).aligned(Qt::AlignLeft | Qt::AlignTop),
        textLabel(slot(&F::LblRelEcu, "LblRelEcu"), {7440, 960, 1800, 360}, Hidden).captionFrom({Marker, 4}),
        textLabel(slot(&F::LblRelEcu_Val, "LblRelEcu_Val"), {9360, 960, 2160, 360}, Hidden),
        textLabel(slot(&F::LblRelFle, "LblRelFle"), {7440, 1440, 1800, 360}, Hidden).captionFrom({Marker, 5}),
        textLabel(slot(&F::LblRelFle_Val, "LblRelFle_Val"), {9360, 1440, 2160, 360}, Hidden),
        command(slot(&F::CmdOldSW, "CmdOldSW"), {7440, 2640, 4080, 600}, &F::CmdOldSW_Click)
            .flagged(Hidden)
            .captionFrom({Marker, FirmwareText::OlderProgram}),
        textLabel(slot(&F::LblMsg_, "LblMsg_"), {2640, 3600, 8880, 1200}, Centre | Bold),
        textLabel(slot(&F::LblBackBar, "LblBackBar"), BackBarRect, Centre | Boxed).showing(QStringLiteral("---")),
        control<QFrame>(slot(&F::ShpBarUpDate, "ShpBarUpDate"), {BarLeft, BarTop, 45, BarHeight})
            .flagged(Hidden)
            .placedByForm(),
        command(slot(&F::CmdUpdate, "CmdUpdate"), {2640, 5760, 2760, 600}, &F::CmdUpdate_Click)
            .captionFrom({Marker, FirmwareText::Update}),
        command(slot(&F::CmdOk, "CmdOk"), {5700, 5760, 2760, 600}, &F::CmdOk_Click).captionFrom({Marker, 2}),
        command(slot(&F::CmdCancel, "CmdCancel"), {8760, 5760, 2760, 600}, &F::CmdCancel_Click)
            .captionFrom({Marker, 3}),
    };
}

// What the rows cannot say: the frame's and the bar's colours, the buttons' face.
void FrmFirmware::finishControls()
{
    SHP_Contorno->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #999999; background: transparent; }"));
    ShpBarUpDate->setStyleSheet(QStringLiteral("background-color: #3C78C8;"));
    for (LvButton* b : {CmdOldSW, CmdUpdate, CmdOk, CmdCancel})
        b->useButtonFaceBackColor();
}

// n counts from the section marker: with the marker at entry 200, text(2) reads entry 202.
QString FrmFirmware::text(int n) const { return state_.language.LanguageDictionary.currentText(offsetLingua_ + n); }

void FrmFirmware::CaricaLingua()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    const int found = dictionary.findEntry(QLatin1String(Marker), 0);
    // A missing marker leaves the earlier offset in place, which is 0 if none was ever found.
    if (found >= 0)
        offsetLingua_ = found;
    captions_.load(dictionary);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmFirmware::CaricaVersioneCentralina(const QByteArray& ecuId, const QByteArray& imageId)
{
    ShowFirmwareComparison(state_, ecuId, imageId);
}

void FrmFirmware::SetCmdOldSWEnabled(bool enabled) { CmdOldSW->setEnabled(enabled); }
void FrmFirmware::SetCmdCancelEnabled(bool enabled) { CmdCancel->setEnabled(enabled); }
void FrmFirmware::SetCmdOkEnabled(bool enabled) { CmdOk->setEnabled(enabled); }
void FrmFirmware::SetCmdUpdateEnabled(bool enabled) { CmdUpdate->setEnabled(enabled); }
void FrmFirmware::SetLblMsg(const QString& t) { setFittedText(LblMsg_, t); }
QString FrmFirmware::LblMsg() { return LblMsg_->text(); }
void FrmFirmware::SetFrmInfoCaption(const QString& t) { setFittedText(FrmInfo, t); }
void FrmFirmware::SetLblInfoCaption(const QString& t) { setFittedText(LblInfo, t); }
void FrmFirmware::SetCmdOldSWVisible(bool visible) { CmdOldSW->setVisible(visible); }

void FrmFirmware::SetVersionTexts(const QString& ecu, const QString& image)
{
    setFittedText(LblRelEcu_Val, ecu);
    setFittedText(LblRelFle_Val, image);
}

void FrmFirmware::SetLblBackBar(const QString& t) { setFittedText(LblBackBar, t); }

// The design width of 8880 twips, whatever the page's size in pixels. It is the unit
// SetShpBarUpDateWidth takes, so half progress is 4440.
int FrmFirmware::LblBackBarWidth() { return BackBarRect.width; }

void FrmFirmware::SetShpBarUpDateVisible(bool visible)
{
    ShpBarUpDate->setVisible(visible);
    // The bar lies inside the step text's box, so it has to be in front to be seen.
    ShpBarUpDate->raise();
}

// isVisible() would also be false whenever the page itself is not on screen; isHidden() answers
// for the bar's own setting.
bool FrmFirmware::ShpBarUpDateVisible() { return !ShpBarUpDate->isHidden(); }

void FrmFirmware::SetShpBarUpDateWidth(int twips)
{
    // A negative width is kept as 0. The design width is stored rather than pixels, so placeBar
    // can work it out again after a resize.
    barTwips_ = std::max(0, twips);
    placeBar();
    // Paints at once instead of waiting for the event loop, so progress shows even while a long
    // run keeps the program busy.
    ShpBarUpDate->repaint();
}

void FrmFirmware::placeBar()
{
    // Ratio of the page's size to its design size, at 15 twips to the pixel. A page 1600 pixels
    // wide gives 1600 * 15 / 12000 = 2, so a bar of 4440 twips is drawn 8880 wide. A page with no
    // size yet counts as unscaled.
    const double wr = width() > 0 ? double(width()) * 15.0 / DesignSize.width : 1.0;
    const double hr = height() > 0 ? double(height()) * 15.0 / DesignSize.height : 1.0;
    ShpBarUpDate->setGeometry(twipsToPixelRect(scaledRect({BarLeft, BarTop, double(barTwips_), BarHeight}, wr, hr)));
}

void FrmFirmware::CmdUpdate_Click()
{
    // Offline the identification and blocks come from a file: nothing to flash.
    if (state_.session.SessionState == SessionStates::Offline)
        return;
    // The click records the phase and returns; no transfer starts here.
    state_.session.FirmwareUpdatePhase = 1;
}

void FrmFirmware::CmdOk_Click()
{
    if (state_.session.SessionState != SessionStates::FirmwareUpdate)
        return;
    // The run's waits pump events: an Esc meanwhile must leave the bars to the run.
    const QScopedValueRollback running(updateRunning_, true);
    // Returns when the run is over; the rollback then restores the flag on every way out, an
    // exception included.
    RunFirmwareUpdate(state_);
}

// The run, and a page shown while the installer may not update, disable both
// bars and the switch panel; leaving the page gives them back, or every other
// page would be left without them.
void FrmFirmware::giveBarsBack()
{
    state_.forms.ParamTopBar->SetEnabled(true);
    state_.forms.FRM_VEPMenuTop2->SetEnabled(true);
    state_.forms.FrmCommutatore->SetEnabled(true);
}

void FrmFirmware::CmdCancel_Click()
{
    giveBarsBack();
    // Hiding keeps barTwips_, so the bar would come back at its last width unless a new one is
    // set.
    ShpBarUpDate->setVisible(false);
    LblBackBar->clear();
    state_.session.FirmwareUpdatePhase = 2;
}

void FrmFirmware::CmdOldSW_Click()
{
    // Disabled first, so a second click cannot repeat the request. The two values below are
    // requests too: nothing is started or closed in this handler.
    CmdOldSW->setEnabled(false);
    state_.startup.values.StartOlderProgram = -1;
    state_.session.ExitRequested = 1;
}

void FrmFirmware::Form_KeyUp(int keyCode)
{
    // Every released key goes to the global handler first; Esc then also leaves for the start
    // menu, even while an update runs.
    HandleGlobalKeyUp(keyCode);
    if (keyCode != Qt::Key_Escape)
        return;
    if (!updateRunning_)
        giveBarsBack();
    state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

void FrmFirmware::showEvent(QShowEvent* event)
{
    DesignForm::showEvent(event);
    // Esc must reach this page, not a control of a page shown before or one
    // a hidden page's refresh focused.
    if (!event->spontaneous() && !isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
}

void FrmFirmware::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends repeated releases; without this test a held Esc would change the page again
    // and again.
    if (!event->isAutoRepeat())
        Form_KeyUp(event->key());
    QWidget::keyReleaseEvent(event);
}

// The bar's row is marked placedByForm, so the bar is placed here, after the other controls, each
// time the page is laid out.
void FrmFirmware::afterPlacing() { placeBar(); }
