#pragma once

#include <QtGlobal>

// Places in twips (15 twips to a pixel) in a control's or form's own frame.
struct TwipPoint {
    qint32 x = 0;
    qint32 y = 0;

    constexpr bool operator==(const TwipPoint&) const = default;
};

// Kept unrounded so repeated rescaling does not drift.
struct TwipRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    constexpr bool operator==(const TwipRect&) const = default;

    TwipRect scaled(double rW, double rH) const { return {left * rW, top * rH, width * rW, height * rH}; }
};

inline constexpr int TwipsPerPixel = 15;
