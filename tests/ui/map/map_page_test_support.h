#pragma once

// What the two map pages' widget tests share: a main window that records the
// pages it is asked for, sized ECU blocks, and the whole main window loaded
// without its timers or close services.

#include "link/ecu_block.h"
#include "shell/main_window_lifecycle.h"
#include "startup/program_state.h"
#include "ui/shell/mdi_frm.h"

#include <QList>

#include <memory>

class RecordingMainWindow final : public MDIFrmOps {
public:
    void SelezioneScheda(int page) override { pages.append(page); }
    QList<int> pages;
};

inline void addSizedBlocks(ProgramState& state)
{
    for (int b = 0; b < EcuBlockCount; ++b) {
        EcuBlock block;
        resizeBlockFields(block, 100);
        state.link.EcuBlocks.append(block);
    }
}

inline std::unique_ptr<MDIFrm> loadedMainWindow(ProgramState& state)
{
    std::unique_ptr<MDIFrm> window = CreateMainWindow(state);
    window->setTicksRunOnTimers(false);
    window->setCloseServices({[] { return false; }, [](const QString&) { return false; }});
    window->Load();
    return window;
}
