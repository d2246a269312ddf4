/*
 * Gives the simulated ECU's blocks readable names, numbered from 0 to 21 without a gap or a
 * repeat.
 */
#pragma once

// Block numbers and the parameter indices the simulated ECU works with.
namespace simblk {
// Being constexpr, the names can serve as case labels.
inline constexpr int Id = 0;
inline constexpr int Live = 1;
inline constexpr int Settings = 2;
inline constexpr int GasParam = 3;
inline constexpr int Errors = 4;
inline constexpr int Production = 5;
inline constexpr int ChangeoverDelay = 6;
inline constexpr int CompReducer = 7;
inline constexpr int CompGas = 8;
inline constexpr int CompPressure = 9;
inline constexpr int FreezeFrame = 10;
inline constexpr int Emulation = 11;
inline constexpr int Obd = 12;
// The Comp names are not one run (7 to 9, 13, 16), so a range test cannot select them.
inline constexpr int CompDuty = 13;
inline constexpr int ObdSettings2 = 14;
inline constexpr int ExtSettings = 15;
inline constexpr int CompMultiAir = 16;
inline constexpr int InstallerLog = 17;
inline constexpr int ObdPidValues = 18;
inline constexpr int ObdSettings3 = 19;
inline constexpr int ObdErrors = 20;
inline constexpr int ObdInfoErrors = 21;
} // namespace simblk
