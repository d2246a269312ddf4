// The installer's whole session on the real main window and the in-process
// simulated ECUs: the input's bytes choose his actions and the link's faults
// (session_sim_steps.h), and every step must hold the simulation's checks. A
// failing input prints its steps, shrunk, and stops the run.
#include "support/private_home.h"
#include "support/session_sim.h"
#include "support/session_sim_shrink.h"

#include "base/file_helpers.h"
#include "ui/controls/design_fonts.h"
#include "ui/controls/input_rules.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

// libFuzzer's own change of bytes.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

// Long sessions: a sequence's faults and choices meet steps far apart. An
// input runs for a while, so the target's time-out is longer than the
// others' (fuzz_session_sim.options).
constexpr int MostSteps = 400;
// The bytes that choose the run's mix of steps, before the first step.
constexpr qsizetype MixBytes = 10;
// The most bytes one step reads.
constexpr int MostStepBytes = 8;
// A program start costs as much as a few dozen steps: an input standing for
// fewer steps than this is the start of a longer session, its own steps
// followed by more of its mix, from bytes of its own. The checks after a
// step never look at the steps after it, so the short session's run is the
// long one's first part.
constexpr int FewestSteps = MostSteps / 2;
// Bytes enough for the rest: a step reads about four.
constexpr int ContinuationBytes = 4 * FewestSteps;

// The run's figures, printed as the fuzzer ends.
struct Figures {
    QElapsedTimer clock;
    long sequences = 0;
    long steps = 0;
    Figures() { clock.start(); }
    ~Figures()
    {
        const double seconds = std::max<qint64>(clock.elapsed(), 1) / 1000.0;
        std::fprintf(stderr, "session simulation: %ld sequences, %ld steps in %.0f s, %.1f steps per second\n",
                     sequences, steps, seconds, steps / seconds);
    }
};
Figures& figures()
{
    static Figures kept;
    return kept;
}

// One simulation for every input: what it keeps between runs is only what
// the same files make (the simulated ECUs), never what a run did.
SessionSim& simulation()
{
    static SessionSim* const kept = new SessionSim;
    return *kept;
}

QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// The same on every machine and in every process: the input names its continuation.
quint32 continuationSeed(const QByteArray& bytes)
{
    quint32 hash = 2166136261u;
    for (const char b : bytes)
        hash = (hash ^ static_cast<quint8>(b)) * 16777619u;
    return hash;
}

// The session the input stands for: its own steps, and a short one continued.
QList<SimStep> sessionOf(const QByteArray& bytes)
{
    QList<SimStep> steps = chooseSimSteps(bytes, MostSteps);
    if (steps.isEmpty() || steps.size() >= FewestSteps)
        return steps;
    SimByteSource head(bytes);
    const SimMix mix = chooseSimMix(head);
    SimByteSource more(seedBytes(continuationSeed(bytes), ContinuationBytes));
    while (!more.empty() && steps.size() < MostSteps)
        steps.append(chooseSimStep(more, mix));
    return steps;
}

// Where each step's bytes begin: step k begins at the first byte after
// which the bytes stand for k + 1 steps.
QList<qsizetype> stepStarts(const QByteArray& bytes)
{
    QList<qsizetype> starts;
    for (qsizetype n = MixBytes + 1; n <= bytes.size() && starts.size() < MostSteps; ++n)
        if (chooseSimSteps(bytes.left(n), MostSteps).size() > starts.size())
            starts << n - 1;
    return starts;
}

// A structure-aware change: a whole step removed, repeated, moved, added
// or changed, so that inputs grow into long sessions whose other steps keep
// their meaning; now and then a change of any byte, the mix's too.
QByteArray mutatedSteps(QByteArray bytes, size_t maxSize, std::minstd_rand& random)
{
    const QList<qsizetype> starts = stepStarts(bytes);
    const auto pick = [&](qsizetype n) { return static_cast<qsizetype>(random() % static_cast<unsigned>(n)); };
    const qsizetype steps = starts.size();
    const auto stepBytes = [&](qsizetype k) {
        const qsizetype end = k + 1 < steps ? starts[k + 1] : bytes.size();
        return bytes.mid(starts[k], end - starts[k]);
    };
    // A place between two steps, or the end.
    const auto boundary = [&] {
        const qsizetype k = pick(steps + 1);
        return k == steps ? bytes.size() : starts[k];
    };
    switch (random() % 5) {
    case 0:
        if (steps > 1) {
            const qsizetype k = pick(steps);
            bytes.remove(starts[k], stepBytes(k).size());
            break;
        }
        [[fallthrough]];
    case 1:
        if (steps > 0) {
            const QByteArray step = stepBytes(pick(steps));
            bytes.insert(boundary(), step);
            break;
        }
        [[fallthrough]];
    case 2: {
        QByteArray step(1 + pick(MostStepBytes), Qt::Uninitialized);
        for (char& b : step)
            b = static_cast<char>(random() & 0xFF);
        bytes.insert(boundary(), step);
        break;
    }
    case 3:
        if (steps > 1) {
            const qsizetype k = pick(steps);
            const QByteArray step = stepBytes(k);
            bytes.remove(starts[k], step.size());
            const QList<qsizetype> left = stepStarts(bytes);
            bytes.insert(left.isEmpty() || pick(2) == 0 ? bytes.size() : left[pick(left.size())], step);
            break;
        }
        [[fallthrough]];
    default: {
        if (steps == 0)
            return {};
        const qsizetype k = pick(steps);
        QByteArray step = stepBytes(k);
        const qsizetype at = starts[k];
        const auto was = static_cast<size_t>(step.size());
        bytes.remove(at, step.size());
        step.resize(MostStepBytes);
        step.resize(static_cast<qsizetype>(LLVMFuzzerMutate(reinterpret_cast<uint8_t*>(step.data()), was, MostStepBytes)));
        bytes.insert(at, step);
        break;
    }
    }
    if (static_cast<size_t>(bytes.size()) > maxSize)
        return {};
    return bytes;
}

} // namespace

// The system's font library keeps some lookups for good, allocated as new
// pages and sizes are first drawn: its own, not a leak of the program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Never destroyed, as the other targets' application object.
    static PrivateHome* const home = new PrivateHome;
    (void)home;
    TakeFileSizeLimitAsWriteError();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own event loop, not GLib's: the same events in the same order,
    // at a quarter less cost a pump.
    qputenv("QT_NO_GLIB", "1");
    static QApplication* const app = new QApplication(*argc, *argv);
    (void)app;
    static QObject* const inputRules = installInputRules(*app).release();
    (void)inputRules;
    useDesignFontSubstitutes();
    // One run before the inputs: what the fonts and styles keep for the
    // process's life is not taken for an input's leak. Leaks are looked for
    // once, as the fuzzer ends (-detect_leaks=0 in fuzz_session_sim.options):
    // the caches a run fills always outnumber its frees, so the check after
    // each input ran every input twice and scanned the heap besides.
    simulation().run({{SimStepKind::Ticks, 1}});
    figures();
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random(seed);
    if (size > static_cast<size_t>(MixBytes) && random() % 8 != 0) {
        const QByteArray changed = mutatedSteps(bytesOf(data, size), maxSize, random);
        if (!changed.isEmpty()) {
            std::copy(changed.cbegin(), changed.cend(), reinterpret_cast<char*>(data));
            return static_cast<size_t>(changed.size());
        }
    }
    return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<SimStep> steps = sessionOf(bytesOf(data, size));
    if (steps.isEmpty())
        return 0;
    const SimOutcome outcome = simulation().run(steps);
    ++figures().sequences;
    figures().steps += outcome.stepsRun;
    if (!outcome.failed())
        return 0;
    const QList<SimStep> shrunk = shrinkFailingSteps<SimStep>(
        steps.mid(0, outcome.failedStep + 1),
        [&](const QList<SimStep>& candidate) { return simulation().run(candidate).failedCheck == outcome.failedCheck; },
        60);
    std::fprintf(stderr, "%s\nshrunk to %d steps:\n%s\nas a list:\n%s\n", qPrintable(outcome.describe(steps)),
                 int(shrunk.size()), qPrintable(simulation().run(shrunk).describe(shrunk)),
                 qPrintable(simStepsAsCode(shrunk)));
    std::abort();
}
