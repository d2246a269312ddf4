/*
 * Draws the round gauge in two layers: a face of background, circle and ticks that can be kept as
 * a picture, and over it the captions, value, scale numbers and needle, drawn at each paint. The
 * model holds the look and the geometry in twips; this code measures the fonts and converts to
 * pixels. A resize goes to the model, and RiposizionaScala then places the scale numbers by the
 * ticks. A change of scale font or labels needs that call too, since painting reads the stored
 * label places.
 */
#include "ui/controls/tachyonizer.h"

#include "ui/controls/gauge_paint.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

QPointF px(TwipPoint p) { return {p.x / double(TwipsPerPixel), p.y / double(TwipsPerPixel)}; }

bool paintsWholePixels(const QPainter& painter)
{
    const QTransform t = painter.deviceTransform();
    // Transform types up to TxTranslate leave out scaling and rotation: a shift by (3, 4) passes,
    // while a shift by 0.5 or a display with two device pixels per logical pixel does not.
    return painter.paintEngine()->type() == QPaintEngine::Raster && t.type() <= QTransform::TxTranslate
        && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy()) && painter.opacity() == 1.0
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

} // namespace

Tachyonizer::Tachyonizer(QWidget* parent)
    : QWidget(parent)
{
    resize(TachyonizerModel::DesignSize / TwipsPerPixel, TachyonizerModel::DesignSize / TwipsPerPixel);
}

QFont Tachyonizer::scaleFont() const
{
    return gaugeFont(model_.look().scaleFont, model_.scaleFontPoints(), model_.look().scaleBold);
}

QFont Tachyonizer::captionFont() const
{
    return gaugeFont(model_.look().captionFont, model_.captionFontPoints(), model_.look().captionBold);
}

QFont Tachyonizer::valueFont() const
{
    return gaugeFont(model_.look().valueFont, model_.valueFontPoints(), model_.look().valueBold);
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
        // Measured in pixels but handed on in twips, the unit of the tick points.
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

void Tachyonizer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The model must have the new size before the labels are placed, as they follow its ticks.
    model_.resize(event->size().width() * TwipsPerPixel, event->size().height() * TwipsPerPixel);
    RiposizionaScala();
}

Tachyonizer::FaceKey Tachyonizer::faceKey() const
{
    // Whatever else paintFace comes to read must be added to this key, or an outdated picture
    // stays on screen.
    return {size(), model_.look(), model_.circleRect(), model_.ticksPlaced(), model_.ticks()};
}

const QImage& Tachyonizer::face()
{
    const FaceKey key = faceKey();
    if (face_.isNull() || !(key == faceKey_)) {
        face_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; clear ones let the parent show through where the
        // face draws nothing.
        face_.fill(Qt::transparent);
        QPainter painter(&face_);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFace(painter);
        faceKey_ = key;
    }
    return face_;
}

void Tachyonizer::paintFace(QPainter& painter) const
{
    const TachyonizerLook& look = model_.look();
    if (!look.backgroundTransparent)
        painter.fillRect(rect(), gaugeColour(look.background));

    if (look.circleVisible) {
        painter.setPen(QPen(gaugeColour(look.circleBorderColour), look.circleBorderWidth));
        painter.setBrush(look.circleTransparent ? QBrush(Qt::NoBrush) : QBrush(gaugeColour(look.circleFill)));
        // A circle shape stays round in a box that is not square.
        const QRectF box = gaugePixelRect(model_.circleRect());
        // A 100 by 80 box gives d = 80, with 10 pixels free on the left and on the right.
        const double d = std::min(box.width(), box.height());
        painter.drawEllipse(QRectF(box.center().x() - d / 2, box.center().y() - d / 2, d, d));
    }

    if (model_.ticksPlaced()) {
        // Flat caps end the line at the tick's own points; the other caps would lengthen it by
        // half the pen's width at each end.
        painter.setPen(QPen(gaugeColour(look.tickColour), look.tickWidth, Qt::SolidLine, Qt::FlatCap));
        for (const GaugeTick& tick : model_.ticks())
            painter.drawLine(px(tick.inner), px(tick.outer));
    }
}

void Tachyonizer::paintTextsAndNeedle(QPainter& painter) const
{
    const TachyonizerLook& look = model_.look();
    const Qt::Alignment topCentre = Qt::AlignHCenter | Qt::AlignTop;
    painter.setPen(gaugeColour(look.captionColour));
    drawGaugeText(painter, gaugePixelRect(model_.caption1Rect()), topCentre, captionFont(), model_.caption1Text());
    drawGaugeText(painter, gaugePixelRect(model_.caption2Rect()), topCentre, captionFont(), model_.caption2Text());

    painter.setPen(gaugeColour(look.valueColour));
    drawGaugeText(painter, gaugePixelRect(model_.valueRect()), topCentre, valueFont(), model_.valueText());

    if (model_.ticksPlaced()) {
        painter.setPen(gaugeColour(look.scaleColour));
        painter.setFont(scaleFont());
        // RiposizionaScala measures with scaleFont() as well, so each box has the size its place
        // was worked out for.
        const QFontMetricsF metrics(painter.font());
        for (int k = 0; k < 7; ++k) {
            const QPointF topLeft = labelPlaces_[k] / TwipsPerPixel;
            painter.drawText(QRectF(topLeft, metrics.size(Qt::TextSingleLine, model_.scaleLabels()[k])),
                             Qt::AlignCenter, model_.scaleLabels()[k]);
        }

        const QColor needle = gaugeColour(model_.needleColour());
        painter.setPen(QPen(needle, look.needleWidth, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(px(model_.centre()), px(model_.needleEnd()));
        // Without a pen the hub stays 10 pixels across, whatever the needle's width.
        painter.setPen(Qt::NoPen);
        painter.setBrush(needle);
        painter.drawEllipse(px(model_.centre()), 5, 5);
    }
}

void Tachyonizer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The face drawn on its own picture and laid over what lies below shows
    // the same pixels as drawing it in place, but only on a plain raster
    // target at whole-pixel places; elsewhere it is drawn in place. The
    // texts stay out of the picture: on a widget Qt may draw glyphs with
    // sub-pixel smoothing, which it never gives a picture.
    if (paintsWholePixels(painter))
        painter.drawImage(0, 0, face());
    else
        paintFace(painter);
    paintTextsAndNeedle(painter);
}
