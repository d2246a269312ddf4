/*
 * Paints a rounded button with its own face, picture and caption on top of QToolButton's pressed
 * and checked state. The colour and picture setters store a value and request a repaint;
 * paintEvent then works from sunken(), innerArea() and captionArea(), so face and content follow
 * the same state. setMode() maps the mode onto Qt's checkable and auto-exclusive flags, which
 * value() and setValue() depend on.
 */
#include "ui/controls/lv_button.h"

#include "ui/controls/windows_color.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>

LvButton::LvButton(QWidget* parent, Mode mode) : QToolButton(parent), mode_(mode)
{
    setMode(mode);
    setFocusPolicy(Qt::NoFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void LvButton::setMode(Mode mode)
{
    mode_ = mode;
    setCheckable(mode != Mode::Command);
    setAutoExclusive(mode == Mode::Option);
}

bool LvButton::value() const
{
    // A command button has no lasting state, so its value is true only while it is held down.
    return isCheckable() ? isChecked() : isDown();
}

void LvButton::setValue(bool value)
{
    // In command mode the call does nothing.
    if (isCheckable() && isChecked() != value)
        setChecked(value);
}

void LvButton::setCaption(const QString& caption)
{
    setText(caption);
}

void LvButton::setForeColor(quint32 colour)
{
    if (foreColor_ == colour)
        return;
    foreColor_ = colour;
    update();
}

void LvButton::setBackColor(quint32 colour)
{
    backColor_ = colour;
    update();
}

void LvButton::useButtonFaceBackColor()
{
    // With no stored colour, paintEvent takes the face from the palette.
    backColor_.reset();
    update();
}

void LvButton::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

void LvButton::setPictureSize(int pixels)
{
    pictureSize_ = pixels;
    update();
}

void LvButton::setDelayDrawing(bool delay)
{
    setUpdatesEnabled(!delay);
    if (!delay)
        update();
}

void LvButton::nextCheckState()
{
    // A selected option button stays selected when clicked again.
    if (mode_ == Mode::Option && isChecked())
        return;
    QToolButton::nextCheckState();
}

void LvButton::enterEvent(QEnterEvent* event)
{
    QToolButton::enterEvent(event);
    hovered_ = true;
    update();
    emit mouseOnButton(true);
}

void LvButton::leaveEvent(QEvent* event)
{
    QToolButton::leaveEvent(event);
    hovered_ = false;
    update();
    emit mouseOnButton(false);
}

bool LvButton::sunken() const
{
    return isDown() || (isCheckable() && isChecked());
}

QRect LvButton::innerArea() const
{
    const int shift = sunken() ? 1 : 0;
    // A 100 by 40 button gives a 94 by 34 area at (3, 3), or at (4, 4) while sunken, so the
    // content moves with the press.
    return rect().adjusted(3, 3, -3, -3).translated(shift, shift);
}

int LvButton::pictureSide() const
{
    const QRect inner = innerArea();
    // A 32 pixel picture on a 100 by 30 button shrinks to 24, the height of the inner area.
    return qMin(pictureSize_, qMin(inner.width(), inner.height()));
}

QRect LvButton::captionArea() const
{
    QRect area = innerArea();
    // Moving only the left edge narrows the area: with side 24 it goes from 3 to 32, while the
    // right edge stays.
    if (!picture_.isNull())
        area.setLeft(area.left() + pictureSide() + 5);
    return area;
}

FittedText LvButton::shownCaption() const
{
    return fitTextToBox(font(), text(), captionArea().size(), true);
}

void LvButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool down = sunken();
    QColor face = backColor_ ? fromWindowsColor(*backColor_) : palette().color(QPalette::Button);
    if (down)
        face = face.darker(115);
    else if (hovered_ && isEnabled())
        face = face.lighter(108);

    // The inset leaves room for the outline, whose pen is centred on the path and up to 2 pixels
    // wide.
    const QRectF frame = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const double radius = qMin(frame.height(), frame.width()) / 4.0;
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    p.fillPath(shape, face);
    p.setPen(QPen(down ? face.darker(160) : face.darker(135), down ? 2.0 : 1.0));
    p.drawPath(shape);

    const QRect inner = innerArea();
    if (!picture_.isNull()) {
        const int side = pictureSide();
        // The aspect ratio is kept, so a 64 by 32 picture at side 24 becomes 24 by 12 and is
        // centred by its real size.
        const QPixmap scaled = picture_.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QRect place(QPoint(0, 0), scaled.size());
        if (text().isEmpty())
            place.moveCenter(inner.center());
        else
            place.moveCenter(QPoint(inner.left() + side / 2 + 2, inner.center().y()));
        p.setOpacity(isEnabled() ? 1.0 : 0.4);
        p.drawPixmap(place, scaled);
        // Full opacity must return before the caption, which shows the disabled state by colour
        // instead.
        p.setOpacity(1.0);
    }
    if (!text().isEmpty()) {
        const FittedText caption = shownCaption();
        p.setFont(caption.font);
        p.setPen(isEnabled() ? fromWindowsColor(foreColor_) : palette().color(QPalette::Disabled, QPalette::ButtonText));
        p.drawText(captionArea(), Qt::AlignCenter | Qt::TextWordWrap, caption.text);
    }
}
