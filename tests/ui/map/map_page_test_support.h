#pragma once

// What the two map pages' widget tests share: a main window that records the
// pages it is asked for, sized ECU blocks, and the whole main window loaded
// without its timers or close services.

#include "link/ecu_block.h"
#include "shell/main_window_lifecycle.h"
#include "program/program_state.h"
#include "ui/shell/mdi_frm.h"
#include "support/recording_window.h"
#include "support/blank_blocks.h"

#include <QList>

#include <memory>

inline void addSizedBlocks(ProgramState& state)
{
    state.link.EcuBlocks = sizedBlocks(100);
}

inline std::unique_ptr<MDIFrm> loadedMainWindow(ProgramState& state)
{
    std::unique_ptr<MDIFrm> window = CreateMainWindow(state);
    window->setTicksRunOnTimers(false);
    window->setCloseServices({[] { return false; }, [](const QString&) { return false; }});
    window->Load();
    return window;
}
