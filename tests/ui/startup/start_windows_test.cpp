/*
 * Drives the startup windows as an installer would: the splash, the busy banner, the language
 * chooser, and the value-entry dialog with the refusal box it raises. The tests share state, clock
 * and prompts with the window under test, and dictionary files are written to a temporary folder
 * and loaded before the windows that read them are built. Timer handlers are called by hand, so
 * ticks can be counted. Where a modal call blocks the test, a zero-delay timer queued beforehand
 * plays the user from inside that call. The value-entry tests read the outcome from CloseMe and
 * from state.startup.values, not from the dialog closing itself.
 */
#include "editions/edition.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/held_key.h"
#include "support/real_failures.h"
#include "support/test_program.h"
#include "ui/startup/form_helpers.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/startup/frm_lingua.h"
#include "ui/startup/frm_prima.h"
#include "ui/startup/frm_update.h"
#include "ui/message_box_prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A dictionary of the given languages, each with the entries the small
// windows read: 0 the program name, 2 to 8 the value-entry messages, then the
// value-entry marker and its three captions.
class StartWindowsTest : public ::testing::Test, protected TestProgram {
protected:
    // The edition is fixed at construction, before SetUp, so a fixture that needs the other one
    // has to hand it up through its constructor.
    explicit StartWindowsTest(Edition programEdition = makeFirstEdition()) : TestProgram(std::move(programEdition)) {}
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Entry 2 of language i is invalidTexts[i] where given.
    void loadDictionary(const QStringList& languages, const char* current = "0", const QStringList& invalidTexts = {})
    {
        // The file is built in memory, one block per language in list order; that order gives each
        // language the index that dmx.con and IdLingua use.
        QByteArray diz;
        for (const QString& name : languages) {
            // A list shorter than the languages is fine: the missing ones fall back to their own
            // name, as in "Deutsch invalid".
            const QString invalid = invalidTexts.value(languages.indexOf(name), name + QStringLiteral(" invalid"));
            // The header holds the name, a 1 and the first two letters in capitals, so Deutsch
            // gives "#Deutsch&1&DE".
            diz += "###\r\n#" + name.toLatin1() + "&1&" + name.left(2).toUpper().toLatin1() + "\r\n";
            diz += "TORVIN OBD\r\n~\r\n" + invalid.toLatin1() + "\r\n";
            // Each limit message carries its entry number, so the text of a shown box tells which
            // check refused the value.
            for (int e = 3; e <= 8; ++e)
                diz += name.toLatin1() + " limit " + QByteArray::number(e) + "\r\n";
            diz += "[Frm_EnterValue]\r\n" + name.toLatin1() + " add\r\n" + name.toLatin1() + " percent\r\n"
                + name.toLatin1() + " absolute\r\n";
        }
        write(QStringLiteral("dmx.diz"), diz);
        // This file holds the index of the current language as text. "1" picks the second language
        // given, and "-1" leaves none chosen, as the chooser tests need.
        write(QStringLiteral("dmx.con"), QByteArray(current) + "\r\n");
        ClsLingue& d = state.language.LanguageDictionary;
        // Both paths must be set before the load, which reads the files just written.
        d.setPathDizionario(dir.filePath(QStringLiteral("dmx.diz")));
        d.setPathAttualeLingua(dir.filePath(QStringLiteral("dmx.con")));
        d.LoadDizionario();
    }
    void write(const QString& name, const QByteArray& content)
    {
        // The file is closed when f goes out of scope, so the content is on disk before the caller
        // loads it.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The folder is removed together with the fixture, so no test sees the dictionary of another.
    QTemporaryDir dir;
};

TEST_F(StartWindowsTest, SplashFadesAfterFademeAndCloses)
{
    FrmPrima splash(edition, state.startup.WindowsVersionInfo);
    splash.Show();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_DOUBLE_EQ(splash.windowOpacity(), 1.0);
    splash.Timer1_Timer();
    EXPECT_TRUE(splash.isVisible()); // nothing until FADEME
    // The flag is set here so that the first fading tick has something to clear.
    splash.MakeTopmostOnNt(-1);
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    splash.SetFADEME(true);
    splash.Timer1_Timer();
    EXPECT_FALSE(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // That same tick takes the first step of the fade, to an opacity of 200/255, about 0.78.
    EXPECT_NEAR(splash.windowOpacity(), 200 / 255.0, 0.01);
    // The tick above counts as the first, so the splash must hide on the ninth pass of the loop.
    // The bound of 20 ends the test if it never hides.
    int ticks = 1;
    while (splash.isVisible() && ticks < 20) {
        splash.Timer1_Timer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 10);
    EXPECT_FALSE(splash.isTimer1Running());
}

TEST_F(StartWindowsTest, SplashClosesAtOnceOnAClick)
{
    // SetFADEME is not called here: the click has to hide the splash and stop its timer without
    // any fade.
    FrmPrima splash(edition, state.startup.WindowsVersionInfo);
    splash.Show();
    QTest::mouseClick(splash.Image1(), Qt::LeftButton);
    EXPECT_FALSE(splash.isVisible());
    EXPECT_FALSE(splash.isTimer1Running());
}

TEST_F(StartWindowsTest, BusyBannerBlinksWhilePendingAndHidesAfter)
{
    QWidget main;
    main.resize(800, 600);
    main.show();
    FrmUpdate banner(state, &main);
    EXPECT_FALSE(banner.isVisible());
    // With a request pending, a tick shows the banner and flips the label's background.
    state.link.PendingRequest = 7;
    banner.StartTimer1();
    banner.Timer1_Timer();
    EXPECT_TRUE(banner.isVisible());
    EXPECT_TRUE(banner.Label1()->isVisible());
    // The blink is compared with the value just seen, so the test does not depend on the phase it
    // starts in.
    const bool first = banner.Label1()->autoFillBackground();
    banner.Timer1_Timer();
    EXPECT_NE(banner.Label1()->autoFillBackground(), first);
    state.link.PendingRequest = 0;
    // The banner outlasts its request. One tick after 100'000 clock units it still blinks, and
    // after 300'000 in all it is gone and its timer work is over.
    clock.advance(100'000);
    banner.Timer1_Timer();
    EXPECT_TRUE(banner.isBlinking());
    clock.advance(200'000);
    banner.Timer1_Timer();
    EXPECT_FALSE(banner.isVisible());
    EXPECT_FALSE(banner.isBlinking());
    EXPECT_EQ(banner.Label1()->text(), "UPDATE");
}

TEST_F(StartWindowsTest, BusyBannerForAServedRequestHidesInItsFirstTick)
{
    QWidget main;
    FrmUpdate banner(state, &main);
    // Nothing is pending from the start, so the delay of the test above does not apply: the first
    // tick hides the banner without the clock moving.
    banner.StartTimer1();
    banner.Timer1_Timer();
    EXPECT_FALSE(banner.isVisible());
    EXPECT_FALSE(banner.isBlinking());
}

TEST_F(StartWindowsTest, LanguageChooserLaysOutTwoColumns)
{
    loadDictionary({QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Italiano")}, "-1");
    FrmLingua chooser(state);
    chooser.load();
    // Fatal on failure, because the lines below index the options.
    ASSERT_EQ(chooser.Option1().size(), 3);
    EXPECT_EQ(chooser.Option1()[1]->text(), "Deutsch");
    EXPECT_EQ(chooser.windowTitle(), "TORVIN OBD 6.05.02 - 09/03/2023");
    // Options fill row by row: 0 and 1 share a row, and 2 starts the next row in the left column.
    EXPECT_EQ(chooser.Option1()[0]->y(), chooser.Option1()[1]->y());
    EXPECT_GT(chooser.Option1()[1]->x(), chooser.Option1()[0]->x());
    EXPECT_EQ(chooser.Option1()[2]->x(), chooser.Option1()[0]->x());
    EXPECT_GT(chooser.Option1()[2]->y(), chooser.Option1()[0]->y());
    for (QRadioButton* o : chooser.Option1())
        EXPECT_FALSE(o->isChecked());
    // The terms are summed in twips, 2070 for these two rows, and converted once, so rounding
    // cannot add up.
    EXPECT_EQ(chooser.height(), twipsToPixels(360 + 540 + 420 + 750));
}

TEST_F(StartWindowsTest, LanguageChooserClosesOnlyThroughAChoice)
{
    loadDictionary({QStringLiteral("English"), QStringLiteral("Deutsch")}, "-1");
    FrmLingua chooser(state);
    // ShowModal does not return until a choice is made, so the steps are queued first and run
    // inside it.
    QTimer::singleShot(0, &chooser, [&] {
        EXPECT_FALSE(chooser.close()); // the close box
        EXPECT_TRUE(chooser.isVisible());
        QTest::keyClick(&chooser, Qt::Key_Escape);
        EXPECT_TRUE(chooser.isVisible());
        // Selecting with the keyboard does not choose.
        chooser.Option1()[1]->setFocus();
        QTest::keyClick(chooser.Option1()[1], Qt::Key_Space);
        EXPECT_TRUE(chooser.isVisible());
        // The mouse release is what chooses. It ends ShowModal, and the index of the option
        // becomes the language.
        QTest::mouseRelease(chooser.Option1()[1], Qt::LeftButton);
    });
    chooser.ShowModal();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(state.language.LanguageDictionary.IdLingua(), 1);
}

TEST_F(StartWindowsTest, AChoiceNoFileCanTakeHoldsForTheSession)
{
    loadDictionary({QStringLiteral("English"), QStringLiteral("Deutsch")}, "-1");
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("dmx.con"))));
    // dmx.con has to be gone before the guard is set up. The guard lives to the end of the test,
    // so it covers both the reload and the choice.
    const Immutable lngFolder(dir.path());
    ClsLingue& d = state.language.LanguageDictionary;
    // The reload must work without dmx.con and must not bring it back, which the assertion below
    // checks before the chooser opens.
    d.LoadDizionario();
    ASSERT_FALSE(QFile::exists(dir.filePath(QStringLiteral("dmx.con"))));
    FrmLingua chooser(state);
    QTimer::singleShot(0, &chooser, [&] { QTest::mouseRelease(chooser.Option1()[1], Qt::LeftButton); });
    chooser.ShowModal();
    EXPECT_EQ(d.IdLingua(), 1);
    // Entry 2 comes from the second language, so the choice reached the texts as well as the
    // index.
    EXPECT_EQ(d.currentText(2), "Deutsch invalid");
}

class EnterValueTest : public StartWindowsTest {
protected:
    void SetUp() override
    {
        // The base has to check the folder first, since the dictionary is written into it.
        // Language "1" is why the messages expected below begin with "Deutsch".
        StartWindowsTest::SetUp();
        loadDictionary({QStringLiteral("English"), QStringLiteral("Deutsch")}, "1");
        main.show();
        dialog = std::make_unique<FrmEnterValue>(state, &main);
        // Cleared before the dialog is shown, because the tests take a true CloseMe as the sign
        // that it was confirmed or cancelled.
        dialog->CloseMe = false;
        // The last pair bounds option 2, upper limit first: 300 is refused with 254 in the message
        // and -1 with 0.
        dialog->SistemaSoglie(100, -100, 50, -50, 254, 0);
        dialog->ShowDialog();
    }
    void type(const QString& text)
    {
        // Selecting first makes the typed text replace the old one; otherwise "12" could end up
        // beside the "0" that a load or a refusal leaves.
        dialog->TxtValue()->selectAll();
        QTest::keyClicks(dialog->TxtValue(), text);
    }
    void enter() { QTest::keyClick(dialog->TxtValue(), Qt::Key_Return); }
    // Near the left edge, where an option's round button is.
    static QPoint onTheButton(const QWidget& control) { return QPoint(8, control.height() / 2); }

    QWidget main;
    // Declared after main and so destroyed before it. A Qt parent deletes its children, which
    // would clash with the unique_ptr in the other order.
    std::unique_ptr<FrmEnterValue> dialog;
};

TEST_F(EnterValueTest, LoadSetsCaptionsOfTheCurrentLanguage)
{
    EXPECT_EQ(dialog->OptTipoOper(1)->text(), "Deutsch percent");
    EXPECT_EQ(dialog->windowTitle(), "TORVIN OBD 6.05.02 - 09/03/2023");
    // Wide enough for the whole title beside the title bar's icon and buttons.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    EXPECT_GE(dialog->width() - QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle()), 100);
    EXPECT_EQ(dialog->TxtValue()->text(), "0");
    EXPECT_TRUE(dialog->OptTipoOper(0)->isChecked());
    // The mode is already 3 while option 0, which confirms as 1, is checked. It is a result only
    // once CloseMe is set.
    EXPECT_EQ(state.startup.values.EnterValueMode, 3);
}

TEST_F(EnterValueTest, TextBoxTakesOnlyNumberCharacters)
{
    // The filter looks at single characters and not at the whole number, so a lone minus also gets
    // in and is left for Enter to refuse.
    type(QStringLiteral("1a2b-,.x"));
    EXPECT_EQ(dialog->TxtValue()->text(), "12-,.");
}

TEST_F(EnterValueTest, ValidEntryClosesWithModeAndAmount)
{
    dialog->OptTipoOper(1)->setChecked(true);
    type(QStringLiteral("12"));
    enter();
    EXPECT_TRUE(dialog->CloseMe);
    // A confirmed mode is the option index plus one; 0 is left for a refused or cancelled entry.
    EXPECT_EQ(state.startup.values.EnterValueMode, 2);
    EXPECT_FLOAT_EQ(state.startup.values.EnterValueAmount, 12.0f);
    EXPECT_TRUE(prompts.shown.isEmpty());
    // Hidden and shown again: the text and the option stay.
    dialog->hide();
    dialog->CloseMe = false;
    dialog->ShowDialog();
    EXPECT_EQ(dialog->TxtValue()->text(), "12");
    EXPECT_TRUE(dialog->OptTipoOper(1)->isChecked());
    // The kept text is selected on showing, so the next number typed replaces it.
    EXPECT_EQ(dialog->TxtValue()->selectedText(), "12");
}

TEST_F(EnterValueTest, RefusedEntryShowsTheMessageAndStaysOpen)
{
    dialog->OptTipoOper(2)->setChecked(true);
    type(QStringLiteral("-1"));
    enter();
    EXPECT_FALSE(dialog->CloseMe);
    EXPECT_EQ(state.startup.values.EnterValueMode, 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    // The limit that was broken is appended to the message: -1 lies below the lower limit 0, which
    // is entry 8.
    EXPECT_EQ(prompts.shown[0].text, "Deutsch limit 8 0");
    EXPECT_EQ(prompts.shown[0].title, "TORVIN OBD");
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::None);
    EXPECT_EQ(dialog->TxtValue()->text(), "0");
    // A minus alone is no number, so entry 2 is shown and no limit is named.
    type(QStringLiteral("-"));
    enter();
    EXPECT_EQ(prompts.shown.last().text, "Deutsch invalid");
}

TEST_F(EnterValueTest, EnterOnAnOptionConfirmsToo)
{
    type(QStringLiteral("5"));
    // The text box need not have the focus. An option confirms at the release of an Enter whose
    // press it also took, and keyClick sends both.
    QTest::keyClick(dialog->OptTipoOper(0), Qt::Key_Return);
    EXPECT_TRUE(dialog->CloseMe);
    EXPECT_EQ(state.startup.values.EnterValueMode, 1);
}

TEST_F(EnterValueTest, TheEnterThatClosesTheRefusalBoxConfirmsNothing)
{
    // The real box, closed by the installer's Enter at its press.
    MessageBoxPrompts boxes;
    // The recorder passes each prompt on to a real box, so focus and key events take the same way
    // as in the program.
    prompts.whileShown = [&] {
        // Queued before showMessage, which blocks until this press closes the box.
        QTimer::singleShot(0, [] { QTest::keyPress(QApplication::activeModalWidget(), Qt::Key_Return); });
        const RecordingPrompts::Shown& box = prompts.shown.last();
        boxes.showMessage(box.title, box.text, box.icon, box.buttons);
    };
    type(QStringLiteral("300"));
    QRadioButton* absolute = dialog->OptTipoOper(2);
    QTest::mouseClick(absolute, Qt::LeftButton, {}, onTheButton(*absolute));
    ASSERT_TRUE(absolute->isChecked());
    // 300 is above 254, so this Enter raises the box, and the call returns only after the box is
    // closed.
    QTest::keyClick(absolute, Qt::Key_Return);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "Deutsch limit 7 254");
    // The box took the press; its release reaches the option.
    QTest::keyRelease(absolute, Qt::Key_Return);
    EXPECT_FALSE(dialog->CloseMe);
    EXPECT_EQ(state.startup.values.EnterValueMode, 0);
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(dialog->TxtValue()->text(), "0");
    // The same for the Esc that closes a box: the dialog stays.
    QTest::keyRelease(absolute, Qt::Key_Escape);
    EXPECT_FALSE(dialog->CloseMe);

    // After the refusal the dialog must still work: the next whole Enter confirms with the option
    // that stayed checked.
    type(QStringLiteral("12"));
    enter();
    EXPECT_TRUE(dialog->CloseMe);
    EXPECT_EQ(state.startup.values.EnterValueMode, 3);
    EXPECT_FLOAT_EQ(state.startup.values.EnterValueAmount, 12.0f);
}

// Keys sent by QTest go straight to the given widget, so this picks the one that would get real
// ones: the focused child, or the window if none has the focus.
QWidget& keyTargetOf(QWidget& window) { return window.focusWidget() ? *window.focusWidget() : window; }

// The installer holds Enter on a number the limits refuse: its press shows
// the refusal box, whose button its repeats do not press; the new press that
// closes the box is held too, and its repeats confirm nothing, not even the
// "0" the refusal left.
TEST_F(EnterValueTest, AHeldEnterConfirmsOnlyAtItsPress)
{
    MessageBoxPrompts boxes;
    // Noted while the box is up and checked after the call, when the box is gone.
    bool boxStayedThroughTheRepeats = false;
    prompts.whileShown = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            QWidget& key = keyTargetOf(*box);
            repeatEnter(key, 3);
            boxStayedThroughTheRepeats = box->isVisible();
            // This release ends the first Enter. Only a new press may close the box.
            QTest::keyRelease(&key, Qt::Key_Return);
            // If the repeats have already closed the box there is nothing left to press, and the
            // flag above reports the failure.
            if (box->isVisible())
                QTest::keyPress(&key, Qt::Key_Return);
        });
        const RecordingPrompts::Shown& box = prompts.shown.last();
        boxes.showMessage(box.title, box.text, box.icon, box.buttons);
    };
    dialog->OptTipoOper(2)->setChecked(true);
    type(QStringLiteral("300"));
    // Only a press, so the key still counts as held when the refusal appears; the text box
    // confirms at the press.
    QTest::keyPress(dialog->TxtValue(), Qt::Key_Return);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "Deutsch limit 7 254");
    EXPECT_TRUE(boxStayedThroughTheRepeats) << "a repeat of the Enter that showed the refusal box closed it";

    // These repeats belong to the press that closed the box. The text is now "0", which lies
    // within 0 to 254 and would be accepted if they confirmed.
    repeatEnter(*dialog->TxtValue(), 3);
    QTest::keyRelease(dialog->TxtValue(), Qt::Key_Return);
    EXPECT_FALSE(dialog->CloseMe);
    EXPECT_EQ(state.startup.values.EnterValueMode, 0);
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(dialog->TxtValue()->text(), "0");

    type(QStringLiteral("12"));
    enter();
    EXPECT_TRUE(dialog->CloseMe);
    EXPECT_EQ(state.startup.values.EnterValueMode, 3);
    EXPECT_FLOAT_EQ(state.startup.values.EnterValueAmount, 12.0f);
}

// The refusal box of either edition, in either language, as the program shows it.
class RefusalBoxTest : public StartWindowsTest, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter picks the edition: false gives the first, true the second.
    RefusalBoxTest() : StartWindowsTest(GetParam() ? makeSecondEdition() : makeFirstEdition()) {}
};

TEST_P(RefusalBoxTest, IsWideEnoughForItsTitle)
{
    QWidget main;
    main.show();
    MessageBoxPrompts boxes;
    // Title and width are copied out while the box is open, as it no longer exists after
    // showMessage.
    QString title;
    int width = 0;
    prompts.whileShown = [&] {
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            width = box->width();
            QTest::keyClick(&keyTargetOf(*box), Qt::Key_Return);
        });
        const RecordingPrompts::Shown& box = prompts.shown.last();
        boxes.showMessage(box.title, box.text, box.icon, box.buttons);
    };
    // The title is measured in bold, the wider case, so the check does not pass on a lighter font
    // alone.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    for (const char* language : {"0", "1"}) {
        SCOPED_TRACE(language);
        // Each pass rewrites both files and loads them again, and the dialog is built afterwards
        // so that it reads the new language. The umlaut is written as one Latin-1 byte and has to
        // come back whole in the message.
        loadDictionary({QStringLiteral("English"), QStringLiteral("Deutsch")}, language,
                       {QStringLiteral("Invalid number"), QStringLiteral("Ungültige Zahl")});
        FrmEnterValue dialog(state, &main);
        dialog.SistemaSoglie(100, -100, 50, -50, 254, 0);
        dialog.ShowDialog();
        // The minus passes the character filter but is no number, so the box shows entry 2, the
        // text given above.
        QTest::keyClicks(dialog.TxtValue(), QStringLiteral("-"));
        QTest::keyClick(dialog.TxtValue(), Qt::Key_Return);
        ASSERT_EQ(prompts.shown.last().text, language[0] == '0' ? "Invalid number" : "Ungültige Zahl");
        EXPECT_EQ(title, edition.windowTitle);
        // Beside the title bar's icon and buttons.
        EXPECT_GE(width - QFontMetrics(titleFont).horizontalAdvance(title), 100) << title.toStdString();
    }
}

// Bool() yields false and true, so each test runs once per edition, named First and Second.
INSTANTIATE_TEST_SUITE_P(BothEditions, RefusalBoxTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Second" : "First"; });

// The installer presses Enter on an option; before its release a box comes
// up (a write failed meanwhile) and takes the release. The Enter that closes
// the box is let go on the option: it confirms nothing.
TEST_F(EnterValueTest, TheEnterThatClosesABoxShownBetweenAnOptionsPressAndReleaseConfirmsNothing)
{
    type(QStringLiteral("5"));
    QRadioButton* percent = dialog->OptTipoOper(1);
    QTest::mouseClick(percent, Qt::LeftButton, {}, onTheButton(*percent));
    ASSERT_TRUE(percent->isChecked());
    // Kept for comparison, since the mode is not 0 after a load and nothing here should change it.
    const qint32 modeBefore = state.startup.values.EnterValueMode;
    QTest::keyPress(percent, Qt::Key_Return);
    // The press alone must not confirm; the option waits for the release.
    ASSERT_FALSE(dialog->CloseMe);
    bool boxClosedByTheEnter = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QWidget& key = keyTargetOf(*box);
        // The box takes the release of the first Enter, then a second press closes it, and the
        // release of that one is left for the option.
        QTest::keyRelease(&key, Qt::Key_Return);
        QTest::keyPress(&key, Qt::Key_Return);
        boxClosedByTheEnter = !box->isVisible();
    });
    MessageBoxPrompts().showMessage(state.edition.windowTitle, QStringLiteral("Communication with the ECU failed"),
                                    UserPrompts::Icon::Critical, UserPrompts::Buttons::Ok);
    ASSERT_TRUE(boxClosedByTheEnter);
    // The option did see a press earlier, but this release belongs to another one, so the earlier
    // press must no longer count.
    QTest::keyRelease(percent, Qt::Key_Return);
    EXPECT_FALSE(dialog->CloseMe) << "the Enter that closed the box confirmed the dialog";
    EXPECT_EQ(state.startup.values.EnterValueMode, modeBefore);

    // A whole Enter on the option confirms.
    QTest::keyClick(percent, Qt::Key_Return);
    EXPECT_TRUE(dialog->CloseMe);
    EXPECT_EQ(state.startup.values.EnterValueMode, 2);
    EXPECT_FLOAT_EQ(state.startup.values.EnterValueAmount, 5.0f);
}

// Pasted text does not pass the key filter, so only the check at Enter can refuse it. Qt's number
// parsing accepts "nan" and "inf", and every ordering comparison with nan is false, so limit
// checks of the form "greater than" or "less than" would not catch it.
TEST_F(EnterValueTest, PastedTextThatIsNoNumberIsRefused)
{
    QLineEdit* box = dialog->TxtValue();
    const auto pasteWithShiftInsert = [box] { QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier); };
    const auto pasteFromTheContextMenu = [box] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), box->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(box, &event);
        // The line edit opens its menu without blocking, so it can be looked up as soon as the
        // event is handled.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* paste = nullptr;
        // Action texts carry a mnemonic "&" and may end in a shortcut, so the "&" is removed and
        // only the start is compared.
        for (QAction* action : menu->actions())
            if (action->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Paste")))
                paste = action;
        ASSERT_NE(paste, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
    };
    const auto drop = [box] {
        // The drop takes its text from the clipboard, so the loop below prepares all three ways
        // alike. Enter and move come first, as in a real drag.
        QMimeData data;
        data.setText(QApplication::clipboard()->text());
        const QPointF at(5, 5);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(box, &enter);
        QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(box, &move);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(box, &dropped);
    };
    const struct {
        const char* way;
        std::function<void()> paste;
    } ways[] = {{"Shift+Insert", pasteWithShiftInsert}, {"context menu", pasteFromTheContextMenu}, {"drop", drop}};
    for (const auto& way : ways) {
        for (const char* text : {"nan", "inf", "-inf"}) {
            SCOPED_TRACE(std::string(way.way) + " " + text);
            prompts.shown.clear();
            QApplication::clipboard()->setText(QString::fromLatin1(text));
            box->clear();
            way.paste();
            // Makes sure the paste arrived; an empty box would be refused too and prove nothing.
            ASSERT_EQ(box->text(), QString::fromLatin1(text));
            enter();
            EXPECT_FALSE(dialog->CloseMe);
            EXPECT_EQ(state.startup.values.EnterValueMode, 0);
            ASSERT_EQ(prompts.shown.size(), 1);
            EXPECT_EQ(prompts.shown[0].text, "Deutsch invalid");
        }
    }
}

TEST_F(EnterValueTest, EscCancelsWhereverTheFocusIs)
{
    QList<QWidget*> controls {dialog->TxtValue()};
    for (int i = 0; i < 3; ++i)
        controls << dialog->OptTipoOper(i);
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        // Cleared on each pass, or the Esc of the previous control would satisfy the check.
        dialog->CloseMe = false;
        // The click moves the focus to the control, so Esc starts from there.
        QTest::mouseClick(control, Qt::LeftButton, {}, onTheButton(*control));
        QTest::keyClick(control, Qt::Key_Escape);
        EXPECT_TRUE(dialog->CloseMe);
        EXPECT_EQ(state.startup.values.EnterValueMode, 0);
    }
}

TEST_F(EnterValueTest, EscapeAndTheCloseBoxCancel)
{
    type(QStringLiteral("5"));
    QTest::keyClick(dialog->TxtValue(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->CloseMe);
    EXPECT_EQ(state.startup.values.EnterValueMode, 0);
    // The typed 5 must not reach the amount when the entry is cancelled.
    EXPECT_EQ(state.startup.values.EnterValueAmount, 0.0f);
    EXPECT_TRUE(dialog->isVisible()); // the caller hides it
    dialog->CloseMe = false;
    // The dialog refuses the close event and only sets CloseMe, the same signal that Esc gives.
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(dialog->CloseMe);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(EnterValueTest, CallerProtocolWaitsForTheDialogAndHidesIt)
{
    // SetUp has already shown the dialog, and RunEnterValueDialog is to show it itself.
    dialog->hide();
    QTimer::singleShot(0, dialog.get(), [&] {
        // The owner is locked while the dialog waits. The dialog stays usable, because disabling a
        // parent does not reach children that are windows.
        EXPECT_FALSE(main.isEnabled());
        EXPECT_TRUE(dialog->isEnabled());
        type(QStringLiteral("30"));
        enter();
    });
    // The limits passed here have to admit the 30 typed above, or the entry would be refused and
    // the call would go on waiting.
    EXPECT_TRUE(RunEnterValueDialog(*dialog, state, main, FuelMapGridLimits));
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(state.startup.values.EnterValueMode, 1);
    EXPECT_FLOAT_EQ(state.startup.values.EnterValueAmount, 30.0f);
}

} // namespace
