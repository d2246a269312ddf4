/*
 * Keeps the plot's state in twips and paints it through a painter scaled down to pixels. The
 * setters store what they are given and ask for a repaint, some of them only when the value
 * differs, and paintEvent then draws everything anew from the stored state. InizVarMod has to run
 * after a change of size, since the class does not follow resizing by itself. Mouse presses go the
 * other way, from pixels to twips, and come out as labelClicked.
 */
#include "ui/map/line_plot_widget.h"

#include "ui/controls/windows_color.h"
#include "ui/controls/plain_text.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Windows counts 1440 twips to the inch, which at 96 dots per inch makes 15 to the pixel.
constexpr double TwipsPerPixel = 15.0;
// The colours are in Windows order, 0xBBGGRR: 0xE0FFFF is red FF, green FF, blue E0, a pale
// yellow, and 0x0080FF is an orange.
constexpr quint32 BackColour = 0xE0FFFF;
constexpr quint32 GridColour = 0x404040;
constexpr quint32 BandColour = 0x8080FF;
constexpr quint32 SelectedColour = 0x0080FF;
constexpr quint32 PointColour = 0x80FF80;
constexpr quint32 TrailColour = 0xFFFF00;

QPointF at(TwipsPoint p) { return QPointF(p.x, p.y); }

QRectF centred(TwipsPoint c, int size) { return QRectF(c.x - size / 2.0, c.y - size / 2.0, size, size); }

} // namespace

LinePlotWidget::LinePlotWidget(QWidget* parent) : QWidget(parent)
{
    // Qt has to clear the widget before each paint, because paintEvent fills only the area of the
    // axes and would leave old pixels around it.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void LinePlotWidget::InizVarMod()
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments.
    geometry_ = ::InizVarMod(int(width() * TwipsPerPixel), int(height() * TwipsPerPixel));
    update();
}

void LinePlotWidget::placeLine(const LinePlotPlacement& placement, bool animated, const std::function<void()>& wait)
{
    // This loop and the next compare with the old placement, so both must run before placement_ is
    // overwritten. On the first call placed_ is false and everything counts as moved.
    for (int i = 0; i < CorrectionLinePointCount; ++i) {
        if (!placed_ || placement.labels[i] != placement_.labels[i])
            labelVisible_[i] = false;
    }
    for (int i = 0; i < CorrectionLinePointCount - 1; ++i) {
        // Segment i joins labels i and i + 1, so it moves when either end does: a new place for
        // label 3 hides segments 2 and 3.
        const bool moved = !placed_ || placement.labels[i] != placement_.labels[i]
                           || placement.labels[i + 1] != placement_.labels[i + 1];
        if (moved)
            segmentVisible_[i] = false;
    }
    // The whole placement is compared, because the dots can change while the labels stay where
    // they are.
    const bool changed = !placed_ || placement != placement_;
    placement_ = placement;
    placed_ = true;
    if (changed)
        update();
    // Labels come back before segments. The wait also runs for those that were never hidden, so an
    // animation has the same number of steps each time: 9 labels and 8 segments make 17.
    for (bool& visible : labelVisible_) {
        if (!visible) {
            visible = true;
            update();
        }
        if (animated && wait)
            wait();
    }
    for (bool& visible : segmentVisible_) {
        if (!visible) {
            visible = true;
            update();
        }
        // The second test matters because calling an empty std::function throws.
        if (animated && wait)
            wait();
    }
}

void LinePlotWidget::setReferenceLine(TwipsPoint from, TwipsPoint to)
{
    if (from == referenceFrom_ && to == referenceTo_)
        return;
    referenceFrom_ = from;
    referenceTo_ = to;
    update();
}

void LinePlotWidget::setMinimumOpening(const TwipsBand& band, const QString& text, const QString& tooltip)
{
    band_ = band;
    bandText_ = text;
    setPlainToolTip(*this, tooltip);
    update();
}

void LinePlotWidget::setLive(const LivePlotTrail& trail, quint32 markerColour)
{
    trail_ = trail;
    markerColour_ = markerColour;
    update();
}

void LinePlotWidget::setLabelSelected(const std::array<bool, CorrectionLinePointCount>& selected)
{
    if (selected == labelSelected_)
        return;
    labelSelected_ = selected;
    update();
}

void LinePlotWidget::toggleDots()
{
    dotsVisible_ = !dotsVisible_;
    update();
}

int LinePlotWidget::labelAt(const QPoint& pixels) const
{
    // Label places are in twips, so pixel (100, 40) is looked up as (1500, 600).
    const QPointF twips = QPointF(pixels) * TwipsPerPixel;
    // Labels are painted in rising order and a later one covers an earlier one, so the search runs
    // backwards to find the one on top.
    for (int i = CorrectionLinePointCount - 1; i >= 0; --i) {
        if (labelVisible_[i] && centred(placement_.labels[i], LinePointLabelTwips).contains(twips))
            return i;
    }
    return -1;
}

void LinePlotWidget::mousePressEvent(QMouseEvent* event)
{
    const int i = labelAt(event->position().toPoint());
    if (i >= 0)
        emit labelClicked(i);
    QWidget::mousePressEvent(event);
}

void LinePlotWidget::paintScales(QPainter& p) const
{
    const LinePlotGeometry& g = geometry_;
    const int right = g.petrolAxisEnd();
    const int top = g.gasAxisTop();
    QFont font = p.font();
    // Font sizes are scaled with the rest: 11 * 15 = 165 units come out as 11 pixels on screen.
    font.setPixelSize(int(11 * TwipsPerPixel));
    p.setFont(font);
    const QPen dotted(fromWindowsColor(GridColour), 15, Qt::DotLine);
    p.setPen(dotted);
    for (int k = 1; k <= 9; ++k) {
        // Lines stand 2 ms apart. With x0 = 600 and 300 twips per ms, k = 3 gives 600 + 2 * 3 *
        // 300 = 2400, the line for 6 ms.
        const int x = g.x0 + 2 * k * g.twipsPerMsX;
        p.drawLine(QPointF(x, g.y0), QPointF(x, top));
    }
    for (int k = 1; k <= 15; ++k) {
        // Qt's y grows downwards, so larger gas times are subtracted from the origin.
        const int y = g.y0 - 2 * k * g.twipsPerMsY;
        p.drawLine(QPointF(g.x0, y), QPointF(right, y));
    }
    p.setPen(QPen(Qt::black, 15));
    p.drawLine(QPointF(g.x0, g.y0), QPointF(g.x0, top));      // gas axis
    p.drawLine(QPointF(g.x0, g.y0), QPointF(right, g.y0));    // petrol axis
    p.drawLine(QPointF(right, g.y0), QPointF(right, top));    // right border
    p.drawLine(QPointF(g.x0, top), QPointF(right, top));      // top border
    for (int k = 0; k <= 10; ++k) {
        const int x = g.x0 + 2 * k * g.twipsPerMsX;
        p.drawText(QRectF(x - 300, g.y0 + 100, 600, 240), Qt::AlignHCenter | Qt::AlignTop, QString::number(2 * k));
    }
    for (int k = 0; k <= 15; ++k) {
        const int y = g.y0 - 2 * k * g.twipsPerMsY;
        // The text box ends 120 twips left of the gas axis and is centred on its grid line, 120
        // above and 120 below.
        p.drawText(QRectF(g.x0 - 120 - 600, y - 120, 600, 240), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(2 * k));
    }
}

void LinePlotWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // From here on all coordinates and pen widths are in twips, so a pen of 15 is one pixel wide.
    p.scale(1.0 / TwipsPerPixel, 1.0 / TwipsPerPixel);
    const LinePlotGeometry& g = geometry_;
    // The background reaches one pixel past the axes on each side, so the border lines lie fully
    // on it.
    const QRectF axes(g.x0 - 15, g.gasAxisTop() - 15, g.petrolAxisEnd() - g.x0 + 30, g.y0 - g.gasAxisTop() + 30);
    p.fillRect(axes, fromWindowsColor(BackColour));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 160, 0), 30));
    p.drawLine(at(referenceFrom_), at(referenceTo_));
    p.setRenderHint(QPainter::Antialiasing, false);
    paintScales(p);

    // The band lets what lies under it show through.
    p.save();
    // Multiplying keeps dark lines dark under the band: black stays black, while the background
    // (255, 255, 224) under the band colour (255, 128, 128) becomes about (255, 128, 112). The
    // save and restore around it keep this mode away from the later drawing.
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(QRectF(band_.left, band_.top, band_.width, band_.height), fromWindowsColor(BandColour));
    p.restore();
    p.setPen(Qt::black);
    p.drawText(QRectF(band_.left, band_.top - 75 - 300, band_.width - 75, 300), Qt::AlignRight | Qt::AlignBottom,
               bandText_);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::red, 30));
    // Segments are drawn before the labels, so the label boxes cover their ends.
    for (int i = 0; i < CorrectionLinePointCount - 1; ++i) {
        if (segmentVisible_[i])
            p.drawLine(at(placement_.labels[i]), at(placement_.labels[i + 1]));
    }
    QFont labelFont = p.font();
    labelFont.setPixelSize(int(10 * TwipsPerPixel));
    labelFont.setBold(true);
    p.setFont(labelFont);
    for (int i = 0; i < CorrectionLinePointCount; ++i) {
        if (!labelVisible_[i])
            continue;
        const QRectF box = centred(placement_.labels[i], LinePointLabelTwips);
        p.setPen(QPen(Qt::black, 15));
        p.setBrush(fromWindowsColor(labelSelected_[i] ? SelectedColour : PointColour));
        p.drawRect(box);
        p.drawText(box, Qt::AlignCenter, QString::number(i));
    }
    // The table dots were brought in front of the labels.
    if (dotsVisible_) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::blue);
        for (const TwipsPoint& dot : placement_.dots)
            p.drawEllipse(centred(dot, 45));
    }
    p.setPen(Qt::NoPen);
    // Runs from the highest index down, so lower ones cover higher ones and the live marker, index
    // 0, lands on top.
    for (int k = LinePlotTrailLength - 1; k >= 1; --k) {
        // The sum changes only the red byte, from 0x0F at k = 1 towards white; beyond k = 17 (17 *
        // 15 = 255) it would carry into green.
        p.setBrush(fromWindowsColor(TrailColour + 15 * k));
        p.drawEllipse(centred(liveMarkerCentre(g, trail_, k), TrailMarkerTwips));
    }
    p.setBrush(fromWindowsColor(markerColour_));
    p.drawEllipse(centred(liveMarkerCentre(g, trail_, 0), LiveMarkerTwips));
    if (trail_.referenceVisible) {
        // Without smoothing the 15-twip strip stays a sharp line one pixel wide. The multiply mode
        // is not reset, as nothing is painted after it.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setCompositionMode(QPainter::CompositionMode_Multiply);
        p.fillRect(QRectF(trail_.referenceLeft - 7, g.gasAxisTop(), 15, g.y0 - g.gasAxisTop()), QColor(0, 0, 160));
    }
}
