#pragma once

#include <QtGlobal>

struct ProgramState;
class ShellWindow;

// The access-level gates of page entry: a control "from 4386" shows from
// that level up.
inline bool fromAccessLevel(qint32 accessLevel, qint32 gate) { return accessLevel >= gate; }
// The Euro-6 gate: the full level, or the given level with an ECU that
// offers the "[EURO6]" feature.
bool euro6Gate(const ProgramState& state, qint32 fromLevel);

// Replay only for the full access level.
bool replayButtonVisible(qint32 accessLevel);

// What page entry does on each page's forms once they are shown (the page
// switch shows and hides the forms themselves).
void PrepareStartMenuPage(ProgramState& state); // page 16
void PrepareHomePage(ProgramState& state);      // page 0
void PrepareSettingsPage(ProgramState& state);  // page 10
// Page 13, before its form is shown: the ECU information and both versions.
void PrepareFirmwarePage(ProgramState& state);
// Page 12: the full map page's headings and grid, shown, the other map
// pages hidden, then its gates.
void PrepareFullMatrixPage(ProgramState& state, ShellWindow& window);
// Page 21: every mode of the load/save page off.
void PrepareLoadSavePage(ProgramState& state);
// Page 2: the switch to the ordinary map from the full access level.
void PrepareCorrectionLinePage(ProgramState& state);
// Pages 20 and 15: the strategy page shown, refreshed, then its gates.
void PrepareStrategyPage(ProgramState& state, ShellWindow& window);

// Page 18: the level thresholds, the page shown, its gates, the pressure
// list and warning, then the refresh.
void PrepareSensorPage(ProgramState& state, ShellWindow& window);

// Page 5: the calibration page back at its start prompt, the ECU's injector
// type preselected.
void PrepareCalibrationPage(ProgramState& state);
// Page 19: the face, headings and grid, shown, the other map pages hidden,
// then its gates and the release and full-power values.
void PrepareSimplifiedMapPage(ProgramState& state, ShellWindow& window);
// Page 17: the changeover page shown, its injector types refilled, its gates,
// then its refresh.
void PrepareChangeoverPage(ProgramState& state, ShellWindow& window);
// Page 8: texts, the grids from the blocks, centred over the main window,
// shown, then the view laid out.
void PrepareCompensationPage(ProgramState& state, ShellWindow& window);
void PrepareLambdaPage(ProgramState& state, ShellWindow& window);
// Page 7: the OBD page shown, its remembered values reset, then its two
// refreshes.
void PrepareObdPage(ProgramState& state, ShellWindow& window);

// Page 11: the flags, the page shown, its gates, then a full refresh.
void PrepareErrorPage(ProgramState& state, ShellWindow& window);
// Pages 22 and 3: the diagnosis page shown, its result icons, guided tests
// 3 to 6 only on a newer HW3 firmware.
void PrepareDiagnosisPage(ProgramState& state, ShellWindow& window);
// Page 3: the injector pop-up refreshed, block 3 read unless offline, the
// pop-up centred and shown in front.
void PrepareInjectorPopUp(ProgramState& state, ShellWindow& window);
// Page 15: the injection-sequence window shown in front, refreshed, centred.
void PrepareSequencePopUp(ProgramState& state, ShellWindow& window);
// Page 6: the adaptive map page shown afresh; it refreshes itself then.
void PrepareAdaptiveMapPage(ProgramState& state, ShellWindow& window);
