#include "ui/config/frm_firmware.h"

#include "config/firmware_update.h"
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

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>

namespace {

constexpr TwipsSize DesignSize {12000, 7005};
constexpr TwipsRect BorderRect {2400, 300, 9360, 6420};
constexpr TwipsRect BackBarRect {2640, 4920, 8880, 480};
// The bar runs inside the step text's box, from its left edge plus 45.
constexpr int BarLeft = 2685, BarTop = 4980, BarHeight = 360;
constexpr double FontPoints = 9.0;
const QString Marker = QStringLiteral("[Frm_Firmware]");

QLabel* label(QWidget* parent, DesignLayout& layout, const TwipsRect& rect, bool visible = true)
{
    auto* l = new QLabel(parent);
    l->setWordWrap(true);
    l->setVisible(visible);
    layout.add(l, rect, FontPoints);
    return l;
}

LvButton* button(QWidget* parent, DesignLayout& layout, const TwipsRect& rect)
{
    auto* b = new LvButton(parent);
    b->useButtonFaceBackColor();
    layout.add(b, rect, FontPoints);
    return b;
}

} // namespace

FrmFirmware::FrmFirmware(ProgramState& state, QWidget* parent) : QWidget(parent), state_(state), layout_(DesignSize)
{
    setObjectName(QStringLiteral("FrmFirmware"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xDD, 0xDD, 0xDD));
    setPalette(p);

    SHP_Contorno = new QFrame(this);
    SHP_Contorno->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #999999; background: transparent; }"));
    layout_.add(SHP_Contorno, BorderRect);
    FrmInfo = label(this, layout_, {2640, 540, 4560, 360});
    LblInfo = label(this, layout_, {2640, 960, 4560, 2520});
    LblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblRelEcu = label(this, layout_, {7440, 960, 1800, 360}, false);
    LblRelEcu_Val = label(this, layout_, {9360, 960, 2160, 360}, false);
    LblRelFle = label(this, layout_, {7440, 1440, 1800, 360}, false);
    LblRelFle_Val = label(this, layout_, {9360, 1440, 2160, 360}, false);
    CmdOldSW = button(this, layout_, {7440, 2640, 4080, 600});
    CmdOldSW->setVisible(false);
    LblMsg_ = label(this, layout_, {2640, 3600, 8880, 1200});
    LblMsg_->setAlignment(Qt::AlignCenter);
    QFont bold = LblMsg_->font();
    bold.setBold(true);
    LblMsg_->setFont(bold);
    LblBackBar = label(this, layout_, BackBarRect);
    LblBackBar->setAlignment(Qt::AlignCenter);
    LblBackBar->setFrameShape(QFrame::Box);
    LblBackBar->setText(QStringLiteral("---"));
    ShpBarUpDate = new QFrame(this);
    ShpBarUpDate->setStyleSheet(QStringLiteral("background-color: #3C78C8;"));
    ShpBarUpDate->setVisible(false);
    CmdUpdate = button(this, layout_, {2640, 5760, 2760, 600});
    CmdOk = button(this, layout_, {5700, 5760, 2760, 600});
    CmdCancel = button(this, layout_, {8760, 5760, 2760, 600});
    connect(CmdUpdate, &LvButton::clicked, this, &FrmFirmware::CmdUpdate_Click);
    connect(CmdOk, &LvButton::clicked, this, &FrmFirmware::CmdOk_Click);
    connect(CmdCancel, &LvButton::clicked, this, &FrmFirmware::CmdCancel_Click);
    connect(CmdOldSW, &LvButton::clicked, this, &FrmFirmware::CmdOldSW_Click);

    CmdOldSW->setVisible(OlderProgramButtonVisible(state_.edition.isFirst(), state_.session.HardwareGeneration));
    CmdOldSW->setEnabled(false);
    CmdOk->setEnabled(false);
    CmdCancel->setEnabled(false);
    CaricaLingua();
    SetLblMsg(text(FirmwareText::PressLeadIn) + QLatin1Char(' ') + CmdUpdate->caption());
}

QString FrmFirmware::text(int n) const { return state_.language.LanguageDictionary.currentText(offsetLingua_ + n); }

void FrmFirmware::CaricaLingua()
{
    const int found = state_.language.LanguageDictionary.findEntry(Marker, 0);
    if (found >= 0)
        offsetLingua_ = found;
    const auto caption = [&](int n) { return found >= 0 ? text(n) : QString(); };
    CmdUpdate->setCaption(caption(FirmwareText::Update));
    CmdOk->setCaption(caption(2));
    CmdCancel->setCaption(caption(3));
    setFittedText(LblRelEcu, caption(4));
    setFittedText(LblRelFle, caption(5));
    CmdOldSW->setCaption(caption(FirmwareText::OlderProgram));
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

int FrmFirmware::LblBackBarWidth() { return BackBarRect.width; }

void FrmFirmware::SetShpBarUpDateVisible(bool visible)
{
    ShpBarUpDate->setVisible(visible);
    ShpBarUpDate->raise();
}

bool FrmFirmware::ShpBarUpDateVisible() { return !ShpBarUpDate->isHidden(); }

void FrmFirmware::SetShpBarUpDateWidth(int twips)
{
    barTwips_ = std::max(0, twips);
    placeBar();
    ShpBarUpDate->repaint();
}

void FrmFirmware::placeBar()
{
    const double wr = width() > 0 ? double(width()) * 15.0 / DesignSize.width : 1.0;
    const double hr = height() > 0 ? double(height()) * 15.0 / DesignSize.height : 1.0;
    ShpBarUpDate->setGeometry(twipsToPixelRect(scaledRect({BarLeft, BarTop, double(barTwips_), BarHeight}, wr, hr)));
}

void FrmFirmware::CmdUpdate_Click()
{
    // Offline the identification and blocks come from a file: nothing to flash.
    if (state_.session.SessionState == SessionStates::Offline)
        return;
    state_.session.FirmwareUpdatePhase = 1;
}

void FrmFirmware::CmdOk_Click()
{
    if (state_.session.SessionState != SessionStates::FirmwareUpdate)
        return;
    RunFirmwareUpdate(state_);
}

void FrmFirmware::CmdCancel_Click()
{
    state_.forms.ParamTopBar->SetEnabled(true);
    // The run disables the main bar as well: leaving the update gives both back,
    // or the page could be left by Esc only.
    state_.forms.FRM_VEPMenuTop2->SetEnabled(true);
    state_.forms.FrmCommutatore->SetEnabled(true);
    ShpBarUpDate->setVisible(false);
    LblBackBar->clear();
    state_.session.FirmwareUpdatePhase = 2;
}

void FrmFirmware::CmdOldSW_Click()
{
    CmdOldSW->setEnabled(false);
    state_.startup.values.StartOlderProgram = -1;
    state_.session.ExitRequested = 1;
}

void FrmFirmware::Form_KeyUp(int keyCode)
{
    HandleGlobalKeyUp(keyCode);
    if (keyCode == Qt::Key_Escape)
        state_.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
}

void FrmFirmware::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        Form_KeyUp(event->key());
    QWidget::keyReleaseEvent(event);
}

void FrmFirmware::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (isMinimized())
        return;
    layout_.apply(size());
    placeBar();
}
