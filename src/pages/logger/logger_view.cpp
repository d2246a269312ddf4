/*
 * Turns an opened trace or the live rings into drawing commands and labels in twips; painting is
 * left to the caller. The window moves set TraceViewStart and TraceViewFirst, and DrawTraceWindow
 * then walks the records from there until the right edge or the end of the trace. DrawTimeAxis
 * sets TraceViewRight, which both that walk and the next window move rely on. The live plot is
 * separate: it adds one sample per call and sweeps over the picture, sharing the DrawnSampleX
 * array with the trace window.
 */
#include "pages/logger/logger_view.h"

#include "base/numbers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double ZeroLineDrop = 135.0;

bool shown(const QList<LoggerChannel>& channels, int k)
{
    return k < channels.size() && channels[k].Visible;
}

double zeroLine(const PlotGeometry& g, int k)
{
    return k < g.zeroLines.size() ? g.zeroLines[k] : 0.0;
}

double recordX(const LoggerViewState& view, qint32 t)
{
    return roundHalfEven(view.TraceViewLeft + view.TimeZoom / 100.0 * (double(t) - double(view.TraceViewStart)));
}

double valueY(const PlotGeometry& g, const LoggerChannel& c, int k, qint32 v)
{
    return roundHalfEven(zeroLine(g, k) - c.Zoom / 1000.0 * double(v));
}

void line(PlotOutput& out, double x1, double y1, double x2, double y2, qint32 colour)
{
    out.commands.append(PlotCommand {PlotOp::Line, x1, y1, x2, y2, colour});
}

void dot(PlotOutput& out, double x, double y, qint32 colour)
{
    out.commands.append(PlotCommand {PlotOp::Dot, x, y, x, y, colour});
}

void sampleTick(PlotOutput& out, const PlotGeometry& g, double x)
{
    line(out, x, g.height - 50, x, g.height - 75, WhiteColour);
}

qint32 element(const QList<qint32>& a, qsizetype i)
{
    return i >= 0 && i < a.size() ? a[i] : 0;
}

// A record is its time at r followed by eight channel values, so r + 8 must still be inside the
// array.
bool hasRecord(const TraceArrays& trace, qsizetype r)
{
    return r >= 0 && r + LoggerChannelCount < trace.TraceSamples.size();
}

// The channel value of record r: slot c + 1.
qint32 channelValue(const TraceArrays& trace, qsizetype r, int c)
{
    return element(trace.TraceSamples, r + 1 + c);
}

QString shortest(double v)
{
    QString text = QString::number(v, 'g', 15);
    text.replace(QLatin1Char('.'), QLocale::system().decimalPoint());
    return text;
}

// Half the distance from x 0 to the last tick, turned into ms, then cut to whole seconds: a right
// edge of 10150 at zoom 100 is 5075 ms, so a start of 0 moves on to 5000.
qint32 windowStep(const LoggerViewState& view, int direction)
{
    const double half = view.TraceViewRight * 50.0 / view.TimeZoom;
    const double moved = roundHalfEven(double(view.TraceViewStart) + direction * half);
    return roundHalfEvenToInt(std::trunc(moved / 1000.0) * 1000.0);
}

// Searches from the first record. Without a match the result is an index at or past the end, where
// hasRecord is false and no record is drawn.
template <typename Pred>
qint32 firstRecordWhere(const TraceArrays& trace, Pred pred)
{
    const qsizetype n = trace.TraceSamples.size();
    for (qsizetype r = 0; r < n; r += TraceSampleSize) {
        if (pred(trace.TraceSamples[r]))
            return qint32(r);
    }
    return qint32(((n + TraceSampleSize - 1) / TraceSampleSize) * TraceSampleSize);
}

qint32 ringTime(const LoggerData& logger, qint32 slot)
{
    return slot >= 0 && slot < logger.LoggerLiveRing.size() ? qint32(logger.LoggerLiveRing[slot].SampleTime) : 0;
}

} // namespace

double arrowTop(double pictureHeight, qint32 offset)
{
    return pictureHeight / 100.0 * offset - ArrowHeight / 2.0;
}

QList<double> zeroLinesOf(double pictureHeight, const QList<LoggerChannel>& channels)
{
    QList<double> lines;
    for (const LoggerChannel& c : channels)
        lines.append(arrowTop(pictureHeight, c.Offset) + ZeroLineDrop);
    return lines;
}

qint32 traceFirstTime(const TraceArrays& trace)
{
    return element(trace.TraceSamples, 0);
}

void DrawTimeAxis(LoggerViewState& view, const TraceArrays& trace, quint8 loggerState,
                  const PlotGeometry& geometry, PlotOutput& out)
{
    const bool idle = loggerState == LoggerIdle;
    const double left = view.TraceViewLeft;
    double x = left;
    // Ticks and baseline are drawn in the idle state only; in the other states the labels are
    // still listed, but marked not visible.
    if (idle)
        line(out, x, geometry.height - 450, x, geometry.height - 330, WhiteColour);
    const double seconds = roundHalfEven((double(view.TraceViewStart) - traceFirstTime(trace)) / 1000.0);
    out.labels.append(TimeLabel {0, shortest(seconds) + QLatin1Char('s'), x, idle, true});
    for (int i = 1;; ++i) {
        x += 1000;
        if (x > geometry.width)
            break;
        if (idle)
            line(out, x, geometry.height - 450, x, geometry.height - 330, WhiteColour);
        // A tick stands every 1000 twips, which is 1 s at zoom 100 and 2 s at zoom 50. The
        // rounding keeps the caption to whole milliseconds.
        const double span = roundHalfEven((x - left) / (view.TimeZoom * 10.0) * 1000.0) / 1000.0;
        out.labels.append(TimeLabel {i, QLatin1Char('+') + shortest(span) + QLatin1Char('s'), x, idle, false});
        // Ends as the last tick that fits: width 10000 gives 9150, since 10150 is too wide.
        view.TraceViewRight = qint32(x);
    }
    if (idle)
        line(out, left, geometry.height - 330, view.TraceViewRight, geometry.height - 330, WhiteColour);
}

void DrawTraceWindow(LoggerViewState& view, const TraceArrays& trace, const QList<LoggerChannel>& channels,
                     quint8 loggerState, const PlotGeometry& geometry, PlotOutput& out)
{
    const bool idle = loggerState == LoggerIdle;
    out.commands.append(PlotCommand {PlotOp::Clear});
    // Assumed true until the walk below runs out of records. Outside the idle state the field
    // stays unset, so the drawing does not decide the button.
    if (idle)
        out.nextEnabled = true;
    const qint32 left = view.TraceViewLeft;
    for (qint64 x = left;; x += LoggerBandWidth) {
        for (int k = 0; k < LoggerChannelCount; ++k) {
            if (shown(channels, k))
                dot(out, double(x), zeroLine(geometry, k), channels[k].Colour);
        }
        if (x + LoggerBandWidth >= view.TraceViewRight)
            break;
    }
    // Has to come before the record loop, which stops at the TraceViewRight set here.
    DrawTimeAxis(view, trace, loggerState, geometry, out);

    qsizetype r = view.TraceViewFirst;
    view.DrawnSampleX = {left};
    if (hasRecord(trace, r)) {
        // No record before this one is drawn, so its value is carried back as a flat line to the
        // left edge.
        const double x1 = recordX(view, trace.TraceSamples[r]);
        for (int k = 0; k < LoggerChannelCount; ++k) {
            if (!shown(channels, k))
                continue;
            const double y = valueY(geometry, channels[k], k, channelValue(trace, r, k));
            line(out, left, y, x1, y, channels[k].Colour);
        }
    }
    // The trace's last record is never drawn: the loop stops one record early.
    const qsizetype lastStart = trace.TraceSamples.size() - 1 - 2 * TraceSampleSize;
    while (true) {
        if (r > lastStart || r < 0) {
            if (idle)
                out.nextEnabled = false;
            break;
        }
        const double previousX = recordX(view, trace.TraceSamples[r]);
        r += TraceSampleSize;
        const double newX = recordX(view, trace.TraceSamples[r]);
        // Times far apart can put an x beyond the 32-bit range: it saturates.
        view.DrawnSampleX.append(roundHalfEvenToInt(previousX));
        sampleTick(out, geometry, newX);
        for (int k = 0; k < LoggerChannelCount; ++k) {
            if (!shown(channels, k))
                continue;
            const qint32 colour = channels[k].Colour;
            const double yOld = valueY(geometry, channels[k], k, channelValue(trace, r - TraceSampleSize, k));
            const double yNew = valueY(geometry, channels[k], k, channelValue(trace, r, k));
            // Draws a step: the new value is held over the whole interval, and a vertical at the
            // interval's start joins it to the old one.
            line(out, previousX, yNew, newX, yNew, colour);
            line(out, previousX, yOld, previousX, yNew, colour);
        }
        if (!(newX < view.TraceViewRight))
            break;
    }
}

void moveToNextWindow(LoggerViewState& view, const TraceArrays& trace)
{
    view.TraceViewStart = windowStep(view, +1);
    const qint32 start = view.TraceViewStart;
    view.TraceViewFirst = firstRecordWhere(trace, [start](qint32 t) { return t > start; });
}

// The start is held at the first record's time. With a first time of 250, a step from 1000 back by
// 5075 ms would give -4000 and becomes 250.
void moveToPreviousWindow(LoggerViewState& view, const TraceArrays& trace)
{
    qint32 start = windowStep(view, -1);
    if (start <= traceFirstTime(trace))
        start = traceFirstTime(trace);
    view.TraceViewStart = start;
    view.TraceViewFirst = firstRecordWhere(trace, [start](qint32 t) { return t >= start; });
}

qint32 scrollValueOf(const LoggerViewState& view)
{
    return view.TraceViewFirst / 90;
}

// Going down the steps lowers the twips per ms, so more time fits: a tick goes from 1 s to 2, 5
// and 10 s. From 10 or an unlisted value it returns to 100.
ZoomButtons zoomTimeIn(LoggerViewState& view)
{
    ZoomButtons b;
    switch (view.TimeZoom) {
    case 100: view.TimeZoom = 50; break;
    case 50: view.TimeZoom = 20; break;
    case 20:
        view.TimeZoom = 10;
        b.zoomInEnabled = false;
        break;
    default: view.TimeZoom = 100; break;
    }
    b.zoomOutEnabled = true;
    return b;
}

ZoomButtons zoomTimeOut(LoggerViewState& view)
{
    ZoomButtons b;
    switch (view.TimeZoom) {
    case 10: view.TimeZoom = 20; break;
    case 20: view.TimeZoom = 50; break;
    case 50:
        view.TimeZoom = 100;
        b.zoomOutEnabled = false;
        break;
    default: view.TimeZoom = 100; break;
    }
    b.zoomInEnabled = true;
    return b;
}

void PlottaPuntiniRunTime(LoggerViewState& view, const QList<LoggerChannel>& channels,
                          const PlotGeometry& geometry, PlotOutput& out)
{
    const double c = view.LivePlotClearedTo;
    // Colour 0 paints the band black over its full height, wiping the earlier sweep; the dots come
    // after it or they would be covered.
    out.commands.append(PlotCommand {PlotOp::FilledRect, c, geometry.height, c + LoggerBandWidth, 0, 0});
    for (int k = 0; k < LoggerChannelCount; ++k) {
        if (shown(channels, k))
            dot(out, c, zeroLine(geometry, k), channels[k].Colour);
    }
    view.LivePlotClearedTo = qint32(c) + LoggerBandWidth;
}

void DrawLineeRunMode(LoggerViewState& view, const LoggerData& logger, const QList<LoggerChannel>& channels,
                      const PlotGeometry& geometry, PlotOutput& out)
{
    const qint32 index = logger.LoggerRingIndex;
    if (!logger.LoggerRingReady || index < 0)
        return;
    const qint32 last = LoggerRingSlots - 1;
    // The index names the next slot, so the newest sample is one behind it and the previous one
    // two, both wrapping: index 0 gives 5000 and 4999, index 1 gives 0 and 5000.
    const qint32 newest = index == 0 ? last : index - 1;
    const qint32 previous = index == 1 ? last : index == 0 ? last - 1 : index - 2;
    // The sweep starts again at the left once it has passed the width. Trimming to the count drops
    // entries left over from an earlier, longer sweep.
    if (geometry.width < view.LivePlotX) {
        view.LivePlotX = view.LivePlotClearedTo = view.TraceViewLeft;
        view.DrawnSampleX.resize(view.DrawnSampleCount);
        view.DrawnSampleRing.resize(view.DrawnSampleCount);
        view.DrawnSampleCount = 0;
    }
    // One twip per ms, whatever TimeZoom is; 64 bits and the clamp keep distant times from
    // overflowing.
    const qint64 e64 = qint64(view.LivePlotX) + ringTime(logger, newest) - ringTime(logger, previous);
    const qint32 e = qint32(std::clamp<qint64>(e64, std::numeric_limits<qint32>::min() / 2,
                                               std::numeric_limits<qint32>::max() / 2));
    if (e > view.LivePlotClearedTo)
        PlottaPuntiniRunTime(view, channels, geometry, out);
    sampleTick(out, geometry, e);
    const qint32 n = view.DrawnSampleCount;
    if (view.DrawnSampleX.size() < n + 1) {
        view.DrawnSampleX.resize(n + 1);
        view.DrawnSampleRing.resize(n + 1);
    }
    view.DrawnSampleX[n] = e;
    view.DrawnSampleRing[n] = newest;
    view.DrawnSampleCount = n + 1;
    const EcuBlock* newBlock = newest < logger.LoggerLiveRing.size() ? &logger.LoggerLiveRing[newest] : nullptr;
    const EcuBlock* oldBlock = previous < logger.LoggerLiveRing.size() ? &logger.LoggerLiveRing[previous] : nullptr;
    for (int k = 0; k < LoggerChannelCount; ++k) {
        if (!shown(channels, k) || newBlock == nullptr || oldBlock == nullptr)
            continue;
        const LoggerChannel& c = channels[k];
        const double y0 = zeroLine(geometry, k);
        const double yNew = y0 - c.Zoom / 1000.0 * blockValueOr(*newBlock, c.VariableId);
        const double yOld = y0 - c.Zoom / 1000.0 * blockValueOr(*oldBlock, c.VariableId);
        line(out, e, yNew, view.LivePlotX, yNew, c.Colour);
        line(out, view.LivePlotX, yNew, view.LivePlotX, yOld, c.Colour);
    }
    view.LivePlotX = e;
}
