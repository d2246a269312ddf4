#pragma once

#include <QtGlobal>

// Page ids (there are no pages 4 and 9).
namespace Pages {
inline constexpr qint32 Home = 0;
inline constexpr qint32 Logger = 1;
inline constexpr qint32 CorrectionLine = 2;
inline constexpr qint32 InjectorPopUp = 3;
inline constexpr qint32 AutoCalibration = 5;
inline constexpr qint32 AdaptiveMap = 6;
inline constexpr qint32 Obd = 7;
inline constexpr qint32 Compensation = 8;
inline constexpr qint32 Settings = 10;
inline constexpr qint32 Errors = 11;
inline constexpr qint32 FullMap = 12;
inline constexpr qint32 Firmware = 13;
inline constexpr qint32 Lambda = 14;
inline constexpr qint32 SequencePopUp = 15;
inline constexpr qint32 StartMenu = 16;
inline constexpr qint32 Changeover = 17;
inline constexpr qint32 Sensors = 18;
inline constexpr qint32 SimplifiedMap = 19;
inline constexpr qint32 Strategy = 20;
inline constexpr qint32 LoadSave = 21;
inline constexpr qint32 Diagnosis = 22;
}

// The pop-ups that hold the other pages disabled while they are up.
inline bool holdsOtherPagesDisabled(qint32 page)
{
    return page == Pages::Compensation || page == Pages::InjectorPopUp || page == Pages::SequencePopUp;
}
