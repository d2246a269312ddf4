#pragma once

// A map page (offscreen) over a program state with every block sized and a
// patterned fuel map, for the map pages' display-tick benches.

#include "ratio_reporter.h"

#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "base/clock.h"
#include "program/program_state.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <string>

constexpr double kDisplayTickSeconds = 0.1;

template <class Form>
struct MapBenchPage {
    // `prepare` runs on the filled state before the page is made.
    explicit MapBenchPage(qint32 gridType, const std::function<void(ProgramState&)>& prepare = {})
        : state(edition, clock, prompts)
    {
        for (int b = 0; b < EcuBlockCount; ++b) {
            EcuBlock block;
            resizeBlockFields(block, 100);
            state.link.EcuBlocks.append(block);
        }
        if (prepare)
            prepare(state);
        for (int k = 0; k < FuelMapLength; ++k)
            state.map.FuelMap[k] = char((k * 7) % 200);
        page = std::make_unique<Form>(state);
        page->resize(1280, 720);
        page->CambiaTipoGriglia(gridType);
        page->show();
        QApplication::processEvents();
    }
    qint32& live(int i) { return state.link.EcuBlocks[EcuBlockIndex::LiveData].Values[i]; }

    Edition edition = makeFirstEdition();
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state;
    std::unique_ptr<Form> page;
};

// A benchmark's time (reported in microseconds) as a share of the display
// tick, -1 when it did not run.
inline double displayTickShare(const RatioReporter& reporter, const std::string& name)
{
    const double micros = reporter.timeOf(name);
    return micros > 0.0 ? micros / 1e6 / kDisplayTickSeconds : -1.0;
}
