/*
 * Paints a white widget with a green bar, scale lines and the labels marked visible, laid out in
 * twips and turned into pixels only when drawn. setValue() and setLabelPoints() just store their
 * input and ask for a repaint. paintEvent() then derives bar and scale afresh from the current
 * height, so a resize needs no extra step.
 */
#include "ui/map/correction_bar_picture.h"

#include <QPainter>

#include <algorithm>

namespace {

const QColor BarColour(0, 160, 0);
const QColor LineColour(90, 90, 90);
constexpr double TwipsPerPixel = 15.0;

} // namespace

CorrectionBarPicture::CorrectionBarPicture(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void CorrectionBarPicture::setValue(qint32 d)
{
    if (d == value_)
        return;
    value_ = d;
    update();
}

void CorrectionBarPicture::setLabelPoints(int points)
{
    labelPoints_ = points;
    update();
}

// The bar is placed against the third scale line, so bar and scale must come from the same height.
CorrectionBarShape CorrectionBarPicture::shape() const
{
    const CorrectionBarScale s = scale();
    return correctionBarShape(heightTwips(), s.lineY[2], value_);
}

void CorrectionBarPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CorrectionBarShape bar = shape();
    // A bar far beyond the scale is cut at the picture's edge.
    const double top = std::clamp(bar.top / TwipsPerPixel, -1.0, double(height()) + 1);
    // In a picture 100 pixels high, a bottom edge at 1800 twips comes to 120 pixels and is cut to
    // 101.
    const double bottom = std::clamp((bar.top + bar.height) / TwipsPerPixel, -1.0, double(height()) + 1);
    painter.fillRect(QRectF(0, top, width(), bottom - top), BarColour);

    QFont font = painter.font();
    font.setPointSizeF(labelPoints_);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const CorrectionBarScale s = scale();
    // Lines start right of the widest visible label: a text of 20 pixels gives 22. Without visible
    // labels they span the full width.
    int labelRight = 0;
    for (int i = 0; i < 5; ++i)
        if (s.labelVisible[i])
            labelRight = std::max(labelRight, metrics.horizontalAdvance(s.labelText[i]) + 2);
    painter.setPen(LineColour);
    for (int y : s.lineY) {
        const double py = y / TwipsPerPixel;
        painter.drawLine(QPointF(labelRight, py), QPointF(width(), py));
    }
    painter.setPen(Qt::black);
    for (int i = 0; i < 5; ++i) {
        if (!s.labelVisible[i])
            continue;
        const double cy = s.labelCentre[i] / TwipsPerPixel;
        painter.drawText(QRectF(1, cy - metrics.height() / 2.0, labelRight, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, s.labelText[i]);
    }
}
