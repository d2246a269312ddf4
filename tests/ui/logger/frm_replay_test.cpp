// The replay window on its own, on a fake clock: what its close leaves
// behind and how it comes back.
#include "base/line_reader.h"
#include "link/map_data.h"
#include "support/scratch_folder.h"
#include "support/test_program.h"
#include "ui/controls/lv_button.h"
#include "ui/logger/frm_replay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ReplayWindow : public ::testing::Test, protected TestProgram {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("bin")));
        state.startup.paths.RootFolder = folder.path();
        // Entries 10 ms apart that fill nothing: the position shows the play.
        for (int k = 0; k < Entries; ++k) {
            state.replay.ReplayFrames.append(QStringLiteral("00000000%1").arg(k, 2, 16, QLatin1Char('0')));
            state.replay.ReplayTimes.append(10 * k);
        }
        state.map.FuelMap = fuelMap;
    }

    qint32 position() const { return state.replay.ReplayPosition; }

    // Passes of the event loop, each of which may play one fast entry.
    static void passes(int count)
    {
        for (int i = 0; i < count; ++i)
            QCoreApplication::processEvents();
    }

    static constexpr int Entries = 60;
    const QByteArray fuelMap = QByteArray(FuelMapLength, char(7));
    ScratchFolder folder;
    FrmReplay window {state, nullptr};
};

TEST_F(ReplayWindow, ClosedDuringAFastReplayItPlaysNothingMoreAndLeavesTheFuelMap)
{
    window.Show();
    QTest::mouseClick(window.CmdSpeed, Qt::LeftButton);
    ASSERT_FALSE(window.CmdSpeed->isEnabled());
    clock.advance(20'000); // past the first recorded gap
    ASSERT_TRUE(QTest::qWaitFor([&] { return position() >= 5; }, 10000));
    ASSERT_LT(position(), Entries - 10);

    window.close();
    const qint32 closedAt = position();
    passes(4 * Entries);
    EXPECT_EQ(position(), closedAt);
    EXPECT_EQ(state.map.FuelMap, fuelMap);
    EXPECT_FALSE(window.Timer1.isActive());
}

TEST_F(ReplayWindow, ShownAgainAfterAFastStartItPlaysAtTheRecordedPace)
{
    window.Show();
    QTest::mouseClick(window.CmdSpeed, Qt::LeftButton);
    window.close();

    window.Show();
    EXPECT_TRUE(window.CmdSpeed->isEnabled());
    QTest::mouseClick(window.CmdP, Qt::LeftButton);
    clock.advance(20'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return position() >= 1; }, 10000));
    // The next gap is 10 ms and the clock stands still.
    passes(4 * Entries);
    EXPECT_EQ(position(), 1);
    EXPECT_EQ(state.map.FuelMap, fuelMap);
    window.close();
}

// The main window's caption names the loaded configuration file: the log
// holds it in the code page the program reads its files in.
TEST_F(ReplayWindow, TheLogKeepsTheCaptionInTheFilesCodePage)
{
    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral(u"TORVIN OBD \u20AC \u2013 \u2018 \u2019 \u00E4 \u00F6 \u00FC"));
    FrmReplay replay(state, &mainWindow);
    replay.Show();
    replay.close();
    QFile log(replay.logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray firstLine = log.readLine();
    EXPECT_TRUE(firstLine.startsWith("TORVIN OBD \x80 \x96 \x91 \x92 \xE4 \xF6 \xFC - ")) << firstLine.toHex(' ').toStdString();
    EXPECT_TRUE(DecodeAnsiText(firstLine).startsWith(mainWindow.windowTitle() + QStringLiteral(" - ")));
}

} // namespace
