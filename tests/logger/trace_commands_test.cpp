/*
 * Tests what can be done with a stored trace: exporting it as text, sizing its scroll bar, naming
 * its companion file, and asking the session to open it or to save its companion. The request
 * tests share one TraceFileRequests object, which holds back what cannot be placed while another
 * request is pending; retry tries again later. They imitate the running of a request by setting
 * PendingRequest to 0, and read the outcome from the session and link state.
 */
#include "pages/logger/trace_commands.h"

#include "base/line_reader.h"
#include "editions/edition.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/scratch_folder.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Nine elements per sample in both arrays, a time and eight values. The numbers are all different
// within a sample, so a swapped column would show, and -8 covers the sign.
TraceArrays threeSamples()
{
    TraceArrays t;
    t.TraceSamples.clear();
    t.TraceObdSamples.clear();
    for (int k = 0; k < 3; ++k) {
        t.TraceSamples << 100 * k << 1 << 2 << 3 << 4 << 5 << 6 << 7 << -8;
        t.TraceObdSamples << 100 * k << 11 << 12 << 13 << 14 << 15 << 16 << 17 << 18;
    }
    return t;
}

QList<LoggerChannel> channelsAtoH()
{
    QList<LoggerChannel> channels = defaultLoggerChannels();
    for (int k = 0; k < LoggerChannelCount; ++k)
        channels[k].Name = QString(QChar('A' + k));
    return channels;
}

// Exports into memory; reading the bytes as Latin-1 keeps one character per byte.
QString exported(const TraceArrays& trace)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(writeTraceExport(out, channelsAtoH(), trace));
    return QString::fromLatin1(out.data());
}

TEST(TraceExport, AHeaderAndOneLineOfFourteenNumbersPerSample)
{
    const QString text = exported(threeSamples());
    ASSERT_TRUE(text.endsWith("\r\n"));
    // Without the final CR LF the split gives exactly the header and three samples, with no empty
    // piece at the end.
    const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Tempo # A # B # C # D # E # F # G # H # pid 03 # pid 06 # pid 07 # pid 11 # STAPOPEN ");
    // Fourteen numbers: the time, eight channels and the first five OBD values. 16, 17 and 18 are
    // not exported.
    EXPECT_EQ(lines[1], "0 # 1 # 2 # 3 # 4 # 5 # 6 # 7 # -8 # 11 # 12 # 13 # 14 # 15");
    EXPECT_EQ(lines[3], "200 # 1 # 2 # 3 # 4 # 5 # 6 # 7 # -8 # 11 # 12 # 13 # 14 # 15");
}

TEST(TraceExport, EndsAtTheFirstSampleWithAMissingElement)
{
    // The expected count includes the header. Leaving off the last element drops the third sample,
    // giving 3 lines; 9 + 5 OBD elements are enough for the first sample only, giving 2; with no
    // OBD data the header stands alone.
    const struct {
        const char* name;
        std::function<void(TraceArrays&)> cut;
        int lines;
    } cases[] {
        {"a short last sample", [](TraceArrays& t) { t.TraceSamples.removeLast(); }, 3},
        {"OBD slots of the second missing", [](TraceArrays& t) { t.TraceObdSamples.resize(9 + 5); }, 2},
        {"no OBD samples", [](TraceArrays& t) { t.TraceObdSamples.clear(); }, 1},
    };
    for (const auto& c : cases) {
        TraceArrays t = threeSamples();
        c.cut(t);
        EXPECT_EQ(exported(t).count(QStringLiteral("\r\n")), c.lines) << c.name;
    }
}

// The names come from the variable list, read in the Windows code page.
TEST(TraceExport, ChannelNamesKeepTheCodePageOfTheirList)
{
    const QString name = QStringLiteral(u"\u20AC \u2013 \u2018 \u2019 \u00E4 \u00F6 \u00FC");
    QList<LoggerChannel> channels = channelsAtoH();
    channels[0].Name = name;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeTraceExport(out, channels, threeSamples()));
    const QByteArray header = out.data().left(out.data().indexOf("\r\n"));
    // One byte per character in the Windows code page: the euro sign becomes 80 and the en dash
    // 96, neither of which Latin-1 could express. Decoding the bytes must return the same header.
    EXPECT_TRUE(header.startsWith("Tempo # \x80 \x96 \x91 \x92 \xE4 \xF6 \xFC # B # ")) << header.toHex(' ').toStdString();
    EXPECT_EQ(DecodeAnsiText(header), traceExportHeader(channels));
}

TEST(TraceExport, AFailedWriteIsReported)
{
    // Never opened, so the write cannot succeed.
    QBuffer closed;
    EXPECT_FALSE(writeTraceExport(closed, channelsAtoH(), threeSamples()));
}

TEST(TraceScroll, OneStepPerTenSamplesRoundedHalfToEven)
{
    // The maximum is (elements - 1) / 90, ninety elements being ten samples. 135 / 90 = 1.5 goes
    // up to 2, while 225 / 90 = 2.5 goes down to 2, since halves go to the even neighbour. The
    // last case passes the 16-bit limit of 32767.
    const struct {
        qsizetype elements;
        qint32 maximum;
    } cases[] {{1, 0}, {46, 0}, {136, 2}, {226, 2}, {316, 4}, {90 * 40000 + 1, 40000}};
    for (const auto& c : cases) {
        TraceArrays t;
        t.TraceSamples = QList<qint32>(c.elements, 0);
        EXPECT_EQ(traceScrollMaximum(t), c.maximum) << c.elements;
    }
}

TEST(TraceCompanion, TheTracesWholeNameAndTheExtension)
{
    // The extension is added to the name, not exchanged for the old one.
    EXPECT_EQ(companionPathOf(QStringLiteral("/d/x.vfl"), QStringLiteral("cmx")), "/d/x.vfl.cmx");
    EXPECT_EQ(companionPathOf(QStringLiteral("/d/x"), QStringLiteral("czq")), "/d/x.czq");
}

// Begins online with a trace that has no companion yet; tests that need one write it themselves.
class TraceRequests : public ::testing::Test, protected TestProgram {
protected:
    void SetUp() override
    {
        trace = folder.writeBytes(QStringLiteral("x.vfl"), "0 TimerApi_uSec 1000\r\n");
        state.session.SessionState = SessionStates::Online;
    }

    QString companion() const { return trace + QStringLiteral(".cmx"); }

    ScratchFolder folder;
    QString trace;
    TraceFileRequests requests;
};

TEST_F(TraceRequests, OpeningLooksForTheCompanionBesideTheWholeName)
{
    // A decoy: a search that replaced the extension would find this file and load it.
    folder.writeBytes(QStringLiteral("x.cmx"), "not this one");
    EXPECT_EQ(requests.open(state, trace), TraceRequest::PlacedWithoutCompanion);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.session.LoggerOpenRequest, 1);
    EXPECT_EQ(state.session.LoggerFileToOpen, trace);
    EXPECT_EQ(state.session.LinkLost, 1) << "online the session goes offline without a companion too";

    folder.writeBytes(QStringLiteral("x.vfl.cmx"), "[Config]");
    state.session.LoggerOpenRequest = 0;
    EXPECT_EQ(requests.open(state, trace), TraceRequest::Placed);
    // With a companion there are two requests, the configuration load on the link and the trace
    // opening on the session.
    EXPECT_EQ(state.link.PendingRequest, REQ_LOAD_CONFIG_FILE);
    EXPECT_EQ(state.session.ConfigFileToLoad, companion());
    EXPECT_EQ(state.session.LoggerOpenRequest, 1);
}

TEST_F(TraceRequests, OfflineAnOpenLeavesTheLinkAlone)
{
    state.session.SessionState = SessionStates::Offline;
    EXPECT_EQ(requests.open(state, trace), TraceRequest::PlacedWithoutCompanion);
    EXPECT_EQ(state.session.LinkLost, 0);
}

TEST_F(TraceRequests, AnOpenWaitsForAPendingRequestWhichSurvives)
{
    folder.writeBytes(QStringLiteral("x.vfl.cmx"), "[Config]");
    state.session.ConfigFileToLoad = QStringLiteral("other.cmx");
    // Request 17 takes the only pending place. An open arriving now must not touch the link or the
    // session, because the configuration path on record belongs to someone else.
    ASSERT_TRUE(PostRequest(state.link, *state.forms.FrmUpdate, 17, false, state.link.Connected));
    EXPECT_EQ(requests.open(state, trace), TraceRequest::Held);
    EXPECT_TRUE(requests.holding());
    EXPECT_EQ(state.link.PendingRequest, 17);
    EXPECT_EQ(state.session.ConfigFileToLoad, "other.cmx");
    EXPECT_EQ(state.session.LoggerOpenRequest, 0) << "the trace follows its companion";
    EXPECT_EQ(state.session.LinkLost, 0);
    EXPECT_EQ(requests.retry(state), TraceRequest::Held);

    // With the place free, the retry puts in the load, its path and the trace opening together.
    state.link.PendingRequest = 0;
    EXPECT_EQ(requests.retry(state), TraceRequest::Placed);
    EXPECT_FALSE(requests.holding());
    EXPECT_EQ(state.link.PendingRequest, REQ_LOAD_CONFIG_FILE);
    EXPECT_EQ(state.session.ConfigFileToLoad, companion());
    EXPECT_EQ(state.session.LoggerOpenRequest, 1);
}

TEST_F(TraceRequests, ASaveWaitsForAPendingRequestAndKeepsItsPath)
{
    // The pending request has the same code as the one to be placed, so the path is what tells
    // them apart. Overwriting it now would send the earlier save to the wrong file.
    state.requests.ConfigFileToSave = QStringLiteral("theirs.cmx");
    ASSERT_TRUE(PostRequest(state.link, *state.forms.FrmUpdate, REQ_SAVE_CONFIG_FILE, false, state.link.Connected));
    EXPECT_EQ(requests.saveCompanion(state, trace), TraceRequest::Held);
    EXPECT_EQ(state.requests.ConfigFileToSave, "theirs.cmx");

    state.link.PendingRequest = 0;
    EXPECT_EQ(requests.retry(state), TraceRequest::Placed);
    EXPECT_EQ(state.link.PendingRequest, REQ_SAVE_CONFIG_FILE);
    EXPECT_EQ(state.requests.ConfigFileToSave, companion());
}

TEST_F(TraceRequests, AHeldCompanionSaveIsWrittenBeforeAnOpenThatFollows)
{
    const QString other = folder.writeBytes(QStringLiteral("y.vfl"), "0 TimerApi_uSec 1000\r\n");
    // Runs once with and once without a companion beside the second trace. The order matters in
    // both: opening takes the session offline, and offline no companion is saved, so an open
    // placed first would lose the held save.
    for (const bool openedHasCompanion : {true, false}) {
        SCOPED_TRACE(openedHasCompanion ? "the opened trace has a companion" : "the opened trace has none");
        // Removes what the previous pass left behind, or the case without a companion would find
        // one.
        QFile::remove(other + QStringLiteral(".cmx"));
        if (openedHasCompanion)
            folder.writeBytes(QStringLiteral("y.vfl.cmx"), "[Config]");
        state.session.LinkLost = 0;
        state.session.LoggerOpenRequest = 0;
        state.requests.ConfigFileToSave.clear();
        ASSERT_TRUE(PostRequest(state.link, *state.forms.FrmUpdate, 17, false, state.link.Connected));
        ASSERT_EQ(requests.saveCompanion(state, trace), TraceRequest::Held);
        EXPECT_EQ(requests.open(state, other), TraceRequest::Held);
        EXPECT_EQ(state.session.LinkLost, 0);

        state.link.PendingRequest = 0; // request 17 has run
        // This retry places the save but still answers Held, since the open has to wait until the
        // save has run.
        EXPECT_EQ(requests.retry(state), TraceRequest::Held);
        EXPECT_EQ(state.link.PendingRequest, REQ_SAVE_CONFIG_FILE);
        EXPECT_EQ(state.requests.ConfigFileToSave, companion());
        EXPECT_EQ(state.session.LinkLost, 0) << "still online for the save";
        EXPECT_EQ(state.session.LoggerOpenRequest, 0);

        state.link.PendingRequest = 0; // the companion is saved
        EXPECT_EQ(requests.retry(state),
                  openedHasCompanion ? TraceRequest::Placed : TraceRequest::PlacedWithoutCompanion);
        EXPECT_FALSE(requests.holding());
        EXPECT_EQ(state.session.LoggerFileToOpen, other);
        EXPECT_EQ(state.session.LoggerOpenRequest, 1);
        EXPECT_EQ(state.session.LinkLost, 1);
        // Takes away the load request placed by the open, so the next pass can post its own.
        state.link.PendingRequest = 0;
    }
}

TEST_F(TraceRequests, OfflineNoCompanionIsSavedAlsoWhenTheLinkWentMeanwhile)
{
    state.session.SessionState = SessionStates::Offline;
    EXPECT_EQ(requests.saveCompanion(state, trace), TraceRequest::NotNeeded);
    EXPECT_EQ(state.link.PendingRequest, 0);

    state.session.SessionState = SessionStates::Online;
    ASSERT_TRUE(PostRequest(state.link, *state.forms.FrmUpdate, 17, false, state.link.Connected));
    ASSERT_EQ(requests.saveCompanion(state, trace), TraceRequest::Held);
    state.link.PendingRequest = 0;
    // The link goes down between holding and retrying. The session state is checked again at the
    // retry, which then drops the held save without setting a path or a request.
    state.session.SessionState = SessionStates::Offline;
    EXPECT_EQ(requests.retry(state), TraceRequest::NotNeeded);
    EXPECT_FALSE(requests.holding());
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_TRUE(state.requests.ConfigFileToSave.isEmpty());
}

} // namespace
