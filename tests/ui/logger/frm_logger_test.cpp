/*
 * Checks the logger page as part of the running main window, where the link, the access level and
 * the language decide what it shows. Each test first enters the page with SelezioneScheda(1), and
 * enters it again after changing one of these, before it looks at the buttons. Starting and
 * stopping is followed through OptRun, whose button 0 starts a recording and button 1 shows the
 * stop, and through LoggerState.
 */
#include "logger_page_fixture.h"
#include "support/test_pictures.h"

#include "ui/controls/lv_button.h"
#include "ui/settings/frm_misc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

void picture(QWidget& widget, const char* name)
{
    // A new QImage holds undefined pixels, so it is filled before the widget paints over it.
    QImage shot(widget.size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    widget.render(&shot);
    EXPECT_TRUE(savePicture(shot, "logger", QLatin1String(name)));
}

// A trace of n records 50 ms apart; channel c follows a slow wave.
TraceArrays waveTrace(int n)
{
    TraceArrays t;
    t.TraceSamples.clear();
    for (int k = 0; k < n; ++k) {
        t.TraceSamples.append(k * 50);
        for (int c = 0; c < 8; ++c)
            t.TraceSamples.append(((k + 10 * c) % 40) * 40);
    }
    // One zero for each trace value, so both lists have nine values a record: 2000 records give
    // 18000.
    t.TraceObdSamples = QList<qint32>(t.TraceSamples.size(), 0);
    return t;
}

TEST_F(LoggerPageInTheWindow, OnlineTheRunPairIsOnAndTheExportButtonFollowsTheAccessLevel)
{
    window->SelezioneScheda(1);
    EXPECT_EQ(state->shell.CurrentPage, 1);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->OptRun[0]->isEnabled());
    EXPECT_TRUE(page->OptRun[1]->value());
    EXPECT_TRUE(page->CmdEsporta->isHidden()) << "at 4369";
    state->shell.AccessLevel = AccessLevelAdvanced;
    // Page 1 is already current; choosing it again brings the button in line with the new level.
    window->SelezioneScheda(1);
    EXPECT_FALSE(page->CmdEsporta->isHidden()) << "at 4386";
}

// The open and save buttons say their words in the language the installer
// picks on the settings page.
TEST_F(LoggerPageInTheWindow, TheOpenAndSaveCaptionsFollowTheLanguage)
{
    const ClsLingue& d = state->language.LanguageDictionary;
    ASSERT_GE(d.UboundLingue(), 1);
    const int base = d.findEntry(QStringLiteral("[Frm_Logger]"), 0);
    ASSERT_GT(base, 0);
    auto* settings = dynamic_cast<FrmMisc*>(state->forms.FrmMisc);
    ASSERT_NE(settings, nullptr);
    // Both directions are tried, so the second pass shows that the captions also change back.
    for (const int language : {1, 0}) {
        SCOPED_TRACE(language);
        window->SelezioneScheda(10);
        QTest::mouseClick(settings->BUT_Lang[language], Qt::LeftButton);
        ASSERT_EQ(d.IdLingua(), language);
        window->SelezioneScheda(1);
        EXPECT_EQ(page->CmdOpen->caption(), d.VoceDizionario(language, base + 21));
        EXPECT_EQ(page->CmdSaveLogOsc->caption(), d.VoceDizionario(language, base + 22));
    }
    // If both languages had the same words, the loop would pass even with captions that never
    // change.
    EXPECT_NE(d.VoceDizionario(1, base + 21), d.VoceDizionario(0, base + 21));
    EXPECT_NE(d.VoceDizionario(1, base + 22), d.VoceDizionario(0, base + 22));
}

TEST_F(LoggerPageInTheWindow, OfflineARunningRecordingIsStopped)
{
    window->SelezioneScheda(1);
    page->OptRun[0]->click();
    ASSERT_EQ(state->logger.LoggerState, LoggerRecording);
    EXPECT_FALSE(page->CmdOpen->isEnabled());
    // A failed ASSERT inside goOffline leaves only that helper, so the wrapper is needed to end
    // the test as well.
    ASSERT_NO_FATAL_FAILURE(goOffline());
    window->SelezioneScheda(1);
    EXPECT_FALSE(page->OptRun[0]->isEnabled());
    EXPECT_FALSE(page->OptRun[1]->isEnabled());
    EXPECT_TRUE(page->OptRun[1]->value());
    // A recording cut off this way ends as stopped and can be saved, unlike a logger that never
    // ran, which stays idle.
    EXPECT_EQ(state->logger.LoggerState, LoggerStopped);
    EXPECT_TRUE(page->CmdSaveLogOsc->isEnabled());
}

TEST_F(LoggerPageInTheWindow, ATraceFileThatCannotBeCreatedStartsNothing)
{
    window->SelezioneScheda(1);
    state->startup.paths.LoggerTracePath = program.standIn.root() + QStringLiteral("/no/such/folder/Logger.tmp");
    // Starting the program may already have shown prompts, so only the increase is checked.
    const qsizetype before = prompts.shown.size();
    page->OptRun[0]->click();
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle);
    EXPECT_TRUE(page->OptRun[1]->value()) << "the stop shows again";
    ASSERT_EQ(prompts.shown.size(), before + 1);
    EXPECT_TRUE(prompts.shown.last().text.contains("Logger.tmp"));
    EXPECT_TRUE(page->CmdOpen->isEnabled()) << "the buttons are left as they were";
}

TEST_F(LoggerPageInTheWindow, EscClosesTheListAndLeavesThePage)
{
    window->SelezioneScheda(1);
    page->LstVar->show();
    // Both halves of the key stroke go straight to the page, whatever has the focus. sendEvent
    // returns after the event is handled, so the results can be checked at once.
    QKeyEvent escDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &escDown);
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page, &esc);
    EXPECT_TRUE(page->LstVar->isHidden());
    EXPECT_EQ(state->shell.CurrentPage, 16);
}

TEST_F(LoggerPageInTheWindow, OfflineAnIdleLoggerStaysIdle)
{
    ASSERT_NO_FATAL_FAILURE(goOffline());
    window->SelezioneScheda(1);
    EXPECT_FALSE(page->OptRun[0]->isEnabled());
    EXPECT_EQ(state->logger.LoggerState, LoggerIdle);
}

TEST_F(LoggerPageInTheWindow, ADrawnWindowWithItsTimeAxis)
{
    window->SelezioneScheda(1);
    for (int k = 0; k < 8; ++k)
        page->data().LoggerChannels[k].Colour = qint32(QList<quint32> {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF,
                                                                        0xFF00FF, 0xFFFF00, 0x8080FF, 0xFFFFFF}[k]);
    page->CmdReset_Click();
    page->showChannelMarks();
    // 2000 records run to 99950 ms, more than one window holds, which is why there is a next
    // window to go to.
    page->data().trace = waveTrace(2000);
    page->DrawTraceWindow();
    EXPECT_GT(page->data().view.DrawnSampleX.size(), 100);
    EXPECT_TRUE(page->CmdNext->isEnabled());
    EXPECT_EQ(page->LblRifTempo[0]->text(), "0s");
    page->CmdNext_Click();
    EXPECT_GT(page->data().view.TraceViewFirst, 0);
    // One step back must undo the step forward exactly and land on the first sample again.
    page->CmdPrev_Click();
    EXPECT_EQ(page->data().view.TraceViewFirst, 0);
    picture(*page, "logger_trace_window");
}

} // namespace
