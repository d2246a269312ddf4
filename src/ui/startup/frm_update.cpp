/*
 * Drives a small banner that blinks while a request is pending. StartTimer1 only starts the timer;
 * the first tick makes the banner visible. Each tick passes the pending request and the
 * microsecond clock to banner_, which answers with the label's look and whether to hide. Hiding
 * always goes with stopping the timer, since a running timer would show the banner again.
 */
#include "ui/startup/frm_update.h"

#include "program/program_state.h"
#include "base/waits.h"
#include "ui/startup/form_helpers.h"

#include <QLabel>

namespace {

using F = FrmUpdate;
using Row = DesignRow<F>;

constexpr TwipsSize DesignSize {3570, 705};

} // namespace

FrmUpdate::FrmUpdate(ProgramState& state, QWidget* mainWindow)
    : DesignForm(DesignSize, mainWindow), state_(state), timer1_(state.clock)
{
    setObjectName(QStringLiteral("FrmUpdate"));
    setWindowFlag(Qt::FramelessWindowHint);
    setBackground(QColor(0x77, 0x85, 0xAA));
    buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    QPalette labelPal = label1_->palette();
    labelPal.setColor(QPalette::Window, QColor(0xE7, 0xF5, 0xFA));
    // The label draws its text in the WindowText role, so the palette's Text colour is copied
    // there.
    labelPal.setColor(QPalette::WindowText, labelPal.color(QPalette::Text));
    label1_->setPalette(labelPal);
    label1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    setLabelOpaque(banner_.labelOpaque());
    hide();

    timer1_.setInterval(30);
    connect(&timer1_, &ProgramTimer::timeout, this, &FrmUpdate::Timer1_Timer);
}

// The strip fills the banner.
QList<Row> FrmUpdate::designTable()
{
    return {
        label(slot(&F::label1_, "Label1"), {0, 0, DesignSize.width, DesignSize.height}, 12,
              DesignFlags::Bold | DesignFlags::Centre | DesignFlags::Hidden | DesignFlags::FixedFont)
            .inFace(QStringLiteral("Comic Sans MS"))
            .showing(QStringLiteral("UPDATE")),
    };
}

void FrmUpdate::StartTimer1() { timer1_.start(); }

void FrmUpdate::BringToFrontAndHide()
{
    // The form and its label are hidden separately because the tick shows them separately.
    // Stopping the timer is what keeps them hidden until the next StartTimer1.
    raise();
    hide();
    label1_->hide();
    timer1_.stop();
}

void FrmUpdate::afterPlacing()
{
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmUpdate::Timer1_Timer()
{
    // Repeated on every tick, so the banner returns to the front if another widget was raised over
    // it meanwhile.
    show();
    label1_->show();
    raise();
    const BusyBannerTimer::Tick t = banner_.tick(state_.link.PendingRequest, GetMicrosecondClock(state_.clock));
    setLabelOpaque(t.labelOpaque);
    // Tested after the show above, so the last tick leaves the banner hidden and the timer idle.
    if (t.hide) {
        hide();
        label1_->hide();
        timer1_.stop();
    }
}

// The blink itself: when opaque the label fills its own light background, otherwise the darker
// form shows through behind the text.
void FrmUpdate::setLabelOpaque(bool opaque) { label1_->setAutoFillBackground(opaque); }
