/*
 * Builds the banner from a design table, then sets up the bar, the timer and the texts. The owner
 * drives it from outside: it shows the banner, sets the message and switches the timer, whose
 * ticks move the bar. The panel behind the message and the strip behind the bar are painted, not
 * widgets, and so follow the size at each paint.
 */
#include "ui/shell/frm_vepportsearch.h"

#include "shell/port_search.h"
#include "program/program_state.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/progress_colors.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/windows_color.h"
#include "ui/shell/shell_pictures.h"
#include "ui/startup/form_helpers.h"

#include <QLabel>
#include <QPainter>
#include <QProgressBar>

namespace {

constexpr TwipsSize DesignSize {11835, 1755};
// The bar lies inside this strip: it runs from 3180 to 11415 twips across, the strip from 3150 to
// 11445, leaving a rim of 30 on each side.
constexpr TwipsRect ShpAbb {3150, 990, 8295, 345};
constexpr TwipsRect ShpEvidenz {3000, 240, 8595, 1275};
constexpr quint32 BarColour = 0x40C0;
constexpr quint32 BarBackColour = 0x80FF;

const QString ComicSans = QStringLiteral("Comic Sans MS");

using F = FRM_VEPPortSearch;
using Row = DesignRow<F>;
// The banner's fonts keep their design size at every size of it.
using DesignFlags::FixedFont;

}

FRM_VEPPortSearch::FRM_VEPPortSearch(ProgramState& state, QWidget* parent)
    : DesignForm(DesignSize, parent), state_(state), tmr_(state.clock)
{
    setObjectName(QStringLiteral("FRM_VEPPortSearch"));
    setBackground(fromWindowsColor(ShellFormBackColor));
    buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    // Needs the controls that buildDesign has just put into the slots.
    finishControls();

    tmr_.setInterval(100);
    connect(&tmr_, &ProgramTimer::timeout, this, &FRM_VEPPortSearch::tmrTick);
    CaricaLingua();
}

QList<Row> FRM_VEPPortSearch::designTable()
{
    return {
        button(slot(&F::stop_, "BUT_STOP"), {240, 240, 2535, 1275}, LvButton::Mode::Command, 32, 18)
            .inFace(ComicSans)
            .flagged(DesignFlags::Bold | FixedFont)
            .showing(QStringLiteral("STOP"))
            .onClick(&F::clickStop),
        label(slot(&F::labMsg_, "LAB_MSG"), {3120, 420, 8355, 435}, 14.25,
              DesignFlags::Bold | DesignFlags::Centre | DesignFlags::SeeThrough | FixedFont)
            .inFace(ComicSans)
            .showing(QStringLiteral("...RICERCA PORTA IN CORSO...")),
        control<QProgressBar>(slot(&F::prg_, "PRG"), {3180, 1020, 8235, 270}),
    };
}

void FRM_VEPPortSearch::finishControls()
{
    stop_->setBackColor(0xE0E0E0);
    stop_->setPicture(stopButtonPicture());
    // The text is hidden because the value is only a place in the sweep, not a share of work done.
    prg_->setRange(0, 50);
    prg_->setValue(0);
    prg_->setTextVisible(false);
    SetProgressBarColor(*prg_, BarColour);
    SetProgressBackColor(*prg_, BarBackColour);
}

void FRM_VEPPortSearch::CaricaLingua()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    const qint16 language = dictionary.IdLingua();
    // Replaces the caption and message given in the design table with dictionary entries 50 and
    // 48.
    stop_->setCaption(dictionary.VoceDizionario(language, 50));
    labMsg_->setText(dictionary.VoceDizionario(language, 48));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FRM_VEPPortSearch::SetTmrEnabled(bool enabled)
{
    if (enabled)
        tmr_.start();
    else
        tmr_.stop();
}

void FRM_VEPPortSearch::SetLabMsg(const QString& text)
{
    setFittedText(labMsg_, text);
}

void FRM_VEPPortSearch::FillPrg()
{
    // The timer is left alone: if it still runs, the next tick moves on from this maximum.
    prg_->setValue(prg_->maximum());
}

bool FRM_VEPPortSearch::PrgVisible()
{
    // Tells whether the bar itself is hidden, even while the whole banner is; isVisible would be
    // false then.
    return prg_->isVisibleTo(this);
}

void FRM_VEPPortSearch::SetPrgVisible(bool visible)
{
    prg_->setVisible(visible);
}

void FRM_VEPPortSearch::clickStop()
{
    stopPortSearch(state_);
}

void FRM_VEPPortSearch::tmrTick()
{
    prg_->setValue(nextSweepValue(prg_->value(), prg_->minimum(), prg_->maximum()));
}

void FRM_VEPPortSearch::Unload()
{
    // Hiding alone would leave the timer ticking. The form is not destroyed, so it can be shown
    // again, but the sweep then needs SetTmrEnabled(true).
    tmr_.stop();
    hide();
}

void FRM_VEPPortSearch::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TwipsSize current = pixelSizeToTwips(size());
    // Scale against the design size: at 23670 twips wide, twice the design's 11835, rw is 2.
    const double rw = current.width / DesignSize.width;
    const double rh = current.height / DesignSize.height;

    const QRect evidenz = twipsToPixelRect(scaledRect(ShpEvidenz, rw, rh));
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 2));
    p.setBrush(fromWindowsColor(0xC0E0FF));
    p.drawRoundedRect(evidenz, 8, 8);

    // Painted after the panel, which would otherwise cover it; with the bar hidden, this strip
    // stays in view.
    p.setPen(Qt::NoPen);
    p.setBrush(fromWindowsColor(0x80C0FF));
    p.drawRect(twipsToPixelRect(scaledRect(ShpAbb, rw, rh)));

    // Smoothing served the rounded corners; the straight frame is drawn without it to keep its
    // edges sharp.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 3));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
