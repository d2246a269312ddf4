/*
 * Runs a small replay window whose buttons start, speed up or stop a player that is advanced one
 * step per timer tick. Two timers share the tick handler: Timer1 repeats, while fastPass fires
 * once and is started again for each fast entry. Each step may carry a time for the title bar and
 * a line for the log. Show loads the window on first use, and closing it unloads it, so the next
 * Show starts a new log.
 */
#include "ui/logger/frm_replay.h"

#include "base/line_reader.h"
#include "program/program_state.h"
#include "ui/controls/center_form.h"
#include "ui/controls/lv_button.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QSlider>

namespace {

// The window's caption bar, which the design height includes.
constexpr int CaptionHeight = 300;

} // namespace

FrmReplay::FrmReplay(ProgramState& state, QWidget* mainWindow)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight - CaptionHeight}, mainWindow), Timer1(state.clock),
      fastPass(state.clock), state_(state), mainWindow_(mainWindow), player_(state)
{
    // The design height counts the caption but the form's size does not, so the client area is
    // 2085 - 300 = 1785 twips high.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("FrmReplay"));
    setFixedSize(size());
    buildDesign(*this, designLayout(), designTable());
    slot_.hold(state_.forms.FrmReplay, this);
    Timer1.setInterval(1);
    Timer1.setTimerType(Qt::PreciseTimer);
    fastPass.setSingleShot(true);
    fastPass.setInterval(0);
    connect(&Timer1, &ProgramTimer::timeout, this, &FrmReplay::Timer1_Timer);
    connect(&fastPass, &ProgramTimer::timeout, this, &FrmReplay::Timer1_Timer);
}

QList<DesignRow<FrmReplay>> FrmReplay::designTable()
{
    using F = FrmReplay;
    return {
        button(slot(&F::CmdP, "CmdP"), {120, 120, 720, 615}).showing(QStringLiteral("\u25B6")).onClick(&F::CmdP_Click),
        button(slot(&F::CmdS, "CmdS"), {900, 120, 720, 615}).showing(QStringLiteral("\u25A0")).onClick(&F::CmdS_Click),
        button(slot(&F::CmdSpeed, "CmdSpeed"), {1680, 120, 720, 615})
            .showing(QStringLiteral("\u25B6\u25B6"))
            .onClick(&F::CmdSpeed_Click),
        made<F, QSlider>(slot(&F::Slider1, "Slider1"), {120, 900, 2280, 495},
                         [](F&, QWidget* parent) {
                             auto* slider = new QSlider(Qt::Horizontal, parent);
                             // 100 is the midpoint, with 99 steps either way, and the value can't
                             // reach 0.
                             slider->setRange(1, 199);
                             slider->setValue(100);
                             return slider;
                         }),
    };
}

// Destruction without a close never reaches unload, so both timers are stopped here as well.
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
    // Truncating drops the previous session's log. If the open fails, the window still counts as
    // loaded and replay runs unlogged, because apply checks isOpen.
    if (log_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString caption = mainWindow_ ? mainWindow_->windowTitle() : QString();
        log_.write(EncodeAnsiText(replayLogHeader(caption, QDateTime::currentDateTime())));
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
    // The button stays disabled through a fast run and comes back on a refused start, a stop or
    // the end of play. Timer1 makes only the first fast step, then hands over to fastPass.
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
        log_.write(EncodeAnsiText(*step.logLine));
        log_.flush();
    }
}

void FrmReplay::Timer1_Timer()
{
    // The slider is read at every step, so moving it takes effect during play.
    const ReplayStep step = player_.step(Slider1->value());
    apply(step);
    if (player_.fast()) {
        // One entry per pass of the event loop, so clicks and the display
        // tick are served between entries.
        Timer1.stop();
        fastPass.start();
        return;
    }
    // A fast pass returns above, so the end of a fast run is handled here only once fast() is
    // false.
    if (!player_.running()) {
        Timer1.stop();
        CmdSpeed->setEnabled(true);
    }
}
