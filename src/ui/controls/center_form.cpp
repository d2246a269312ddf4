/*
 * Keeps the position arithmetic apart from the window move.
 */
#include "ui/controls/center_form.h"

#include <QWidget>

#include <algorithm>

namespace {
// 450 twips at 15 twips a pixel.
constexpr int kRaisePx = 30;
}

QPoint CenteredFormPosition(const QSize& window, const QSize& other)
{
    // A 400x300 window over 1000x700 gives left 300 and top 200 - 30 = 170.
    const int left = (other.width() - window.width()) / 2;
    const int top = (other.height() - window.height()) / 2 - kRaisePx;
    return {std::max(left, 0), std::max(top, 0)};
}

void CenterFormOnForm(QWidget& window, const QWidget& other)
{
    window.move(CenteredFormPosition(window.frameGeometry().size(), other.frameGeometry().size()));
}
