#include "logger_page_fixture.h"
#include "support/test_pictures.h"

#include "link/request_gate.h"
#include "logger/trace_file.h"
#include "startup/hex.h"
#include "ui/controls/lv_button.h"

#include <QFile>

namespace {

QList<QByteArray> fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray& l : lines)
        l = l.trimmed();
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class RecordingOnStandIn : public LoggerPageInTheWindow {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoggerPageInTheWindow::SetUp());
        // Block-12 replies come only with the OBD management on.
        state->requests.Block2Patches = {ParamPatch {1, 2, 0x04}};
        ASSERT_TRUE(PostRequest(state->link, state->forms, 27, false));
        ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0; }, 20000));
    }

    int count(const QByteArray& marker)
    {
        int n = 0;
        for (const QByteArray& l : fileLines(state->startup.paths.LoggerTracePath))
            n += l == marker ? 1 : 0;
        return n;
    }
};

TEST_F(RecordingOnStandIn, RecordsBothBlocksInDecodingOrderAndReadsThemBack)
{
    ASSERT_TRUE(program.standIn.writeControl("rpm = 2000\r\nload = 300\r\n"));
    window->SelezioneScheda(1);
    colourChannelsApart();
    page->OptRun[0]->click();
    ASSERT_EQ(state->logger.LoggerState, LoggerRecording);
    ASSERT_TRUE(waitFor([&] { return count("CMD_READ_OBD_DATA") >= 3 && count("CMD_READ_MEM1") >= 20; }, 30000));
    ASSERT_TRUE(program.standIn.writeControl("rpm = 2000\r\nload = 700\r\n"));
    const int before = count("CMD_READ_MEM1");
    ASSERT_TRUE(waitFor([&] { return count("CMD_READ_MEM1") >= before + 40; }, 30000));
    page->OptRun[1]->click();
    EXPECT_EQ(state->logger.LoggerState, LoggerStopped);

    QImage shot(page->size(), QImage::Format_ARGB32);
    page->render(&shot);
    EXPECT_TRUE(savePicture(shot, "logger", "logger_recording"));

    const QList<QByteArray> lines = fileLines(state->startup.paths.LoggerTracePath);
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("0 TimerApi_uSec "));
    ASSERT_EQ((lines.size() - 1) % 3, 0) << "the header and whole triplets";
    bool twoLiveInARow = false;
    QByteArray previous;
    for (qsizetype i = 1; i + 2 < lines.size(); i += 3) {
        const QByteArray& marker = lines[i];
        ASSERT_TRUE(marker == "CMD_READ_MEM1" || marker == "CMD_READ_OBD_DATA") << marker.toStdString();
        const QList<QByteArray> reply = lines[i + 2].split(' ');
        if (i == 1)
            continue; // the start record
        ASSERT_EQ(reply.size(), 3);
        EXPECT_EQ(TraceFrameXor(HexToBytes(QString::fromLatin1(reply[2]))), 0);
        twoLiveInARow = twoLiveInARow || (marker == previous && marker == "CMD_READ_MEM1");
        previous = marker;
    }
    EXPECT_TRUE(twoLiveInARow) << "the kinds interleave as decoded, not strictly alternating";

    TraceArrays trace;
    bool busy = false;
    ASSERT_TRUE(ReadTraceFile(trace, state->startup.paths.LoggerTracePath, page->data().LoggerChannels, state->link,
                              0.0f, busy));
    const qsizetype samples = trace.TraceSamples.size() / 9;
    ASSERT_GT(samples, 60);
    // Channel 3 shows parameter 48 (the load), channel 7 parameter 32 (rpm).
    EXPECT_NEAR(trace.TraceSamples[9 * 10 + 4], 300, 30);
    EXPECT_NEAR(trace.TraceSamples[9 * (samples - 1) + 4], 700, 30);
    EXPECT_NEAR(trace.TraceSamples[9 * (samples - 1) + 8], 2000, 200);
    bool obdPresent = false;
    for (qsizetype k = 0; k < samples; ++k)
        obdPresent = obdPresent || trace.TraceObdSamples[9 * k + 7] >= 1;
    EXPECT_TRUE(obdPresent);
}

} // namespace
