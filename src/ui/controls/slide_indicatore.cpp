#include "ui/controls/slide_indicatore.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

QColor toQColor(RgbColor c) { return QColor(c.r, c.g, c.b); }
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

void drawShape(QPainter& painter, const QRectF& r, const LedLook& look, bool circle)
{
    painter.setPen(QPen(toQColor(look.outline), 2));
    painter.setBrush(toQColor(look.fill));
    if (circle) {
        const double d = std::min(r.width(), r.height()); // a circle stays round in any box
        painter.drawEllipse(QRectF(r.center().x() - d / 2, r.center().y() - d / 2, d, d));
    } else {
        painter.drawRect(r);
    }
}

} // namespace

SlideIndicatore::SlideIndicatore(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true); // the system's window colour shows at the margins
    resize(SlideIndicatoreModel::DesignWidth / TwipsPerPixel, SlideIndicatoreModel::DesignHeight / TwipsPerPixel);
}

void SlideIndicatore::setSL_ValOre(float value)
{
    model_.setValOre(value);
    update();
}

void SlideIndicatore::setSL_STRTit(const QString& text)
{
    if (model_.setTitle(text))
        update();
}

void SlideIndicatore::setSL_STRLef(const QString& text)
{
    if (model_.setLeft(text))
        update();
}

void SlideIndicatore::setSL_STRRig(const QString& text)
{
    if (model_.setRight(text))
        update();
}

void SlideIndicatore::setSL_STRVal(const QString& text)
{
    if (model_.setValueText(text))
        update();
}

void SlideIndicatore::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    model_.resize(event->size().width() * TwipsPerPixel, event->size().height() * TwipsPerPixel);
    update();
}

void SlideIndicatore::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const RgbColor border = model_.SL_BORDER_Color;
    painter.setPen(QPen(toQColor(border), 2));
    painter.setBrush(toQColor(model_.SL_BARRA_Color));
    painter.drawRoundedRect(px(model_.borderRect()), 6, 6);
    if (model_.SL_ShpBkVis)
        drawShape(painter, px(model_.backRect()), {border, model_.SL_BACK_Color}, false);

    if (model_.SL_LambTy)
        for (int k = 0; k < SlideIndicatoreModel::LedCount; ++k)
            drawShape(painter, px(model_.ledRect(k)), model_.leds()[k], true);

    painter.setPen(toQColor(model_.SL_TITLEFont_Colore));
    painter.setFont(makeFont(model_.SL_TITLEFont_Nome, model_.titleFontPoints(), model_.SL_TITLEFont_Bold));
    painter.drawText(px(model_.titleRect()), Qt::AlignHCenter | Qt::AlignTop, model_.titleShown());
    painter.setPen(toQColor(model_.SL_OTHERFont_Colore));
    painter.setFont(makeFont(model_.SL_OTHERFont_Nome, model_.otherFontPoints(), model_.SL_OTHERFont_Bold));
    painter.drawText(px(model_.centreRect()), Qt::AlignHCenter | Qt::AlignTop, model_.valueShown());
    painter.drawText(px(model_.rightRect()), Qt::AlignRight | Qt::AlignTop, model_.rightShown());
    painter.drawText(px(model_.leftRect()), Qt::AlignLeft | Qt::AlignTop, model_.leftShown());

    if (!model_.SL_LambTy)
        for (int k = 0; k < SlideIndicatoreModel::BarCount; ++k)
            drawShape(painter, px(model_.barRect(k)), SlideIndicatoreModel::barLook(k), false);

    drawShape(painter, px(model_.cursorRect()), model_.cursorLook(), false);
}
