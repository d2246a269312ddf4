#include "ui/settings/frm_lotto.h"

#include "program/program_state.h"
#include "ui/controls/windows_color.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr double PanelFontPoints = 8.25;
const std::array<const char*, ProductionValueCount> Captions {"S/N Lotto", "Lotto", "Week", "Year",
                                                              "Client", "SL", "Num_Cilinder", "ConfigHw"};

}

FrmLotto::FrmLotto(ProgramState& state, QWidget* parent)
    : QFrame(parent), state_(state), layout_({2505.0, 2595.0}), editor_(state.startup.DecimalSeparator)
{
    setObjectName(QStringLiteral("FrmLotto"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, palette().color(QPalette::Base));
    setPalette(background);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(PanelFontPoints);
    font.setBold(true);
    setFont(font);
    for (int i = 0; i < ProductionValueCount; ++i) {
        const double top = 150.0 + 300.0 * i;
        auto* label = new QLabel(QString::fromLatin1(Captions[std::size_t(i)]), this);
        label->setAlignment(Qt::AlignCenter);
        layout_.add(label, {90.0, top, 1215.0, 270.0}, PanelFontPoints);
        Label1[std::size_t(i)] = label;

        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        box->installEventFilter(this);
        layout_.add(box, {1380.0, top, 1035.0, 285.0}, PanelFontPoints);
        connect(box, &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
        Text1[std::size_t(i)] = box;
        setBoxColour(i, DesignBoxColour);
    }
    hide();
}

int FrmLotto::indexOf(QObject* box) const
{
    for (int i = 0; i < ProductionValueCount; ++i) {
        if (Text1[std::size_t(i)] == box)
            return i;
    }
    return -1;
}

void FrmLotto::showValues(const std::array<QString, ProductionValueCount>& values)
{
    filling_ = true;
    for (int i = 0; i < ProductionValueCount; ++i)
        Text1[std::size_t(i)]->setText(values[std::size_t(i)]);
    filling_ = false;
}

void FrmLotto::setBoxColour(int index, quint32 windowsColour)
{
    QLineEdit* box = Text1[std::size_t(index)];
    QPalette colours = box->palette();
    colours.setColor(QPalette::Base, fromWindowsColor(windowsColour));
    box->setPalette(colours);
}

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
        const ProductionSend result = SendProductionValue(state_.link, *state_.forms.FrmUpdate,
                                                          state_.requests.ProductionDataFrame, index, box->text(),
                                                          state_.startup.DecimalSeparator);
        if (result == ProductionSend::Sent) {
            setBoxToWindowColour(index);
            editor_.sent();
        } else {
            // Not sent: the box stays marked as edited.
            QApplication::beep();
        }
        return;
    }
    const QString kept = editor_.keyUp(box->text());
    if (kept != box->text())
        box->setText(kept);
}

void FrmLotto::Text1_LostFocus(int index)
{
    if (const std::optional<QString> restored = editor_.lostFocus()) {
        Text1[std::size_t(index)]->setText(*restored);
        setBoxToWindowColour(index);
    }
}

bool FrmLotto::eventFilter(QObject* watched, QEvent* event)
{
    const int index = indexOf(watched);
    if (index < 0)
        return QFrame::eventFilter(watched, event);
    QLineEdit* box = Text1[std::size_t(index)];
    switch (event->type()) {
    case QEvent::FocusIn:
        editor_.gotFocus(box->text());
        break;
    case QEvent::KeyPress:
        editor_.keyDown(box->text());
        break;
    case QEvent::KeyRelease:
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
            Text1_KeyUp(index, static_cast<QKeyEvent*>(event)->key());
        break;
    case QEvent::FocusOut:
        Text1_LostFocus(index);
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void FrmLotto::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    layout_.apply(size());
}
