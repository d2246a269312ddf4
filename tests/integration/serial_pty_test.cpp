#include "stand_in_fixture.h"
#include "support/test_paths.h"

#include "frame_stream.h"
#include "sim_ecu.h"
#include "stand_in.h"
#include "support/staged_sim_ecu.h"

#include "link/ecu_frame.h"

#include <QElapsedTimer>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// A pseudo-terminal whose far end is served by the simulated ECU, as a
// real ECU on a serial line would be.
class PtyEcu {
public:
    bool open()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return false;
        const char* name = ptsname(master_);
        if (!name)
            return false;
        slavePath_ = QString::fromLatin1(name);
        // Held open so the line stays up while the stand-in opens and closes it.
        slave_ = ::open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0)
            return false;
        termios t {};
        tcgetattr(slave_, &t);
        // Raw mode stops the terminal layer from echoing, translating line ends or holding bytes
        // back until a newline, which would spoil binary frames.
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        return true;
    }

    void serve(SimEcu& ecu)
    {
        thread_ = std::thread([this, &ecu] {
            EcuStreamServer server(ecu);
            QElapsedTimer clock;
            clock.start();
            char buffer[512];
            while (!stop_) {
                pollfd p {master_, POLLIN, 0};
                // The 20 ms timeout lets the loop look at stop_ again when nothing arrives; a
                // timeout, an error or a hang-up without data just goes round again.
                if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
                    continue;
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n <= 0)
                    continue;
                // Counts successful reads, not frames: a request that arrives in two pieces adds
                // two.
                frames_ += 1;
                const QByteArray reply = server.feed(QByteArray(buffer, static_cast<int>(n)), clock.elapsed());
                if (!reply.isEmpty() && ::write(master_, reply.constData(), static_cast<size_t>(reply.size())) < 0)
                    break;
            }
        });
    }

    ~PtyEcu()
    {
        // The thread must be stopped and joined before the descriptors close, since it polls and
        // reads master_. It is not joinable if serve was never called.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }

    QString slavePath() const { return slavePath_; }
    int reads() const { return frames_; }

private:
    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    std::thread thread_;
    std::atomic<bool> stop_ {false};
    std::atomic<int> frames_ {0};
};

class SerialPortPath : public StandInFixture {};

TEST_F(SerialPortPath, EcuOnAPseudoTerminalAnswersThroughAMappedPort)
{
    PtyEcu pty;
    ASSERT_TRUE(pty.open());
    auto ecu = makeStagedSimEcu();
    ASSERT_TRUE(ecu);
    ASSERT_TRUE(ecu->setSampleIdentity(QStringLiteral("S8")));
    pty.serve(*ecu);

    // Port 0 has no simulated ECU behind it here, so only the pty answers.
    startStandIn("[port0]\nserve = /dev/null/none\n[ports]\n5 = " + pty.slavePath().toLatin1() + "\n");
    EXPECT_EQ(send(LINK_RESET, linkZeroByteText()), LINK_RESULT_OK);
    ASSERT_EQ(send(LINK_OPEN_PORT, linkOpenPortText(0)), LINK_RESULT_OK);
    // Opening a port without an ECU still succeeds as a command; only the status differs, 0 here
    // and 1 for port 5.
    EXPECT_EQ(status(), 0);

    ASSERT_EQ(send(LINK_OPEN_PORT, linkOpenPortText(5)), LINK_RESULT_OK);
    EXPECT_EQ(status(), 1);
    EXPECT_EQ(state->link.server.LinkPort, 5);
    EXPECT_EQ(payload(), QByteArray::fromHex("000000000052")); // the tail of S8's identification

    ASSERT_EQ(readBlock(EcuBlockIndex::LiveData), LINK_RESULT_OK);
    EXPECT_EQ(status(), 1);
    EXPECT_TRUE(payload().startsWith(QByteArray::fromHex("4201630C00")));
    EXPECT_EQ(payload().size(), 101);

    ASSERT_EQ(readBlock(EcuBlockIndex::GasParameters), LINK_RESULT_OK);
    QByteArray data = payload().mid(5, payload().size() - 6);
    data[2] = 44;
    ASSERT_EQ(sendFrame(buildEcuRequest(CMD_WRITE_BLK3, data)), LINK_RESULT_OK);
    ASSERT_EQ(readBlock(EcuBlockIndex::GasParameters), LINK_RESULT_OK);
    EXPECT_EQ(payload().mid(5, data.size()), data);

    EXPECT_EQ(send(LINK_QUIT), LINK_RESULT_OK);
    EXPECT_TRUE(standInEnds(5000));
    // Two block reads, a write and a read-back each wait for their reply before the next goes out,
    // so they take at least four reads.
    EXPECT_GE(pty.reads(), 4);
}

} // namespace
