#pragma once

#include <QtGlobal>

// Access levels: a gate "from 4386" means AccessLevel >= 4386.
inline constexpr qint32 AccessLevelStandard = 4369;
inline constexpr qint32 AccessLevelAdvanced = 4386;
inline constexpr qint32 AccessLevelFull = 4420;
