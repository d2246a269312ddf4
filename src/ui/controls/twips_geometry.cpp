/*
 * Converts between twips and pixels and lays a form's controls out again from their stored design
 * rectangles. The form's pixel size becomes a width and a height ratio, and each control is then
 * given its scaled place and after that its font. The place comes first because the text is fitted
 * to the box the control has just taken. The layout holds plain pointers, so a control must still
 * exist whenever the layout is applied.
 */
#include "ui/controls/twips_geometry.h"

#include "base/numbers.h"
#include "ui/controls/text_fit.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace {

constexpr double TwipsPerPx = 15.0; // at 96 dpi

int toPixels(double twips) { return roundHalfEvenToInt(twips / TwipsPerPx); }

bool showsText(const QWidget* control)
{
    return qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control);
}

}

QRect twipsToPixelRect(const TwipsRect& rect)
{
    // Left and width are rounded apart: left 20 and width 20 twips give 1 + 1 = 2 pixels, though
    // 40 twips alone would give 3.
    return QRect(toPixels(rect.left), toPixels(rect.top), toPixels(rect.width), toPixels(rect.height));
}

TwipsRect pixelRectToTwips(const QRect& rect)
{
    return {rect.x() * TwipsPerPx, rect.y() * TwipsPerPx, rect.width() * TwipsPerPx,
            rect.height() * TwipsPerPx};
}

TwipsSize pixelSizeToTwips(const QSize& size)
{
    return {size.width() * TwipsPerPx, size.height() * TwipsPerPx};
}

TwipsRect scaledRect(const TwipsRect& design, double widthRatio, double heightRatio)
{
    return {design.left * widthRatio, design.top * heightRatio, design.width * widthRatio,
            design.height * heightRatio};
}

double scaledFontPoints(double designPoints, double widthRatio)
{
    return roundHalfEven(designPoints * widthRatio);
}

void DesignLayout::add(QWidget* control, const TwipsRect& designRect, std::optional<double> designFontPoints)
{
    controls_.append({control, designRect, designFontPoints});
}

void DesignLayout::apply(const QSize& formPixels, bool scaleFonts) const
{
    // Guards the divisions below; an empty form leaves the controls where they were.
    if (design_.width <= 0.0 || design_.height <= 0.0 || formPixels.isEmpty())
        return;
    const TwipsSize current = pixelSizeToTwips(formPixels);
    applyRatios(current.width / design_.width, current.height / design_.height, scaleFonts);
}

void DesignLayout::applyRatios(double rw, double rh, bool scaleFonts) const
{
    for (const Control& c : controls_) {
        c.widget->setGeometry(twipsToPixelRect(scaledRect(c.rect, rw, rh)));
        // Zero marks a control without a design font. Fonts follow the width ratio alone: 9 points
        // at 0.5 give 4.5, rounded to 4.
        const double points = !c.fontPoints ? 0.0 : scaleFonts ? scaledFontPoints(*c.fontPoints, rw) : *c.fontPoints;
        QFont font = c.widget->font();
        // A font of no size would raise an error in the original; it is skipped.
        if (points > 0.0)
            font.setPointSizeF(points);
        if (!showsText(c.widget)) {
            if (points > 0.0)
                c.widget->setFont(font);
        } else if (points > 0.0) {
            fitControlText(c.widget, font);
        } else {
            fitControlText(c.widget);
        }
    }
}
