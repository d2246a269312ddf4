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

constexpr int StopQuestionEntry = 32;
constexpr int StopQuestionSecondEntry = 33;
const QColor Background(0xC7, 0xD5, 0xFA);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);

QRect tw(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QFont comic(double points)
{
    QFont f(QStringLiteral("Comic Sans MS"));
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

} // namespace

FrmCalcoloVacuum::FrmCalcoloVacuum(ProgramState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("FrmCalcoloVacuum"));
    setFixedSize(twipsToPixels(6660), twipsToPixels(2325));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Background);
    setPalette(pal);

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("LblMessaggio"));
    message_->setGeometry(tw(75, 120, 6435, 1455));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setAutoFillBackground(true);
    messageColour_ = Background;
    message_->setFont(comic(12));

    suggestion_ = new QLabel(this);
    suggestion_->setObjectName(QStringLiteral("LblVaccumSuggerito"));
    suggestion_->setGeometry(tw(135, 1140, 4875, 375));
    suggestion_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    suggestion_->setAttribute(Qt::WA_TranslucentBackground);
    suggestion_->setFont(comic(12));
    suggestion_->hide();

    percent_ = new QLabel(QStringLiteral("0 %"), this);
    percent_->setObjectName(QStringLiteral("LblPercVac"));
    percent_->setGeometry(tw(5235, 1140, 1155, 375));
    percent_->setAlignment(Qt::AlignCenter);
    percent_->setFrameStyle(QFrame::Box | QFrame::Plain);
    percent_->setAutoFillBackground(true);
    QPalette white = percent_->palette();
    white.setColor(QPalette::Window, Qt::white);
    percent_->setPalette(white);
    percent_->setFont(QFont(QStringLiteral("MS Sans Serif"), 12, QFont::Bold));
    percent_->hide();

    stop_ = new LvButton(this);
    stop_->setObjectName(QStringLiteral("CmdCancObdBenz"));
    stop_->setGeometry(tw(180, 1500, 675, 675));
    stop_->setFont(comic(11.25));
    stop_->setBackColor(0x00FFFF);
    stop_->setCaption(QStringLiteral("*** Stop"));
    connect(stop_, &QAbstractButton::clicked, this, &FrmCalcoloVacuum::CmdCancObdBenz_Click);

    esc_ = new QPushButton(QStringLiteral("Esc"), this);
    esc_->setObjectName(QStringLiteral("CmdEsc"));
    esc_->setGeometry(tw(2340, 1740, 1815, 495));
    esc_->setFont(comic(12));
    connect(esc_, &QPushButton::clicked, this, [this] { Unload(); });
    auto* escKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escKey, &QShortcut::activated, esc_, &QPushButton::click);

    timer1_.setInterval(500);
    connect(&timer1_, &QTimer::timeout, this, &FrmCalcoloVacuum::Timer1_Timer);
    hide();
}

void FrmCalcoloVacuum::Load()
{
    if (mainWindow_)
        setWindowIcon(mainWindow_->windowIcon());
    setWindowTitle(state_.language.LanguageDictionary.VoceDizionario(0, 0) + state_.edition.versionText);
    CaricaLingua();
    stopMark_ = false;
    messageColour_ = Background;
    paintMessage();
    loaded_ = true;
    timer1_.start();
}

void FrmCalcoloVacuum::Unload()
{
    timer1_.stop();
    loaded_ = false;
    hide();
}

void FrmCalcoloVacuum::closeEvent(QCloseEvent* event)
{
    event->ignore();
    Unload();
}

void FrmCalcoloVacuum::CaricaLingua()
{
    marker_ = state_.language.LanguageDictionary.findEntry(QStringLiteral("[Frm_Tuning]"));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmCalcoloVacuum::CaricaMessaggio(int kind, const QString& message, const QString& suggestion)
{
    if (!loaded_)
        Load();
    kind_ = kind;
    suggestion_->setVisible(!suggestion.isEmpty());
    percent_->setVisible(!suggestion.isEmpty());
    setFittedText(message_, message);
    setFittedText(suggestion_, suggestion);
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
        if (VacuumPrompt::serveStop(state_, stopMark_))
            Unload();
        return;
    }
    messageColour_ = messageColour_ == Yellow ? Red : Yellow;
    paintMessage();
    const QString live = VacuumPrompt::liveThresholdText(
        kind_, GetOperatingPointRow(state_), GetOperatingPointColumn(state_),
        state_.forms.FrmObd->CmbSogliaVacItems(), state_.forms.FrmObd->CmbSOH_RPM_ADATItems());
    setFittedText(percent_, live);
}

void FrmCalcoloVacuum::CmdCancObdBenz_Click()
{
    stopMark_ = false;
    const ClsLingue& d = state_.language.LanguageDictionary;
    const auto text = [&](int offset) { return marker_ < 0 ? QString() : d.currentText(marker_ + offset); };
    const UserPrompts::Answer answer
        = state_.prompts.showMessage(windowTitle(), text(StopQuestionEntry) + QStringLiteral("\r\n\r\n") + text(StopQuestionSecondEntry),
                                     UserPrompts::Icon::Question, UserPrompts::Buttons::YesNo);
    if (answer == UserPrompts::Answer::Yes)
        stopMark_ = true;
}
