#pragma once

// A thumb drag on a horizontal scroll bar as a person makes it: the mouse
// pressed on the thumb, moved along the bar in steps, released.
//
//   const ThumbDrag drag = dragThumb(*bar, 600);
//   EXPECT_GT(drag.positionsPassed, 2);    // the thumb went through values on the way
//   EXPECT_EQ(stored, drag.released);      // the position under the mouse at the release

#include <QPoint>
#include <QRect>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <set>

struct ThumbDrag {
    int released = 0;       // the thumb's position when the button came up
    int positionsPassed = 0; // distinct thumb positions the moves went through
};

inline QStyleOptionSlider scrollBarStyleOption(const QScrollBar& bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.upsideDown = bar.invertedAppearance();
    if (bar.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    return option;
}

inline QRect scrollBarPart(const QScrollBar& bar, QStyle::SubControl part)
{
    const QStyleOptionSlider option = scrollBarStyleOption(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

// Aims the thumb at `target` in `steps` moves; the style's rounding decides
// the exact position reached, so the caller takes `released`.
inline ThumbDrag dragThumb(QScrollBar& bar, int target, int steps = 20)
{
    const QRect groove = scrollBarPart(bar, QStyle::SC_ScrollBarGroove);
    const QRect thumb = scrollBarPart(bar, QStyle::SC_ScrollBarSlider);
    const int span = groove.width() - thumb.width();
    const auto pixel = [&](int value) {
        return QStyle::sliderPositionFromValue(bar.minimum(), bar.maximum(), value, span, bar.invertedAppearance());
    };
    const QPoint start = thumb.center();
    const int distance = pixel(target) - pixel(bar.sliderPosition());
    std::set<int> passed;
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, start);
    for (int k = 1; k <= steps; ++k) {
        QTest::mouseMove(&bar, start + QPoint(distance * k / steps, 0));
        passed.insert(bar.sliderPosition());
    }
    const ThumbDrag drag {bar.sliderPosition(), int(passed.size())};
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, start + QPoint(distance, 0));
    return drag;
}
