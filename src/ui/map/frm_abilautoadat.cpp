/*
 * Runs one dialog in two forms: a question with Yes and No, and a small blinking reminder with a
 * single button. Show() resets everything through load() and opens the question. answerYes()
 * passes the answer on and leaves the window waiting until ShowReminder() shrinks it; from then on
 * Lampeggio() flips the colour at each call. reminder_ tells the two forms apart, while
 * AdaptivityDialogState in the program state carries the progress: 0 on opening, 2 after Yes, 1
 * once unloaded or closed.
 */
#include "ui/map/frm_abilautoadat.h"

#include "pages/map/adaptivity_warning.h"
#include "base/twips_rect.h"
#include "program/program_state.h"
#include "ui/controls/center_form.h"
#include "ui/controls/text_fit.h"
#include "ui/controls/twips_geometry.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>

namespace {

// Window sizes of the design, frame and caption included, and what the
// frame takes of them.
constexpr int QuestionWidth = 5880;
constexpr int QuestionHeight = 2280;
constexpr int FrameWidth = 90;
constexpr int FrameHeight = 375;
constexpr TwipsRect ReplacePlace {240, 120, 2325, 495};
constexpr int ReminderOffset = 225;
const QColor Background(0xC7, 0xD5, 0xFA);
const QColor ButtonFaceColour(240, 240, 240);
const QString DesignFont = QStringLiteral("Comic Sans MS");

// Where the design font is not installed the default family stays; size and bold apply either way.
QFont dialogFont()
{
    QFont font;
    if (QFontDatabase::families().contains(DesignFont))
        font.setFamily(DesignFont);
    font.setPointSizeF(9.75);
    font.setBold(true);
    return font;
}

} // namespace

FrmAbilAutoAdat::FrmAbilAutoAdat(ProgramState& state, QWidget* mainWindow, std::function<QPoint()> stripCorner)
    : QDialog(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      state_(state), mainWindow_(mainWindow), stripCorner_(std::move(stripCorner)),
      layout_({QuestionWidth - FrameWidth, QuestionHeight - FrameHeight})
{
    setModal(false);
    setAutoFillBackground(true);
    setFont(dialogFont());
    captions_ = buildDesign(*this, layout_, designTable());
}

// The controls take the dialog's font; the message is its bold design font.
QList<DesignRow<FrmAbilAutoAdat>> FrmAbilAutoAdat::designTable()
{
    using F = FrmAbilAutoAdat;
    constexpr const char* Section = "[Frm_AbilAutoAdat]";
    // The places of TxtMsg and CmdReplace overlap, so only one of them may be visible at a time:
    // load() hides the button and ShowReminder() swaps the two.
    return {
        label(slot(&F::TxtMsg, "TxtMsg"), {120, 120, 5550, 1080}, 0.0,
              DesignFlags::Bold | DesignFlags::Centre | DesignFlags::Wrap),
        control<QPushButton>(slot(&F::CmdSi, "CmdSi"), {1200, 1320, 1500, 495})
            .captionFrom({Section, 3})
            .onClick(&F::answerYes),
        control<QPushButton>(slot(&F::CmdNo, "CmdNo"), {3090, 1320, 1500, 495})
            .captionFrom({Section, 4})
            .onClick(&F::answerNo),
        control<QPushButton>(slot(&F::CmdReplace, "CmdReplace"), ReplacePlace)
            .captionFrom({Section, 5})
            .onClick(&F::replace),
    };
}

FrmAbilAutoAdat::~FrmAbilAutoAdat()
{
    // The program state keeps a pointer to this form, so it is given an idle object before the
    // dialog goes. That object is static to outlive the dialog, and a pointer that already names
    // another form is left alone.
    static FrmAbilAutoAdatOps idle;
    if (state_.forms.FrmAbilAutoAdat == this)
        state_.forms.FrmAbilAutoAdat = &idle;
}

void FrmAbilAutoAdat::load()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    const int k = dictionary.findEntry(QStringLiteral("[Frm_AbilAutoAdat]"), 0);
    // A missing section gives empty texts instead of entries counted from a negative index.
    const auto text = [&](int offset) { return k < 0 ? QString() : dictionary.currentText(k + offset); };
    // The message joins two entries, which no caption row can say.
    setFittedText(TxtMsg, text(1) + QStringLiteral("\n\n") + text(2));
    captions_.load(dictionary);
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
    state_.startup.values.AdaptivityDialogState = 0;
    if (mainWindow_) {
        setWindowTitle(mainWindow_->windowTitle());
        setWindowIcon(mainWindow_->windowIcon());
    }
    reminder_ = false;
    yellow_ = false;
    setBackground(Background);
    // The same dialog can be shown again, so this undoes the disabling by answerYes() and the
    // hiding by ShowReminder().
    for (QWidget* control : {static_cast<QWidget*>(CmdSi), static_cast<QWidget*>(CmdNo),
                             static_cast<QWidget*>(TxtMsg)}) {
        control->setVisible(true);
        control->setEnabled(true);
    }
    CmdReplace->hide();
    // The design sizes include the frame, which setFixedSize() does not count: 5880 - 90 = 5790 by
    // 2280 - 375 = 1905 twips.
    setFixedSize(twipsToPixelRect({0, 0, QuestionWidth - FrameWidth, QuestionHeight - FrameHeight}).size());
}

void FrmAbilAutoAdat::Show()
{
    drawnFrom(state_.link.Connected);
    load();
    if (mainWindow_)
        CenterFormOnForm(*this, *mainWindow_);
    show();
    raise();
    CmdSi->setFocus();
}

void FrmAbilAutoAdat::setBackground(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void FrmAbilAutoAdat::answerYes()
{
    // The question stays as it is until the switch-off has been posted.
    CmdSi->setEnabled(false);
    CmdNo->setEnabled(false);
    AdaptivityAnswerYes(state_);
}

void FrmAbilAutoAdat::answerNo()
{
    AdaptivityAnswerNo(state_);
    hide();
}

void FrmAbilAutoAdat::ShowReminder()
{
    // The button keeps its design place, so its margin is repeated on the far side: 2 * 240 + 2325
    // = 2805 by 2 * 120 + 495 = 735 twips.
    const int width = 2 * ReplacePlace.left + ReplacePlace.width;
    const int height = 2 * ReplacePlace.top + ReplacePlace.height;
    setFixedSize(twipsToPixelRect({0, 0, width, height}).size());
    if (stripCorner_) {
        const int offset = twipsToPixelRect({0, 0, ReminderOffset, ReminderOffset}).width();
        move(stripCorner_() + QPoint(offset, offset));
    }
    CmdSi->hide();
    CmdNo->hide();
    TxtMsg->hide();
    CmdReplace->show();
    reminder_ = true;
}

void FrmAbilAutoAdat::Lampeggio()
{
    if (!reminder_)
        return;
    // load() clears yellow_, so the first blink of a reminder is yellow and the next one grey.
    yellow_ = !yellow_;
    setBackground(yellow_ ? QColor(Qt::yellow) : ButtonFaceColour);
}

void FrmAbilAutoAdat::replace()
{
    // When the restore is refused the reminder stays open, and the button can be pressed again.
    if (RestoreAdaptivity(state_, shownFrom()))
        Unload();
}

void FrmAbilAutoAdat::Unload()
{
    // hide() sends no close event, so what closeEvent() would record has to be set here.
    state_.startup.values.AdaptivityDialogState = 1;
    reminder_ = false;
    hide();
}

void FrmAbilAutoAdat::showConnection()
{
    AdaptivityWarningLeft(state_);
    reminder_ = false;
    hide();
}

void FrmAbilAutoAdat::closeEvent(QCloseEvent* event)
{
    const bool answeredYes = state_.startup.values.AdaptivityDialogState == 2;
    if (answeredYes && reminder_) {
        // Closing the reminder switches the adaptivity on like Replace.
        if (!RestoreAdaptivity(state_, shownFrom())) {
            // The window stays open with reminder_ set and the state still 2, so the next attempt
            // to close tries the restore again.
            event->ignore();
            return;
        }
    } else {
        // Also taken when Yes was answered but the reminder is not up yet.
        AdaptivityQuestionClosed(state_);
    }
    reminder_ = false;
    state_.startup.values.AdaptivityDialogState = 1;
    event->accept();
}
