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
constexpr TwipsRect ShpAbb {3150, 990, 8295, 345};
constexpr TwipsRect ShpEvidenz {3000, 240, 8595, 1275};
constexpr quint32 BarColour = 0x40C0;
constexpr quint32 BarBackColour = 0x80FF;

QFont comicSans(double points)
{
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

}

FRM_VEPPortSearch::FRM_VEPPortSearch(ProgramState& state, QWidget* parent)
    : QWidget(parent), state_(state), layout_(DesignSize)
{
    setObjectName(QStringLiteral("FRM_VEPPortSearch"));
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, fromWindowsColor(ShellFormBackColor));
    setPalette(background);

    stop_ = new LvButton(this, LvButton::Mode::Command);
    stop_->setObjectName(QStringLiteral("BUT_STOP"));
    stop_->setFont(comicSans(18));
    stop_->setCaption(QStringLiteral("STOP"));
    stop_->setBackColor(0xE0E0E0);
    stop_->setPicture(stopButtonPicture());
    stop_->setPictureSize(32);
    connect(stop_, &LvButton::clicked, this, &FRM_VEPPortSearch::clickStop);
    layout_.add(stop_, {240, 240, 2535, 1275});

    labMsg_ = new QLabel(QStringLiteral("...RICERCA PORTA IN CORSO..."), this);
    labMsg_->setObjectName(QStringLiteral("LAB_MSG"));
    labMsg_->setFont(comicSans(14.25));
    labMsg_->setAlignment(Qt::AlignCenter);
    labMsg_->setAttribute(Qt::WA_TranslucentBackground);
    layout_.add(labMsg_, {3120, 420, 8355, 435});

    prg_ = new QProgressBar(this);
    prg_->setObjectName(QStringLiteral("PRG"));
    prg_->setRange(0, 50);
    prg_->setValue(0);
    prg_->setTextVisible(false);
    SetProgressBarColor(*prg_, BarColour);
    SetProgressBackColor(*prg_, BarBackColour);
    layout_.add(prg_, {3180, 1020, 8235, 270});

    tmr_.setInterval(100);
    connect(&tmr_, &QTimer::timeout, this, &FRM_VEPPortSearch::tmrTick);

    resize(twipsToPixelRect({0, 0, DesignSize.width, DesignSize.height}).size());
    CaricaLingua();
}

void FRM_VEPPortSearch::CaricaLingua()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    const qint16 language = dictionary.IdLingua();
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
    prg_->setValue(prg_->maximum());
}

bool FRM_VEPPortSearch::PrgVisible()
{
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
    tmr_.stop();
    hide();
}

void FRM_VEPPortSearch::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Places and sizes only: the banner's fonts keep their design size.
    layout_.apply(size(), false);
}

void FRM_VEPPortSearch::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const TwipsSize current = pixelSizeToTwips(size());
    const double rw = current.width / DesignSize.width;
    const double rh = current.height / DesignSize.height;

    const QRect evidenz = twipsToPixelRect(scaledRect(ShpEvidenz, rw, rh));
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 2));
    p.setBrush(fromWindowsColor(0xC0E0FF));
    p.drawRoundedRect(evidenz, 8, 8);

    p.setPen(Qt::NoPen);
    p.setBrush(fromWindowsColor(0x80C0FF));
    p.drawRect(twipsToPixelRect(scaledRect(ShpAbb, rw, rh)));

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 3));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
