#pragma once

#include "base/rgb_color.h"
#include "lang/cls_lingue.h"

#include <QString>

#include <array>
#include <optional>

struct CoreContext;

// The dashboard strip's texts and refresh without widgets.

inline constexpr int StripPanels = 7;

// What CaricaLingua gives the strip.
struct StripTexts {
    std::array<QString, StripPanels> LABSXH; // top-row captions
    std::array<QString, StripPanels> LABSXL; // bottom-row captions
    QString LABDIDA;
    QString StateTextPetrol;
    QString StateTextGas;
    QString StateTextContribution;
    QString StateTextBit3;
    QString StateTextKeyOff;
    QString ObdSourceSuffix;
    // The base captions of the two lambda rows (the Tag texts of LABSXH(3)
    // and LABSXL(3)); the captions themselves start equal to them.
    QString Lambda1Tag;
    QString Lambda2Tag;
};
// From the entries after "[Start_VEP_DASHBOARD]"; without the marker every
// text is empty.
StripTexts dashboardStripTexts(const ClsLingue& dictionary);

// What one refresh writes. A value label with nothing keeps its text.
struct StripView {
    bool frame5Visible = true;
    bool frame6Visible = false;
    bool mapCorrectionRowVisible = true;
    std::array<std::optional<QString>, 8> LABDXH {};
    std::array<std::optional<QString>, 9> LABDXL {};
    // Text colours of the four trim labels LABDXH(5), LABDXH(6), LABDXL(5), LABDXL(6).
    std::optional<RgbColor> colourDXH5, colourDXH6, colourDXL5, colourDXL6;
    // The lambda rows' captions; nothing leaves them as they are.
    std::optional<QString> captionSXH3;
    std::optional<QString> captionSXL3;
    QString stateWord;
};

// The captions the lambda rows show now, which decide whether the OBD
// suffix is still to be added.
struct StripCaptions {
    QString SXH3;
    QString SXL3;
};

// One refresh. The live map cell is limited to the map on both sides, so a
// negative column or row from the live data cannot index outside it. The
// adaptive correction is asked of the forms registry only while map
// adaptivity is on.
StripView dashboardStripView(const CoreContext& state, const StripTexts& texts, const StripCaptions& shown);
