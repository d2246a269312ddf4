// The logger on a one-hour trace (72,000 block-1 records 50 ms apart and a
// block-12 record after every sixth: 84,000 samples), generated untimed in
// the set-up: reading it beside a plain QFile::readAll, and the page's read
// with its progress shape and event pump beside the bare read; drawing a
// window from its start, with and without the page's repaint, at the page's
// design size and maximised at 1920x1040, against a 16 ms frame; and one
// decoded block-1 reply with its sample, trace lines and live plot against
// the 50 ms session tick. There is no pass or fail on time.
// The trace commands on the same trace: a cursor read-out just left of the
// last x of a TimeZoom 10 window against a 16 ms frame, the fast replay of
// its replies in an event loop beside decoding them in a plain loop, and its
// export beside one QFile::write of the same bytes.
// Every case that works on the page's trace reads the trace onto the page
// first (untimed), so no case sees a trace another one emptied.
#include "editions/edition.h"
#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "link/message_dictionary.h"
#include "pages/logger/logger_recording.h"
#include "pages/logger/logger_samples.h"
#include "pages/logger/trace_commands.h"
#include "pages/logger/trace_file.h"
#include "pages/settings/replay_trace.h"
#include "base/clock.h"
#include "base/hex.h"
#include "program/program_state.h"
#include "base/text_file.h"
#include "ui/controls/lv_button.h"
#include "ui/logger/frm_logger.h"
#include "ui/logger/frm_replay.h"
#include "ui/controls/input_rules.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include "forms/page_ids.h"

#include <cstdio>
#include <memory>

namespace {

QByteArray replyOf(EcuBlock block, int k)
{
    for (qsizetype i = 0; i < block.Values.size(); ++i)
        block.Values[i] = (k * 7 + int(i) * 13) % 200;
    const QByteArray request = HexToBytes(block.RequestFrame);
    const quint8 command = request.size() > 3 ? quint8(request[3]) : 0;
    return BuildEcuFrame(EcuReplyFirstByte, EcuReplySecondByte, command, QByteArray(1, '\0') + EncodeBlockValues(block));
}

QByteArray oneHourTrace(const LinkData& link)
{
    QByteArray text = traceHeaderLines(1000, QDateTime::currentDateTime(), QByteArray());
    for (int k = 0; k < 72000; ++k) {
        const qint64 t = 50LL * (k + 1);
        text += traceSampleLines(LoggerSampleKind::LiveData, t, replyOf(link.EcuBlocks[EcuBlockIndex::LiveData], k));
        if (k % 6 == 5)
            text += traceSampleLines(LoggerSampleKind::ObdData, t + 10, replyOf(link.EcuBlocks[EcuBlockIndex::ObdData], k));
    }
    return text;
}

struct Bench {
    Bench() : edition(makeFirstEdition()), state(edition, clock, prompts)
    {
        applyMessageDictionaryLines(ReadPlainTextFile(QStringLiteral(TORVIN_SOURCE_DIR "/install/bin/SetObd.ini")),
                                    state.link);
        tracePath = dir.filePath(QStringLiteral("hour.vfl"));
        QFile out(tracePath);
        out.open(QIODevice::WriteOnly);
        out.write(oneHourTrace(state.link));
        out.close();
        // The file's pages in the cache before anything is timed.
        for (int i = 0; i < 3; ++i) {
            QFile warm(tracePath);
            warm.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(warm.readAll());
        }
        page = std::make_unique<FrmLogger>(state);
        page->show();
    }
    // The page at the size, with the hour's trace read onto it afresh.
    FrmLogger& pageWithTrace(const QSize& size)
    {
        page->resize(size);
        QCoreApplication::processEvents();
        bool busy = false;
        ReadTraceFile(page->data().trace, tracePath, page->data().LoggerChannels, state.link, 0.0f, busy);
        page->data().view.TraceViewRight = 0;
        return *page;
    }
    Edition edition;
    FakeClock clock;
    SilentPrompts prompts;
    ProgramState state;
    QTemporaryDir dir;
    QString tracePath;
    std::unique_ptr<FrmLogger> page;
};

const QSize DesignSize(FrmLogger::DesignWidth / 15, FrmLogger::DesignHeight / 15);
const QSize MaximisedSize(1920, 1040);

std::unique_ptr<Bench> theBench;
Bench& bench()
{
    if (!theBench)
        theBench = std::make_unique<Bench>();
    return *theBench;
}

void BM_ReadAll(benchmark::State& s)
{
    Bench& b = bench();
    for (auto _ : s) {
        QFile file(b.tracePath);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.readAll());
    }
}
BENCHMARK(BM_ReadAll)->Unit(benchmark::kMillisecond);

// The same bytes read into a buffer whose pages are already mapped: the
// plain read without the allocator's fresh pages, the fair baseline.
void BM_ReadWarm(benchmark::State& s)
{
    Bench& b = bench();
    QByteArray buffer(QFileInfo(b.tracePath).size(), '\0');
    for (auto _ : s) {
        QFile file(b.tracePath);
        file.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(file.read(buffer.data(), buffer.size()));
    }
}
BENCHMARK(BM_ReadWarm)->Unit(benchmark::kMillisecond);

void BM_ReadTraceFile(benchmark::State& s)
{
    Bench& b = bench();
    bool busy = false;
    TraceArrays arrays;
    for (auto _ : s)
        ReadTraceFile(arrays, b.tracePath, b.page->data().LoggerChannels, b.state.link, 0.0f, busy);
    s.counters["samples"] = double(arrays.TraceSamples.size() / TraceSampleSize);
}
BENCHMARK(BM_ReadTraceFile)->Unit(benchmark::kMillisecond);

// The page's open of a trace: its read, where the progress shape grows and
// events run every 2001 accepted live-data records, and its first window.
void BM_PageOpensTheTrace(benchmark::State& s)
{
    Bench& b = bench();
    FrmLogger& page = b.pageWithTrace(DesignSize);
    b.state.session.LoggerFileToOpen = b.tracePath;
    for (auto _ : s)
        page.ApriFileLogger();
    s.counters["samples"] = double(page.data().trace.TraceSamples.size() / TraceSampleSize);
}
BENCHMARK(BM_PageOpensTheTrace)->Unit(benchmark::kMillisecond);

// The window from the trace's start, drawn into the picture's image; with
// `repaint` the page is also painted on the screen, as a person sees it.
void drawWindowAt(benchmark::State& s, qint32 zoom, const QSize& size, bool repaint)
{
    FrmLogger& page = bench().pageWithTrace(size);
    LoggerViewState& view = page.data().view;
    view.TimeZoom = zoom;
    view.TraceViewFirst = 0;
    view.TraceViewStart = page.data().trace.TraceSamples[0];
    page.DrawTraceWindow(); // TraceViewRight for the window's width
    for (auto _ : s) {
        page.DrawTraceWindow();
        if (repaint)
            page.repaint();
    }
    s.counters["records"] = double(view.DrawnSampleX.size());
}

void BM_DrawTraceWindowZoom10(benchmark::State& s) { drawWindowAt(s, 10, DesignSize, false); }
BENCHMARK(BM_DrawTraceWindowZoom10)->Unit(benchmark::kMillisecond);
void BM_DrawTraceWindowZoom100(benchmark::State& s) { drawWindowAt(s, 100, DesignSize, false); }
BENCHMARK(BM_DrawTraceWindowZoom100)->Unit(benchmark::kMillisecond);
void BM_RedrawWithRepaintZoom10(benchmark::State& s) { drawWindowAt(s, 10, DesignSize, true); }
BENCHMARK(BM_RedrawWithRepaintZoom10)->Unit(benchmark::kMillisecond);
void BM_RedrawWithRepaintZoom10Maximised(benchmark::State& s) { drawWindowAt(s, 10, MaximisedSize, true); }
BENCHMARK(BM_RedrawWithRepaintZoom10Maximised)->Unit(benchmark::kMillisecond);
void BM_RedrawWithRepaintZoom100Maximised(benchmark::State& s) { drawWindowAt(s, 100, MaximisedSize, true); }
BENCHMARK(BM_RedrawWithRepaintZoom100Maximised)->Unit(benchmark::kMillisecond);

void BM_LiveSampleOnPageOne(benchmark::State& s)
{
    Bench& b = bench();
    ProgramState& st = b.state;
    b.pageWithTrace(DesignSize);
    startLoggerRecording(st.logger, b.page->data(), b.dir.filePath(QStringLiteral("Logger.tmp")), st.clock,
                         QDateTime::currentDateTime(), QByteArray());
    EcuBlock& live = st.link.EcuBlocks[EcuBlockIndex::LiveData];
    QList<QByteArray> replies;
    for (int k = 0; k < 64; ++k)
        replies.append(replyOf(live, k));
    const qint32 page = Pages::Logger;
    LoggerSampleRecorder samples {st.logger, st.clock, st.forms, page};
    BlockDecodeContext context {st.link, samples, {}};
    int k = 0;
    for (auto _ : s) {
        b.clock.advance(50'000.0);
        const QByteArray& reply = replies[k++ % replies.size()];
        live.LastReply = reply;
        DecodeBlockReply(reply, live, context);
    }
    stopLoggerRecording(st.logger, st.clock);
}
BENCHMARK(BM_LiveSampleOnPageOne)->Unit(benchmark::kMicrosecond);

void BM_ReadoutNearTheLastX(benchmark::State& s)
{
    FrmLogger& page = bench().pageWithTrace(DesignSize);
    LoggerViewState& view = page.data().view;
    view.TimeZoom = 10;
    view.TraceViewFirst = 0;
    view.TraceViewStart = page.data().trace.TraceSamples[0];
    page.DrawTraceWindow();
    const double x = view.DrawnSampleX.size() > 1 ? view.DrawnSampleX[view.DrawnSampleX.size() - 2] - 1 : 200;
    for (auto _ : s)
        page.ShowCursorReadout(x);
    s.counters["records"] = double(view.DrawnSampleX.size());
}
BENCHMARK(BM_ReadoutNearTheLastX)->Unit(benchmark::kMillisecond);

ReplayData hourReplay(const Bench& b)
{
    QFile file(b.tracePath);
    file.open(QIODevice::ReadOnly);
    return parseReplayTrace(file.readAll()).value_or(ReplayData());
}

void BM_FastReplayToTheStop(benchmark::State& s)
{
    Bench& b = bench();
    b.state.replay = hourReplay(b);
    b.state.startup.paths.RootFolder = b.dir.path();
    QDir(b.dir.path()).mkpath(QStringLiteral("bin"));
    FrmReplay replay(b.state, nullptr);
    replay.Show();
    for (auto _ : s) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (replay.CmdSpeed->isEnabled())
                loop.quit();
        });
        poll.start(1);
        replay.CmdSpeed_Click();
        loop.exec();
    }
    s.counters["entries"] = double(b.state.replay.ReplayFrames.size());
}
BENCHMARK(BM_FastReplayToTheStop)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeReplayEntriesPlainly(benchmark::State& s)
{
    Bench& b = bench();
    const ReplayData replay = hourReplay(b);
    QList<EcuBlock> blocks = b.state.link.EcuBlocks;
    const qint32 noPage = -1;
    LoggerSampleRecorder samples {b.state.logger, b.state.clock, b.state.forms, noPage};
    BlockDecodeContext context {b.state.link, samples, {}};
    for (auto _ : s) {
        for (const QString& entry : replay.ReplayFrames) {
            const QByteArray bytes = HexToBytes(entry);
            EcuBlock& block = blocks[entry.startsWith(QLatin1String("42015C44")) ? EcuBlockIndex::ObdData
                                                                                   : EcuBlockIndex::LiveData];
            block.LastReply = bytes;
            DecodeBlockReply(bytes, block, context);
        }
    }
}
BENCHMARK(BM_DecodeReplayEntriesPlainly)->Unit(benchmark::kMillisecond)->Iterations(3);

QByteArray exportedHour(const Bench& b)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    writeTraceExport(out, b.page->data().LoggerChannels, b.page->data().trace);
    return out.data();
}

void BM_ExportTheTrace(benchmark::State& s)
{
    Bench& b = bench();
    b.pageWithTrace(DesignSize);
    const QString path = b.dir.filePath(QStringLiteral("export.txt"));
    for (auto _ : s) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        writeTraceExport(file, b.page->data().LoggerChannels, b.page->data().trace);
    }
}
BENCHMARK(BM_ExportTheTrace)->Unit(benchmark::kMillisecond);

void BM_WriteTheExportOnce(benchmark::State& s)
{
    Bench& b = bench();
    b.pageWithTrace(DesignSize);
    const QByteArray bytes = exportedHour(b);
    const QString path = b.dir.filePath(QStringLiteral("plain.txt"));
    for (auto _ : s) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }
    s.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_WriteTheExportOnce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto inputRules = installInputRules(app);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto share = [&](const char* name, double over) {
        const double t = reporter.timeOf(name);
        return t > 0.0 ? t / over : 0.0;
    };
    std::printf("logger: ReadTraceFile of a one-hour trace (cached) / QFile::readAll of the same file: %.1fx\n",
                reporter.ratio("BM_ReadTraceFile", "BM_ReadAll"));
    std::printf("logger: ReadTraceFile of a one-hour trace / a plain read of it into mapped pages: %.1fx\n",
                reporter.ratio("BM_ReadTraceFile", "BM_ReadWarm"));
    std::printf("logger: the page's open (read with progress shape and event pump, first window) / bare "
                "ReadTraceFile: %.2fx\n",
                reporter.ratio("BM_PageOpensTheTrace", "BM_ReadTraceFile"));
    // Times are in each benchmark's unit: ms for the windows, us for the sample.
    std::printf("logger: window at TimeZoom 10 drawn into the image, 800x467 page / 16 ms frame: %.2f\n",
                share("BM_DrawTraceWindowZoom10", 16.0));
    std::printf("logger: window at TimeZoom 100 drawn into the image, 800x467 page / 16 ms frame: %.2f\n",
                share("BM_DrawTraceWindowZoom100", 16.0));
    std::printf("logger: window at TimeZoom 10 drawn and repainted, 800x467 page / 16 ms frame: %.2f\n",
                share("BM_RedrawWithRepaintZoom10", 16.0));
    std::printf("logger: window at TimeZoom 10 drawn and repainted, 1920x1040 page / 16 ms frame: %.2f\n",
                share("BM_RedrawWithRepaintZoom10Maximised", 16.0));
    std::printf("logger: window at TimeZoom 100 drawn and repainted, 1920x1040 page / 16 ms frame: %.2f\n",
                share("BM_RedrawWithRepaintZoom100Maximised", 16.0));
    std::printf("logger: one block-1 sample with its live plot / 50 ms session tick: %.4f\n",
                share("BM_LiveSampleOnPageOne", 50'000.0));
    std::printf("logger: read-out left of the last x at TimeZoom 10 / 16 ms frame: %.3f\n",
                share("BM_ReadoutNearTheLastX", 16.0));
    std::printf("logger: fast replay of the hour to its stop, in an event loop / plain decode of its entries: %.1fx\n",
                reporter.ratio("BM_FastReplayToTheStop", "BM_DecodeReplayEntriesPlainly"));
    std::printf("logger: export of the hour's trace to a file / one QFile::write of the exported bytes: %.1fx\n",
                reporter.ratio("BM_ExportTheTrace", "BM_WriteTheExportOnce"));
    std::fflush(stdout);
    theBench.reset();
    benchmark::Shutdown();
    return 0;
}
