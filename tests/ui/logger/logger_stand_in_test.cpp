/*
 * Records live data from a simulated ECU on the logger page and checks it in three places: the
 * trace file, the arrays read back from it and the pixels of the plot. A test sets the engine
 * through writeControl, waits until the program reads those values, then starts with OptRun[0] and
 * stops with OptRun[1]. The trace file at LoggerTracePath is what the waits look at: they count
 * marker lines, so a recording lasts for a number of samples and not for a fixed time. The second
 * fixture runs once per edition and also saves, clears and reopens its trace.
 */
#include "logger_page_fixture.h"
#include "support/test_pictures.h"

#include "link/request_gate.h"
#include "pages/logger/trace_file.h"
#include "base/hex.h"
#include "pages/logger/logger_view.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/windows_color.h"
#include "ui/logger/logger_picture.h"
#include "forms/forms.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QTest>

namespace {

// A file that cannot be opened gives an empty list, so polling before the recording exists counts
// 0. Splitting at '\n' leaves the '\r' of each line end, which trimmed() removes; without that no
// marker would compare equal.
QList<QByteArray> fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray& l : lines)
        l = l.trimmed();
    // The text after the last line end is an empty piece, not a line: "a\r\nb\r\n" splits into
    // three and gives two lines. The triplet arithmetic below depends on it.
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
        ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
        // The patch is set before request 27 is posted, and the mailbox is waited for on both
        // sides: first so that the post is accepted, then so that the test body starts with the
        // request finished.
        state->requests.Block2Patches = {ParamPatch {1, 2, 0x04}};
        ASSERT_TRUE(PostRequest(state->link, *state->forms.FrmUpdate, 27, false, state->link.Connected));
        ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    }

    // Reads the whole file again at each call, so the number follows a recording that is still
    // growing. A line counts only when it equals the marker as a whole.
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
    ASSERT_TRUE(engineShows(2000, 300)) << "the early samples read 300 mbar";
    window->SelezioneScheda(1);
    colourChannelsApart();
    page->OptRun[0]->click();
    ASSERT_EQ(state->logger.LoggerState, LoggerRecording);
    // At least 20 live samples go in at 300 mbar before the load changes, so sample 10, checked at
    // the end, lies well inside the early part.
    ASSERT_TRUE(waitFor([&] { return count("CMD_READ_OBD_DATA") >= 3 && count("CMD_READ_MEM1") >= 20; }, 30000));
    ASSERT_TRUE(program.standIn.writeControl("rpm = 2000\r\nload = 700\r\n"));
    ASSERT_TRUE(engineShows(2000, 700)) << "the last samples read 700 mbar";
    const int before = count("CMD_READ_MEM1");
    // Counted from the moment the program shows 700 mbar, so the last sample certainly belongs to
    // the new load.
    ASSERT_TRUE(waitFor([&] { return count("CMD_READ_MEM1") >= before + 40; }, 30000));
    page->OptRun[1]->click();
    EXPECT_EQ(state->logger.LoggerState, LoggerStopped);

    QImage shot(page->size(), QImage::Format_ARGB32);
    page->render(&shot);
    EXPECT_TRUE(savePicture(shot, "logger", "logger_recording"));

    const QList<QByteArray> lines = fileLines(state->startup.paths.LoggerTracePath);
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("0 TimerApi_uSec "));
    // One header line, then three lines per record: 60 records make 181 lines, and 180 % 3 is 0. A
    // record cut short would leave a remainder.
    ASSERT_EQ((lines.size() - 1) % 3, 0) << "the header and whole triplets";
    bool twoLiveInARow = false;
    QByteArray previous;
    for (qsizetype i = 1; i + 2 < lines.size(); i += 3) {
        const QByteArray& marker = lines[i];
        ASSERT_TRUE(marker == "CMD_READ_MEM1" || marker == "CMD_READ_OBD_DATA") << marker.toStdString();
        const QList<QByteArray> reply = lines[i + 2].split(' ');
        // The start record's reply does not have to have three fields, so it skips the checks
        // below. It does not set `previous` either, and the search for two live records in a row
        // begins with the second record.
        if (i == 1)
            continue; // the start record
        ASSERT_EQ(reply.size(), 3);
        // The reply's third field is the frame in hex. The XOR over it must come out as 0, which a
        // frame with one altered byte would not give.
        EXPECT_EQ(TraceFrameXor(HexToBytes(QString::fromLatin1(reply[2]))), 0);
        twoLiveInARow = twoLiveInARow || (marker == previous && marker == "CMD_READ_MEM1");
        previous = marker;
    }
    EXPECT_TRUE(twoLiveInARow) << "the kinds interleave as decoded, not strictly alternating";

    TraceArrays trace;
    bool busy = false;
    ASSERT_TRUE(ReadTraceFile(trace, state->startup.paths.LoggerTracePath, page->data().LoggerChannels, state->link,
                              0.0f, busy));
    // The arrays are flat with nine values per sample, and channel c sits in column c + 1: channel
    // 3 of sample 10 is at 9 * 10 + 4 = 94.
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

// A first run on the shipped install tree: the channels as they come, the
// engine ramping from idle while the logger records.
class ANewcomerOnTheLogger : public LoggerPageInTheWindow, public ::testing::WithParamInterface<bool> {
protected:
    Edition edition() const override { return GetParam() ? makeSecondEdition() : makeFirstEdition(); }

    qint32 liveRpm() const { return tableValueOr(state->link.EcuBlocks, EcuBlockIndex::LiveData, 32); }

    // Accepts 30 rpm either way, 870 to 930 for 900, and polls because the engine ramps to its new
    // speed.
    bool rpmReaches(qint32 rpm) { return waitFor([&] { return std::abs(liveRpm() - rpm) <= 30; }, 30000); }

    bool recordsMore(int samples)
    {
        const auto recorded = [&] {
            int n = 0;
            for (const QByteArray& l : fileLines(state->startup.paths.LoggerTracePath))
                n += l == "CMD_READ_MEM1" ? 1 : 0;
            return n;
        };
        // The goal counts from what the file holds now: with 12 live samples there and 10 asked
        // for, the wait ends at 22. It needs a running recording, otherwise it times out and
        // returns false.
        const int until = recorded() + samples;
        return waitFor([&] { return recorded() >= until; }, 30000);
    }

    struct Band {
        int pixels = 0;
        // Stays -1 while no pixel matches, so comparing two bands by firstX means something only
        // when both have pixels.
        int firstX = -1;
    };

    // The rpm channel's pixels in the grabbed plot within two pixels of the
    // height its zero line, gain and a value give, right of the arrows.
    Band rpmPixelsAt(const QImage& shot, qint32 rpm) const
    {
        const LoggerChannel& c = page->data().LoggerChannels[7];
        const double zero = arrowTop(page->Pct->heightTwips(), c.Offset) + 135;
        // Heights are in twips, 15 to a pixel, and y grows downwards. With a Zoom of 1000, 900 rpm
        // lies 60 pixels above the zero line and 3000 rpm 200 pixels.
        const int y = int(std::lround((zero - c.Zoom / 1000.0 * rpm) / 15.0));
        const QRgb colour = fromWindowsColor(quint32(c.Colour)).rgb();
        Band band;
        // Columns are the outer loop, so the first match found is also the leftmost one.
        for (int x = int(page->data().view.TraceViewLeft / 15); x < shot.width(); ++x) {
            for (int row = std::max(0, y - 2); row <= std::min(shot.height() - 1, y + 2); ++row) {
                // The mask leaves out alpha, which need not agree between the grabbed picture and
                // the channel's colour.
                if ((shot.pixel(x, row) & 0xFFFFFF) != (colour & 0xFFFFFF))
                    continue;
                ++band.pixels;
                if (band.firstX < 0)
                    band.firstX = x;
            }
        }
        return band;
    }

    // The idle run first, the run at 3000 rpm after it.
    void expectTheRamp(const char* when) const
    {
        const QImage shot = page->Pct->grab().toImage();
        EXPECT_TRUE(savePicture(shot, "logger", QStringLiteral("newcomer_") + QLatin1String(when)
                                                    + (GetParam() ? QStringLiteral("_zn") : QStringLiteral("_mx"))));
        const Band idle = rpmPixelsAt(shot, 900);
        const Band top = rpmPixelsAt(shot, 3000);
        EXPECT_GE(idle.pixels, 15) << when << ": the idle run";
        EXPECT_GE(top.pixels, 15) << when << ": the run at 3000 rpm";
        EXPECT_LT(idle.firstX, top.firstX) << when;
    }
};

TEST_P(ANewcomerOnTheLogger, SeesTheShippedChannelsAndTheRpmRampLiveAndInTheReopenedTrace)
{
    ASSERT_TRUE(program.standIn.writeControl("rpm = 900\r\nrpm_ramp = 3000\r\n"));
    ASSERT_TRUE(rpmReaches(900));
    window->SelezioneScheda(1);
    QSet<qint32> colours;
    for (int k = 0; k < 8; ++k) {
        const LoggerChannel& c = page->data().LoggerChannels[k];
        colours.insert(c.Colour);
        EXPECT_NE(c.Colour, 0) << "channel " << k << " shows on the black picture";
        EXPECT_FALSE(page->LblSignal[k]->text().isEmpty()) << k;
        const QPalette pal = page->LblSignal[k]->palette();
        EXPECT_NE(pal.color(QPalette::WindowText), pal.color(QPalette::Window)) << "label " << k << " can be read";
    }
    EXPECT_EQ(colours.size(), 8) << "a colour per channel";
    // rpmPixelsAt reads channel 7 without looking at its parameter, so the test makes sure that it
    // is the rpm.
    ASSERT_EQ(page->data().LoggerChannels[7].VariableId, 32);

    QTest::mouseClick(page->OptRun[0], Qt::LeftButton);
    ASSERT_EQ(state->logger.LoggerState, LoggerRecording);
    ASSERT_TRUE(recordsMore(10));
    // The run option clicked again goes on with the same recording.
    const double started = state->logger.LoggerRecordSpan.start;
    QTest::mouseClick(page->OptRun[0], Qt::LeftButton);
    EXPECT_EQ(state->logger.LoggerRecordSpan.start, started);
    ASSERT_TRUE(program.standIn.writeControl("rpm = 3000\r\nrpm_ramp = 3000\r\n"));
    ASSERT_TRUE(rpmReaches(3000));
    ASSERT_TRUE(recordsMore(10));
    QTest::mouseClick(page->OptRun[1], Qt::LeftButton);
    ASSERT_EQ(state->logger.LoggerState, LoggerStopped);
    ASSERT_NO_FATAL_FAILURE(expectTheRamp("live"));

    const QString trace = QDir(state->startup.paths.DataFolder).filePath(QStringLiteral("ramp.vfl"));
    // One answer serves both dialogs: Save writes this path and Open later reads it back.
    page->setFileChooser([&](QWidget*, FrmLogger::FileDialog, const QString&, const QString&) { return trace; });
    QTest::mouseClick(page->CmdSaveLogOsc, Qt::LeftButton);
    ASSERT_EQ(state->logger.LoggerState, LoggerIdle);
    const QString companion = trace + QLatin1Char('.') + state->edition.savedConfigExtension;
    ASSERT_TRUE(waitFor([&] { return state->link.PendingRequest == 0 && QFile::exists(companion); }, 20000));
    // A short second recording at 3000 rpm clears the picture of the first.
    QTest::mouseClick(page->OptRun[0], Qt::LeftButton);
    ASSERT_TRUE(recordsMore(3));
    QTest::mouseClick(page->OptRun[1], Qt::LeftButton);
    // With no pixel left at 900 rpm, the idle run seen after the open can come only from the file.
    ASSERT_EQ(rpmPixelsAt(page->Pct->grab().toImage(), 900).pixels, 0);
    QTest::mouseClick(page->CmdOpen, Qt::LeftButton);
    // LoggerOpenRequest is 0 before an open too, so state 4 is what shows that the open took
    // place.
    ASSERT_TRUE(waitFor([&] { return state->session.SessionState == 4 && state->session.LoggerOpenRequest == 0; },
                        10000));
    ASSERT_NO_FATAL_FAILURE(expectTheRamp("reopened"));
}

INSTANTIATE_TEST_SUITE_P(BothEditions, ANewcomerOnTheLogger, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Second") : std::string("First");
                         });

} // namespace
