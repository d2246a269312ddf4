/*
 * Drives the firmware page of the real main window against a simulated ECU, from the offer of an
 * update through the flash to the restored configuration. The base fixture starts the program from
 * settings text, waits until the session is Online and opens the page; derived fixtures add the
 * real notice box, connection attempts and Esc. An update goes from Update to the FirmwareUpdate
 * state with OK enabled, then OK, then back to Online, and the tests wait at these steps because
 * the session moves on its own. With the ECU's application running, the key has to be off first.
 * Faults come in through the settings text, and a failed update keeps the session until Cancel.
 */
#include "access/access_levels.h"
#include "config/firmware_image.h"
#include "config/firmware_update.h"
#include "link/block_codec.h"
#include "link/ecu_block.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/firmware_id.h"
#include "link/fuel_map.h"
#include "link/owed_to_ecu.h"
#include "support/ecu_read_back.h"
#include "support/stand_in_window.h"
#include "support/test_pictures.h"
#include "ui/config/frm_firmware.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/text_fit.h"
#include "ui/message_box_prompts.h"
#include "ui/menu/frm_pw.h"
#include "ui/menu/frm_vepmenu.h"
#include "ui/settings/frm_misc.h"
#include "ui/shell/frm_vepconnected.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "forms/page_ids.h"
#include "forms/forms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QSet>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Serves both as the argument of SelezioneScheda and as the value CurrentPage has while the page
// is open.
constexpr int FirmwarePage = 13;

// The real main window on a stand-in whose ECU has the older S5 firmware.
class FirmwarePageOnStandIn : public StandInWindowTest {
protected:
    void start(const QByteArray& settings = "[ecu]\nidentity = S5old\n")
    {
        startProgram(makeFirstEdition(), settings);
        // The page is opened only once the session is Online, so that what it shows rests on an
        // identity already read from the ECU.
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        window->SelezioneScheda(FirmwarePage);
        // The cast gives null for an empty slot as well as for a form of another type, so the
        // check below covers both.
        page = dynamic_cast<FrmFirmware*>(state->forms.FrmFirmware);
        ASSERT_NE(page, nullptr);
        QApplication::processEvents();
    }
    QString text(int n) const { return FirmwarePageText(*state, n); }
    QString entry(int n) const { return state->language.LanguageDictionary.currentText(n); }
    bool keyOn() const
    {
        // Bit 0 of live value 37 tells whether the key is on: 5 (binary 101) counts as on, 4
        // (binary 100) as off. The size check comes first, so a block with fewer than 38 values
        // reads as key off instead of being indexed past its end.
        const EcuBlock& live = state->link.EcuBlocks[EcuBlockIndex::LiveData];
        return live.Values.size() > 37 && (live.Values[37] & 1) != 0;
    }
    void turnKeyOff()
    {
        ASSERT_TRUE(program.standIn.writeControl("key = off\n"));
        ASSERT_TRUE(StandIn::waitFor([&] { return !keyOn(); }, 20000));
    }
    // Update, the tick's precheck and state 6, then OK.
    UpdateOutcome update()
    {
        page->CmdUpdate_Click();
        // EXPECT is used because GoogleTest's ASSERT macros return without a value, which a
        // function returning UpdateOutcome cannot do. After a failed wait the run below is
        // therefore still started.
        EXPECT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::FirmwareUpdate; },
                                     10000));
        EXPECT_TRUE(page->CmdOk->isEnabled());
        // Calling the run directly in place of clicking OK hands its outcome to the test. It
        // returns only when the update has ended.
        return RunFirmwareUpdate(*state);
    }

    // Null until start() or a test that calls startProgram itself has opened the page. The form is
    // reached through state->forms and is not deleted here.
    FrmFirmware* page = nullptr;
};

TEST_F(FirmwarePageOnStandIn, AnOlderEcuIsOfferedTheUpdateAndARunningEngineRefusesIt)
{
    start();
    EXPECT_TRUE(page->isVisible());
    // The page puts a line break before this status text, whereas the refusal further down is
    // compared with the bare dictionary entry.
    EXPECT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::UpdateDue));
    EXPECT_TRUE(page->CmdUpdate->isEnabled());
    EXPECT_FALSE(page->CmdOk->isEnabled());
    EXPECT_FALSE(page->CmdCancel->isEnabled());
    // The ECU information reads the simulated ECU's production data: a week and year.
    EXPECT_TRUE(designTextOf(page->LblInfo).contains(QStringLiteral(": 12/23 - "))) << designTextOf(page->LblInfo).toStdString();
    const QImage image = page->grab().toImage();
    EXPECT_TRUE(savePicture(image, "config", "firmware_page_update_due"));

    ASSERT_TRUE(keyOn());
    QTest::mouseClick(page->CmdUpdate, Qt::LeftButton);
    // The answer does not come within the click, so the test waits for the text to change.
    ASSERT_TRUE(StandIn::waitFor([&] { return page->LblMsg() == entry(EngineRunningEntry); }, 10000));
    EXPECT_EQ(state->session.SessionState, SessionStates::Online);
}

// What the page tells the installer to do, in the sample dictionary's English.
TEST_F(FirmwarePageOnStandIn, TheUpdateAsksForTheKeyOffAndTheEngineStopped)
{
    start();
    QTest::mouseClick(page->CmdUpdate, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitFor([&] { return page->LblMsg() == entry(EngineRunningEntry); }, 10000));
    // The wait compared the page with the dictionary; this line fixes the English wording itself,
    // so a changed entry fails here.
    EXPECT_EQ(page->LblMsg(), QStringLiteral("Stop the engine and turn the key off, then update"));
    // An ASSERT that fails inside a helper leaves only that helper. This wrapper makes the failure
    // end the test too.
    ASSERT_NO_FATAL_FAILURE(turnKeyOff());
    QTest::mouseClick(page->CmdUpdate, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::FirmwareUpdate; }, 10000));
    EXPECT_EQ(page->LblMsg(), QStringLiteral("The ECU will be updated.\r\n\r\nKey off, engine off until the end."));
    // Nothing has been flashed yet, so Cancel takes the session back Online with the ECU's
    // firmware unchanged.
    QTest::mouseClick(page->CmdCancel, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
}

// Every staged image cut at half its lines, as a broken copy leaves it: the
// page names the damaged file, shows no version read from it and offers no
// update.
TEST_F(FirmwarePageOnStandIn, ACutImageFileIsNamedAsDamagedAndOffersNoUpdate)
{
    // This test does not use start(), because the image files have to be cut through the staged
    // folder handed to the callback before the page reads them.
    ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), "[ecu]\nidentity = S5old\n", [](const StandIn& staged) {
        for (const QString& name : QDir(staged.bin()).entryList({QStringLiteral("*.frh")}, QDir::Files)) {
            QFile image(staged.inBin(name));
            ASSERT_TRUE(image.open(QIODevice::ReadWrite));
            // Splitting text that ends in a line feed gives one empty element more than there are
            // lines. The count only has to be large enough for half of it to leave a file with
            // some content.
            const QList<QByteArray> lines = image.readAll().split('\n');
            ASSERT_GT(lines.size(), 10) << name.toStdString();
            // Truncating also brings the file position, which readAll left at the end, back to 0.
            // The kept lines are therefore written from the start of the file.
            ASSERT_TRUE(image.resize(0));
            // With 101 elements the first 50 are kept and a line feed closes the last of them. The
            // kept lines are whole, so the damage lies in the lines that are gone, not in a broken
            // one.
            image.write(lines.mid(0, lines.size() / 2).join('\n') + '\n');
        }
    }));
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    window->SelezioneScheda(FirmwarePage);
    page = dynamic_cast<FrmFirmware*>(state->forms.FrmFirmware);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    // The expected name is worked out from the connected ECU's hardware generation and the
    // edition, so it can be built only after the session is Online.
    const QString damaged = QFileInfo(firmwareSourcesFor(state->session.HardwareGeneration, state->startup.paths,
                                                         state->edition).imagePath).fileName();
    EXPECT_EQ(page->LblMsg(), QStringLiteral("The firmware file %1 is damaged: no update is offered until it is "
                                             "replaced.").arg(damaged));
    EXPECT_FALSE(page->CmdUpdate->isEnabled());
    EXPECT_EQ(page->LblRelFle_Val->text(), QStringLiteral("---"));
    const QString info = designTextOf(page->LblInfo);
    EXPECT_TRUE(info.contains(QStringLiteral("File firmware: ---"))) << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("30.30"))) << info.toStdString();
    // No part of the cut file stays in memory as an image that an update could flash.
    EXPECT_TRUE(state->firmware.FirmwareImage.isEmpty());
}

// The image file cut on disk after the page read it: the update runs from the
// image checked before, and back on the page the installer reads how it
// ended, then that the file is damaged now.
TEST_F(FirmwarePageOnStandIn, AnImageFileCutDuringTheUpdateIsNamedAfterTheUpdatesOutcome)
{
    start();
    turnKeyOff();
    const QString imagePath =
        firmwareSourcesFor(state->session.HardwareGeneration, state->startup.paths, state->edition).imagePath;
    ASSERT_TRUE(QFileInfo(imagePath).isFile()) << imagePath.toStdString();
    // Copied before the file is cut, because the page reads the file again when it is reopened and
    // the reference identification may then change.
    const QByteArray checked = state->firmware.ReferenceFirmwareId;
    QTest::mouseClick(page->CmdUpdate, Qt::LeftButton);
    // From here the page has accepted the update, so the cut below comes after the check of the
    // file and before the flash.
    ASSERT_TRUE(StandIn::waitFor([&] { return page->CmdOk->isEnabled(); }, 10000));
    {
        QFile image(imagePath);
        ASSERT_TRUE(image.open(QIODevice::ReadWrite));
        const QList<QByteArray> lines = image.readAll().split('\n');
        ASSERT_TRUE(image.resize(0));
        image.write(lines.mid(0, lines.size() / 2).join('\n') + '\n');
    }
    QTest::mouseClick(page->CmdOk, Qt::LeftButton);
    // The click on OK returns only when the update has ended, so its outcome can be read straight
    // away without a wait.
    ASSERT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::Success));
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    EXPECT_EQ(state->link.EcuBlocks[0].LastReply, checked) << "the ECU has the image checked before";
    window->SelezioneScheda(FirmwarePage);
    const QString damaged = QStringLiteral("The firmware file %1 is damaged: no update is offered until it is "
                                           "replaced.").arg(QFileInfo(imagePath).fileName());
    // The outcome stands first, then a blank line, then the damage. Unlike a status shown alone,
    // the combined text has no leading line break.
    EXPECT_EQ(page->LblMsg().toStdString(), (text(FirmwareText::Success) + "\r\n\r\n" + damaged).toStdString());
    EXPECT_FALSE(page->CmdUpdate->isEnabled());
}

TEST_F(FirmwarePageOnStandIn, TheUpdateFlashesRestartsAndRestoresTheConfiguration)
{
    start();
    turnKeyOff();
    // A setting the ECU's start image does not hold: the restore must bring it back.
    EcuBlock& gas = state->link.EcuBlocks[EcuBlockIndex::GasParameters];
    // Looks from field 2 on for a "UB" value below 200, which leaves room to add 1. If value 2 is
    // 210 and value 3 is a "UB" of 17, the loop stops at k = 3 and 18 is written. The assertion
    // after it catches a block with no such field, where k would equal the field count.
    qsizetype k = 2;
    while (k < gas.FieldTypes.size() && (gas.FieldTypes[k] != QLatin1String("UB") || gas.Values[k] >= 200))
        ++k;
    ASSERT_LT(k, gas.FieldTypes.size());
    gas.Values[k] += 1;
    const qint32 before = gas.Values[k];
    // The frame goes out beside the session's own requests, so the mailbox has to be free and the
    // session tick held while it is exchanged. A result of 0 means the ECU took it.
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    ASSERT_EQ(withTheSessionTickHeld(
                  *state, [&] { return exchangeEcuFrame(*state, CMD_WRITE_BLK3, EncodeBlockValues(gas)); }),
              0);
    ASSERT_EQ(update(), UpdateOutcome::Success);
    EXPECT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::Success));
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    // Block 0 holds the identity read at the reconnection. Its match with the reference shows that
    // the ECU now runs the image's firmware.
    EXPECT_EQ(state->link.EcuBlocks[0].LastReply, state->firmware.ReferenceFirmwareId);
    EXPECT_EQ(state->link.EcuBlocks[EcuBlockIndex::GasParameters].Values[k], before);
    window->SelezioneScheda(FirmwarePage);
    // Opening the page again makes it compare the identities anew, so the offer of an update has
    // given way to the same-firmware text.
    EXPECT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::SameFirmware));
}

// The update gives the ECU a new identification: a block-15 restore owed to
// it follows it, and reaches it once the reconnection has read it again.
TEST_F(FirmwarePageOnStandIn, ARestoreOwedToTheEcuFollowsItAcrossTheUpdate)
{
    start();
    turnKeyOff();
    const QList<qint32> held = ecuBlockValues(*state, EcuBlockIndex::ExtendedSettings);
    // The patches use indexes 15 and 16, so the block needs at least 17 values.
    ASSERT_GT(held.size(), 16);
    // Values the ECU does not hold, as a guided test saved them.
    const QList<ParamPatch> restore {{held[15] + 1, 15, 0}, {held[16] + 1, 16, 0}};
    // The debt is filed under the identity the ECU has now. The update changes that identity, so
    // an entry left under the old one would no longer match the ECU after the reconnection.
    oweBlock15Restore(state->requests, ecuIdentityOf(state->link.EcuBlocks), restore);

    QTest::mouseClick(page->CmdUpdate, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitFor([&] { return page->CmdOk->isEnabled(); }, 10000));
    QTest::mouseClick(page->CmdOk, Qt::LeftButton);
    EXPECT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::Success));
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    ASSERT_EQ(state->link.EcuBlocks[0].LastReply, state->firmware.ReferenceFirmwareId);
    // Being Online does not yet mean the restore has been sent, so the emptied list is waited for
    // separately before the block is read back.
    EXPECT_TRUE(StandIn::waitFor([&] { return state->requests.Block15RestoresOwed.isEmpty(); }, 20000));
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    const QList<qint32> after = ecuBlockValues(*state, EcuBlockIndex::ExtendedSettings);
    EXPECT_EQ(after.mid(15, 2), QList<qint32>({held[15] + 1, held[16] + 1})) << "read back";
    // The rewrite must also be confirmed, not merely sent, so no entry may remain in this list.
    EXPECT_TRUE(state->requests.UnconfirmedEcuRewrites.isEmpty());
}

// The ECU carries out the restart, but its reply is lost or the link server
// refuses the time-out after it: the installer still gets the customer's
// configuration back, and the page says so.
struct LostRestart {
    // Used both as the test's suffix and in the saved picture's file name, so the cases do not
    // overwrite each other's picture.
    const char* name;
    // Appended to the settings after the [ecu] lines, which is why each text opens with its own
    // section header.
    const char* faults;
};

class LostRestartOnStandIn : public FirmwarePageOnStandIn, public ::testing::WithParamInterface<LostRestart> {};

TEST_P(LostRestartOnStandIn, EndsWithTheConfigurationRestored)
{
    start(QByteArray("[ecu]\nidentity = S5old\n") + GetParam().faults);
    turnKeyOff();
    // A map byte of the customer's, one the new firmware's start image lacks.
    MapData& m = state->map;
    // The sum is cut back to one byte, so 250 becomes 3 (259 - 256). Adding 9 changes the byte
    // whatever its value was.
    m.FuelMap[0] = char(quint8(m.FuelMap[0]) + 9);
    // A copy by value, needed because the reconnection reads the map again into m.FuelMap and the
    // comparison at the end must not follow it.
    const QByteArray customer = m.FuelMap;
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    ASSERT_TRUE(withTheSessionTickHeld(
        *state, [&] { return WriteFuelMap(*state, m.FuelMap, m.MapDescriptor, m.MapDescriptorUndo, 0); }));

    QTest::mouseClick(page->CmdUpdate, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitFor([&] { return page->CmdOk->isEnabled(); }, 10000));
    QTest::mouseClick(page->CmdOk, Qt::LeftButton);
    EXPECT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::Success));
    // A success leaves nothing to cancel; after a failure the button stays usable, as the boot
    // loader tests show.
    EXPECT_FALSE(page->CmdCancel->isEnabled());
    EXPECT_TRUE(savePicture(*page, "config", QStringLiteral("firmware_page_%1").arg(QLatin1String(GetParam().name))));

    // The reconnection reads the new firmware's identity back; the map is
    // read past the program's copy, as the reconnection may already have
    // refreshed that copy while the update's last step pumped events.
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    EXPECT_EQ(state->link.EcuBlocks[0].LastReply, state->firmware.ReferenceFirmwareId);
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    QByteArray ecuMap;
    QByteArray ecuDescriptor;
    ASSERT_EQ(withTheSessionTickHeld(*state, [&] { return ReadFuelMap(*state, ecuMap, ecuDescriptor); }), 0);
    EXPECT_EQ(ecuMap, customer);
    EXPECT_EQ(m.FuelMap, customer);
}

// GoogleTest accepts only letters, digits and underscores in the suffix returned here, which
// limits what the name field may hold.
INSTANTIATE_TEST_SUITE_P(Faults, LostRestartOnStandIn,
                         ::testing::Values(LostRestart {"restart_reply_lost", "[ecu_faults]\nrestart_reply_lost = 1\n"},
                                           LostRestart {"timeout_refused",
                                                        "[faults]\nrefuse_timeout_after_command = 0A\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The connection box's picture and the settings page's port choice and
// search start no connection while the update waits for OK or flashes. Each
// says so in the real notice, which goes when the update has ended.
// The update's notice in the real box.
class UpdateNoticeOnStandIn : public FirmwarePageOnStandIn {
protected:
    void TearDown() override
    {
        // realNotices is a member of this class and is destroyed before the base part that holds
        // prompts. Clearing the pointer first keeps it from outliving its target and sends notices
        // raised during the base's teardown elsewhere.
        prompts.noticesTo = nullptr;
        FirmwarePageOnStandIn::TearDown();
    }
    bool updateNoticeShown() const
    {
        // The first visible message box decides the result: if it shows another text the answer is
        // false, even with a second box behind it. With no visible box the answer is false too.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                return box->text() == text(FirmwareText::UpdateUnderWay);
        return false;
    }

    // Sampled while the update is still held up, since the notice is gone once the run has ended
    // and could not be checked then.
    bool noticeShown = false;
    MessageBoxPrompts realNotices;
};

// The parameter is false for clicks made while the update waits for OK, and true for clicks made
// while it flashes.
class ConnectionTriedDuringTheUpdate : public UpdateNoticeOnStandIn, public ::testing::WithParamInterface<bool> {
protected:
    QByteArray portMemory() const
    {
        QFile file(state->startup.paths.PortComPath);
        // A file that cannot be opened reads as empty, so the comparison before and after also
        // holds when no port was ever stored.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void tryToConnect()
    {
        // Results are stored in fields and checked later, because this may run from a timer inside
        // the click on OK. An ASSERT here would end only the callback and let the update's test go
        // on.
        auto* box = static_cast<FRM_VEPConnected*>(window->form(ShellForm::FRM_VEPConnected));
        QTest::mouseClick(box->IMG(), Qt::LeftButton);
        pageAfterThePicture = state->shell.CurrentPage;
        QTest::mouseClick(box->BUT_HOME(), Qt::LeftButton);
        auto* menu = static_cast<FRM_VEPMenu*>(window->form(ShellForm::FRM_VEPMenu));
        QTest::mouseClick(menu->BUT_Round[4], Qt::LeftButton);
        auto* settings = static_cast<FrmMisc*>(window->form(ShellForm::FrmMisc));
        settingsShown = settings->isVisible();
        for (QRadioButton* port : settings->OptCom) {
            // A port already chosen would be no change, so the click goes to the first visible one
            // that is not checked.
            if (port->isVisible() && !port->isChecked()) {
                QTest::mouseClick(port, Qt::LeftButton);
                portClicked = true;
                break;
            }
        }
        QTest::mouseClick(settings->CmdSearchCom, Qt::LeftButton);
        connectRequested = state->session.ConnectRequested;
        // Back to the firmware page before the close is tried, so that the update's end finds it
        // as the current page.
        window->SelezioneScheda(FirmwarePage);
        window->close();
        noticeShown = updateNoticeShown();
    }

    // No page has this number, so an attempt that did not run fails the later comparison instead
    // of passing by chance.
    int pageAfterThePicture = -1;
    bool settingsShown = false;
    bool portClicked = false;
    quint8 connectRequested = 0;
};

TEST_P(ConnectionTriedDuringTheUpdate, StartsNoConnectionAndTheUpdateSucceeds)
{
    start();
    turnKeyOff();
    prompts.noticesTo = &realNotices;
    const QByteArray ports = portMemory();
    QTest::mouseClick(page->CmdUpdate, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitFor([&] { return page->CmdOk->isEnabled(); }, 10000));
    const bool duringTheFlash = GetParam();
    if (!duringTheFlash) {
        tryToConnect();
        // A few ticks pass while the update waits for OK.
        StandIn::waitFor([] { return false; }, 300);
        ASSERT_EQ(state->session.SessionState, SessionStates::FirmwareUpdate);
    } else {
        // Armed before the click on OK, which does not return until the update is over. The
        // attempt runs 400 ms later from the events the update itself processes.
        QTimer::singleShot(400, window, [&] { tryToConnect(); });
    }
    QSet<qint32> states;
    QTimer watch;
    // Samples the session every 20 ms while OK is being handled. The set must end up holding
    // exactly FirmwareUpdate, so the check fails both on a passing change of state and when no
    // sample was taken. The watch stops before the session goes back Online.
    QObject::connect(&watch, &QTimer::timeout, [&] { states.insert(state->session.SessionState); });
    watch.start(20);
    QTest::mouseClick(page->CmdOk, Qt::LeftButton);
    watch.stop();

    EXPECT_EQ(pageAfterThePicture, FirmwarePage);
    EXPECT_TRUE(settingsShown);
    EXPECT_EQ(connectRequested, 0);
    // The picture, the port, Search and the close box each say why they do nothing.
    ASSERT_TRUE(portClicked);
    QStringList said;
    for (const RecordingPrompts::Shown& notice : prompts.notices)
        said.append(notice.text);
    // Four notices with the same text, one for each of the four refused actions. A repeated or
    // dropped notice changes the count and fails.
    EXPECT_EQ(said, QStringList(4, text(FirmwareText::UpdateUnderWay)));
    EXPECT_TRUE(noticeShown);
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(portMemory(), ports);
    EXPECT_EQ(states, QSet<qint32> {SessionStates::FirmwareUpdate});
    EXPECT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::Success));
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    EXPECT_EQ(state->link.EcuBlocks[0].LastReply, state->firmware.ReferenceFirmwareId);
    EXPECT_TRUE(window->displayTickEnabled());
    EXPECT_FALSE(updateNoticeShown()) << "the update has ended";
}

INSTANTIATE_TEST_SUITE_P(Clicks, ConnectionTriedDuringTheUpdate, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WhileFlashing" : "WhileWaitingForOk"; });

// A close tried while the update flashes says in the real notice that the
// update is under way; an update that then fails takes the notice away with
// its end, and the page says how it ended.
struct FailedUpdate {
    const char* name;
    QByteArray settings;
    UpdateOutcome outcome;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it, failures would print the parameter as raw bytes.
void PrintTo(const FailedUpdate& update, std::ostream* out) { *out << update.name; }

class AFailedUpdate : public UpdateNoticeOnStandIn,
                      public ::testing::WithParamInterface<FailedUpdate> {};

TEST_P(AFailedUpdate, TakesTheUpdateNoticeAwayAtItsEnd)
{
    start(GetParam().settings);
    turnKeyOff();
    prompts.noticesTo = &realNotices;
    QTest::mouseClick(page->CmdUpdate, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitFor([&] { return page->CmdOk->isEnabled(); }, 10000));
    QTimer::singleShot(400, window, [&] {
        window->close();
        noticeShown = updateNoticeShown();
    });
    QTest::mouseClick(page->CmdOk, Qt::LeftButton);
    // Proves that the notice was up during the run. Without this, finding it gone afterwards would
    // say nothing.
    ASSERT_TRUE(noticeShown);
    EXPECT_EQ(state->firmware.LastUpdateOutcome,
              FirmwareOutcomeMessage(GetParam().outcome, FirmwareText::EcuMaybeInBootLoader,
                                     [&](int n) { return text(n); }));
    EXPECT_FALSE(updateNoticeShown()) << "the update has ended";
    page->CmdCancel_Click();
    // Any state other than FirmwareUpdate will do, since an ECU left in its boot loader need not
    // come back Online.
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState != SessionStates::FirmwareUpdate; }, 20000));
}

// In the first case the flash goes through and the ECU then restarts into its boot loader, so the
// restore fails. In the second the erase gets no answer, so the flash itself fails.
INSTANTIATE_TEST_SUITE_P(
    Ends, AFailedUpdate,
    ::testing::Values(FailedUpdate {"RestoreFailure", "[ecu]\nidentity = S5old\n[ecu_faults]\nrestart_into_boot = 1\n",
                                    UpdateOutcome::RestoreFailure},
                      FailedUpdate {"FlashFailure", "[ecu]\nidentity = S5old\n[ecu_faults]\nerase_silent = 1\n",
                                    UpdateOutcome::FlashFailure}),
    [](const auto& info) { return std::string(info.param.name); });

// A click as the platform delivers it: to the window at the control's place,
// so a disabled control or whatever stands there gets it.
void clickThroughWindow(QWidget& control)
{
    // A widget has a native window handle only once its window has been created, so the control's
    // window must have been shown before.
    QWindow* handle = control.window()->windowHandle();
    ASSERT_NE(handle, nullptr);
    // The centre is translated from the control to its window. A control of 80 by 20 placed at
    // (100, 40) has its centre at (39, 9) and is clicked at (139, 49).
    const QPoint at = control.mapTo(control.window(), control.rect().center());
    QTest::mouseMove(handle, at);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
}

// The page greys both bars and the switch panel, and the installer leaves it
// by Esc, with no update running: on the Monitor page the top bar's "ECU"
// opens the firmware page again.
class EscFromTheGreyedPage : public FirmwarePageOnStandIn, public ::testing::WithParamInterface<const char*> {
protected:
    static constexpr int MonitorButton = 1;
    static constexpr int EcuButton = 6;
    FRM_VEPMenu& startMenu() { return *static_cast<FRM_VEPMenu*>(window->form(ShellForm::FRM_VEPMenu)); }
    FRM_VEPMenuTop2& mainBar() { return *static_cast<FRM_VEPMenuTop2*>(window->form(ShellForm::FRM_VEPMenuTop2)); }
    bool barsGreyed()
    {
        // True only if all three are disabled; one that is still usable makes the result false.
        return !mainBar().isEnabled() && !window->form(ShellForm::ParamTopBar)->isEnabled()
               && !window->form(ShellForm::FrmCommutatore)->isEnabled();
    }
    // Esc as the keyboard sends it, to whatever of the window has the keyboard.
    void pressEsc() { QTest::keyClick(window->windowHandle(), Qt::Key_Escape); }
    void failAnUpdate()
    {
        turnKeyOff();
        clickThroughWindow(*page->CmdUpdate);
        ASSERT_TRUE(StandIn::waitFor([&] { return page->CmdOk->isEnabled(); }, 10000));
        clickThroughWindow(*page->CmdOk);
        ASSERT_EQ(state->firmware.LastUpdateOutcome,
                  FirmwareOutcomeMessage(UpdateOutcome::FlashFailure, FirmwareText::EcuMaybeInBootLoader,
                                         [&](int n) { return text(n); }));
    }
    void showThePageBelowFullAccess()
    {
        // The page is left and opened again so that it meets the lowered access level as it opens.
        window->SelezioneScheda(Pages::StartMenu);
        state->shell.AccessLevel = AccessLevelStandard;
        window->SelezioneScheda(FirmwarePage);
        ASSERT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::UpdateDue));
    }
};

TEST_P(EscFromTheGreyedPage, GivesTheBarsBackToThePagesAfter)
{
    // The parameter is a C string, so it is turned into a std::string to compare the text and not
    // the pointers.
    const bool failedUpdate = std::string(GetParam()) == "AfterAFailedUpdate";
    start(failedUpdate ? "[ecu]\nidentity = S5old\n[ecu_faults]\nerase_silent = 1\n" : "[ecu]\nidentity = S5old\n");
    if (failedUpdate)
        ASSERT_NO_FATAL_FAILURE(failAnUpdate());
    else
        ASSERT_NO_FATAL_FAILURE(showThePageBelowFullAccess());
    ASSERT_TRUE(barsGreyed());

    pressEsc();
    ASSERT_TRUE(StandIn::waitFor([&] { return state->shell.CurrentPage == Pages::StartMenu; }, 10000));
    EXPECT_TRUE(window->form(ShellForm::FrmCommutatore)->isEnabled());
    // The bars are tried by clicking at their place in the window, which would have no effect on a
    // control that is still greyed.
    clickThroughWindow(*startMenu().BUT_Round[MonitorButton]);
    ASSERT_TRUE(StandIn::waitFor([&] { return state->shell.CurrentPage == Pages::Home; }, 10000));
    clickThroughWindow(*mainBar().button(EcuButton));
    EXPECT_TRUE(StandIn::waitFor([&] { return state->shell.CurrentPage == FirmwarePage && page->isVisible(); }, 10000));
    if (failedUpdate) {
        // Esc changed the page but not the session, so the failed update still has to be cancelled
        // before the window can close.
        EXPECT_EQ(state->session.SessionState, SessionStates::FirmwareUpdate) << "only Cancel leaves the update";
        clickThroughWindow(*page->CmdCancel);
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState != SessionStates::FirmwareUpdate; },
                                     20000));
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, EscFromTheGreyedPage, ::testing::Values("AfterAFailedUpdate", "BelowFullAccess"),
                         [](const auto& info) { return std::string(info.param); });

// Esc while the update runs leaves the bars to the run.
TEST_F(EscFromTheGreyedPage, DuringTheUpdateLeavesTheBarsGreyed)
{
    // Run as a plain TEST_F on a parameterized fixture, so no parameter is set and GetParam() must
    // not be called in this test.
    start("[ecu]\nidentity = S5old\n[ecu_faults]\nerase_silent = 1\n");
    turnKeyOff();
    clickThroughWindow(*page->CmdUpdate);
    ASSERT_TRUE(StandIn::waitFor([&] { return page->CmdOk->isEnabled(); }, 10000));
    bool leftByEsc = false;
    bool greyedAfterEsc = false;
    QTimer::singleShot(400, window, [&] {
        pressEsc();
        // Both values are taken inside the run, right after the key. Read after OK returned, they
        // could not tell the state during the flash from the state after it.
        leftByEsc = state->shell.CurrentPage == Pages::StartMenu;
        greyedAfterEsc = barsGreyed();
    });
    clickThroughWindow(*page->CmdOk);
    ASSERT_TRUE(leftByEsc);
    EXPECT_TRUE(greyedAfterEsc);
    EXPECT_TRUE(barsGreyed()) << "the failed run gives nothing back";
    // Esc left the page that has the Cancel button, so it is opened again first.
    window->SelezioneScheda(FirmwarePage);
    clickThroughWindow(*page->CmdCancel);
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState != SessionStates::FirmwareUpdate; }, 20000));
}

TEST_F(FirmwarePageOnStandIn, ASilentEraseLeavesTheEcuInItsBootLoaderAndOffersTheUpdateAgain)
{
    start("[ecu]\nidentity = S5old\n[ecu_faults]\nerase_silent = 1\n");
    turnKeyOff();
    ASSERT_EQ(update(), UpdateOutcome::FlashFailure);
    EXPECT_TRUE(page->LblMsg().endsWith(text(FirmwareText::EcuMaybeInBootLoader)));
    EXPECT_EQ(state->session.SessionState, SessionStates::FirmwareUpdate);
    EXPECT_TRUE(page->CmdCancel->isEnabled());
    page->CmdCancel_Click();
    // The boot loader answers with its fault identity: the connection
    // shows this page, the update offered again.
    ASSERT_TRUE(StandIn::waitFor(
        [&] { return state->link.EcuBlocks[0].LastReply == state->startup.values.FaultVersionId; }, 30000));
    window->SelezioneScheda(FirmwarePage);
    EXPECT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::UpdateDue));
    EXPECT_TRUE(page->CmdUpdate->isEnabled());
}

TEST_F(FirmwarePageOnStandIn, AnEcuRestartingIntoItsBootLoaderFailsTheRestore)
{
    start("[ecu]\nidentity = S5old\n[ecu_faults]\nrestart_into_boot = 1\n");
    turnKeyOff();
    ASSERT_EQ(update(), UpdateOutcome::RestoreFailure);
    EXPECT_TRUE(page->LblMsg().endsWith(text(FirmwareText::EcuMaybeInBootLoader)));
    // The window refuses to close until Cancel leaves the update.
    page->CmdCancel_Click();
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState != SessionStates::FirmwareUpdate; }, 20000));
}

TEST_F(FirmwarePageOnStandIn, ASlowRestartIsWaitedFor)
{
    // The delay has no section header of its own and so belongs to [ecu]. The restore has to wait
    // out that second for the outcome to be a success.
    start("[ecu]\nidentity = S5old\nrestart_delay_ms = 1000\n");
    turnKeyOff();
    EXPECT_EQ(update(), UpdateOutcome::Success);
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
}

TEST_F(FirmwarePageOnStandIn, AnEcuWithoutApplicationIsUpdatedWithTheDefaultPreset)
{
    startProgram(makeFirstEdition(), "[ecu]\nstart_in_boot = 1\n");
    ASSERT_TRUE(StandIn::waitFor(
        [&] {
            // Before the first connection both values may still be empty and would compare equal,
            // which would end the wait at once. The first condition rules that out.
            return !state->startup.values.FaultVersionId.isEmpty()
                   && state->link.EcuBlocks[0].LastReply == state->startup.values.FaultVersionId;
        },
        60000));
    window->SelezioneScheda(FirmwarePage);
    page = dynamic_cast<FrmFirmware*>(state->forms.FrmFirmware);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->LblMsg(), QStringLiteral("\r\n") + text(FirmwareText::UpdateDue));
    ASSERT_EQ(update(), UpdateOutcome::Success);
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
    EXPECT_EQ(state->link.EcuBlocks[0].LastReply, state->firmware.ReferenceFirmwareId);
}

} // namespace
