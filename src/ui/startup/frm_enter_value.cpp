/*
 * Asks for a number and the way to apply it, and reports through CloseMe and the EnterValue fields
 * of the program state. RunEnterValueDialog clears CloseMe, shows the window and polls until
 * confirm or cancel sets the flag again; a mode of 0 then means that no value was accepted. Key
 * events of the text box and the options pass through eventFilter, which leads to those two
 * outcomes. The main window keeps one dialog in an EnterValueHolder, so later calls reuse it.
 */
#include "ui/startup/frm_enter_value.h"

#include "program/program_state.h"
#include "base/waits.h"
#include "ui/controls/text_fit.h"
#include "ui/startup/form_helpers.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QWindow>

namespace {

using F = FrmEnterValue;
using Row = DesignRow<F>;

constexpr TwipsSize DesignSize {3990, 2625};
const QString ComicSans = QStringLiteral("Comic Sans MS");
// Whole points: the dialog has always drawn its 9.75-point design at 9.
constexpr double DialogFontPoints = 9;

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Keeps the main window's value-entry dialog; goes with the main window.
class EnterValueHolder final : public QObject {
public:
    // The holder is the main window's child while the dialog has no Qt parent: deleting the window
    // deletes the holder and, as its member, the dialog.
    EnterValueHolder(ProgramState& state, QWidget& mainWindow) : QObject(&mainWindow), dialog(state, &mainWindow)
    {
        setObjectName(name());
    }
    static QString name() { return QStringLiteral("FrmEnterValueHolder"); }

    FrmEnterValue dialog;
};

EnterValueHolder* holderOf(const QWidget& mainWindow)
{
    // The class has no Q_OBJECT, so the search goes by object name and dynamic_cast confirms the
    // type. The result is null until the first use.
    return dynamic_cast<EnterValueHolder*>(
        mainWindow.findChild<QObject*>(EnterValueHolder::name(), Qt::FindDirectChildrenOnly));
}

} // namespace

FrmEnterValue::FrmEnterValue(ProgramState& state, QWidget* mainWindow)
    // Not a child of the main window: its callers disable the main window,
    // which would disable a child too.
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                              | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      state_(state), mainWindow_(mainWindow), layout_(DesignSize)
{
    setObjectName(QStringLiteral("FrmEnterValue"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC7, 0xD5, 0xFA));
    setPalette(pal);
    setFixedSize(twipsToPixelRect({0, 0, DesignSize.width, DesignSize.height}).size());
    // Fills txtValue_ and optTipoOper_, which are null and empty before, so everything below
    // depends on it.
    buildDesign(*this, layout_, designTable());
    txtValue_->setText(QStringLiteral("0"));
    txtValue_->installEventFilter(this);
    for (QRadioButton* option : optTipoOper_)
        option->installEventFilter(this);
    optTipoOper_.first()->setChecked(true);
}

QList<Row> FrmEnterValue::designTable()
{
    QList<Row> rows {edit(slot(&F::txtValue_, "TxtValue"), {120, 300, 3705, 360}, DialogFontPoints)
                         .inFace(ComicSans)
                         .flagged(DesignFlags::Bold)};
    for (int i = 0; i < 3; ++i) {
        // Each option is appended to the list, and selectedOption relies on index 0, 1 and 2
        // meaning add, percent and absolute. Their tops lie at 1020, 1560 and 2100 twips.
        const DesignSlot<F, QRadioButton> option {[](F& form, QRadioButton* o) { form.optTipoOper_ << o; },
                                                  QStringLiteral("OptTipoOper_%1").arg(i)};
        rows << control<QRadioButton>(option, {120, 1020.0 + 540 * i, 3735, 375}, DialogFontPoints)
                    .inFace(ComicSans)
                    .flagged(DesignFlags::Bold);
    }
    return rows;
}

void FrmEnterValue::SistemaSoglie(std::int32_t Max_Add, std::int32_t Min_Add, std::int32_t Max_Perc,
                                  std::int32_t Min_Perc, std::int32_t Max_Abs, std::int32_t Min_Abs)
{
    limits_ = {Max_Add, Min_Add, Max_Perc, Min_Perc, Max_Abs, Min_Abs};
}

void FrmEnterValue::CaricaLingua()
{
    const ClsLingue& dictionary = state_.language.LanguageDictionary;
    // A missing marker puts k past the last entry: the captions come out empty.
    int k = dictionary.findEntry(QStringLiteral("[Frm_EnterValue]"), 0);
    if (k < 0)
        k = dictionary.UboundVoci() + 1;
    // The captions directly follow the marker: with the marker at 40 they are entries 41 to 43.
    for (int i = 0; i < 3; ++i)
        setFittedText(optTipoOper_.at(i), dictionary.currentText(k + 1 + i));
    ApplyFontToForm(*this, state_.language.FontCharset, state_.language.FontName);
}

void FrmEnterValue::load()
{
    loaded_ = true;
    if (mainWindow_)
        setWindowIcon(mainWindow_->windowIcon());
    setWindowTitle(state_.language.LanguageDictionary.VoceDizionario(0, 0) + state_.edition.versionText);
    // Measures the title, so it must follow setWindowTitle.
    fitWidthToTitle();
    CaricaLingua();
    state_.startup.values.EnterValueAmount = 0.0f;
    rememberedText_ = QStringLiteral("0");
    txtValue_->setText(rememberedText_);
    // This starting mode does not reach a caller as a result, since confirm and cancel both write
    // the mode before they set CloseMe.
    state_.startup.values.EnterValueMode = 3;
    optTipoOper_.first()->setChecked(true);
}

void FrmEnterValue::fitWidthToTitle()
{
    const int wanted = titleFitWidth(windowTitle());
    if (wanted <= width())
        return;
    // Taken before the width changes: a title needing 399 pixels in a window of 266 gives 1.5, and
    // the controls become half as wide again. A title that fits never narrows the window.
    const double widthRatio = double(wanted) / width();
    setFixedWidth(wanted);
    // The controls widen with the window; their fonts stay.
    layout_.applyRatios(widthRatio, 1.0, false);
}

void FrmEnterValue::ShowDialog()
{
    if (!loaded_)
        load();
    if (mainWindow_) {
        // Forces the native window to exist, as windowHandle() is null before that. The transient
        // parent then ties the dialog to the main window without making it a child.
        winId();
        if (QWindow* owner = mainWindow_->window()->windowHandle())
            windowHandle()->setTransientParent(owner);
        move(mainWindow_->window()->geometry().center() - rect().center());
    }
    show();
    activateWindow();
}

void FrmEnterValue::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Typing replaces the old value.
    txtValue_->selectAll();
    txtValue_->setFocus();
}

EnterValueOption FrmEnterValue::selectedOption() const
{
    if (optTipoOper_.at(1)->isChecked())
        return EnterValueOption::Percent;
    if (optTipoOper_.at(2)->isChecked())
        return EnterValueOption::Absolute;
    // Add is also the answer when no option is checked.
    return EnterValueOption::Add;
}

// Returning true swallows the event. In the text box Enter confirms at the press, on an option at
// the release, and Esc cancels at the release in both.
bool FrmEnterValue::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == txtValue_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isEnterKey(key->key())) {
            // Acted on here, at the press.
            confirm();
            return true;
        }
        if (key->key() == Qt::Key_Escape)
            return true; // handled on the release
        const QString text = key->text();
        // Backspace carries a control character as its text, so it has to pass before the
        // character test below.
        if (key->key() == Qt::Key_Backspace)
            return false;
        // Editing keys without a character (arrows, delete) stay usable.
        if (text.isEmpty())
            return false;
        if (text.size() != 1 || !IsAcceptedEnterValueCharacter(text.front()))
            return true;
    }
    // The cast gives null for anything but a radio button, and null is not in the list.
    const bool onOption = optTipoOper_.contains(qobject_cast<QRadioButton*>(watched));
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        if (onOption && isEnterKey(key->key())) {
            confirm();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmEnterValue::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void FrmEnterValue::closeEvent(QCloseEvent* event)
{
    // The close box cancels; the caller hides the dialog.
    cancel();
    event->ignore();
}

void FrmEnterValue::Unload()
{
    // A caller still polling finds CloseMe set and mode 0 at its next step, and so returns false.
    cancel();
    hide();
}

void FrmEnterValue::cancel()
{
    state_.startup.values.EnterValueMode = 0;
    state_.startup.values.EnterValueAmount = 0.0f;
    CloseMe = true;
}

void FrmEnterValue::confirm()
{
    const EnterValueOption option = selectedOption();
    const EnterValueCheck check = CheckEnteredValue(txtValue_->text(), option, limits_, QLocale::system());
    // A refused entry leaves CloseMe false, so the dialog stays open for another try with the text
    // put back to rememberedText_.
    if (!check.passed) {
        const QString entry = state_.language.LanguageDictionary.currentText(check.messageEntry);
        state_.prompts.showMessage(state_.edition.windowTitle, EnterValueMessage(check, entry),
                                   UserPrompts::Icon::None, UserPrompts::Buttons::Ok);
        txtValue_->setText(rememberedText_);
        state_.startup.values.EnterValueMode = 0;
        state_.startup.values.EnterValueAmount = 0.0f;
        return;
    }
    state_.startup.values.EnterValueMode = EnterValueModeFor(option);
    state_.startup.values.EnterValueAmount = static_cast<float>(check.value);
    CloseMe = true;
}

bool RunEnterValueDialog(FrmEnterValue& dialog, ProgramState& state, QWidget& mainWindow,
                         const EnterValueLimits& limits)
{
    // Restores the previous value of the flag on return.
    const QScopedValueRollback asked(state.startup.values.EnterValueAsked, true);
    // The dialog is reused and CloseMe is still true from the last run; without this the loop
    // below would end at once.
    dialog.CloseMe = false;
    dialog.SistemaSoglie(limits.MaxAdd, limits.MinAdd, limits.MaxPerc, limits.MinPerc, limits.MaxAbs,
                         limits.MinAbs);
    // The dialog is not modal, so this is what keeps the user out of the main window meanwhile.
    mainWindow.setEnabled(false);
    dialog.ShowDialog();
    while (!dialog.CloseMe)
        WaitMicroseconds(100'000, state.clock);
    // Comes before the hide, so the main window can take the activation back when the dialog
    // disappears.
    mainWindow.setEnabled(true);
    WaitMicroseconds(200'000, state.clock);
    dialog.hide();
    return state.startup.values.EnterValueMode != 0;
}

FrmEnterValue& SharedEnterValueDialog(ProgramState& state, QWidget& mainWindow)
{
    EnterValueHolder* holder = holderOf(mainWindow);
    // The new holder belongs to the main window through its QObject parent, so nothing here
    // deletes it.
    if (!holder)
        holder = new EnterValueHolder(state, mainWindow);
    return holder->dialog;
}

void UnloadEnterValueDialog(QWidget& mainWindow)
{
    // Looks the holder up without creating one, so closing a window that never asked for a value
    // does nothing.
    if (EnterValueHolder* holder = holderOf(mainWindow))
        holder->dialog.Unload();
}

bool AskEnteredValue(ProgramState& state, QWidget& mainWindow, const EnterValueLimits& limits)
{
    return RunEnterValueDialog(SharedEnterValueDialog(state, mainWindow), state, mainWindow, limits);
}
