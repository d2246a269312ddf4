#include "ui/logger/frm_replay.h"

#include "program/program_state.h"
#include "ui/controls/center_form.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/twips_geometry.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QSlider>

namespace {

QRect px(double left, double top, double width, double height)
{
    return twipsToPixelRect(TwipsRect {left, top, width, height});
}

} // namespace

FrmReplay::FrmReplay(ProgramState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), mainWindow_(mainWindow), player_(state)
{
    setObjectName(QStringLiteral("FrmReplay"));
    setFixedSize(twipsToPixels(DesignWidth), twipsToPixels(DesignHeight) - twipsToPixels(300));
    CmdP = new LvButton(this);
    CmdP->setCaption(QStringLiteral("\u25B6"));
    CmdP->setGeometry(px(120, 120, 720, 615));
    CmdS = new LvButton(this);
    CmdS->setCaption(QStringLiteral("\u25A0"));
    CmdS->setGeometry(px(900, 120, 720, 615));
    CmdSpeed = new LvButton(this);
    CmdSpeed->setCaption(QStringLiteral("\u25B6\u25B6"));
    CmdSpeed->setGeometry(px(1680, 120, 720, 615));
    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setRange(1, 199);
    Slider1->setValue(100);
    Slider1->setGeometry(px(120, 900, 2280, 495));
    Timer1.setInterval(1);
    Timer1.setTimerType(Qt::PreciseTimer);
    fastPass.setSingleShot(true);
    fastPass.setInterval(0);
    connect(CmdP, &QAbstractButton::clicked, this, &FrmReplay::CmdP_Click);
    connect(CmdS, &QAbstractButton::clicked, this, &FrmReplay::CmdS_Click);
    connect(CmdSpeed, &QAbstractButton::clicked, this, &FrmReplay::CmdSpeed_Click);
    connect(&Timer1, &QTimer::timeout, this, &FrmReplay::Timer1_Timer);
    connect(&fastPass, &QTimer::timeout, this, &FrmReplay::Timer1_Timer);
}

FrmReplay::~FrmReplay()
{
    Timer1.stop();
    fastPass.stop();
}

QString FrmReplay::logPath() const
{
    return state_.startup.paths.RootFolder + QStringLiteral("/bin/LogReplay.txt");
}

void FrmReplay::load()
{
    loaded_ = true;
    CmdSpeed->setEnabled(true);
    if (mainWindow_) {
        setWindowIcon(mainWindow_->windowIcon());
        CenterFormOnForm(*this, *mainWindow_);
    }
    log_.setFileName(logPath());
    if (log_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString caption = mainWindow_ ? mainWindow_->windowTitle() : QString();
        log_.write(replayLogHeader(caption, QDateTime::currentDateTime()).toLatin1());
        log_.flush();
    }
}

void FrmReplay::unload()
{
    // Nothing plays into the blocks once the window is gone.
    Timer1.stop();
    fastPass.stop();
    player_.halt();
    log_.close();
    loaded_ = false;
}

void FrmReplay::Show()
{
    if (!loaded_)
        load();
    show();
    raise();
}

void FrmReplay::closeEvent(QCloseEvent* event)
{
    unload();
    QWidget::closeEvent(event);
}

void FrmReplay::CmdP_Click()
{
    if (player_.play())
        Timer1.start();
}

void FrmReplay::CmdSpeed_Click()
{
    CmdSpeed->setEnabled(false);
    if (player_.playFast())
        Timer1.start();
    else
        CmdSpeed->setEnabled(true);
}

void FrmReplay::CmdS_Click()
{
    player_.stop();
    Timer1.stop();
    CmdSpeed->setEnabled(true);
}

void FrmReplay::apply(const ReplayStep& step)
{
    if (step.shownTime)
        setWindowTitle(QString::number(*step.shownTime));
    if (step.logLine && log_.isOpen()) {
        log_.write(step.logLine->toLatin1());
        log_.flush();
    }
}

void FrmReplay::Timer1_Timer()
{
    const ReplayStep step = player_.step(Slider1->value());
    apply(step);
    if (player_.fast()) {
        // One entry per pass of the event loop, so clicks and the display
        // tick are served between entries.
        Timer1.stop();
        fastPass.start();
        return;
    }
    if (!player_.running()) {
        Timer1.stop();
        CmdSpeed->setEnabled(true);
    }
}
