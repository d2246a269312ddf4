/*
 * Shows eight captioned text boxes and sends the value of one box to the ECU when Enter is
 * released in it. showValues fills the boxes from outside, while the event filter passes focus and
 * key events of each box to editor_, which decides which text to keep or restore. A box's
 * background colour is the only record of an edit not yet sent, so text set by the program and
 * text typed by the user must be told apart; filling_ does that during showValues. shownFrom_ goes
 * along with each send to say which ECU the shown values came from.
 */
#include "ui/settings/frm_lotto.h"

#include "program/program_state.h"
#include "ui/controls/windows_color.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <qdrawutil.h>

namespace {

constexpr double PanelFontPoints = 8.25;
// Index i ties a caption to Text1[i], to values[i] in showValues and to the index handed to
// SendProductionValue, so the order here must match all three.
const std::array<const char*, ProductionValueCount> Captions {"S/N Lotto", "Lotto", "Week", "Year",
                                                              "Client", "SL", "Num_Cilinder", "ConfigHw"};

}

FrmLotto::FrmLotto(ProgramState& state, QWidget* parent)
    : DesignForm(TwipsSize {DesignWidth, DesignHeight}, parent), state_(state),
      editor_(state.startup.DecimalSeparator)
{
    setObjectName(QStringLiteral("FrmLotto"));
    setBackground(palette().color(QPalette::Base));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(PanelFontPoints);
    font.setBold(true);
    setFont(font);
    // Text1 holds null pointers until this call has made the boxes, so finishControls, which uses
    // them, has to follow it.
    buildDesign(*this, designLayout(), designTable(), {nullptr, false});
    finishControls();
    // Qt does not show an explicitly hidden child along with its parent, so the panel stays away
    // until setVisible is called on it.
    hide();
}

namespace {

using F = FrmLotto;
using Row = DesignRow<F>;

// Tops are in twips: row 0 starts at 150 and row 7 at 2250, so the last box, 285 high, ends at
// 2535, inside the height of 2595.
double rowTop(int index) { return 150.0 + 300.0 * index; }

} // namespace

QList<Row> FrmLotto::designTable()
{
    QList<Row> rows;
    for (int i = 0; i < ProductionValueCount; ++i) {
        rows << label(slot(&F::Label1, i, "Label1"), {90, rowTop(i), 1215, 270}, PanelFontPoints,
                      DesignFlags::Bold | DesignFlags::Centre)
                    .showing(QString::fromLatin1(Captions[std::size_t(i)]));
        rows << edit(slot(&F::Text1, i, "Text1"), {1380, rowTop(i), 1035, 285}, PanelFontPoints);
    }
    return rows;
}

// What the rows cannot say: the boxes' keys, focus and colour.
void FrmLotto::finishControls()
{
    for (int i = 0; i < ProductionValueCount; ++i) {
        QLineEdit* box = Text1[std::size_t(i)];
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
        setBoxColour(i, DesignBoxColour);
    }
}

int FrmLotto::indexOf(QObject* box) const
{
    for (int i = 0; i < ProductionValueCount; ++i) {
        if (Text1[std::size_t(i)] == box)
            return i;
    }
    return -1;
}

void FrmLotto::showValues(const std::array<QString, ProductionValueCount>& values, const ConnectedEcu& drawnFrom)
{
    // setText emits textChanged at once, so the flag must be up before the first box is filled;
    // otherwise Text1_Change would mark each changed value as an edit.
    filling_ = true;
    shownFrom_ = drawnFrom;
    for (int i = 0; i < ProductionValueCount; ++i) {
        QLineEdit* box = Text1[std::size_t(i)];
        box->setText(values[std::size_t(i)]);
        // An unsent edit is gone with its mark.
        if (box->palette().color(QPalette::Base) == fromWindowsColor(EditedBoxColour))
            setBoxToWindowColour(i);
    }
    // The focused box now holds the ECU's value, the one to keep.
    if (const auto* focused = qobject_cast<QLineEdit*>(focusWidget()))
        editor_.gotFocus(focused->text());
    filling_ = false;
}

void FrmLotto::followRewrite(const EcuIdentity& before, const ConnectedEcu& now)
{
    // The boxes keep their text; only the identity passed with later sends changes.
    shownFrom_ = afterRewrite(shownFrom_, before, now);
}

void FrmLotto::setBoxColour(int index, quint32 windowsColour)
{
    QLineEdit* box = Text1[std::size_t(index)];
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, fromWindowsColor(windowsColour));
    box->setPalette(colours);
}

// Takes the application's colour, not the form's, so a box that was sent or restored does not
// return to DesignBoxColour.
void FrmLotto::setBoxToWindowColour(int index)
{
    QLineEdit* box = Text1[std::size_t(index)];
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    box->setPalette(colours);
}

void FrmLotto::Text1_Change(int index)
{
    if (!filling_)
        setBoxColour(index, EditedBoxColour);
}

void FrmLotto::Text1_KeyUp(int index, int keyCode)
{
    QLineEdit* box = Text1[std::size_t(index)];
    if (keyCode == Qt::Key_Return || keyCode == Qt::Key_Enter) {
        // Any result but Sent leaves both the colour and the editor's state as they were, so Enter
        // can be pressed again.
        const ProductionSend result = SendProductionValue(state_.link, *state_.forms.FrmUpdate,
                                                          state_.requests.ProductionDataFrame, index, box->text(),
                                                          state_.startup.DecimalSeparator, shownFrom_);
        if (result == ProductionSend::Sent) {
            setBoxToWindowColour(index);
            editor_.sent();
        } else {
            // Not sent: the box stays marked as edited.
            QApplication::beep();
        }
        return;
    }
    // setText moves the cursor to the end and clears the undo history, so it runs only if the
    // editor wants a different text.
    const QString kept = editor_.keyUp(box->text());
    if (kept != box->text())
        box->setText(kept);
}

void FrmLotto::Text1_LostFocus(int index)
{
    if (const std::optional<QString> restored = editor_.lostFocus()) {
        // This setText can mark the box as edited through Text1_Change, so the colour is reset
        // after it, not before.
        Text1[std::size_t(index)]->setText(*restored);
        setBoxToWindowColour(index);
    }
}

bool FrmLotto::eventFilter(QObject* watched, QEvent* event)
{
    const int index = indexOf(watched);
    if (index < 0)
        return DesignForm::eventFilter(watched, event);
    QLineEdit* box = Text1[std::size_t(index)];
    switch (event->type()) {
    case QEvent::FocusIn:
        editor_.gotFocus(box->text());
        break;
    case QEvent::KeyPress:
        // The filter runs before the box handles the key, so keyDown gets the text without the new
        // character and keyUp later gets the text with it.
        editor_.keyDown(box->text());
        break;
    case QEvent::KeyRelease:
        // Repeated releases of a held key are skipped, so holding Enter does not send the value
        // again and again.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            Text1_KeyUp(index, static_cast<QKeyEvent*>(event)->key());
        break;
    case QEvent::FocusOut:
        Text1_LostFocus(index);
        break;
    default:
        break;
    }
    return DesignForm::eventFilter(watched, event);
}

void FrmLotto::paintEvent(QPaintEvent* event)
{
    DesignForm::paintEvent(event);
    // The panel's plain one-pixel box.
    QPainter p(this);
    qDrawPlainRect(&p, rect(), palette().color(QPalette::WindowText), 1);
}
