#pragma once

#include "base/twips_rect.h"

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

// Twips to pixels and back, 15 twips to a pixel; halves go to the even pixel.
QRect twipsToPixelRect(const TwipsRect& rect);
TwipsRect pixelRectToTwips(const QRect& rect);
TwipsSize pixelSizeToTwips(const QSize& size);

// A design rectangle at the ratio of a form's current to its design size.
TwipsRect scaledRect(const TwipsRect& design, double widthRatio, double heightRatio);
// A design font size at that ratio, rounded to whole points (halves to even).
double scaledFontPoints(double designPoints, double widthRatio);

// Keeps each control's design rectangle and font size and places the
// controls for the form's current size: always from the design, so
// repeated resizes never drift. The texts of labels and buttons are then
// fitted to their boxes (text_fit.h).
class DesignLayout {
public:
    explicit DesignLayout(const TwipsSize& designSize) : design_(designSize) {}

    // A control without a design font keeps its font.
    void add(QWidget* control, const TwipsRect& designRect, std::optional<double> designFontPoints = std::nullopt);
    // Places every control for the form's size in pixels.
    void apply(const QSize& formPixels, bool scaleFonts = true) const;
    // The same at the given ratios of the form's size to its design size.
    void applyRatios(double widthRatio, double heightRatio, bool scaleFonts = true) const;

    const TwipsSize& designSize() const { return design_; }

private:
    struct Control {
        QWidget* widget;
        TwipsRect rect;
        std::optional<double> fontPoints;
    };
    TwipsSize design_;
    QList<Control> controls_;
};
