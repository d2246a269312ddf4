#include "ui/startup/frm_update.h"

#include "program/program_state.h"
#include "base/waits.h"
#include "ui/startup/form_helpers.h"

#include <QLabel>

FrmUpdate::FrmUpdate(ProgramState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::FramelessWindowHint), state_(state)
{
    setObjectName(QStringLiteral("FrmUpdate"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x77, 0x85, 0xAA));
    setPalette(pal);
    resize(twipsToPixels(3570), twipsToPixels(705));

    label1_ = new QLabel(QStringLiteral("UPDATE"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    QPalette labelPal = label1_->palette();
    labelPal.setColor(QPalette::Window, QColor(0xE7, 0xF5, 0xFA));
    labelPal.setColor(QPalette::WindowText, labelPal.color(QPalette::Text));
    label1_->setPalette(labelPal);
    label1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    label1_->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Comic Sans MS"), 12, QFont::Bold);
    label1_->setFont(font);
    setLabelOpaque(banner_.labelOpaque());
    label1_->hide();
    hide();

    timer1_.setInterval(30);
    connect(&timer1_, &QTimer::timeout, this, &FrmUpdate::Timer1_Timer);
}

void FrmUpdate::StartTimer1() { timer1_.start(); }

void FrmUpdate::BringToFrontAndHide()
{
    raise();
    hide();
    label1_->hide();
    timer1_.stop();
}

void FrmUpdate::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    label1_->setGeometry(0, 0, width(), height());
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmUpdate::Timer1_Timer()
{
    show();
    label1_->show();
    raise();
    const BusyBannerTimer::Tick t = banner_.tick(state_.link.PendingRequest, GetMicrosecondClock(state_.clock));
    setLabelOpaque(t.labelOpaque);
    if (t.hide) {
        hide();
        label1_->hide();
        timer1_.stop();
    }
}

void FrmUpdate::setLabelOpaque(bool opaque) { label1_->setAutoFillBackground(opaque); }
