#pragma once

#include "link/map_data.h"

#include <array>

struct CoreContext;

// The correction-line plot in twips of its frame: petrol time 0..20 ms to
// the right, gas time 0..31 ms upwards, the origin 330 twips from the left
// and 360 above the bottom.
inline constexpr int LinePlotPetrolFullMs = 20;
inline constexpr int LinePlotGasFullMs = 31;
inline constexpr int LinePlotGridStepMs = 2;
inline constexpr int LinePlotTrailLength = 16; // marker 0 and its 15 trail markers
inline constexpr int LinePlotDotCount = 157;
inline constexpr int LinePointLabelTwips = 270;
inline constexpr int LiveMarkerTwips = 195;
inline constexpr int TrailMarkerTwips = LiveMarkerTwips - 60;

struct TwipsPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TwipsPoint&) const = default;
};

struct LinePlotGeometry {
    int width = 0;
    int height = 0;
    int x0 = 330;
    int y0 = 0;
    int twipsPerMsX = 0;
    int twipsPerMsY = 0;

    // A (petrol ms, gas ms) pair, rounded to whole twips.
    TwipsPoint place(double petrolMs, double gasMs) const;
    int petrolAxisEnd() const { return x0 + LinePlotPetrolFullMs * twipsPerMsX; }
    int gasAxisTop() const { return y0 - LinePlotGasFullMs * twipsPerMsY; }
};

LinePlotGeometry InizVarMod(int widthTwips, int heightTwips);

// Gas time (ms) of the line at petrol-time index j with correction c:
// j x 0.128 x c / 128 + (offset + dead time) / 1000.
double linePlotGasMs(double index, double correction, qint32 offset, qint32 deadTime);

// Where the line's pieces go: one dot per table entry, the nine breakpoint
// label centres (segments join neighbouring ones) and the alpha reference line.
struct LinePlotPlacement {
    std::array<TwipsPoint, LinePlotDotCount> dots {};
    std::array<TwipsPoint, CorrectionLinePointCount> labels {};
    TwipsPoint referenceFrom;
    TwipsPoint referenceTo;
    bool operator==(const LinePlotPlacement&) const = default;
};
LinePlotPlacement placeLinePlot(const LinePlotGeometry& geometry, const CorrectionLineTableArray& table,
                                const CorrectionLineModelData& model, qint32 deadTime);

// The band of gas times below the minimum opening time, on the axes' bottom.
struct TwipsBand {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
TwipsBand minimumOpeningBand(const LinePlotGeometry& geometry, qint32 minimumOpeningUs);

// The live operating point and its trail, newest first, in ms; the petrol
// reference line remembers its last three left edges.
struct LivePlotTrail {
    std::array<float, LinePlotTrailLength> petrol {};
    std::array<float, LinePlotTrailLength> gas {};
    std::array<int, 3> referenceHistory {};
    int referenceLeft = 0;
    bool referenceVisible = false;
};

struct LiveSample {
    float petrolMs = 0;
    float gasMs = 0;
    bool keyOn = false;
    bool onPetrol = false; // block 2 parameters 0 and 1 both 0
};
LiveSample liveSampleOf(const CoreContext& state);

// One display tick: the trails move one place, the sample becomes entry 0
// and the petrol reference line follows marker 0 while on petrol, keeps the
// oldest remembered place during a changeover and hides with the key off.
void advanceLivePlot(LivePlotTrail& trail, const LinePlotGeometry& geometry, const LiveSample& sample);
// Centre of marker k, the times capped at the full scales.
TwipsPoint liveMarkerCentre(const LinePlotGeometry& geometry, const LivePlotTrail& trail, int k);
