/*
 * Paints the indicator from a model that holds its values, texts, colours and geometry in twips. A
 * new value or size goes to the model first, and update() then asks for a repaint, in which
 * paintEvent reads the model back and works in pixels. The painting order is the stacking order:
 * bar, back rectangle, LEDs, texts, colour bars, cursor.
 */
#include "ui/controls/slide_indicatore.h"

#include "ui/controls/gauge_paint.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

void drawShape(QPainter& painter, const QRectF& r, const LedLook& look, bool circle)
{
    painter.setPen(QPen(gaugeColour(look.outline), 2));
    painter.setBrush(gaugeColour(look.fill));
    if (circle) {
        const double d = std::min(r.width(), r.height()); // a circle stays round in any box
        // A 30 by 20 box gives d = 20, so the circle leaves 5 pixels free on the left and on the
        // right.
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
    // The widget is still hidden here; Qt sends the resize event before it is first shown, and
    // that event hands the size to the model.
    resize(SlideIndicatoreModel::DesignWidth / TwipsPerPixel, SlideIndicatoreModel::DesignHeight / TwipsPerPixel);
}

void SlideIndicatore::setSL_ValOre(float value)
{
    model_.setValOre(value);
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
    painter.setPen(QPen(gaugeColour(border), 2));
    painter.setBrush(gaugeColour(model_.SL_BARRA_Color));
    painter.drawRoundedRect(gaugePixelRect(model_.borderRect()), 6, 6);
    if (model_.SL_ShpBkVis)
        drawShape(painter, gaugePixelRect(model_.backRect()), {border, model_.SL_BACK_Color}, false);

    if (model_.SL_LambTy)
        for (int k = 0; k < SlideIndicatoreModel::LedCount; ++k)
            drawShape(painter, gaugePixelRect(model_.ledRect(k)), model_.leds()[k], true);

    // The pen still holds an outline colour from the shapes above, so the text colour has to be
    // set anew.
    painter.setPen(gaugeColour(model_.SL_TITLEFont_Colore));
    const QFont title = gaugeFont(model_.SL_TITLEFont_Nome, model_.titleFontPoints(), model_.SL_TITLEFont_Bold);
    drawGaugeText(painter, gaugePixelRect(model_.titleRect()), Qt::AlignHCenter | Qt::AlignTop, title, model_.titleShown());
    painter.setPen(gaugeColour(model_.SL_OTHERFont_Colore));
    const QFont other = gaugeFont(model_.SL_OTHERFont_Nome, model_.otherFontPoints(), model_.SL_OTHERFont_Bold);
    drawGaugeText(painter, gaugePixelRect(model_.centreRect()), Qt::AlignHCenter | Qt::AlignTop, other, model_.valueShown());
    drawGaugeText(painter, gaugePixelRect(model_.rightRect()), Qt::AlignRight | Qt::AlignTop, other, model_.rightShown());
    drawGaugeText(painter, gaugePixelRect(model_.leftRect()), Qt::AlignLeft | Qt::AlignTop, other, model_.leftShown());

    if (!model_.SL_LambTy)
        for (int k = 0; k < SlideIndicatoreModel::BarCount; ++k)
            drawShape(painter, gaugePixelRect(model_.barRect(k)), SlideIndicatoreModel::barLook(k), false);

    // Drawn last so that neither the LEDs nor the bars cover the cursor.
    drawShape(painter, gaugePixelRect(model_.cursorRect()), model_.cursorLook(), false);
}
