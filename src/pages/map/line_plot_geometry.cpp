/*
 * Turns petrol and gas times into twip positions for the correction-line plot and keeps the trail
 * of the live operating point. InizVarMod derives the scales from the frame size, and the placing
 * functions go through LinePlotGeometry::place, so the line, its labels and the live markers share
 * one origin and scale. On each tick a LiveSample is pushed into the LivePlotTrail, from which the
 * marker centres and the petrol reference line are read.
 */
#include "pages/map/line_plot_geometry.h"

#include "link/ecu_block.h"
#include "link/correction_line.h"
#include "config/core_context.h"

#include <algorithm>
#include <cmath>

namespace {

int wholeTwips(double v)
{
    // NaN and infinity become 0, and the clamp keeps the value within int, since casting a larger
    // double is undefined.
    return std::isfinite(v) ? static_cast<int>(std::clamp(std::nearbyint(v), -1e8, 1e8)) : 0;
}

}

TwipsPoint LinePlotGeometry::place(double petrolMs, double gasMs) const
{
    // Gas time is subtracted because y grows downwards.
    return {wholeTwips(x0 + petrolMs * twipsPerMsX), wholeTwips(y0 - gasMs * twipsPerMsY)};
}

LinePlotGeometry InizVarMod(int widthTwips, int heightTwips)
{
    LinePlotGeometry g;
    g.width = widthTwips;
    g.height = heightTwips;
    g.y0 = heightTwips - 360;
    // Whole-number division drops the rest, so the axis may end a little short: width 10610 gives
    // 10010 / 20 = 500. A frame below the margins gets scale 0 and all points fall on the origin.
    g.twipsPerMsX = std::max(0, widthTwips - 600) / LinePlotPetrolFullMs;
    g.twipsPerMsY = std::max(0, heightTwips - 525) / LinePlotGasFullMs;
    return g;
}

double linePlotGasMs(double index, double correction, qint32 offset, qint32 deadTime)
{
    // Correction 128 makes gas time equal petrol time before the offset: index 100 gives 12.8 ms,
    // and an offset of 200 lifts it to 13.0.
    return index * LineIndexMs * correction / 128.0 + (double(offset) + double(deadTime)) / 1000.0;
}

LinePlotPlacement placeLinePlot(const LinePlotGeometry& geometry, const CorrectionLineTableArray& table,
                                const CorrectionLineModelData& model, qint32 deadTime)
{
    LinePlotPlacement p;
    for (int j = 0; j < LinePlotDotCount; ++j)
        p.dots[j] = geometry.place(j * LineIndexMs, linePlotGasMs(j, table[j], model.offset, deadTime));
    for (int i = 0; i < CorrectionLinePointCount; ++i) {
        const CorrectionLinePoint& point = model.points[i];
        p.labels[i] = geometry.place(point.position * LineIndexMs,
                                     linePlotGasMs(point.position, point.correction, model.offset, deadTime));
    }
    const double base = (double(model.offset) + double(deadTime)) / 1000.0;
    p.referenceFrom = geometry.place(0.0, base);
    p.referenceTo = geometry.place(LineEndMs, LineEndMs * model.alpha / 128.0 + base);
    return p;
}

TwipsBand minimumOpeningBand(const LinePlotGeometry& geometry, qint32 minimumOpeningUs)
{
    // The background covers the axes' rectangle, 15 twips larger each way.
    TwipsBand band;
    band.left = geometry.x0 - 15;
    band.width = geometry.petrolAxisEnd() - geometry.x0 + 30;
    band.height = wholeTwips(double(geometry.twipsPerMsY) * minimumOpeningUs / 1000.0);
    // The lower edge stays at y0 + 15 whatever the height: at 200 twips per ms, 2500 us gives a
    // height of 500 and a top of y0 - 485.
    band.top = geometry.y0 + 15 - band.height;
    return band;
}

LiveSample liveSampleOf(const CoreContext& state)
{
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    LiveSample s;
    s.keyOn = ignitionKeyOn(state);
    s.petrolMs = float(tableValueOr(blocks, EcuBlockIndex::LiveData, 15) / 1000.0);
    const bool onGas = tableValueOr(blocks, EcuBlockIndex::Settings, 1) == 3;
    // Without key or gas the time is 0, which puts the marker on the petrol axis.
    s.gasMs = s.keyOn && onGas ? float(tableValueOr(blocks, EcuBlockIndex::LiveData, 7) / 1000.0) : 0.0f;
    s.onPetrol = tableValueOr(blocks, EcuBlockIndex::Settings, 0) == 0
                 && tableValueOr(blocks, EcuBlockIndex::Settings, 1) == 0;
    return s;
}

TwipsPoint liveMarkerCentre(const LinePlotGeometry& geometry, const LivePlotTrail& trail, int k)
{
    const double petrol = std::min<double>(trail.petrol[k], LinePlotPetrolFullMs);
    const double gas = std::min<double>(trail.gas[k], LinePlotGasFullMs);
    return geometry.place(petrol, gas);
}

void advanceLivePlot(LivePlotTrail& trail, const LinePlotGeometry& geometry, const LiveSample& sample)
{
    // Runs from the oldest entry down; the other way round, entry 0 would be copied over the whole
    // trail.
    for (int k = LinePlotTrailLength - 1; k >= 1; --k) {
        trail.petrol[k] = trail.petrol[k - 1];
        trail.gas[k] = trail.gas[k - 1];
    }
    trail.petrol[0] = sample.petrolMs;
    trail.gas[0] = sample.gasMs;
    if (!sample.keyOn) {
        trail.referenceVisible = false;
        return;
    }
    if (sample.onPetrol) {
        // Stores the previous left edge before the new one is set below, newest first.
        trail.referenceHistory = {trail.referenceLeft, trail.referenceHistory[0], trail.referenceHistory[1]};
        trail.referenceVisible = true;
        // The line's left edge sits half marker 0's width right of the
        // marker's left edge, through its centre.
        const int markerLeft = liveMarkerCentre(geometry, trail, 0).x - LiveMarkerTwips / 2;
        trail.referenceLeft = markerLeft + LiveMarkerTwips / 2;
        return;
    }
    // Goes back to the edge from three petrol ticks before the last: after edges 100, 110, 120 and
    // 130 the line stands at 100. The history is not shifted here, so it stays there on later
    // ticks.
    trail.referenceLeft = trail.referenceHistory[2];
}
