// The load/save page in the real main window on the stand-in: the installer's
// own saved file, cut short, opened into the ECU and offline.
#include "config/config_load.h"
#include "link/block_codec.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/fuel_map.h"
#include "session/request_executor.h"
#include "support/close_mid_transaction.h"
#include "support/config_value_lines.h"
#include "support/ecu_read_back.h"
#include "support/real_failures.h"
#include "support/scratch_folder.h"
#include "support/stand_in_window.h"
#include "ui/config/frm_veploadsave.h"
#include "ui/config/load_save_steps.h"
#include "ui/controls/lv_button.h"
#include "forms/forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>

namespace {

// The page's number for SelezioneScheda.
constexpr int LoadSavePage = 21;

class LoadSavePageOnStandIn : public StandInWindowTest {
protected:
    // What the stand-in's settings add.
    virtual QByteArray standInSettings() const { return {}; }

    void SetUp() override
    {
        // standInSettings() is virtual and is called from SetUp, not from a constructor, so a
        // derived fixture's text is already used for this start.
        ASSERT_NO_FATAL_FAILURE(startProgram(makeFirstEdition(), standInSettings()));
        ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online; }, 60000));
        window->SelezioneScheda(LoadSavePage);
        page = dynamic_cast<FRM_VEPLoadSave*>(state->forms.FRM_VEPLoadSave);
        ASSERT_NE(page, nullptr);
        // Stands in for the modal file dialog, which would otherwise block the test. It reads the
        // field when the page asks, so a test sets chosen before it clicks the search button.
        page->setFileChooser([this](FRM_VEPLoadSave::Dialog, QWidget*, const QString&, const QString&) { return chosen; });
        QApplication::processEvents();
    }

    QString dataFile(const QString& name) const { return QDir(state->startup.paths.DataFolder).filePath(name); }
    QString writeData(const QString& name, const QByteArray& bytes) const
    {
        QFile file(dataFile(name));
        // The file is closed when the function returns, so its bytes are written out before the
        // page opens the returned path.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    bool backOnline()
    {
        // The state alone is not enough: just after the choice of a file it can still read Online
        // from before the load. With no request pending and no connection asked for, the load and
        // its reconnection are both over.
        return StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Online
                                             && state->link.PendingRequest == 0 && state->session.ConnectRequested == 0; },
                                60000);
    }

    // Save mode, the vehicle's name typed, OK; the session saves from the ECU.
    QByteArray saveAsTheInstaller()
    {
        typeTheVehicleAndSave(*page);
        EXPECT_TRUE(StandIn::waitForFreeMailbox(*state));
        // Reads whatever has the expected name on disk. After a save that failed this is the
        // earlier file, which the full-disk test relies on.
        return ScratchFolder::readBytes(dataFile(QStringLiteral("ACME_Road_4_7.cmx")));
    }
    // Open mode, the search dialog's choice; then the load and the reconnection.
    void open(const QString& path)
    {
        // Cleared first, so that the texts checked afterwards belong to this load alone.
        prompts.shown.clear();
        openThroughTheSearchDialog(*page, chosen, path);
        ASSERT_TRUE(backOnline());
    }
    static QString notSavedText(const QString& path)
    {
        return QStringLiteral("The configuration could not be saved in %1.").arg(QDir::toNativeSeparators(path));
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const RecordingPrompts::Shown& s : prompts.shown)
            texts.append(s.text);
        return texts;
    }

    // Changes one setting of a block in the ECU alone; its index.
    qsizetype changeTheEcusBlock(int index = EcuBlockIndex::GasParameters, quint8 writeCommand = CMD_WRITE_BLK3)
    {
        // Works on a copy, so the program's own block keeps its old value while the ECU's changes.
        // The index and the write command have to name the same block.
        EcuBlock changed = state->link.EcuBlocks[index];
        // Stops at the first "UB" value below 200 from field 2 on, so adding 1 gives at most 200.
        qsizetype k = 2;
        while (k < changed.FieldTypes.size()
               && (changed.FieldTypes[k] != QLatin1String("UB") || changed.Values[k] >= 200))
            ++k;
        EXPECT_LT(k, changed.FieldTypes.size());
        changed.Values[k] += 1;
        EXPECT_EQ(withTheSessionTickHeld(
                      *state, [&] { return exchangeEcuFrame(*state, writeCommand, EncodeBlockValues(changed)); }),
                  0);
        return k;
    }

    FRM_VEPLoadSave* page = nullptr;
    QString chosen;
};

TEST_F(LoadSavePageOnStandIn, ASaveTheFullDiskCutsSaysItFailedAndTheEarlierFileStaysWhole)
{
    const QByteArray earlier = saveAsTheInstaller();
    // Well above the limit of 1000 bytes set below, so a save of this size is certain to be cut.
    ASSERT_GT(earlier.size(), 2000);
    // Makes the second save differ from the first. Without the change, an overwritten file could
    // equal the earlier one and the comparison would prove nothing.
    changeTheEcusBlock();
    prompts.shown.clear();
    QByteArray after;
    {
        // The limit lasts as long as this object, so it is lifted before the checks that follow.
        const FileSizeLimit fullDisk(1000);
        after = saveAsTheInstaller();
    }
    EXPECT_EQ(after, earlier);
    // Asked first whether to overwrite the earlier file.
    ASSERT_EQ(prompts.shown.size(), 2);
    EXPECT_EQ(shownTexts().last(), notSavedText(dataFile(QStringLiteral("ACME_Road_4_7.cmx"))));
    // One entry only: the cut save leaves no second .cmx file beside the earlier one.
    EXPECT_EQ(QDir(state->startup.paths.DataFolder).entryList({QStringLiteral("*.cmx")}),
              QStringList {QStringLiteral("ACME_Road_4_7.cmx")});
}

// Into a data folder that takes no file, online (the save from the ECU) and
// offline (from memory): the box names the file that was not saved, and the
// window keeps the name it had; a save that writes its file gives its name.
TEST_F(LoadSavePageOnStandIn, ASaveIntoAFolderThatTakesNoFileSaysSoNamingTheFileAndTheTitleStays)
{
    const QString typed = dataFile(QStringLiteral("ACME_Road_4_7.cmx"));
    const auto expectNotSaved = [&] {
        const QString title = window->windowTitle();
        prompts.shown.clear();
        {
            // The folder refuses new files only inside this block, which also covers the wait for
            // the session to carry out the save.
            const Immutable dataFolder(state->startup.paths.DataFolder);
            typeTheVehicleAndSave(*page);
            EXPECT_TRUE(StandIn::waitForFreeMailbox(*state));
        }
        // Exactly one box: the file does not exist, so there is no question about overwriting
        // before it.
        EXPECT_EQ(shownTexts(), QStringList {notSavedText(typed)});
        EXPECT_EQ(window->windowTitle(), title);
        EXPECT_FALSE(QFile::exists(typed));
    };
    {
        SCOPED_TRACE("online");
        expectNotSaved();
    }

    // A save that works comes between the two refusals and changes the title, so the offline run
    // has to keep a different name than the online run did.
    prompts.shown.clear();
    QTest::mouseClick(page->CmdSave, Qt::LeftButton);
    chosen = dataFile(QStringLiteral("ACME_Other.cmx"));
    QTest::mouseClick(page->CmdCerca, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    EXPECT_TRUE(prompts.shown.isEmpty()) << shownTexts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(QFile::exists(chosen));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral(" - [ACME_Other.cmx] "))) << window->windowTitle().toStdString();

    state->session.LinkLost = 1;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Offline; }, 10000));
    {
        SCOPED_TRACE("offline");
        expectNotSaved();
    }
}

TEST_F(LoadSavePageOnStandIn, TheSavedFileCutInsideALineIsRefusedAsDamagedAndTheEcuKeepsItsConfiguration)
{
    const QByteArray whole = saveAsTheInstaller();
    const QList<ConfigValueLine> lines = configValueLines(whole);
    ASSERT_EQ(lines.size(), ConfigFileSectionKeys().size());
    const qsizetype middle = middleValueLine(lines, whole.size());
    ASSERT_GT(middle, 0);
    const QString title = window->windowTitle();
    // Sets the ECU apart from the file by 1, so a load that got through would show in this value.
    const qsizetype k = changeTheEcusBlock();
    const qint32 changed = ecuBlockValues(*state, EcuBlockIndex::GasParameters).value(k);
    const QByteArray map = ecuFuelMap(*state);
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    // Counts start at this mark, which leaves out the requests recorded before it. The same mark
    // is used for the good load at the end.
    const qsizetype mark = sent.requests.size();

    // Cut in the middle of the file, inside the line it falls in; a file of
    // random bytes, with a line end after them.
    QRandomGenerator random(20261);
    QByteArray noise(4096, '\0');
    for (char& c : noise)
        c = char(random.bounded(256));
    // If the line starts at byte 3000 and is 40 long, 3020 bytes are kept and the file stops
    // halfway through the value.
    const QString cut = writeData(QStringLiteral("ACME_Cut.cmx"),
                                  whole.left(lines[middle].from + lines[middle].length / 2));
    for (const QString& path : {cut, writeData(QStringLiteral("noise.cmx"), noise + "\r\n")}) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_NO_FATAL_FAILURE(open(path));
        EXPECT_EQ(shownTexts(), QStringList {UnusableConfigurationText(*state)});
        EXPECT_EQ(window->windowTitle(), title);
    }
    // Refusal has to come before the first write: neither a block, nor the map, nor its
    // descriptor, nor the store command may have gone out.
    for (const quint8 write : {CMD_WRITE_BLK2, CMD_WRITE_BLK3, CMD_WRITE_MAP, CMD_WRITE_MAP_DESC, CMD_STORE})
        EXPECT_EQ(sent.framesWithCommand(write, mark), 0) << int(write);
    EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::GasParameters).value(k), changed);
    EXPECT_EQ(ecuFuelMap(*state), map);

    // Cut at the end of that line it is an older file: it loads and names the window.
    ASSERT_NO_FATAL_FAILURE(open(writeData(QStringLiteral("ACME_Older.cmx"), whole.left(lines[middle].end()))));
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(sent.framesWithCommand(CMD_STORE, mark), 1);
    // The file was saved before the change. With 17 saved and 18 in the ECU, the load brings back
    // 17, which is changed - 1.
    EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::GasParameters).value(k), changed - 1);
    EXPECT_EQ(window->windowTitle(), title.left(title.indexOf(QStringLiteral(" - ["))) + QStringLiteral(" - [ACME_Older.cmx] "));
}

TEST_F(LoadSavePageOnStandIn, OfflineARefusedFileNeverBecomesTheTitleAndAGoodOneThenDoes)
{
    const QByteArray whole = saveAsTheInstaller();
    const QList<ConfigValueLine> lines = configValueLines(whole);
    const qsizetype middle = middleValueLine(lines, whole.size());
    ASSERT_GT(middle, 0);
    state->session.LinkLost = 1;
    ASSERT_TRUE(StandIn::waitFor([&] { return state->session.SessionState == SessionStates::Offline; }, 10000));
    const QString title = window->windowTitle();
    ASSERT_TRUE(title.contains(QStringLiteral("ACME_Road_4_7.cmx"))) << title.toStdString();
    // Offline a file is loaded into memory, so the map held by the program is what a refused file
    // must leave untouched.
    const QByteArray map = state->map.FuelMap;

    prompts.shown.clear();
    QTest::mouseClick(page->CmdApriTutto, Qt::LeftButton);
    chosen = writeData(QStringLiteral("ACME_Cut.cmx"), whole.left(lines[middle].from + lines[middle].length / 2));
    QTest::mouseClick(page->CmdCerca, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    EXPECT_EQ(shownTexts(), QStringList {UnusableConfigurationText(*state)});
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(state->map.FuelMap, map);

    prompts.shown.clear();
    QTest::mouseClick(page->CmdApriTutto, Qt::LeftButton);
    // The same content as the cut file but whole, so only the cut can explain why the first one
    // was refused.
    chosen = writeData(QStringLiteral("ACME_Good.cmx"), whole);
    QTest::mouseClick(page->CmdCerca, Qt::LeftButton);
    ASSERT_TRUE(StandIn::waitForFreeMailbox(*state));
    EXPECT_TRUE(prompts.shown.isEmpty()) << shownTexts().join(QStringLiteral("|")).toStdString();
    EXPECT_EQ(window->windowTitle(), title.left(title.indexOf(QStringLiteral(" - [ACME_Road"))) + QStringLiteral(" - [ACME_Good.cmx] "));
}

TEST_F(LoadSavePageOnStandIn, ALoadCutByTheLinkSaysTheEcuMayHoldPartOfTheFile)
{
    saveAsTheInstaller();
    const QString saved = dataFile(QStringLiteral("ACME_Road_4_7.cmx"));
    // Read before the ECU is changed, so it equals the file's block 3 and can show afterwards that
    // this part of the load arrived.
    const QList<qint32> block3 = ecuBlockValues(*state, EcuBlockIndex::GasParameters);
    changeTheEcusBlock();
    // The ECU stops answering the map's frames, which come after block 3's.
    ASSERT_TRUE(program.standIn.writeControl("silent_commands = 13\n"));
    StandIn::waitFor([] { return false; }, 500);

    ASSERT_NO_FATAL_FAILURE(open(saved));

    const ClsLingue& dictionary = state->language.LanguageDictionary;
    EXPECT_EQ(shownTexts(), QStringList {dictionary.currentText(RequestFailedEntry) + QStringLiteral("\r\n\r\n")
                                         + dictionary.currentText(LoadCutHintEntry)});
    EXPECT_EQ(ecuBlockValues(*state, EcuBlockIndex::GasParameters), block3) << "the file's block 3 went in";
}

// The link slowed as a Bluetooth adapter can slow it, so that a click falls
// well inside the load.
class LoadSavePageOnSlowLink : public LoadSavePageOnStandIn {
protected:
    QByteArray standInSettings() const override { return "[wire]\nlatency_ms = 50\n"; }
};

TEST_F(LoadSavePageOnSlowLink, ACloseClickDuringALoadLetsTheWholeFileInThenEndsTheProgram)
{
    saveAsTheInstaller();
    const QString saved = dataFile(QStringLiteral("ACME_Road_4_7.cmx"));
    const QList<qint32> block3 = ecuBlockValues(*state, EcuBlockIndex::GasParameters);
    const QList<qint32> block14 = ecuBlockValues(*state, EcuBlockIndex::ObdSettings2);
    // One change before the map in the file's order, one after it.
    changeTheEcusBlock();
    changeTheEcusBlock(EcuBlockIndex::ObdSettings2, CMD_WRITE_BLK14);
    // Both blocks must now differ from the file, or finding the file's values later would not show
    // that the load wrote them.
    ASSERT_NE(ecuBlockValues(*state, EcuBlockIndex::GasParameters), block3);
    ASSERT_NE(ecuBlockValues(*state, EcuBlockIndex::ObdSettings2), block14);
    RecordingLinkChannel& sent = recordLinkRequests(*state);
    const qsizetype mark = sent.requests.size();
    QList<qint32> heldBlock3;
    QList<qint32> heldBlock14;
    // The close click is tied to the first map write, which falls between the two changed blocks.
    // The callback reads both blocks back for the checks below, which run after the program has
    // ended.
    CloseMidTransaction close(sent, *window, CMD_WRITE_MAP, [&] {
        heldBlock3 = ecuBlockValues(*state, EcuBlockIndex::GasParameters);
        heldBlock14 = ecuBlockValues(*state, EcuBlockIndex::ObdSettings2);
    });

    prompts.shown.clear();
    // open() is not used here, since it waits for a reconnection that does not come once the
    // program ends.
    openThroughTheSearchDialog(*page, chosen, saved);
    ASSERT_TRUE(close.programEnded());

    EXPECT_TRUE(close.clicked());
    EXPECT_TRUE(prompts.shown.isEmpty()) << shownTexts().join(QStringLiteral(" | ")).toStdString();
    // The store comes once even though the close was clicked midway, and block 14, which follows
    // the map, holds the file's values.
    EXPECT_EQ(sent.framesWithCommand(CMD_STORE, mark), 1);
    EXPECT_EQ(heldBlock3, block3);
    EXPECT_EQ(heldBlock14, block14);
}

} // namespace
