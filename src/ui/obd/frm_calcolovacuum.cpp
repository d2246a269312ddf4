/*
 * Runs a small dialog that works in one of two ways, chosen by whether the suggestion text is
 * empty. With a suggestion, the timer blinks the message and refreshes the threshold; without one,
 * it looks after the Stop request. CaricaMessaggio is the way in and loads the form if needed,
 * while Unload stops the timer and hides the form but keeps the object for the next message. The
 * Stop button itself sends nothing: it leaves a confirmed mark in stopMark_ for a later tick to
 * serve.
 */
#include "ui/obd/frm_calcolovacuum.h"

#include "link/operating_point.h"
#include "pages/obd/vacuum_prompt.h"
#include "program/program_state.h"
#include "ui/controls/center_form.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"
#include "forms/frm_obd_ops.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace {

constexpr TwipsSize DesignSize {6660, 2325};
// Offsets from the section marker found by CaricaLingua, not absolute positions: with the marker
// at 100, the question is read from entries 132 and 133.
constexpr int StopQuestionEntry = 32;
constexpr int StopQuestionSecondEntry = 33;
const QColor Background(0xC7, 0xD5, 0xFA);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);
const QString DesignFace = QStringLiteral("Comic Sans MS");

} // namespace

FrmCalcoloVacuum::FrmCalcoloVacuum(ProgramState& state, QWidget* mainWindow)
    : DesignForm(DesignSize, mainWindow), state_(state), mainWindow_(mainWindow), timer1_(state.clock)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QStringLiteral("FrmCalcoloVacuum"));
    setFixedSize(size());
    setBackground(Background);
    buildDesign(*this, designLayout(), designTable());
    finishControls();

    // Two ticks a second. The timer is set up here but started by Load, so a hidden form does no
    // work.
    timer1_.setInterval(500);
    connect(&timer1_, &ProgramTimer::timeout, this, &FrmCalcoloVacuum::Timer1_Timer);
    hide();
}

QList<DesignRow<FrmCalcoloVacuum>> FrmCalcoloVacuum::designTable()
{
    using F = FrmCalcoloVacuum;
    using namespace DesignFlags;
    // The suggestion and percentage lie inside the message's rectangle, which runs from 120 to
    // 1575 twips down, so they come after it in the table. The suggestion is see-through to let
    // the blinking colour show behind it.
    return {
        label(slot(&F::message_, "LblMessaggio"), {75, 120, 6435, 1455}, 12, Bold | Centre | Wrap | FixedFont)
            .inFace(DesignFace),
        label(slot(&F::suggestion_, "LblVaccumSuggerito"), {135, 1140, 4875, 375}, 12,
              Bold | SeeThrough | Hidden | FixedFont)
            .inFace(DesignFace)
            .aligned(Qt::AlignRight | Qt::AlignVCenter),
        label(slot(&F::percent_, "LblPercVac"), {5235, 1140, 1155, 375}, 12, Bold | Centre | Boxed | Hidden | FixedFont)
            .inFace(QStringLiteral("MS Sans Serif"))
            .showing(QStringLiteral("0 %")),
        button(slot(&F::stop_, "CmdCancObdBenz"), {180, 1500, 675, 675}, LvButton::Mode::Command, 0, 11.25)
            .inFace(DesignFace)
            .flagged(Bold | FixedFont)
            .showing(QStringLiteral("*** Stop"))
            .onClick(&F::CmdCancObdBenz_Click),
        control<QPushButton>(slot(&F::esc_, "CmdEsc"), {2340, 1740, 1815, 495}, 12)
            .inFace(DesignFace)
            .flagged(Bold | FixedFont)
            .onClick(&F::Unload),
    };
}

// What the rows cannot say: the backgrounds the blinking paints, the Stop
// button's colour, and Esc as a key as well as a button.
void FrmCalcoloVacuum::finishControls()
{
    message_->setAutoFillBackground(true);
    messageColour_ = Background;
    percent_->setAutoFillBackground(true);
    QPalette white = percent_->palette();
    white.setColor(QPalette::Window, Qt::white);
    percent_->setPalette(white);
    stop_->setBackColor(0x00FFFF);
    esc_->setText(QStringLiteral("Esc"));
    auto* escKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The key clicks the button instead of calling Unload itself, so both take the same path.
    connect(escKey, &QShortcut::activated, esc_, &QPushButton::click);
}

void FrmCalcoloVacuum::Load()
{
    if (mainWindow_)
        setWindowIcon(mainWindow_->windowIcon());
    setWindowTitle(state_.language.LanguageDictionary.VoceDizionario(0, 0) + state_.edition.versionText);
    CaricaLingua();
    // A mark left from an earlier opening must not be served in this one, and the message must not
    // start in the colour where the last blinking stopped.
    stopMark_.reset();
    messageColour_ = Background;
    paintMessage();
    loaded_ = true;
    timer1_.start();
}

void FrmCalcoloVacuum::Unload()
{
    timer1_.stop();
    // Makes the next CaricaMessaggio go through Load again, which also restarts the timer.
    loaded_ = false;
    hide();
}

void FrmCalcoloVacuum::closeEvent(QCloseEvent* event)
{
    // The close is refused and turned into an Unload, so the close box also stops the timer and
    // clears loaded_.
    event->ignore();
    Unload();
}

void FrmCalcoloVacuum::CaricaLingua()
{
    marker_ = state_.language.LanguageDictionary.findEntry(QStringLiteral("[Frm_Tuning]"));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmCalcoloVacuum::showConnection()
{
    // A confirmed stop still needs a tick to be served, and Unload would stop the timer.
    if (!stopMark_)
        Unload();
}

void FrmCalcoloVacuum::CaricaMessaggio(int kind, const QString& message, const QString& suggestion)
{
    if (!loaded_)
        Load();
    // Notes which ECU this message belongs to; the Stop button later reads it back through
    // shownFrom.
    drawnFrom(state_.link.Connected);
    kind_ = kind;
    suggestion_->setVisible(!suggestion.isEmpty());
    percent_->setVisible(!suggestion.isEmpty());
    setFittedText(message_, message);
    setFittedText(suggestion_, suggestion);
    // Centred just when it is about to appear, so a new message does not move a box the user has
    // dragged elsewhere.
    if (!isVisible() && mainWindow_)
        CenterFormOnForm(*this, *mainWindow_);
    show();
    raise();
}

void FrmCalcoloVacuum::paintMessage()
{
    QPalette pal = message_->palette();
    pal.setColor(QPalette::Window, messageColour_);
    message_->setPalette(pal);
}

void FrmCalcoloVacuum::Timer1_Timer()
{
    if (suggestion_->text().isEmpty()) {
        // Called on each tick in this mode, with or without a mark. The form closes once it
        // returns true.
        if (VacuumPrompt::serveStop(state_, stopMark_))
            Unload();
        return;
    }
    // The first tick after Load finds the background colour and turns it yellow, the second red,
    // the third yellow again: a full cycle takes one second.
    messageColour_ = messageColour_ == Yellow ? Red : Yellow;
    paintMessage();
    // Worked out anew from the current operating point and the OBD page's lists, so the figure
    // follows the engine while the box is open.
    const QString live = VacuumPrompt::liveThresholdText(
        kind_, GetOperatingPointRow(state_), GetOperatingPointColumn(state_),
        state_.forms.FrmObd->CmbSogliaVacItems(), state_.forms.FrmObd->CmbSOH_RPM_ADATItems());
    setFittedText(percent_, live);
}

void FrmCalcoloVacuum::CmdCancObdBenz_Click()
{
    // Pressing Stop again withdraws an earlier confirmation, so ticks during the question find no
    // mark to serve.
    stopMark_.reset();
    // The question lets the timers run: the stop is made from the values
    // shown before it.
    const ConnectedEcu madeFrom = shownFrom();
    const ClsLingue& d = state_.language.LanguageDictionary;
    // A negative marker means the section was not found; the question then appears without its
    // words instead of reading entries from a wrong place.
    const auto text = [&](int offset) { return marker_ < 0 ? QString() : d.currentText(marker_ + offset); };
    const UserPrompts::Answer answer
        = state_.prompts.showMessage(windowTitle(), text(StopQuestionEntry) + QStringLiteral("\r\n\r\n") + text(StopQuestionSecondEntry),
                                     UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo);
    // An answer other than Yes leaves the mark empty. The mark carries the ECU noted before the
    // question, not the one connected when it is answered.
    if (answer == UserPrompts::Answer::Yes)
        stopMark_ = madeFrom;
}
