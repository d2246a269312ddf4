#pragma once

#include "pages/logger/logger_channels.h"
#include "pages/logger/logger_data.h"
#include "pages/logger/trace_file.h"

#include <QList>
#include <QString>

#include <optional>

// The window of the trace on the picture and the x of what it drew; the
// live plot keeps its sweep in the same arrays.
struct LoggerViewState {
    qint32 TraceViewStart = 0; // ms on the trace's own time base
    qint32 TraceViewFirst = 0; // element index of the first record drawn
    qint32 TraceViewLeft = 150;
    qint32 TraceViewRight = 0; // x of the last time tick drawn
    qint32 TimeZoom = 100;     // 100, 50, 20 or 10: TimeZoom / 100 twips per ms
    QList<qint32> DrawnSampleX {0};
    QList<qint32> DrawnSampleRing {0};
    qint32 DrawnSampleCount = 0;
    qint32 LivePlotX = 150;
    qint32 LivePlotClearedTo = 150;
};

// The logger page's channels, variables, opened trace and view; held in
// CoreContext, the page works on it.
struct LoggerPageData {
    QList<LoggerChannel> LoggerChannels = defaultLoggerChannels();
    QList<LoggerVariable> LoggerVariables;
    TraceArrays trace; // the opened or saved trace
    LoggerViewState view;
    bool TraceReadBusy = false; // a trace read is letting events run
};

// One drawing step on the picture, in twips, y downwards. A dot is a line of
// zero length.
enum class PlotOp { Clear, Line, FilledRect, Dot };
struct PlotCommand {
    PlotOp op = PlotOp::Line;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    qint32 colour = 0; // 0x00BBGGRR
};

// A time label under the axis: its caption, the x it is centred on, and
// whether its left is held at 0 (label 0 only).
struct TimeLabel {
    int index = 0;
    QString caption;
    double centreX = 0;
    bool visible = false;
    bool leftAtLeast0 = false;
};

// The picture's size and each channel's zero line, from the page layout.
struct PlotGeometry {
    double width = 0;
    double height = 0;
    QList<double> zeroLines; // y per channel: arrow top + 135
};

struct PlotOutput {
    QList<PlotCommand> commands;
    QList<TimeLabel> labels;
    std::optional<bool> nextEnabled; // CmdNext, when the drawing decides it
};

inline constexpr qint32 WhiteColour = 0xFFFFFF;
inline constexpr qint32 ArrowHeight = 270;
inline constexpr int LoggerBandWidth = 225;

// The arrow's top for the channel's zero line at Offset percent.
double arrowTop(double pictureHeight, qint32 offset);
// Zero lines of every channel from the arrows' places.
QList<double> zeroLinesOf(double pictureHeight, const QList<LoggerChannel>& channels);

// The window from record TraceViewFirst, in one pass.
void DrawTraceWindow(LoggerViewState& view, const TraceArrays& trace, const QList<LoggerChannel>& channels,
                     quint8 loggerState, const PlotGeometry& geometry, PlotOutput& out);
void DrawTimeAxis(LoggerViewState& view, const TraceArrays& trace, quint8 loggerState,
                  const PlotGeometry& geometry, PlotOutput& out);

// Half a window on or back; the caller draws afterwards.
void moveToNextWindow(LoggerViewState& view, const TraceArrays& trace);
void moveToPreviousWindow(LoggerViewState& view, const TraceArrays& trace);
// The scroll value of the window: one step per ten records.
qint32 scrollValueOf(const LoggerViewState& view);

// The time zoom buttons; what each leaves enabled.
struct ZoomButtons {
    std::optional<bool> zoomInEnabled;
    std::optional<bool> zoomOutEnabled;
};
ZoomButtons zoomTimeIn(LoggerViewState& view);
ZoomButtons zoomTimeOut(LoggerViewState& view);

// The live plot of the newest sample; nothing until two samples exist.
void DrawLineeRunMode(LoggerViewState& view, const LoggerData& logger, const QList<LoggerChannel>& channels,
                      const PlotGeometry& geometry, PlotOutput& out);
// Clears the band ahead of the sweep and dots the zero lines back.
void PlottaPuntiniRunTime(LoggerViewState& view, const QList<LoggerChannel>& channels,
                          const PlotGeometry& geometry, PlotOutput& out);

// The time of the trace's first record, 0 for an empty trace.
qint32 traceFirstTime(const TraceArrays& trace);
