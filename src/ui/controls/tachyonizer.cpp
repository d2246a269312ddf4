#include "ui/controls/tachyonizer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

namespace {

QColor toQColor(RgbColor c) { return QColor(c.r, c.g, c.b); }
QPointF px(TwipPoint p) { return {p.x / double(TwipsPerPixel), p.y / double(TwipsPerPixel)}; }
QRectF px(const TwipRect& r)
{
    return {r.left / TwipsPerPixel, r.top / TwipsPerPixel, r.width / TwipsPerPixel, r.height / TwipsPerPixel};
}

QFont makeFont(const QString& family, double points, bool bold)
{
    QFont f(family);
    f.setPointSizeF(points > 0 ? points : 1);
    f.setBold(bold);
    return f;
}

} // namespace

Tachyonizer::Tachyonizer(QWidget* parent)
    : QWidget(parent)
{
    resize(TachyonizerModel::DesignSize / TwipsPerPixel, TachyonizerModel::DesignSize / TwipsPerPixel);
}

QFont Tachyonizer::scaleFont() const
{
    return makeFont(model_.look().scaleFont, model_.scaleFontPoints(), model_.look().scaleBold);
}

QFont Tachyonizer::captionFont() const
{
    return makeFont(model_.look().captionFont, model_.captionFontPoints(), model_.look().captionBold);
}

QFont Tachyonizer::valueFont() const
{
    return makeFont(model_.look().valueFont, model_.valueFontPoints(), model_.look().valueBold);
}

void Tachyonizer::Aggiorna_Parametri_Visuali()
{
    model_.Aggiorna_Parametri_Visuali();
    update();
}

void Tachyonizer::RiposizionaScala()
{
    const QFontMetricsF metrics(scaleFont());
    for (int k = 0; k < 7; ++k) {
        const QSizeF size = metrics.size(Qt::TextSingleLine, model_.scaleLabels()[k]) * TwipsPerPixel;
        labelPlaces_[k] = gaugeLabelTopLeft(k, model_.ticks()[k].outer, size.width(), size.height());
    }
    update();
}

void Tachyonizer::PlottaVal()
{
    model_.PlottaVal();
    update();
}

void Tachyonizer::setTK_ValOre(float value)
{
    model_.setValOre(value);
    update();
}

void Tachyonizer::setTK_ValCha(const QString& text)
{
    if (model_.setValCha(text))
        update();
}

void Tachyonizer::setTK_Dida1(const QString& text)
{
    if (model_.setDida1(text))
        update();
}

void Tachyonizer::setTK_Dida2(const QString& text)
{
    if (model_.setDida2(text))
        update();
}

void Tachyonizer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    model_.resize(event->size().width() * TwipsPerPixel, event->size().height() * TwipsPerPixel);
    RiposizionaScala();
}

void Tachyonizer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TachyonizerLook& look = model_.look();

    if (!look.backgroundTransparent)
        painter.fillRect(rect(), toQColor(look.background));

    if (look.circleVisible) {
        painter.setPen(QPen(toQColor(look.circleBorderColour), look.circleBorderWidth));
        painter.setBrush(look.circleTransparent ? QBrush(Qt::NoBrush) : QBrush(toQColor(look.circleFill)));
        // A circle shape stays round in a box that is not square.
        const QRectF box = px(model_.circleRect());
        const double d = std::min(box.width(), box.height());
        painter.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
    }

    if (model_.ticksPlaced()) {
        painter.setPen(QPen(toQColor(look.tickColour), look.tickWidth, Qt::SolidLine, Qt::FlatCap));
        for (const GaugeTick& tick : model_.ticks())
            painter.drawLine(px(tick.inner), px(tick.outer));
    }

    painter.setPen(toQColor(look.captionColour));
    painter.setFont(captionFont());
    painter.drawText(px(model_.caption1Rect()), Qt::AlignHCenter | Qt::AlignTop, model_.caption1Text());
    painter.drawText(px(model_.caption2Rect()), Qt::AlignHCenter | Qt::AlignTop, model_.caption2Text());

    painter.setPen(toQColor(look.valueColour));
    painter.setFont(valueFont());
    painter.drawText(px(model_.valueRect()), Qt::AlignHCenter | Qt::AlignTop, model_.valueText());

    if (model_.ticksPlaced()) {
        painter.setPen(toQColor(look.scaleColour));
        painter.setFont(scaleFont());
        const QFontMetricsF metrics(painter.font());
        for (int k = 0; k < 7; ++k) {
            const QPointF topLeft = labelPlaces_[k] / TwipsPerPixel;
            painter.drawText(QRectF(topLeft, metrics.size(Qt::TextSingleLine, model_.scaleLabels()[k])),
                             Qt::AlignCenter, model_.scaleLabels()[k]);
        }

        const QColor needle = toQColor(model_.needleColour());
        painter.setPen(QPen(needle, look.needleWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(px(model_.centre()), px(model_.needleEnd()));
        painter.setPen(Qt::NoPen);
        painter.setBrush(needle);
        painter.drawEllipse(px(model_.centre()), 5, 5);
    }
}
