#pragma once

// A place and size in twips (15 twips to a pixel at 96 dpi), measured from
// the top-left corner of the containing window. Kept in floating point: the
// layout divides sizes by two.
struct TwipsRect {
    double left = 0.0;
    double top = 0.0;
    double width = 0.0;
    double height = 0.0;

    double bottom() const { return top + height; }
    bool operator==(const TwipsRect&) const = default;
};

struct TwipsSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const TwipsSize&) const = default;
};
