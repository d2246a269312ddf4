/*
 * Builds a framed window out of a caption bar and a body, sized from the body outwards. Key
 * releases reach keyUp by two routes: the event filter that watchKeys puts on the body's controls,
 * and keyReleaseEvent for a key the window itself receives. Both routes drop auto-repeats and turn
 * the Qt event into a plain key code and shift state. A derived form fills the body first, then
 * calls watchKeys, and reacts in closeBoxClicked and keyUp.
 */
#include "ui/controls/child_window.h"

#include "ui/controls/plain_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

ChildWindow::ChildWindow(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    captionBar_ = new QWidget(this);
    captionBar_->setAutoFillBackground(true);
    QPalette bar = captionBar_->palette();
    bar.setColor(QPalette::Window, QColor(0, 84, 166));
    bar.setColor(QPalette::WindowText, Qt::white);
    captionBar_->setPalette(bar);
    captionText_ = new QLabel(captionBar_);
    showPlainText(*captionText_);
    captionText_->setPalette(bar);
    closeBox_ = new QToolButton(captionBar_);
    closeBox_->setText(QStringLiteral("\u2715"));
    closeBox_->setAutoRaise(true);
    closeBox_->setPalette(bar);
    // Without focus of its own the box leaves the keyboard with the control that had it when it is
    // clicked.
    closeBox_->setFocusPolicy(Qt::NoFocus);
    connect(closeBox_, &QToolButton::clicked, this, [this] { closeBoxClicked(); });
    body_ = new QWidget(this);
    body_->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void ChildWindow::setBodySize(const QSize& pixels)
{
    // With a border of 1, a 200 x 100 body gives a 202 x 122 window: the caption at (1, 1), the
    // close box 180 pixels along it, the text 172 wide, the body at (1, 21).
    const int border = lineWidth();
    resize(pixels.width() + 2 * border, pixels.height() + CaptionPixels + 2 * border);
    captionBar_->setGeometry(border, border, pixels.width(), CaptionPixels);
    captionText_->setGeometry(4, 0, std::max(0, pixels.width() - CaptionPixels - 8), CaptionPixels);
    closeBox_->setGeometry(pixels.width() - CaptionPixels, 0, CaptionPixels, CaptionPixels);
    body_->setGeometry(border, border + CaptionPixels, pixels.width(), pixels.height());
}

void ChildWindow::setCaption(const QString& caption) { captionText_->setText(caption); }

QString ChildWindow::caption() const { return captionText_->text(); }

void ChildWindow::watchKeys()
{
    // The search takes in nested controls but only those that exist now; one added later stays
    // unwatched until this runs again. Running it again is harmless, as Qt keeps a filter object
    // only once per control.
    for (QWidget* child : body_->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool ChildWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Auto-repeated releases are swallowed as well, just without a keyUp, so a watched control
    // gets no key release at all.
    if (event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat())
            keyUp(windowsKeyCode(*key), windowsShiftState(*key));
        // Seen here once; it must not reach the window again through the parents.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void ChildWindow::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat())
        keyUp(windowsKeyCode(*event), windowsShiftState(*event));
    QFrame::keyReleaseEvent(event);
}

int windowsKeyCode(const QKeyEvent& event)
{
    const int key = event.key();
    // Qt's Escape code is 0x01000000, whose low byte is 0, so it has to be caught before the mask
    // below.
    if (key == Qt::Key_Escape)
        return 27;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // the letters share their codes
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    return key & 0xFF;
}

int windowsShiftState(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    // The bits add up: Ctrl and Shift together give 3.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
