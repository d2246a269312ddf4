#pragma once

#include "base/rgb_color.h"
#include "link/ecu_block.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// What the OBD page shows of the car's OBD data: pure texts and geometry
// (twips) from the block images; the page and the viewer paint them.

inline const QString ObdNoData = QStringLiteral(" - - ");

// The fuel-system status text of a PID 03 byte: the first of bits 0x01,
// 0x02, 0x04, 0x08, 0x10 picks texts[0..4], none of them texts[5].
QString ObdFuelStatusText(qint32 statusByte, const std::array<QString, 6>& texts);
// A fuel trim in per cent from its data byte A, one decimal (half to even).
QString ObdTrimText(qint32 byteA, const QString& decimalSeparator);
// A byte read as signed.
qint32 ObdSignedByte(qint32 byte);

struct ObdLiveTexts {
    QString heading; // the technical label's heading when nothing answers
    std::array<QString, 6> status;
    QString decimalSeparator = QStringLiteral(".");
};

// The scale column and the marker, as the page places them now.
struct ObdGaugeGeometry {
    double scaleTop = 0;
    double scaleHeight = 0;
    double markerHeight = 0;
};

struct ObdLiveView {
    QString technicalText;
    bool shown = false;
    std::array<QString, 2> status;
    // The status tool tip, when it changes (cleared with " - - ").
    std::array<std::optional<QString>, 2> statusTip;
    std::array<QString, 4> trims; // PID 06, 07, 08, 09
    std::array<bool, 4> trimTipCleared {};
    QString average;
    bool markerVisible = false;
    std::optional<double> markerTop; // kept where it is when the average is no number
    std::array<QString, 3> scaleLabels; // bottom, middle, top
    double bandTop = 0;
    double bandHeight = 0;
    bool runVisible = false;
    bool stopVisible = false;
    bool scanEnabled = false;
};

ObdLiveView ComputeObdLiveView(const QList<EcuBlock>& blocks, const QByteArray& descriptor, const ObdLiveTexts& texts,
                               const ObdGaugeGeometry& gauge);

// ---- learned-correction charts ----

enum class ObdChartRange { Low, Middle, High };

struct ObdChartBar {
    QString label;
    double left = 0;
    double width = 0;
    RgbColor fill;
    bool current = false; // the live cell: highlighted label, blinking frame
};

struct ObdChart {
    std::array<ObdChartBar, 15> bars;
    bool current = false;
};

// The reference strip of a chart (twips) and the live operating point.
struct ObdChartInput {
    QByteArray resultMap;
    qint32 first = 0; // first column of the range
    qint32 end = 0;   // the column after its last
    ObdChartRange range = ObdChartRange::Low;
    qint32 maxCorrection = 0;
    double stripLeft = 0;
    double stripWidth = 0;
    qint32 row = 0;
    qint32 column = 0;
    QString decimalSeparator = QStringLiteral(".");
};

ObdChart ComputeObdChart(const ObdChartInput& in);

// The frame of the live cell alternates black and yellow on every drawing.
RgbColor ObdNextFrameColour(RgbColor current);

// The OBD engine load stands for the load row.
bool ObdLoadFromObd(const QList<EcuBlock>& blocks, bool euro6Feature);
// The load label beside the cursor for the live row.
QString ObdLoadCursorText(qint32 row, const QStringList& loadItems, bool loadFromObd, qint32 obdLoadByte,
                          const QString& decimalSeparator);
