#pragma once

#include <QtGlobal>

// A 24-bit colour as the dashboard models hold it; core code has no QColor.
struct RgbColor {
    quint8 r = 0;
    quint8 g = 0;
    quint8 b = 0;

    constexpr bool operator==(const RgbColor&) const = default;
};

namespace Rgb {
inline constexpr RgbColor Black {0, 0, 0};
inline constexpr RgbColor White {255, 255, 255};
inline constexpr RgbColor Red {255, 0, 0};
inline constexpr RgbColor Green {0, 255, 0};
inline constexpr RgbColor Yellow {255, 255, 0};
inline constexpr RgbColor Blue {0, 0, 255};
inline constexpr RgbColor Grey153 {153, 153, 153};
inline constexpr RgbColor Grey181 {181, 181, 181};
inline constexpr RgbColor Grey221 {221, 221, 221};
}
