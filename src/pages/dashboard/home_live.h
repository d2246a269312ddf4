#pragma once

#include "base/rgb_color.h"

#include <QString>

#include <array>
#include <optional>

struct CoreContext;

// The home page's live refresh without widgets: what each control shows for
// the blocks as they stand. A control whose parameter the blocks lack gets
// nothing and keeps its look for that tick.

inline constexpr int HomeCylinderBars = 8;
inline constexpr int InjectionBarMax = 250;

// Bar values per cylinder; nothing for a bar the refresh leaves alone (the
// cylinders beyond the ECU's count).
struct InjectionBarValues {
    std::array<std::optional<int>, HomeCylinderBars> gas {};
    std::array<std::optional<int>, HomeCylinderBars> petrol {};
};
// Times beyond the bar's ends are shown at its ends rather than leaving the
// last value standing.
InjectionBarValues homeInjectionBars(const CoreContext& state);

struct GaugeReading {
    float needle = 0;
    QString text;
};
struct HomeGauges {
    std::optional<GaugeReading> rpm;
    std::optional<GaugeReading> waterTemperature;
    std::optional<GaugeReading> pressure;
};
HomeGauges homeGauges(const CoreContext& state);

struct LambdaBarReading {
    bool visible = false;
    // Written only while the bar is visible.
    float value = 0;
    QString text;
};
// probe 0 or 1; barMax is the bar's high end as it returns it.
std::optional<LambdaBarReading> homeLambdaBar(const CoreContext& state, int probe, qint32 barMax);

struct ObdLabel {
    QString text;
    // Nothing: the tool tip stays as it is.
    std::optional<QString> toolTip;
};
// LBL_Main_B1_Val, LBL_Main_B2_Val, LBL_Fast_1_Val, LBL_Slow_1_Val,
// LBL_Fast_2_Val, LBL_Slow_2_Val.
enum HomeObdLabel { MainB1, MainB2, Fast1, Slow1, Fast2, Slow2, HomeObdLabelCount };
using HomeObdPanel = std::array<std::optional<ObdLabel>, HomeObdLabelCount>;
HomeObdPanel homeObdPanel(const CoreContext& state, qint32 obdStatusTextBase);

enum class LampState { Off, Waiting, On };
RgbColor lampColour(LampState state);
// SHP_TGas, SHP_TWater, SHP_PGas, SHP_SmagAcc, SHP_Extra, SHP_MinBenz,
// SHP_MaxBenz, SHP_Contributo, SHP_OBDAd.
enum HomeLamp { TGas, TWater, PGas, SmagAcc, Extra, MinBenz, MaxBenz, Contributo, OBDAd, HomeLampCount };
using HomeLamps = std::array<std::optional<LampState>, HomeLampCount>;
HomeLamps homeCorrectionLamps(const CoreContext& state);

// The trim text of a raw OBD fuel-trim byte: x / 128 x 100 - 100 in 32-bit
// reals, one decimal.
QString obdTrimText(qint32 x, const QString& decimalSeparator);
