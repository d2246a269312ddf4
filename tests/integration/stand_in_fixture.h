#pragma once

#include "link/link_channel.h"
#include "link/link_client.h"
#include "link/link_records.h"
#include "link/message_dictionary.h"
#include "startup/hex.h"
#include "startup/program_state.h"
#include "support/recording_prompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A private bin folder holding the staged stand-in, the sample dictionary and
// a linkserver.ini of the test's own, and the program side talking to it
// through the real link client.
class StandInFixture : public ::testing::Test {
protected:
    static constexpr std::int64_t kWindowUs = 300'000;

    void startStandIn(const QByteArray& settings)
    {
        ASSERT_TRUE(dir.isValid());
        bin = dir.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        const QString staged = QStringLiteral(TORVIN_STAGE_DIR "/TorvinOBD/bin/");
        for (const QString& name : {QStringLiteral("Nostrel"), QStringLiteral("SetObd.ini")})
            ASSERT_TRUE(QFile::copy(staged + name, QDir(bin).filePath(name))) << name.toStdString();
        QFile ini(QDir(bin).filePath(QStringLiteral("linkserver.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[ecu]\nstart_image = none\n");
        ini.write(settings);
        ini.close();

        state = std::make_unique<ProgramState>(edition, clock, prompts);
        SilentPrompts quiet;
        ASSERT_TRUE(LoadMessageDictionary(QDir(bin).filePath(QStringLiteral("SetObd.ini")), state->link, clock, quiet));
        StartLinkServer(*state, bin);
        ASSERT_TRUE(state->link.server.channel);
    }

    int send(int command, const QByteArray& text = {})
    {
        raw.clear();
        return SendLinkCommand(*state, command, text, kWindowUs, raw);
    }
    int sendFrame(const QByteArray& frame) { return send(LINK_SEND_FRAME, frame); }
    int readBlock(int block) { return sendFrame(HexToBytes(state->link.EcuBlocks[block].RequestFrame)); }
    const QByteArray& payload() const { return state->link.server.LinkReplyPayload; }
    quint8 status() const { return state->link.server.LinkStatus; }

    // The start-up and connection commands every session begins with.
    void openSession()
    {
        EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_OK);
        EXPECT_EQ(send(LINK_START, linkZeroByteText()), LINK_RESULT_OK);
        EXPECT_EQ(send(LINK_OPEN_PORT, linkOpenPortText(0)), LINK_RESULT_OK);
        EXPECT_EQ(status(), 1);
        EXPECT_EQ(send(LINK_SET_MODE, linkSetModeText(2)), LINK_RESULT_OK);
    }

    bool standInEnds(int ms)
    {
        auto* process = dynamic_cast<ProcessLinkChannel*>(state->link.server.channel.get());
        if (!process)
            return false;
        for (int waited = 0; waited < ms && process->isRunning(); waited += 20)
            clock.pumpEvents(20);
        return !process->isRunning();
    }

    QTemporaryDir dir;
    QString bin;
    Edition edition = makeFirstEdition();
    RealClock clock;
    RecordingPrompts prompts;
    std::unique_ptr<ProgramState> state;
    QByteArray raw;
};
