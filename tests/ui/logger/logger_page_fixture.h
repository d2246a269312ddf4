#pragma once

// The logger page inside the real main window, online on the stand-in.

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "shell/page_entry/page_preparation.h"
#include "program/program_state.h"
#include "support/stand_in_window.h"
#include "ui/logger/frm_logger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

inline bool waitFor(const std::function<bool()>& done, int timeoutMs) { return StandIn::waitFor(done, timeoutMs); }

class LoggerPageInTheWindow : public StandInWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(edition()));
        preparation = std::make_unique<PagePreparation>(*state);
        state->forms.PagePreparation = preparation.get();
        ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 2; }, 60000));
        page = dynamic_cast<FrmLogger*>(state->forms.FrmLogger);
        ASSERT_NE(page, nullptr) << "the main window made the logger page";
    }

    virtual Edition edition() const { return makeFirstEdition(); }

    void goOffline()
    {
        state->session.LinkLost = 1;
        ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 4; }, 10000));
    }

    // The stand-in takes control lines on its own time and the engine ramps
    // to them: waits until the live block shows the rpm and the load.
    bool engineShows(qint32 rpm, qint32 load)
    {
        const auto live = [&](int i) { return tableValueOr(state->link.EcuBlocks, EcuBlockIndex::LiveData, i); };
        return waitFor([&] { return std::abs(live(32) - rpm) <= 100 && live(48) == load; }, 30000);
    }

    // Channels in colours apart, the rpm channel over the picture's height.
    void colourChannelsApart()
    {
        const qint32 colours[] {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x8080FF, 0xFFFFFF};
        for (int k = 0; k < 8; ++k)
            page->data().LoggerChannels[k].Colour = colours[k];
        page->data().LoggerChannels[7].Zoom = 1000;
        page->CmdReset_Click();
        page->showChannelMarks();
    }

    std::unique_ptr<PagePreparation> preparation;
    FrmLogger* page = nullptr;
};
