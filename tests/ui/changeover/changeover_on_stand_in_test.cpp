// Page 17 in the real main window on the stand-in link server: the edits go
// through the request executor to the simulated ECU and come back.
#include "editions/edition.h"
#include "support/key_stroke.h"
#include "support/test_pictures.h"
#include "link/block_codec.h"
#include "link/ecu_tables_data.h"
#include "link/ecu_block.h"
#include "config/config_file.h"
#include "config/config_save.h"
#include "base/hex.h"
#include "shell/shell_forms.h"
#include "program/program_state.h"
#include "support/ecu_read_back.h"
#include "support/full_level_login.h"
#include "support/stand_in_window.h"
#include "ui/changeover/frm_vepcommutazione.h"
#include "ui/controls/lv_button.h"
#include "ui/dashboard/dashboard_shape.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using C = ChangeoverCombo;

// Starts the program with key and engine off and waits until the session is online. The tests then
// follow one pattern: enter the page at a level, edit, look at the pending request at once, wait
// for settled, and only then read the block values and the lists.
class ChangeoverOnStandIn : public StandInWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), "[engine]\r\nkey = 0\r\nengine = 0\r\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        // The dynamic cast yields null both for a missing form and for one of another type, so the
        // check below covers the two cases.
        page = dynamic_cast<FRM_VEPCommutazione*>(state->forms.FRM_VEPCommutazione);
        ASSERT_NE(page, nullptr);
    }

    // Sets the access level directly, without the login dialog, and before the page change so that
    // the entry sees it. Going through page 16 makes this a real entry even when page 17 is
    // already showing.
    void enterPage(qint32 level)
    {
        state->shell.AccessLevel = level;
        window->SelezioneScheda(16);
        window->SelezioneScheda(17);
    }

    // Chooses a list item by its text and hands its index to the page's own handler. A missing
    // text fails with that text in the message, but the assertion leaves only this helper, so the
    // calling test goes on.
    void pick(C c, const QString& text)
    {
        const int index = page->combo(c)->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        page->comboChosen(c, index);
    }

    // Waits up to 20 seconds for the request mailbox to be free. Called after an edit, it gives
    // the posted request time to finish; called before one, it ensures that the pending number
    // seen next belongs to that edit.
    bool settled() { return StandIn::waitForFreeMailbox(*state, 20000); }
    // Reads the program's own image of the block, so after an online edit the value is meaningful
    // only once settled has returned true.
    qint32 value(int block, int index) const { return state->link.EcuBlocks[block].Values[index]; }

    FRM_VEPCommutazione* page = nullptr;
};

// The page at the design size and on a 1600 x 1000 desktop: every caption
// reads beside its list, every list's text has the room of its font, and
// the lists show what the simulated ECU holds.
TEST_F(ChangeoverOnStandIn, EachCaptionSitsBesideItsListAndTheListsShowTheEcusValues)
{
    const bool euro6 = state->tables.FirmwareFeatures[FirmwareFeatureEuro6];
    // Pairs each caption with the list it must stand beside. The Euro 6 firmware flag decides
    // which of the two start-stop pairs is checked, since every row in the table is required to be
    // visible.
    const std::pair<QLabel*, C> rows[] {
        {page->LblConfSistema, C::ConfSistema},   {page->lblTipoInj, C::TipoInj},
        {page->LblMinOn, C::MinOn},               {page->lblNumCilindri, C::NumCilindri},
        {page->lblNumBobine, C::NumBobine},
        euro6 ? std::pair {page->lblStartStopHybrid, C::StartStopHybrid} : std::pair {page->lblStartStop, C::StartStop},
        {page->lblFiloRpm, C::Injx12FiloRpm},     {page->lblValvetronik, C::Valvetronik},
        {page->lblSogliaTensRpm, C::SogliaTensRpm}, {page->lblMultiAir, C::MultiAir},
        {page->lblRiscaInj, C::RiscaInj},         {page->LblMonoFuel, C::MonoFuel},
        {page->LblServizi, C::Servizi},           {page->lblSwtchRpm, C::SwtchRpm},
        {page->LblDirSwtich, C::SwitchDir},       {page->LblSwtchTemp, C::SwtchTemp},
        {page->lblRitardoCommutazione, C::SwtchRitardo}, {page->LBLTempoSeqInj, C::TempoSeqInj},
        {page->LblSwitchSovra, C::SwitchSovrap},  {page->lblPartenzaCaldo, C::PartenzaCaldo},
        {page->LblTempoAutoCalda, C::TempoAutoCalda}, {page->LblEmergenza, C::Emergenza},
        {page->LBLSwtchForce, C::SwtchForce},
    };
    for (const QSize size : {QSize(800, 600), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        window->showNormal();
        window->resize(size);
        // Lets the resize take effect before the page is entered. The later call does the same for
        // what the entry itself changed, so that the geometry read below is final.
        QApplication::processEvents();
        enterPage(4420);
        ASSERT_TRUE(settled());
        QApplication::processEvents();
        for (const auto& [caption, c] : rows) {
            QComboBox* box = page->combo(c);
            SCOPED_TRACE(caption->text().toStdString());
            ASSERT_TRUE(caption->isVisible());
            ASSERT_TRUE(box->isVisible());
            EXPECT_FALSE(caption->text().isEmpty());
            // Measures the rectangle of the text, not of the label. A label can be taller than its
            // text, and its alignment decides where the words really stand.
            const QRect text = caption->style()->itemTextRect(caption->fontMetrics(), caption->contentsRect(),
                                                              int(caption->alignment()), true, caption->text());
            const int captionMiddle = caption->mapTo(page, text.center()).y();
            // The list's geometry is relative to its parent widget, so the parent's origin within
            // the page is added. Caption and list are then in the same coordinates and their
            // heights can be compared.
            const QRect list = box->geometry().translated(box->parentWidget()->mapTo(page, QPoint()));
            EXPECT_GE(captionMiddle, list.top());
            EXPECT_LE(captionMiddle, list.bottom());
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = false;
            // Asks the style for the part of the closed list that shows the text. It must be at
            // least one font height tall, or the current item would be cut off.
            const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                             QStyle::SC_ComboBoxEditField, box);
            EXPECT_GE(field.height(), box->fontMetrics().height()) << box->currentText().toStdString();
        }
        // Sensitivity raw 41 is 3 V; the eight delays are 5 s each.
        EXPECT_EQ(page->combo(C::SogliaTensRpm)->currentText(), "3");
        EXPECT_EQ(page->combo(C::SwtchRitardo)->currentText(), "5");
    }
}

// The monofuel caption is the strategy page's from the start, and follows a
// language change there and back, picked on the language bar.
TEST_F(ChangeoverOnStandIn, TheMonofuelCaptionFollowsTheLanguageFromTheStart)
{
    const ClsLingue& d = state->language.LanguageDictionary;
    // The dictionary section is looked up at every call, so the same expression gives the caption
    // of whichever language is current at that moment.
    const auto strategyCaption = [&] {
        return d.currentText(d.findEntry(QStringLiteral("[Frm_Config]"), 0) + 48);
    };
    enterPage(4369);
    EXPECT_EQ(page->LblMonoFuel->text(), "Mono-fuel");
    auto* bar = window->form(ShellForm::FRM_VEPLanguage);
    ASSERT_NE(bar, nullptr);
    // German first and English second, so the test ends in the language it began with and also
    // proves the way back.
    for (const auto& [button, expected] : {std::pair {"BUT_Lang_1", "Monokraftstoff"}, std::pair {"BUT_Lang_0", "Mono-fuel"}}) {
        SCOPED_TRACE(button);
        auto* flag = bar->findChild<LvButton*>(QString::fromLatin1(button));
        ASSERT_NE(flag, nullptr);
        // The language bar is clicked from page 16, where its buttons must be visible for a real
        // mouse click. The page is then entered again before its caption is read.
        window->SelezioneScheda(16);
        ASSERT_TRUE(flag->isVisible());
        QTest::mouseClick(flag, Qt::LeftButton);
        enterPage(4369);
        EXPECT_EQ(strategyCaption(), QString::fromUtf8(expected));
        EXPECT_EQ(page->LblMonoFuel->text(), QString::fromUtf8(expected));
    }
}

// The same page is entered at two levels: 4369 hides the delay button, the forced changeover and
// the opening delay, and 4420 shows them. The rest drives the page by keyboard.
TEST_F(ChangeoverOnStandIn, PageSeventeenShowsItsGatesAndKeys)
{
    ASSERT_TRUE(settled()); // what the page entry posts shows alone
    enterPage(4369);
    EXPECT_TRUE(page->isVisible());
    // The mailbox was free before the entry, so zero here means that entering the page posted no
    // request of its own.
    EXPECT_EQ(state->link.PendingRequest, 0);
    EXPECT_TRUE(page->CmdSwtchRitardo->isHidden());
    EXPECT_TRUE(page->combo(C::TempoAutoCalda)->isHidden());
    EXPECT_TRUE(page->combo(C::SwtchForce)->isHidden());
    EXPECT_TRUE(page->combo(C::DelayOpenEv)->isHidden());
    EXPECT_FALSE(page->combo(C::SwtchRpm)->isHidden());
    // findText returns -1 for a text that is not in the list: at this level -10 degrees is not
    // offered.
    EXPECT_EQ(page->combo(C::SwtchTemp)->findText("-10"), -1);

    enterPage(4420);
    EXPECT_FALSE(page->CmdSwtchRitardo->isHidden());
    EXPECT_FALSE(page->combo(C::SwtchForce)->isHidden());
    window->resize(window->width() + 40, window->height() + 20);
    QApplication::processEvents();
    // Checked after the window has grown, so a new layout that hid the list again would fail here.
    EXPECT_FALSE(page->combo(C::DelayOpenEv)->isHidden());

    const auto all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    // The same stroke works as a toggle: the first one opens the panel and the second closes it,
    // even though the focus target is a list and not the page.
    keyStroke(*page->combo(C::SwtchRpm), Qt::Key_X, all);
    EXPECT_TRUE(page->Frame1->isVisible());
    keyStroke(*page->combo(C::SwtchRpm), Qt::Key_X, all);
    EXPECT_FALSE(page->Frame1->isVisible());

    page->CmdSwtchRitardo_Click();
    EXPECT_TRUE(page->FrmRitardoCommutazione->isVisible());
    // The block holds milliseconds and the grid whole seconds, rounded to the nearest: 5000 gives
    // 5, 5499 still gives 5, and 5500 gives 6.
    EXPECT_EQ(page->grid().TextMatrix(1, 1), QString::number((value(6, 1) + 500) / 1000));
    // The plus key is aimed at this one cell, row 1 and column 1. Waiting for a free mailbox
    // afterwards makes sure that request 14 below comes from the key.
    page->grid().setSelection(1, 1, 1, 1);
    ASSERT_TRUE(settled());
    QKeyEvent plus(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier);
    QApplication::sendEvent(page->GrdTemp, &plus);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Plus, Qt::NoModifier);
    QApplication::sendEvent(page->GrdTemp, &release);
    EXPECT_EQ(state->link.PendingRequest, 14);
    ASSERT_TRUE(settled());

    QKeyEvent escDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes to a list on the page, not to the page itself, and must still lead back to page
    // 16.
    QApplication::sendEvent(page->combo(C::SwtchRpm), &escDown);
    QKeyEvent esc(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->combo(C::SwtchRpm), &esc);
    EXPECT_EQ(state->shell.CurrentPage, 16);
}

// Four edits in a row, each with its own request number. The number is compared straight after the
// pick, before the event loop gets the chance to finish the request and clear it.
TEST_F(ChangeoverOnStandIn, EditsReachTheSimulatedEcuAndComeBack)
{
    enterPage(4386);
    QImage shot(window->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it is filled before the window is rendered into it.
    shot.fill(Qt::black);
    window->render(&shot);
    EXPECT_TRUE(savePicture(shot, "changeover", "changeover_page_online"));

    ASSERT_TRUE(settled());
    pick(C::SwtchRpm, "1500");
    EXPECT_EQ(state->link.PendingRequest, 7);
    ASSERT_TRUE(settled());
    // The period is computed for two revolutions less than the label says: picking 1500 stores the
    // period of 1498 rpm, and the list must still show 1500. The factor depends on values 1 and 0
    // of the same block, so they are read as they stand now.
    EXPECT_EQ(value(3, 3), rpmToPeriod(ComputeRpmFactor(value(3, 1), value(3, 0)), 1498));
    EXPECT_EQ(page->combo(C::SwtchRpm)->currentText(), "1500");

    pick(C::SwtchTemp, "30");
    EXPECT_EQ(state->link.PendingRequest, 16);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 2), 30);
    // A temperature pick does more than store the degrees. It also switches on the condition bit
    // 0x04, and online the last value of block 9 becomes one more than the temperature: 30 gives
    // 31.
    EXPECT_TRUE(value(3, 33) & 0x04);
    EXPECT_EQ(value(9, 31), 31);
    EXPECT_EQ(page->combo(C::SwtchTemp)->currentText(), "30");

    pick(C::SwtchRitardo, "10");
    EXPECT_EQ(state->link.PendingRequest, 14);
    ASSERT_TRUE(settled());
    // The delays sit at the odd indexes 1, 3, up to 15 of block 6, in milliseconds. One pick of 10
    // seconds must write 10000 to all eight.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(value(6, 2 * k + 1), 10000) << k;
    EXPECT_EQ(value(6, 4), 30); // the anchor point follows the temperature
    EXPECT_EQ(page->combo(C::SwtchRitardo)->currentText(), "10");

    pick(C::NumCilindri, "2");
    EXPECT_EQ(state->link.PendingRequest, 13);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 1), 2);
    EXPECT_EQ(value(3, 0), 2);
    // The slots are filled downwards from index 15, so with n cylinders index 16 - n is the first
    // empty one: index 14 for two cylinders, index 13 for three.
    EXPECT_EQ(value(3, 16 - 2), 0);
    EXPECT_EQ(page->combo(C::NumCilindri)->currentText(), "2");
}

TEST_F(ChangeoverOnStandIn, OfflineEditsChangeTheLocalImages)
{
    enterPage(4386);
    // The session goes offline only after the page has been entered online, so the blocks already
    // hold the ECU's values and the edits below work on those images.
    state->session.SessionState = 4; // offline from here
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));

    ASSERT_TRUE(settled());
    pick(C::SwtchRpm, "1200");
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 3), rpmToPeriod(ComputeRpmFactor(value(3, 1), value(3, 0)), 1198));
    EXPECT_EQ(page->combo(C::SwtchRpm)->currentText(), "1200");

    // Online this value follows the temperature. It is noted before the pick to show that offline
    // it stays as it was.
    const qint32 pressureLast = value(9, 31);
    pick(C::SwtchTemp, "40");
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 2), 40);
    EXPECT_EQ(value(9, 31), pressureLast); // no prepared pressure frame

    pick(C::SwtchRitardo, "20");
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(6, 1), 20000);
    EXPECT_EQ(value(6, 4), 40);

    pick(C::NumCilindri, "3");
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 1), 3);
    EXPECT_EQ(value(3, 0), 3);
    // With three cylinders index 14 is now in use and index 13 is the first empty slot.
    EXPECT_NE(value(3, 16 - 2), 0);
    EXPECT_EQ(value(3, 16 - 3), 0);
}

// Offline, one pick of the changeover rpm changes two fields of a saved
// configuration: the rpm-signal period (value 3) and the injector-signal
// period (value 35) of block 3, both the same rpm.
TEST_F(ChangeoverOnStandIn, OfflineAnRpmPickChangesOnlyItsTwoPeriodsInTheSavedConfiguration)
{
    enterPage(4420);
    state->session.SessionState = 4;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    ASSERT_TRUE(settled());
    QComboBox* rpm = page->combo(C::SwtchRpm);
    // The starting speed is pinned because the expected result depends on it: one step up the list
    // from 2000 must land on 1800.
    ASSERT_EQ(rpm->currentText(), "2000");
    QTemporaryDir dir;
    const QString before = dir.filePath("before.cmx");
    const QString after = dir.filePath("after.cmx");
    ASSERT_TRUE(SaveMemoryToConfigurationFile(*state, before));
    // A real key press on the list, so the edit passes through the widget's own selection handling
    // and not through a direct call of the page's handler.
    QTest::keyClick(rpm, Qt::Key_Up);
    ASSERT_TRUE(settled());
    ASSERT_EQ(rpm->currentText(), "1800");
    ASSERT_TRUE(SaveMemoryToConfigurationFile(*state, after));

    const QStringList was = *ReadConfigFileLines(before);
    const QStringList is = *ReadConfigFileLines(after);
    ASSERT_EQ(was.size(), is.size());
    // Each section name is followed by its data on the next line, hence the + 1. A missing name
    // gives -1 + 1 = 0, which is what the check on the info line rules out.
    const qsizetype block3 = was.indexOf(ConfigKey::Blk3) + 1;
    // The "[INFO]" line holds the time of its save, which may have moved on.
    const qsizetype saved = was.indexOf(ConfigKey::Info) + 1;
    ASSERT_GT(saved, 0);
    // Every line apart from the block 3 data and the save information must be identical. On a
    // difference the message prints the line before it, which names the section.
    for (qsizetype i = 0; i < was.size(); ++i)
        EXPECT_TRUE(i == block3 || i == saved || was[i] == is[i]) << was[i > 0 ? i - 1 : 0].toStdString();
    const auto decoded = [&](const QString& line) {
        // Decodes into a copy of the block, so comparing the two files does not overwrite the
        // values the program is holding.
        EcuBlock block = state->link.EcuBlocks[EcuBlockIndex::GasParameters];
        decodeBlockReplyQuietly(HexToBytes(line), block, state->link, 0.0f);
        return block.Values;
    };
    const QList<qint32> old = decoded(was[block3]);
    const QList<qint32> now = decoded(is[block3]);
    QList<int> changed;
    for (int k = 0; k < old.size(); ++k)
        if (old[k] != now[k])
            changed.append(k);
    EXPECT_EQ(changed, (QList<int> {3, 35}));
    EXPECT_EQ(now[3], rpmToPeriod(ComputeRpmFactor(now[1], now[0]), 1798));
    // Both periods stand for 1798 rpm, but this one uses a constant chosen by value 42 and not the
    // factor from the cylinder values, so the two stored numbers need not be equal.
    EXPECT_EQ(now[35], rpmToPeriod(GetRpmPeriodConstant(now[42]), 1798));
}

// Follows one injector type from the list through the configuration file to the ECU's values,
// comparing against the file's own lines and not against fixed numbers.
TEST_F(ChangeoverOnStandIn, AnInjectorTypeListedAtPageEntryReachesTheSimulatedEcu)
{
    enterPage(4420);
    QComboBox* types = page->combo(C::TipoInj);
    const QList<qint32>& ids = state->startup.config.InjectorComboIds;
    ASSERT_GT(types->count(), 1);
    // The ids run parallel to the list: the id at a position belongs to the item at that position.
    // Unequal lengths would make every index below meaningless.
    ASSERT_EQ(ids.size(), types->count());
    // Picks a type other than the current one, so the edit must change something: position 1 if
    // the ECU's type is at 0, otherwise position 0, also when its type is not listed. This local
    // name hides the fixture's helper, so the handler is called directly.
    const int pick = ids.indexOf(value(3, 4)) == 0 ? 1 : 0;
    const qint32 id = ids[pick];
    const TypeRecord* type = nullptr;
    // Takes the first record with this id. The loop variable is a reference, so the stored pointer
    // leads into the configuration's list and stays valid after the loop.
    for (const TypeRecord& t : state->startup.config.InjectorTypes) {
        if (t.Values[1] == id && !type)
            type = &t;
    }
    ASSERT_NE(type, nullptr);
    // The type's lines in the configuration file the program read.
    const QStringList& config = state->startup.config.ConfigLines;
    // The id is padded to three digits: type 7 is looked up as "[InjType_007]".
    const qsizetype key = config.indexOf(QStringLiteral("[InjType_%1]").arg(id, 3, 10, QLatin1Char('0')));
    ASSERT_GE(key, 0);
    ASSERT_GT(config.size(), key + 8);
    // Gives the number on the nth line below the section name. A line that is not a whole number
    // reads as 0.
    const auto line = [&](int n) { return config[key + n].trimmed().toInt(); };
    ASSERT_NE(line(3), line(4)) << "PWM on and off must differ to tell them apart";
    ASSERT_TRUE(settled());
    page->comboChosen(C::TipoInj, pick);
    EXPECT_EQ(state->link.PendingRequest, 57);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(3, 4), id);
    EXPECT_EQ(value(3, 6), line(2));
    EXPECT_EQ(value(3, 8), line(3)); // PWM on
    EXPECT_EQ(value(3, 7), line(4)); // PWM off
    EXPECT_EQ(value(3, 36), line(6));
    EXPECT_EQ(value(15, 0), line(8));
    EXPECT_EQ(types->currentIndex(), pick);
    EXPECT_EQ(page->Text1->text(), QString::number(id));
}

// Each mode is a bit that shares its value with others, so the tests look at masks and not at
// whole values. Start-stop is kept in block 3, the other three modes in block 15.
TEST_F(ChangeoverOnStandIn, SpecialEngineModesReachTheSimulatedEcu)
{
    enterPage(4386);
    ASSERT_TRUE(settled());
    page->comboChosen(C::StartStop, 1);
    EXPECT_EQ(state->link.PendingRequest, 7);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(value(3, 50) & 0x08);
    EXPECT_EQ(page->combo(C::StartStop)->currentIndex(), 1);

    page->comboChosen(C::MultiAir, 1);
    EXPECT_EQ(state->link.PendingRequest, 57);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(value(15, 5) & 0x40);
    EXPECT_FALSE(value(3, 50) & 0x10);
    EXPECT_EQ(page->combo(C::MultiAir)->currentIndex(), 1);

    ASSERT_GT(page->combo(C::PartenzaCaldo)->count(), 1);
    // The item's text is kept before the pick, and the number stored in value 70 must print as
    // exactly this text. The switch itself is the separate bit 0x80 in value 5.
    const QString threshold = page->combo(C::PartenzaCaldo)->itemText(1);
    page->comboChosen(C::PartenzaCaldo, 1);
    EXPECT_EQ(state->link.PendingRequest, 54);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(value(15, 5) & 0x80);
    EXPECT_EQ(QString::number(value(15, 70)), threshold);
    EXPECT_EQ(page->combo(C::PartenzaCaldo)->currentIndex(), 1);

    page->comboChosen(C::Valvetronik, 0);
    // Only the presence of some request is required here, not a particular number.
    EXPECT_NE(state->link.PendingRequest, 0);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(value(15, 5) & 0x08);
    EXPECT_EQ(page->combo(C::Valvetronik)->currentIndex(), 0);
}

TEST_F(ChangeoverOnStandIn, OfflineAConfigurationChoiceLoadsThePresetIntoTheImages)
{
    enterPage(4386);
    state->session.SessionState = 4;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    QComboBox* presets = page->combo(C::ConfSistema);
    const qint32 cng = presets->findText("02 TORVIN CNG");
    ASSERT_GE(cng, 0);
    const qint32 lpg = presets->findText("06 TORVIN LPG");
    ASSERT_GE(lpg, 0);
    // Value 47 of block 15 holds the number of the loaded preset, 2 or 6. The test picks whichever
    // is not loaded, so that a choice without effect cannot pass.
    const bool onCng = value(15, 47) == 2;
    const int pick = onCng ? lpg : cng;
    ASSERT_TRUE(settled());
    page->comboChosen(C::ConfSistema, pick);
    EXPECT_EQ(state->link.PendingRequest, 18);
    ASSERT_TRUE(settled());
    // A free mailbox alone is not taken as the end of the load; the test also waits for the preset
    // number to change.
    ASSERT_TRUE(StandIn::waitFor([&] { return value(15, 47) == (onCng ? 6 : 2); }, 10000));
    EXPECT_EQ(bool(value(3, 33) & 0x20), !onCng);
    EXPECT_EQ(presets->currentIndex(), pick);
    // The fuel follows the preset: leaving CNG for LPG expects item 0 and a clear bit 0x20, and
    // the other way round expects item 1 and the bit set.
    EXPECT_EQ(page->TxtTipoAlim->text(), page->combo(C::TipoAlim)->itemText(onCng ? 0 : 1));
}

// Key on with a cold reducer: the simulated ECU heats the injectors while
// the heating temperature is above the reducer's.
class ChangeoverModesOnStandIn : public ChangeoverOnStandIn {
protected:
    // Repeats the start-up in place of calling the base SetUp, which would start the program with
    // the key off. Here the reducer stays at -10 degrees even when warm, so a heating temperature
    // of 10 remains above it.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), "[engine]\r\nkey = 1\r\nengine = 1\r\nrpm = 800\r\n"
                                                                 "reducer_temp = -10\r\nreducer_warm = -10\r\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
        page = dynamic_cast<FRM_VEPCommutazione*>(state->forms.FRM_VEPCommutazione);
        ASSERT_NE(page, nullptr);
    }
};

TEST_F(ChangeoverModesOnStandIn, ServicesHeatingAndABoxReachTheSimulatedEcu)
{
    enterPage(4386);
    ASSERT_TRUE(settled());
    page->comboChosen(C::Servizi, 1);
    EXPECT_EQ(state->link.PendingRequest, 25);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(value(3, 33) & 0x08);
    EXPECT_FALSE(value(2, 5) & 0x40);
    EXPECT_EQ(page->combo(C::Servizi)->currentIndex(), 1);

    pick(C::RiscaInj, "10");
    EXPECT_EQ(state->link.PendingRequest, 54);
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(15, 71), 10);
    EXPECT_FALSE(page->ImgRiscInj->isHidden());
    // The stored setting only asks for heating. This bit in block 1 shows that the simulated ECU
    // has begun, so it is awaited before the indicator's colour is judged.
    ASSERT_TRUE(StandIn::waitFor([&] { return (value(1, 37) & 0x80) != 0; }, 20000));
    // Refreshes the indicator from the bit just seen, so the colour check does not depend on when
    // the page would next do so itself.
    page->MonitorRiscInj();
    EXPECT_EQ(page->ImgRiscInj->fill(), QColor(0x80, 0xFF, 0x80));

    const bool emergency = value(3, 50) & 0x04;
    ASSERT_TRUE(settled());
    // The second argument is the bit number: box (3, 2) stands for mask 0x04 in value 50 of block
    // 3, and box (0, 7) for mask 0x80 in value 2 of block 2. The old state is read first, as a
    // click only inverts it.
    page->bitBox(3, 2)->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(bool(value(3, 50) & 0x04), !emergency);
    const bool monofuel = value(2, 2) & 0x80;
    page->bitBox(0, 7)->click();
    EXPECT_EQ(state->link.PendingRequest, 27);
    ASSERT_TRUE(settled());
    // The wait goes on past the free mailbox until the changed bit is seen in the program's image
    // of block 2.
    ASSERT_TRUE(StandIn::waitFor([&] { return bool(value(2, 2) & 0x80) != monofuel; }, 10000));

    const auto all = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
    keyStroke(*page, Qt::Key_X, all);
    if (!page->Frame1->isVisible())
        keyStroke(*page, Qt::Key_X, all); // the toggle is shared with other pages
    ASSERT_TRUE(page->Frame1->isVisible());
    page->AggiornaSelezioni();
    QImage shot(window->size(), QImage::Format_ARGB32);
    shot.fill(Qt::black);
    window->render(&shot);
    EXPECT_TRUE(savePicture(shot, "changeover", "changeover_page_panel_online"));
}

// The same handlers as in the online test, but without heating or request numbers: offline only
// the local values and the page's boxes can show that an edit took effect.
TEST_F(ChangeoverModesOnStandIn, OfflineTheSameEditsChangeTheLocalImages)
{
    enterPage(4386);
    state->session.SessionState = 4;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 4; }, 5000));
    ASSERT_TRUE(settled());
    page->comboChosen(C::Servizi, 0);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(value(3, 33) & 0x08);
    pick(C::RiscaInj, "20");
    ASSERT_TRUE(settled());
    EXPECT_EQ(value(15, 71), 20);
    const bool monofuel = value(2, 2) & 0x80;
    page->bitBox(0, 7)->click();
    ASSERT_TRUE(settled());
    EXPECT_EQ(bool(value(2, 2) & 0x80), !monofuel);
    EXPECT_EQ(page->bitBox(0, 7)->isChecked(), !monofuel);
}

} // namespace

// The full level fills the temperature list from its own key, so the same
// ECU value may show another item: with the temperature condition off the
// list shows its first item at each level, with it on the stored degrees.
class ChangeoverTemperatureAtBothLevels : public StandInWindowTest, public ::testing::WithParamInterface<bool> {
protected:
    // Passes through the start menu so that the page is entered anew and fills its list for the
    // access level in force now.
    QString shownTemperature()
    {
        window->SelezioneScheda(Pages::StartMenu);
        window->SelezioneScheda(17);
        return page->combo(C::SwtchTemp)->currentText();
    }

    FRM_VEPCommutazione* page = nullptr;
};

// Goes from the standard level to the full level, edits there and returns, comparing the list with
// block 3 at each stage. The parameter chooses the edition: false runs the first, true the second.
TEST_P(ChangeoverTemperatureAtBothLevels, TheListOfTheLevelShowsTheEcusTemperatureCondition)
{
    ASSERT_NO_FATAL_FAILURE(startProgram(GetParam() ? makeSecondEdition() : makeFirstEdition(),
                                         "[engine]\r\nkey = 1\r\nengine = 0\r\n"));
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == 2; }, 60000));
    page = dynamic_cast<FRM_VEPCommutazione*>(state->forms.FRM_VEPCommutazione);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    // A copy taken before any page entry, to compare with later.
    const QList<qint32> before = ecuBlockValues(*state, 3);
    ASSERT_FALSE(before[33] & 0x04) << "the stand-in's ECU starts with the condition off";

    EXPECT_EQ(shownTemperature(), "20");
    ASSERT_NO_FATAL_FAILURE(logInAtTheFullLevel(program));
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    // The shown text moves from 20 to 0 although the ECU's value is untouched: with the condition
    // off, each level shows the first item of its own list.
    EXPECT_EQ(shownTemperature(), "0");
    const QList<qint32> after = ecuBlockValues(*state, 3);
    // Showing another item must not write it back, so the stored degrees and the condition bits
    // are the same after entering at the full level.
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[33], before[33]);

    page->comboChosen(C::SwtchTemp, page->combo(C::SwtchTemp)->findText("30"));
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state, 20000));
    EXPECT_EQ(shownTemperature(), "30");
    // An empty entry takes the login back.
    window->SelezioneScheda(Pages::StartMenu);
    auto* menu = dynamic_cast<FRM_VEPMenu*>(state->forms.FRM_VEPMenu);
    ASSERT_NE(menu, nullptr);
    menu->Image1_MouseUp(7);
    // The dialog has to exist before its text field is used on the next line, so this check is
    // fatal.
    ASSERT_TRUE(menu->loginDialog());
    QTest::keyClick(menu->loginDialog()->Text1, Qt::Key_Return);
    ASSERT_EQ(state->shell.AccessLevel, AccessLevelStandard);
    // With the condition on, the standard list also shows the stored 30 degrees and no longer its
    // first item.
    EXPECT_EQ(shownTemperature(), "30");
    const QList<qint32> picked = ecuBlockValues(*state, 3);
    EXPECT_EQ(picked[2], 30);
    EXPECT_TRUE(picked[33] & 0x04);
}

// Bool() supplies false and true, so the whole sequence runs once for each edition.
INSTANTIATE_TEST_SUITE_P(Editions, ChangeoverTemperatureAtBothLevels, ::testing::Bool());
