#pragma once

#include "access/access_levels.h"
#include "forms/page_ids.h"

#include <QtGlobal>

// Main-window and navigation state: current page, access level, display tick.
struct ShellData {
    // Page id of the visible page (0..22, no 4 and 9); the start menu first.
    qint32 CurrentPage = Pages::StartMenu;
    qint32 AccessLevel = AccessLevelStandard;
    // -1 while the hidden configurations are listed, else 0.
    qint16 ShowHiddenConfigurations = 0;
    // One flag for the hidden service panels of four pages.
    qint32 HiddenPanelToggle = 0;
    // 1 after the user declined the map editors' adaptivity warning; every
    // page switch clears it, so the warning comes back on the next page.
    quint8 AdaptivityWarningDeclined = 0;
    // Label point size 9..12 picked from the main window's width.
    qint32 LabelFontSize = 9;

    // Open tool windows the display tick refreshes; each window sets its own.
    quint8 MappettaOpen = 0;       // adaptive-map viewer
    bool ExpertWindowOpen = false; // expert data window

    // 1 while a display tick runs; stays 1 once the exit is requested.
    quint8 DisplayTickBusy = 0;
    // The connection picture changes on every sixth display tick.
    qint32 IconTickCount = 0;  // 0..5
    quint8 IconFrameIndex = 0; // connecting animation frame 0..4
};
