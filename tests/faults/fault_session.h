#pragma once

#include "link/link_channel.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "session/session_tick.h"
#include "shell/frm_vepportsearch_ops.h"
#include "shell/mdi_frm_ops.h"
#include "startup/dev_lister.h"
#include "startup/hex.h"
#include "startup/program_state.h"
#include "support/recording_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Every request on its way to the stand-in, decoded.
class RequestLog final : public LinkChannel {
public:
    explicit RequestLog(std::unique_ptr<LinkChannel> inner) : inner_(std::move(inner)) {}
    bool write(const QByteArray& bytes, QString& error) override
    {
        LinkRequest request;
        if (decodeLinkRequest(bytes, request))
            requests.append(request);
        return inner_->write(bytes, error);
    }
    qint64 bytesAvailable() override { return inner_->bytesAvailable(); }
    QByteArray readAll() override { return inner_->readAll(); }
    void discardPending() override { inner_->discardPending(); }
    void waitForBytes(Clock& clock, int maxWaitMs) override { inner_->waitForBytes(clock, maxWaitMs); }

    // ECU frames with this command byte sent from request `from` on.
    int framesWithCommand(quint8 command, qsizetype from = 0) const
    {
        int n = 0;
        for (qsizetype i = from; i < requests.size(); ++i) {
            const LinkRequest& r = requests[i];
            n += r.command == LINK_SEND_FRAME && r.text.size() > 3 && quint8(r.text[3]) == command ? 1 : 0;
        }
        return n;
    }
    int commands(int command, qsizetype from = 0) const
    {
        int n = 0;
        for (qsizetype i = from; i < requests.size(); ++i)
            n += requests[i].command == command ? 1 : 0;
        return n;
    }

    QList<LinkRequest> requests;
    LinkChannel& inner() { return *inner_; }

private:
    std::unique_ptr<LinkChannel> inner_;
};

class NoSerialDevices final : public SerialDeviceSource {
public:
    Listing presentDevices() override { return {}; }
};

class MainWindowStub final : public MDIFrmOps {
public:
    void Unload() override { ++unloads; }
    int unloads = 0;
};

// The port-search banner; a test presses STOP through onMessage.
class PortSearchStub final : public FRM_VEPPortSearchOps {
public:
    void SetLabMsg(const QString&) override
    {
        ++messages;
        if (onMessage)
            onMessage(messages);
    }
    int messages = 0;
    std::function<void(int)> onMessage;
};

// A private install tree with the staged stand-in, the sample dictionary
// with short link windows and the default preset, and a program state that
// drives the stand-in through the session tick.
class FaultSession : public ::testing::Test {
protected:
    // Three silent windows of this length end a transaction.
    static constexpr int kWindowUs = 300'000;
    // Ticks enough for any scenario to settle; a loop that needs more hangs.
    static constexpr int kMaxTicks = 40;

    void start(const QByteArray& settings = {})
    {
        ASSERT_TRUE(dir.isValid());
        const QDir root(QDir(dir.path()).filePath(QStringLiteral("run%1").arg(++runs)));
        ASSERT_TRUE(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("lng")));
        bin = root.filePath(QStringLiteral("bin"));
        const QString stage = QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD/");
        ASSERT_TRUE(QFile::copy(stage + QStringLiteral("bin/Nostrel"), inBin(QStringLiteral("Nostrel"))));
        preset = root.filePath(QStringLiteral("lng/06 LPG_STL14.xmx"));
        ASSERT_TRUE(QFile::copy(stage + QStringLiteral("lng/06 LPG_STL14.xmx"), preset));
        copyWithShortWindow(stage + QStringLiteral("bin/SetObd.ini"), inBin(QStringLiteral("SetObd.ini")));
        writeFile(inBin(QStringLiteral("linkserver.ini")), settings);

        state = std::make_unique<ProgramState>(edition, clock, prompts);
        SilentPrompts quiet;
        ASSERT_TRUE(LoadMessageDictionary(inBin(QStringLiteral("SetObd.ini")), state->link, clock, quiet));
        ASSERT_EQ(state->link.PipeTimeout, kWindowUs);
        StartLinkServer(*state, bin);
        auto logged = std::make_unique<RequestLog>(std::move(state->link.server.channel));
        log = logged.get();
        state->link.server.channel = std::move(logged);

        state->startup.paths.MessageDictionaryPath = inBin(QStringLiteral("SetObd.ini"));
        state->startup.paths.PortComPath = inBin(QStringLiteral("PortCom.ini"));
        state->startup.config.DefaultLpgPresetPath = preset;
        state->startup.values.FaultVersionId = QByteArray::fromHex("420104210066");
        state->session.SerialDevices = &devices;
        state->session.OfflineDefaultsPending = 1;
        state->forms.MDIFrm = &mainWindow;
        state->forms.FRM_VEPPortSearch = &banner;
        state->session.ConnectRequested = 1;
    }

    void TearDown() override { quitStandIn(); }

    void quitStandIn()
    {
        if (state && state->session.ExitRequested == 0 && standInRuns())
            SendLinkCommand(*state, LINK_QUIT, {}, state->link.PipeTimeout);
    }

    // Requests one clean connection takes, and where its download starts,
    // from a run without faults.
    struct ConnectionShape {
        int requests = 0;
        int downloadStart = 0; // the first ECU frame after the port was opened
    };
    ConnectionShape cleanConnection()
    {
        start();
        connectOnline();
        ConnectionShape shape;
        shape.requests = static_cast<int>(log->requests.size());
        for (qsizetype i = 0; i < log->requests.size(); ++i) {
            if (log->requests[i].command == LINK_OPEN_PORT)
                shape.downloadStart = static_cast<int>(i) + 1;
        }
        quitStandIn();
        return shape;
    }

    void connectOnline()
    {
        Timer1_Timer(*state);
        ASSERT_EQ(state->session.SessionState, SessionStates::Online);
        ASSERT_TRUE(prompts.shown.isEmpty());
    }

    // Ticks until the condition holds, at most kMaxTicks times.
    bool tickUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < kMaxTicks && !done(); ++i)
            Timer1_Timer(*state);
        return done();
    }

    bool standInRuns()
    {
        auto* process = dynamic_cast<ProcessLinkChannel*>(&log->inner());
        return process && process->isRunning();
    }

    // The block as the stand-in sends it now, through the link client.
    QByteArray readNow(int block)
    {
        QByteArray raw;
        if (SendLinkCommand(*state, LINK_SEND_FRAME, HexToBytes(state->link.EcuBlocks[block].RequestFrame),
                            state->link.PipeTimeout, raw)
            != LINK_RESULT_OK)
            return {};
        return state->link.server.LinkReplyPayload;
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& box : prompts.shown)
            texts.append(box.text);
        return texts;
    }

    QString inBin(const QString& name) const { return QDir(bin).filePath(name); }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    static void copyWithShortWindow(const QString& from, const QString& to)
    {
        QFile in(from);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = in.readAll().split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i].trimmed().compare("[AttesaPipe_usec]", Qt::CaseInsensitive) == 0)
                lines[i + 1] = QByteArray::number(kWindowUs) + "\r";
        }
        writeFile(to, lines.join('\n'));
    }

    QTemporaryDir dir;
    int runs = 0;
    QString bin;
    QString preset;
    Edition edition = makeFirstEdition();
    RealClock clock;
    RecordingPrompts prompts;
    NoSerialDevices devices;
    MainWindowStub mainWindow;
    PortSearchStub banner;
    std::unique_ptr<ProgramState> state;
    RequestLog* log = nullptr;
};
