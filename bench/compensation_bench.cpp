// The compensation page's share of the 100 ms display tick (live markers,
// enable boxes, monitor bar, slider marks), and one committed table sent by
// request 15 to the real stand-in at a simulated wire speed, as the ratio to
// its wire-time bound (bytes on the wire x 10 bits / baud). There is no pass
// or fail on time.

#include "ratio_reporter.h"
#include "page_bench_state.h"
#include "stand_in_bench.h"

#include "link/ecu_procedures.h"
#include "pages/compensation/compensation_tables.h"
#include "session/session_download_step.h"
#include "ui/compensation/frm_compensa.h"
#include "ui/controls/input_rules.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>

namespace {

// Times two separate things: the page's periodic display calls on fixed state with moving live
// values, and the sending of one edited table over the link. The display part uses the Page that
// main creates, while the link part builds its own ConnectedSession and works on plain grid models
// without the page. The display time reaches main through the reporter, and the transfer figures
// through the globals, because they come from the TimingChannel.
constexpr double TickNs = 100e6;
constexpr int kBaud = 115200;

struct Page : PageBenchState {
    Page() : PageBenchState(90)
    {
        state.link.EcuBlocks[1].Values[37] = 1;
        state.shell.AccessLevel = AccessLevelFull;
        page = std::make_unique<FrmCompensa>(state);
        // The tables and the drawing are brought up to date here, so this first fill is not part
        // of the timed ticks.
        page->AggiornaTabelledaVettori();
        page->RidisegnaCompensazioni();
    }
    std::unique_ptr<FrmCompensa> page;
};

Page* g_page = nullptr;

double g_commitRatio = 0.0;
int g_commitFrames = 0;
double g_commitExcessUsPerFrame = 0.0;

void BM_DisplayTick(benchmark::State& s)
{
    int k = 0;
    // The reference is held for the whole run, so the block list must not be resized or replaced
    // while the loop is going.
    QList<qint32>& live = g_page->state.link.EcuBlocks[1].Values;
    for (auto _ : s) {
        ++k;
        // All four values stay within 0 to 15 and move at each tick, so no tick repeats the live
        // values of the one before. For k = 20 they are 4, 4, 7 and 11.
        live[44] = k & 0x0F;
        live[45] = k % 16;
        live[46] = (k + 3) % 16;
        live[47] = (k + 7) % 16;
        g_page->page->VisualizzaPuntoTabella();
        g_page->page->RichiediAggiornamentoBlocco3();
    }
}
BENCHMARK(BM_DisplayTick);

// The program side connected to the stand-in with the compensation blocks read.
struct ConnectedSession : BenchStandIn {
    ConnectedSession()
        : BenchStandIn("[ecu]\nstart_image = none\n[wire]\nbaud = " + QByteArray::number(kBaud) + "\n")
    {
        ok = loadDictionary();
        start();
        channel = timeRequests();
        ok = ok && openPort();
        for (int b = 0; ok && b < state->link.EcuBlocks.size(); ++b) {
            QByteArray reply;
            // A block without a good reply is left undecoded and the loop goes on to the next one.
            if (readBlockReply(*state, b, reply) == LINK_RESULT_OK)
                storeAndDecode(*state, b, reply);
        }
        // The inputs point into this object's own grids array, so a session must not be copied or
        // moved: the pointers would still lead to the old object. They have to be set before the
        // grids are filled below.
        for (CompTable t : AllCompTables) {
            grids[compIndex(t)] = GridModel(2, CompGridColumns);
            inputs.grids[compIndex(t)] = &grids[compIndex(t)];
        }
        fillCompensationGrids(*state, inputs);
    }

    std::array<GridModel, CompTableCount> grids;
    CompensationPageInputs inputs;
    TimingChannel* channel = nullptr;
    bool ok = false;
};

void BM_CommittedTable(benchmark::State& s)
{
    ConnectedSession session;
    if (!session.ok) {
        s.SkipWithError("the stand-in did not answer");
        return;
    }
    ProgramState& state = *session.state;
    double sum = 0.0;
    double excessS = 0.0;
    int framesRun = 0;
    int k = 0;
    for (auto _ : s) {
        // A new cell text for each pass, \"1\" to \"5\" over the five iterations. The edit and its
        // transfer to the state come before the channel reset, which keeps them out of the
        // measured time.
        session.grids[0].setTextMatrix(1, 1, QString::number(++k % 20));
        AggiornaVettoridaTabelle(state, session.inputs);
        state.requests.CompensationSelector = 1;
        session.channel->reset();
        if (!SendCompensationFrames(state)) {
            s.SkipWithError("request 15 failed");
            return;
        }
        const double seconds = double(session.channel->lastReadNs - session.channel->firstWriteNs) / 1e9;
        s.SetIterationTime(seconds);
        const double bound = double(session.channel->wireBytes) * 10.0 / kBaud;
        sum += seconds / bound;
        // Time beyond the bound, summed over the passes and later shared among all their frames:
        // 0.01 s over 50 frames would be 200 us a frame.
        excessS += seconds - bound;
        framesRun += session.channel->frames;
    }
    g_commitRatio = sum / double(s.iterations());
    g_commitFrames = session.channel->frames;
    g_commitExcessUsPerFrame = framesRun > 0 ? excessS * 1e6 / framesRun : 0.0;
    s.counters["frames"] = session.channel->frames;
    s.counters["wire_bytes"] = double(session.channel->wireBytes);
}
BENCHMARK(BM_CommittedTable)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    Page shared;
    g_page = &shared;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("compensation page display tick / 100 ms display tick: %.4f%%\n", 100.0 * reporter.timeOf("BM_DisplayTick") / TickNs);
    if (g_commitRatio > 0.0)
        std::printf("one compensation table by request 15 at %d baud / wire-time bound: %.2fx (%d frames, %.0f us a "
                    "frame over the bound)\n",
                    kBaud, g_commitRatio, g_commitFrames, g_commitExcessUsPerFrame);
    benchmark::Shutdown();
    return 0;
}
