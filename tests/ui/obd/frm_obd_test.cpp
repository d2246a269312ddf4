// The OBD page's form on a program state of its own: texts and lists at
// load, the clicks and their refusals, the selections and the tick.
#include "forms/frm_wizard_ops.h"
#include "editions/edition.h"
#include "lang/cls_lingue.h"
#include "link/ecu_tables_data.h"
#include "forms/frm_calcolovacuum_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_tester_ops.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "support/scratch_folder.h"
#include "ui/controls/arrow_picture.h"
#include "ui/controls/lv_button.h"
#include "ui/dashboard/dashboard_shape.h"
#include "ui/obd/frm_obd.h"
#include "support/recording_window.h"
#include "support/blank_blocks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Counts how often the page opens this window, without a real window behind it.
struct CountingViewer final : FrmMappettaOps {
    void Show() override { ++shown; }
    int shown = 0;
};
struct CountingTester final : FrmTesterOps {
    void Show() override { ++shown; }
    int shown = 0;
};

// Holds a complete program state with blank ECU blocks, a generated dictionary and small
// configuration lists, and a page built on it. Tests set block values through ecu, call a handler
// or a tick, and read the request and patches that come out.
class ObdPageTest : public ::testing::Test, protected TestProgram {
protected:
    ObdPageTest()
    {
        state.link.EcuBlocks = blankBlocks(90);
        state.forms.MDIFrm = &window;
        state.forms.FrmMappetta = &viewer;
        state.forms.FrmTester = &tester;
        loadDictionary(state.language.LanguageDictionary);
        // A section name is followed by its values, split at the bars. The types are pairs of name
        // and code, so ISO is 1, CAN 6 and GEN 11. The target section stands here twice on
        // purpose, to show which of the two is used.
        state.startup.config.ConfigLines = {"[init obd]", "ISO|1|CAN|6|GEN|11", "[CmbOreAdat]", "2|4|8",
                                            "[CmbPeriodAcq]", "05|10", "[CmbTarget]", "1|2", "[CmbTarget]",
                                            "-5|0|5", "[CmbSogliaVac]", "0|7|13|20|27|33|40|47"};
    }
    void SetUp() override
    {
        // Built here and not in the constructor, so that a derived fixture can run its own steps
        // after the page exists. The state must be filled before, because the page takes its texts
        // and lists from it while being built.
        page = std::make_unique<FrmObd>(state);
        page->show();
    }

    // Writes a dictionary whose entry k is the text "E" and k, so a caption tells which entry it
    // came from. Entries 100 and 200 are the markers of the two sections, so their texts start at
    // 101 and 201; "E117", for example, is text 16 of the first section.
    void loadDictionary(ClsLingue& d)
    {
        QByteArray text = "###\r\n#English&1&EN\r\n";
        for (int k = 0; k <= 400; ++k)
            text += (k == 100 ? QByteArray("[Frm_MapObd]") : k == 200 ? QByteArray("[Frm_Tuning]")
                                                                       : "E" + QByteArray::number(k))
                  + "\r\n";
        d.setPathDizionario(write("dmx.diz", text));
        // The second file holds the index of the chosen language, here 0, the only one in the
        // header.
        d.setPathAttualeLingua(write("dmx.con", "0\r\n"));
        d.LoadDizionario();
    }
    // The file is closed when the function returns, so its content is complete on disk before the
    // path is used.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    // Returns a reference into the state, so a test both sets and changes the value the page will
    // read at its next refresh.
    qint32& ecu(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    using P = ParamPatch;

    QTemporaryDir dir;
    RecordingWindow window;
    CountingViewer viewer;
    CountingTester tester;
    // Declared last so that it is destroyed first, while the window, the viewers and the state it
    // refers to still exist.
    std::unique_ptr<FrmObd> page;
};

TEST_F(ObdPageTest, LoadPutsTheTextsAndLists)
{
    const ObdPageData& data = state.obd.ObdPage;
    EXPECT_EQ(data.MapObdTextBase, 101);
    EXPECT_EQ(data.TuningTextBase, 201);
    EXPECT_EQ(page->LblShortTerm->text(), "E117");
    // Text 3 of the second section, 201 + 3, while the running text further down is text 49 of the
    // first, 101 + 49.
    EXPECT_EQ(page->advancedLabels[int(ObdAdvancedList::PeriodAcq)]->text(), "E204");
    EXPECT_EQ(data.AdaptivityRunningText, "E150");
    EXPECT_EQ(page->LblRpmL->text(), "2000 (RPM)");
    EXPECT_EQ(page->LblRpmH->text(), "3100 (RPM)");
    // These two are the positions of the engine speeds, not the speeds themselves, whose texts
    // stand on the labels above.
    EXPECT_EQ(data.SogliaRpmL, 3);
    EXPECT_EQ(data.SogliaRpmH, 5);

    ASSERT_EQ(page->CmbTipoObd->count(), 3);
    EXPECT_EQ(page->CmbTipoObd->itemText(0), "ISO");
    EXPECT_EQ(page->CmbTipoObd->itemText(2), "E108"); // code 11 in the user's language
    EXPECT_EQ(data.ObdTypeList[2].Name, "E108");

    const QComboBox* hours = page->advancedCombo(ObdAdvancedList::OreAdat);
    // The configuration gives three values; the fourth entry is a text from the dictionary put in
    // front, so 8 moves to position 3.
    ASSERT_EQ(hours->count(), 4);
    EXPECT_EQ(hours->itemText(0), "E221");
    EXPECT_EQ(hours->itemText(3), "8");
    // The configuration says "05": the entries are shown as numbers, without the leading zero.
    EXPECT_EQ(page->advancedCombo(ObdAdvancedList::PeriodAcq)->itemText(0), "5");
    EXPECT_EQ(page->advancedCombo(ObdAdvancedList::Target)->count(), 3); // the second key wins
    // There is no section for this list in the configuration, and that gives an empty combo, not
    // an error.
    EXPECT_EQ(page->advancedCombo(ObdAdvancedList::MaxValCorr)->count(), 0);
    EXPECT_EQ(data.list(ObdAdvancedList::SogliaVac).size(), 8);
    EXPECT_EQ(page->CmbAbilObd->count(), 4);
    EXPECT_EQ(page->CmbAbilObd->itemText(3), "E136");
    EXPECT_EQ(page->CmbGestObd->itemText(2), "E140");
    EXPECT_TRUE(page->FRM_OBDADV_1->isHidden());

    // A language change renames the generic item 0 only.
    page->CaricaLingua();
    EXPECT_EQ(page->CmbTipoObd->itemText(0), "E108");
    EXPECT_EQ(page->CmbTipoObd->itemText(2), "E108");
}

TEST_F(ObdPageTest, MissingMarkersGiveEmptyCaptions)
{
    QByteArray text = "###\r\n#English&1&EN\r\n";
    // Entries 0 to 50 contain neither marker, so the page cannot find where its texts begin.
    for (int k = 0; k <= 50; ++k)
        text += "E" + QByteArray::number(k) + "\r\n";
    ClsLingue& d = state.language.LanguageDictionary;
    d.setPathDizionario(write("other.diz", text));
    d.LoadDizionario();
    page->CaricaLingua();
    EXPECT_EQ(page->LblShortTerm->text(), "");
    EXPECT_EQ(state.obd.ObdPage.MapObdTextBase, 101); // kept
}

TEST_F(ObdPageTest, EnableRefusalsShowTheirMessageAndPutTheComboBack)
{
    ecu(15, 5) = 0x08;
    // 0x0C holds 3 in its bits 2 and 3, the same number as the entry the combo returns to after a
    // refusal.
    ecu(2, 2) = 0x0C;
    for (const auto& [entry, text] : {std::pair {3, "E152"}, std::pair {2, "E153"}}) {
        prompts.shown.clear();
        page->CmbAbilObd_Click(entry);
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, text);
        EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Critical);
        EXPECT_EQ(page->CmbAbilObd->currentIndex(), 3); // the ECU's setting again
        // A refused choice must leave no mark, or a later tick would send it to the ECU all the
        // same.
        EXPECT_FALSE(state.obd.ObdPage.marks[ObdMark::CmbAbilObd]);
    }
    // An accepted choice only sets its mark; the tick after it turns the mark into request 36 and
    // a patch of block 3.
    page->CmbAbilObd_Click(1);
    EXPECT_TRUE(state.obd.ObdPage.marks[ObdMark::CmbAbilObd]);
    page->AggiornaVisualizzazione();
    EXPECT_EQ(state.link.PendingRequest, 36);
    EXPECT_EQ(state.requests.Block3Patches[2], (P {1, 50, 0x01}));
}

TEST_F(ObdPageTest, RunRefusedWhileAdaptivityRunsAndLampSwitchOffRefused)
{
    // This bit stands for a running adaptivity: the page answers with the text it loaded as
    // AdaptivityRunningText and sets no mark.
    ecu(2, 5) = 0x10;
    page->CmdRunObd_Click();
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "E150");
    EXPECT_FALSE(state.obd.ObdPage.marks[ObdMark::CmdRunObd]);

    // Setting the state in code does not count as a click, so the handler is called by hand
    // afterwards, as if the user had just ticked the box.
    page->ChkSpegnispia->setChecked(true);
    page->ChkSpegnispia_Click();
    EXPECT_FALSE(page->ChkSpegnispia->isChecked());
    EXPECT_FALSE(state.obd.ObdPage.marks[ObdMark::ChkSpegnispia]);
}

TEST_F(ObdPageTest, SelectionsFromTheBlocks)
{
    // With value 84 at 0 the lamp box still shows what value 25 says, but cannot be changed, and
    // the controls listed below are hidden.
    ecu(12, 84) = 0;
    ecu(12, 25) = 1;
    ecu(12, 1) = 6;
    ecu(14, 0) = 3;
    page->AggiornaSelezioniObd();
    EXPECT_TRUE(page->ChkSpegnispia->isChecked());
    EXPECT_FALSE(page->ChkSpegnispia->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*> {page->ChkBankB2, page->LblPidVal03_B2, page->LblStatusB2,
                                                       page->LblPidVal08, page->LblPidVal09, page->SHP[8]})
        EXPECT_TRUE(w->isHidden());
    // Type code 6 is the second pair of the configuration, so the combo shows position 1.
    EXPECT_EQ(page->CmbTipoObd->currentIndex(), 1);
    EXPECT_EQ(page->CmbGestObd->currentIndex(), -1);
    ecu(12, 84) = 0x81;
    // Code 4 is none of 1, 6 and 11, so nothing may be selected.
    ecu(12, 1) = 4;
    page->AggiornaSelezioniObd();
    EXPECT_TRUE(page->ChkSpegnispia->isEnabled());
    EXPECT_FALSE(page->LblPidVal08->isHidden());
    EXPECT_EQ(page->CmbTipoObd->currentIndex(), -1);
    EXPECT_FALSE(page->SelectionsRefreshing());
    // Filling the controls from the blocks must not look like input by the user and ask for a
    // write.
    EXPECT_EQ(state.link.PendingRequest, 0);
}

TEST_F(ObdPageTest, TheGenericTypeIsAskedForAndWrittenOnALaterTick)
{
    // Set before the blocks are copied into the second state below; a change made afterwards would
    // not reach it. Type code 4 is again not in the list, which is what makes the page ask for the
    // generic type.
    ecu(2, 2) = 0x10;
    ecu(5, 6) = 8;
    ecu(12, 1) = 4;
    // The box lets a request and its refresh run; the page's flag survives it.
    struct Nesting final : UserPrompts {
        Answer showMessage(const QString&, const QString& text, Icon, Buttons) override
        {
            texts << text;
            // Only the first box runs the inner refresh. That refresh may show a box itself, and
            // without this limit the two would call each other without end.
            if (texts.size() == 1)
                inner();
            return Answer::Ok;
        }
        std::function<void()> inner;
        QStringList texts;
    } nesting;
    // The prompts are given to a program state when it is made, so the nesting box needs a state
    // and a page of its own.
    ProgramState nested {edition, clock, nesting};
    nested.link.EcuBlocks = state.link.EcuBlocks;
    nested.startup.config.ConfigLines = state.startup.config.ConfigLines;
    loadDictionary(nested.language.LanguageDictionary);
    // The box's inner function is still empty here, and calling it would throw, so this also
    // relies on the page being built without showing a box.
    FrmObd other(nested);
    bool flagInside = false;
    nesting.inner = [&] {
        other.AggiornaSelezioniObd(); // the executor's refresh inside the box
        // Read after the inner refresh has ended but while the outer one is still inside its box:
        // the flag must still be up, so the inner one may not simply clear it.
        flagInside = other.SelectionsRefreshing();
    };
    other.AggiornaSelezioniObd();
    EXPECT_TRUE(flagInside);
    EXPECT_FALSE(other.SelectionsRefreshing());
    ASSERT_GE(nesting.texts.size(), 1);
    EXPECT_EQ(nesting.texts[0], "E109");

    // A request already waiting is left alone, and the type change is kept for a tick that finds
    // none.
    nested.link.PendingRequest = 5;
    other.AggiornaVisualizzazione();
    EXPECT_EQ(nested.link.PendingRequest, 5);
    nested.link.PendingRequest = 0;
    other.AggiornaVisualizzazione();
    EXPECT_EQ(nested.link.PendingRequest, 21);
    // A patch starts with the value and the index: 11, the generic code, goes to index 1, the same
    // place the test set to 4 with ecu(12, 1).
    EXPECT_EQ(nested.requests.Block12Patches, (QList<P> {{11, 1, 0}}));
}

// Tells a thick frame from a thin one. Near the left edge a thin frame leaves dark pixels just
// where its top and bottom lines cross the column, while a thick one may fill it. The cast is
// needed because grab is not a const method.
int darkPixelsInColumn(const QWidget& w, int x)
{
    const QImage picture = const_cast<QWidget&>(w).grab().toImage();
    int dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        dark += qGray(picture.pixel(x, y)) < 64 ? 1 : 0;
    return dark;
}

TEST_F(ObdPageTest, TheTickServesOneMarkAndDrawsTheCharts)
{
    // Two marks are waiting now. One tick serves the combo with request 86, and the box gets its
    // request 21 only after the first request is cleared.
    page->CmbGestObd_Click(1);
    page->ChkBankB2_Click();
    page->AggiornaVisualizzazione();
    EXPECT_EQ(state.link.PendingRequest, 86);
    EXPECT_EQ(state.requests.Block14Patches, (QList<P> {{1, 0, 0}}));
    state.link.PendingRequest = 0;
    page->AggiornaVisualizzazione();
    EXPECT_EQ(state.link.PendingRequest, 21);

    // Live row 6, column 4: only the middle chart's band 6 blinks.
    ecu(1, 37) = 0x09;
    ecu(1, 48) = 64 * 7;
    ecu(1, 32) = 512 * 5;
    ecu(3, 49) = 30;
    state.tables.ObdResultMap = QByteArray(126, '\0');
    // A cell is at 6 + row * 8 + column. Row 6 with columns 3 and 4 gives cells 57 and 58; their
    // values 7 and 8 average to the 7.5 expected on band 6 of the middle chart.
    state.tables.ObdResultMap[6 + 6 * 8 + 3] = 7;
    state.tables.ObdResultMap[6 + 6 * 8 + 4] = 8;
    page->AggiornaVisualizzazione();
    EXPECT_EQ(page->LBL_AVE[1][6]->text(), "+7.5");
    EXPECT_TRUE(page->LBL_AVE[1][6]->autoFillBackground());
    EXPECT_FALSE(page->LBL_AVE[0][6]->autoFillBackground());
    // The frame of band b is shape 16 + b and its bar is shape b. The live frame has to change
    // colour from one tick to the next, while the frame at the same band of the left chart stays
    // black.
    const QColor first = page->BARSHP[1][16 + 6]->outline();
    page->AggiornaVisualizzazione();
    EXPECT_NE(page->BARSHP[1][16 + 6]->outline(), first);
    EXPECT_EQ(page->BARSHP[0][16 + 6]->outline(), QColor(Qt::black));
    EXPECT_EQ(page->LBL_CARRICO->text(), "40%");
    EXPECT_GT(page->BARSHP[1][6]->width(), 0);

    // The live point moves on while the frame is in either phase of its
    // blink: the frame it left is thin and black like one never live.
    for (const int ticksBeforeTheMove : {1, 2}) {
        SCOPED_TRACE(ticksBeforeTheMove);
        ecu(1, 32) = 512 * 5;
        for (int i = 0; i < ticksBeforeTheMove; ++i)
            page->AggiornaVisualizzazione();
        // A fifth of the former value takes the live column from the middle chart to the left one,
        // in the same row.
        ecu(1, 32) = 512;
        page->AggiornaVisualizzazione();
        const DashboardShape* left = page->BARSHP[1][16 + 6];
        // Band 5 of the same chart is never live in this test, so it shows how a frame at rest is
        // drawn.
        const DashboardShape* neverLive = page->BARSHP[1][16 + 5];
        EXPECT_EQ(left->outline(), QColor(Qt::black));
        // The colour alone would not show a frame that went black but stayed thick, so the drawn
        // pixels are compared too.
        EXPECT_EQ(darkPixelsInColumn(*left, 2), darkPixelsInColumn(*neverLive, 2));
        EXPECT_TRUE(page->LBL_AVE[0][6]->autoFillBackground()) << "the left chart holds the live point now";
    }
}

TEST_F(ObdPageTest, ButtonsAndEscape)
{
    page->CmdMappetta_Click();
    page->CmdScanTool_Click();
    EXPECT_EQ(viewer.shown, 1);
    EXPECT_EQ(tester.shown, 1);
    // Press and release go to a combo box, not to the page: the page must notice Esc in its child
    // controls, and must select the start menu once for the pair, not twice.
    QKeyEvent releaseDown(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->CmbAbilObd, &releaseDown);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(page->CmbAbilObd, &release);
    EXPECT_EQ(window.pages, QList<int> {16});
}

TEST_F(ObdPageTest, TheHiddenGestureFlipsTheLampSwitchOffBox)
{
    // Bit 0x80 makes the lamp box available, as in the selections test.
    ecu(12, 84) = 0x80;
    page->LBLPIC_OBD_Click(); // too early: only its own flag
    EXPECT_FALSE(page->ChkSpegnispia->isChecked());
    // The gesture is these three steps in this order. The last one flips the box, sets the mark
    // and puts the patch in place at once, with no tick between.
    page->LblNumEcuObdDIDA_Click();
    page->CmdCancIsto_MouseOnButton();
    page->LBLPIC_OBD_Click();
    EXPECT_TRUE(page->ChkSpegnispia->isChecked());
    EXPECT_TRUE(state.obd.ObdPage.marks[ObdMark::ChkSpegnispia]);
    EXPECT_EQ(state.requests.Block12Patches, (QList<ParamPatch> {{1, 25, 0}}));
    page->LBLPIC_OBD_Click(); // flags cleared: nothing more
    EXPECT_TRUE(page->ChkSpegnispia->isChecked());

    // A page selection between the steps starts the gesture again.
    page->LblNumEcuObdDIDA_Click();
    page->CmdCancIsto_MouseOnButton();
    page->AzzeraRiferimenti();
    page->LBLPIC_OBD_Click();
    // Had the steps before the reset still counted, the click would have flipped the box back to
    // unticked.
    EXPECT_TRUE(page->ChkSpegnispia->isChecked());
}

TEST_F(ObdPageTest, TheLampCommandAndTheTableReset)
{
    page->CmdMil_Click(); // key off
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "E227");
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Warning);
    EXPECT_FALSE(page->advancedState()[ObdAdvancedMark::CmdMil]);
    // The key is on now and the live status bit is set, so the same command gets past the check
    // that refused it.
    ecu(2, 0) = 3;
    ecu(1, 37) = 0x01;
    // No tick has run since the blocks changed, so the button is enabled by hand before the click.
    page->CmdMil->setEnabled(true);
    page->CmdMil->click(); // through the button: its wiring too
    EXPECT_TRUE(page->advancedState()[ObdAdvancedMark::CmdMil]);

    // The answers are used up in order: the first click meets No and sets no mark, the second
    // meets Yes and does.
    prompts.answers = {UserPrompts::Answer::No, UserPrompts::Answer::Yes};
    page->CmdCancIsto_Click();
    EXPECT_FALSE(page->advancedState()[ObdAdvancedMark::CmdCancIsto]);
    page->CmdCancIsto_Click();
    EXPECT_TRUE(page->advancedState()[ObdAdvancedMark::CmdCancIsto]);
    EXPECT_EQ(prompts.shown.last().text, "E214");
    // Puts the next periodic read of the tables far ahead, so the tick's request can only come
    // from the marks.
    page->advancedState().NextTablesReadTime = 1e15;
    page->AggiornaVisualizzazioni();
    // Both the lamp command and the table reset are marked, and a tick sends one request: the
    // reset goes first.
    EXPECT_EQ(state.link.PendingRequest, 32); // before the lamp command
}

TEST_F(ObdPageTest, TheIdleButtonMarksAndDisablesItself)
{
    page->advancedState().NextTablesReadTime = 1e15;
    page->CmdWizSIOBDMin->setEnabled(true);
    page->CmdWizSIOBDMin_Click();
    // The button stays disabled from the click until the tick that serves it, which keeps a second
    // click from repeating the command.
    EXPECT_FALSE(page->CmdWizSIOBDMin->isEnabled());
    page->AggiornaVisualizzazioni();
    EXPECT_EQ(state.link.PendingRequest, 28);
    EXPECT_TRUE(page->CmdWizSIOBDMin->isEnabled());
}

TEST_F(ObdPageTest, TheAdvancedViewAndTheLayout)
{
    EXPECT_TRUE(page->FRM_OBDADV_1->isHidden());
    page->CMDAdvanced_Click();
    EXPECT_FALSE(page->FRM_OBDADV_1->isHidden());
    EXPECT_TRUE(page->FRM1->isHidden());
    EXPECT_TRUE(page->LblRpmL->isHidden());
    page->CMDAdvanced_Click();
    EXPECT_TRUE(page->FRM_OBDADV_1->isHidden());
    EXPECT_FALSE(page->FRM1->isHidden());
    EXPECT_FALSE(page->FRM4->isHidden());

    // Filled in beforehand, so that the clearing done by the new layout can be seen.
    page->TXT_Errore->setText("P0171");
    page->TXT_ErroreRetro->setText("P0300");
    const QSize design = page->size();
    page->resize(design * 1.5);
    page->Form_Resize();
    EXPECT_EQ(page->CmbAbilObd->font().pointSizeF(), 12); // 8.25 x 1.5, rounded
    EXPECT_EQ(page->TXT_Errore->text(), "");
    EXPECT_EQ(page->TXT_ErroreRetro->text(), "");
    EXPECT_TRUE(page->cmbManagError->isHidden()); // no selective erase without the feature
}

TEST_F(ObdPageTest, AdvancedChoicesAreServedByTheSecondRoutine)
{
    int beeps = 0;
    page->setBeeper([&] { ++beeps; });
    // Both periodic reads are pushed far ahead; otherwise one of them could take the tick's single
    // request.
    page->advancedState().NextTablesReadTime = 1e15;
    page->advancedState().NextInfoErrorsReadTime = 1e15;
    QComboBox* target = page->advancedCombo(ObdAdvancedList::Target);
    target->setCurrentIndex(0); // -5
    // Selecting in code does not tell the page that a user chose, so the choice is reported by
    // hand with its mark.
    page->advancedChosen(ObdAdvancedMark::CmbTarget);
    page->AggiornaVisualizzazioni();
    EXPECT_EQ(state.link.PendingRequest, 28);
    // The value is stored as a signed byte: -5 read without sign is 256 - 5 = 251. It goes to the
    // edited copy of the descriptor, not to the one the refresh reads.
    EXPECT_EQ(quint8(state.map.MapDescriptorEdit[13]), 251);

    // A refresh writes the controls without marking them.
    state.link.PendingRequest = 0;
    state.map.MapDescriptor[13] = char(0);
    page->AggiornaVisualizzazioni();
    // The descriptor now says 0, which is position 1 in the list -5, 0, 5.
    EXPECT_EQ(target->currentIndex(), 1);
    EXPECT_FALSE(page->advancedState()[ObdAdvancedMark::CmbTarget]);
    EXPECT_FALSE(page->CmdMil->isEnabled()); // OBD off
    EXPECT_EQ(beeps, 0);
}

} // namespace

namespace {

struct RecordingPrompt final : FrmCalcoloVacuumOps {
    void CaricaMessaggio(int kind, const QString& message, const QString& live) override
    {
        // Joins the three arguments with bars so that one string compares a whole call. Message
        // and caption are filled in together, so a percent sign in the first cannot be taken for a
        // place mark.
        calls << QStringLiteral("%1|%2|%3").arg(kind).arg(message, live);
    }
    QStringList calls;
};

struct RecordingWizard final : FrmWizardOps {
    void startWizard(qint16 step, const QString&) override { steps << step; }
    QList<qint16> steps;
};

// Adds recorders for the threshold prompt and the wizard, and turns on the features the advanced
// panel depends on. Its tests drive the panel by tick and compare the request that comes back.
class ObdPagePanelTest : public ObdPageTest {
protected:
    void SetUp() override
    {
        ObdPageTest::SetUp();
        state.forms.FrmCalcoloVacuum = &prompt;
        state.forms.FrmWizard = &wizard;
        // The beeper counts in this object, whose members are destroyed before the page of the
        // base fixture. TearDown therefore gives the page an empty beeper while both still exist.
        page->setBeeper([this] { ++beeps; });
        page->advancedState().NextTablesReadTime = 1e15;
        page->advancedState().NextInfoErrorsReadTime = 1e15;
        // After the page's own layout, which reads the feature itself.
        state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = true;
        state.tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = true;
    }
    void TearDown() override { page->setBeeper([] {}); }
    // One tick of the advanced panel with no request pending before it.
    qint32 tick()
    {
        // A request left from the tick before would hold the next one back, and clearing it also
        // makes the result clear: 0 means that this tick asked for nothing.
        state.link.PendingRequest = 0;
        page->AggiornaVisualizzazioni();
        return state.link.PendingRequest;
    }
    static QStringList entries(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    RecordingPrompt prompt;
    RecordingWizard wizard;
    int beeps = 0;
};

TEST_F(ObdPagePanelTest, CodesAreAddedAndRemovedThroughTheLists)
{
    // The digits of a code are the hexadecimal digits of its value, so 0x0420 is listed as
    // "P0420". Index 14 belongs to the second list, so the first stays empty.
    ecu(20, 14) = 0x0420;
    page->cmbManagError_Click();
    EXPECT_FALSE(page->FrmCodiceErrore->isHidden());
    EXPECT_EQ(entries(page->LST_Selettivo), QStringList {});
    EXPECT_EQ(entries(page->LST_SelettivoRetro), QStringList {"P0420"});

    // Two clicks before the tick: the box is disabled after the first.
    page->TXT_Errore->setText("p0300");
    page->CHK_AggiungiErrore->click();
    // A second click that got through would untick the box again, and the tick would find nothing
    // to add.
    page->CHK_AggiungiErrore->click();
    EXPECT_FALSE(page->CHK_AggiungiErrore->isEnabled());
    EXPECT_EQ(tick(), 99);
    // The letter is dropped whatever its case and the digits are read as hexadecimal: "p0300"
    // becomes 0x0300, written to index 2 of block 20.
    EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{0x0300, 2, 0}}));
    EXPECT_FALSE(page->CHK_AggiungiErrore->isChecked());
    EXPECT_TRUE(page->CHK_AggiungiErrore->isEnabled());
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(page->TXT_Errore->text(), "p0300"); // kept

    // This code already stands in the second list, so the tick refuses it with a message and sends
    // no request.
    page->TXT_ErroreRetro->setText("P0420");
    page->CHK_AggiungiErroreRetro->click();
    EXPECT_EQ(tick(), 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "E249");
    EXPECT_EQ(prompts.shown[0].title, edition.windowTitle);

    page->CHK_TogliErrore->click(); // nothing selected
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(prompts.shown.last().text, "E253");
    page->LST_SelettivoRetro->setCurrentRow(0);
    page->CHK_TogliErroreRetro->click();
    EXPECT_EQ(tick(), 99);
    // Removing a code writes 0 over its place, index 14, where the test had put it.
    EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{0, 14, 0}}));
    EXPECT_EQ(beeps, 0);

    page->cmbManagError_Click();
    EXPECT_TRUE(page->FrmCodiceErrore->isHidden());
}

TEST_F(ObdPagePanelTest, TheOptionBoxesFollowTheEcuWithoutMarkingThemselves)
{
    state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = false;
    ecu(12, 84) = 0x80;
    ecu(20, 0) = 0x09; // S = 21
    EXPECT_EQ(tick(), 0);
    EXPECT_TRUE(page->CHK_AbilitaCancellazioneSelettiva->isChecked());
    EXPECT_TRUE(page->CHK_AbilitaCancellazioneSelettiva->isEnabled());
    EXPECT_FALSE(page->CHK_SpegniSpiaPermanente->isChecked());
    EXPECT_FALSE(page->CHK_SpegniSpiaPermanente->isEnabled());
    EXPECT_FALSE(page->CHK_AbilitaRetropassaggioOBD->isEnabled());
    // The refresh has just set these boxes from the block. A mark here would send the ECU's own
    // values back to it as if the user had chosen them.
    for (ObdAdvancedMark m : {ObdAdvancedMark::ChkAbilitaCancellazioneSelettiva,
                              ObdAdvancedMark::ChkSpegniSpiaPermanente, ObdAdvancedMark::ChkAbilitaRetropassaggioOBD})
        EXPECT_FALSE(page->advancedState()[m]);

    // The user's untick writes the option, with block 12's lamp setting first.
    page->CHK_AbilitaCancellazioneSelettiva->click();
    EXPECT_EQ(tick(), 102);
    EXPECT_EQ(state.requests.Block12Patches, (QList<P> {{1, 25, 0}}));
    EXPECT_EQ(state.requests.Block20Patches, (QList<P> {{0, 0, 1}}));
}

TEST_F(ObdPagePanelTest, TheThresholdHelpsOpenThePromptWithTheirLiveCaption)
{
    page->CmdInfoSogliaVac->click();
    page->CmdInfoSogliaRpm->click();
    // The first number tells the two helps apart, 0 for the vacuum and 1 for the engine speed.
    // They share the message and differ in the live caption.
    EXPECT_EQ(prompt.calls, (QStringList {"0|E224|E225", "1|E224|E229"}));

    // Shown from the full level, when the refresh reads the idle point.
    for (const auto& [level, shown] : {std::pair {4420, true}, std::pair {4386, false}}) {
        state.shell.AccessLevel = level;
        // The visibility is settled by the refresh, not by setting the level, so a reset of the
        // page and a tick have to follow before the buttons are checked.
        page->AzzeraRiferimenti();
        tick();
        EXPECT_EQ(page->CmdInfoSogliaVac->isHidden(), !shown) << level;
        EXPECT_EQ(page->CmdInfoSogliaRpm->isHidden(), !shown) << level;
    }
}

TEST_F(ObdPagePanelTest, TheIdleLearningStartsInTheWizard)
{
    page->CmdWizNOOBDMin->click();
    // The second click has to start the learning again, although the first has already set the
    // wizard active.
    page->CmdWizNOOBDMin->click();
    EXPECT_EQ(wizard.steps, (QList<qint16> {150, 150}));
    EXPECT_EQ(state.startup.values.WizardActive, 1);
}

TEST_F(ObdPagePanelTest, TheLampCommandIsWiredToItsButton)
{
    ecu(2, 0) = 3;
    ecu(1, 37) = 0x01;
    // Without this setting the panel counts OBD as off and keeps the lamp button disabled. Here
    // the tick enables it, not the test.
    ecu(2, 2) = 0x04;
    tick();
    ASSERT_TRUE(page->CmdMil->isEnabled());
    page->CmdMil->click();
    EXPECT_EQ(tick(), 27);
    // The command writes 64 to index 2 of block 2, the value that also holds the 0x04 set above.
    EXPECT_EQ(state.requests.Block2Patches, (QList<P> {{64, 2, 64}}));
}

TEST_F(ObdPagePanelTest, PageEntryGatesByAccessLevel)
{
    using L = ObdAdvancedList;
    // A choice counts as shown when both its combo and its label are, so a label left standing
    // alone is caught. isHidden is used because the panel around them may be closed, and isVisible
    // would then be false whatever the level.
    const auto shown = [&](L l) { return !page->advancedCombo(l)->isHidden() && !page->advancedLabels[int(l)]->isHidden(); };
    // The first two rows share a level and differ in switchBack, which shows that the second
    // bank's controls follow that flag and not the level. The rows run on one page, so a control
    // shown by one row has to be hidden again by the next where needed.
    const struct {
        qint32 level;
        bool switchBack;
        bool advanced, full;
    } cases[] {{4369, false, false, false}, {4369, true, false, false}, {4386, false, true, false},
               {4420, true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        page->ApplicaLivelloAccesso(c.level, c.switchBack);
        EXPECT_TRUE(shown(L::Target));
        EXPECT_TRUE(shown(L::MiDiff));
        EXPECT_FALSE(page->CmdInfoTarget->isHidden());
        EXPECT_FALSE(page->CmdInfoMinDiff->isHidden());
        // These four appear from level 4386 on, while the three checked after them need 4420.
        for (L l : {L::PeriodAcq, L::OreAdat, L::MaxValCorr, L::ClosedLoopDelay})
            EXPECT_EQ(shown(l), c.advanced);
        EXPECT_EQ(shown(L::TempAdat), c.full);
        EXPECT_EQ(!page->ChkAdatStat->isHidden(), c.full);
        EXPECT_EQ(!page->CmdMappetta->isHidden(), c.full);
        for (QWidget* w : std::initializer_list<QWidget*> {page->LAB_TitoloRetro, page->CHK_AggiungiErroreRetro,
                                                           page->TXT_ErroreRetro, page->LST_SelettivoRetro,
                                                           page->CHK_TogliErroreRetro, page->SHP[17]})
            EXPECT_EQ(!w->isHidden(), c.switchBack);
    }
}

// At the full level, on the page and on the open advanced panel: no button
// without a caption or a picture, and the idle caption leads its buttons.
TEST_F(ObdPagePanelTest, AtTheFullLevelEveryButtonSaysWhatItIsAndTheIdleCaptionLeadsItsButtons)
{
    page->ApplicaLivelloAccesso(AccessLevelFull, true);
    for (const bool advanced : {false, true}) {
        // The second pass opens the panel with a real click, so buttons that show only there are
        // checked as well.
        if (advanced)
            QTest::mouseClick(page->CMDAdvanced, Qt::LeftButton);
        ASSERT_EQ(page->FRM_OBDADV_1->isVisible(), advanced);
        for (LvButton* b : page->findChildren<LvButton*>())
            if (b->isVisible()) {
                EXPECT_TRUE(!b->caption().isEmpty() || !b->picture().isNull())
                    << advanced << " at " << b->x() << "," << b->y();
            }
    }
    const QRect label = page->LBL_ESCLUDI->geometry();
    // Positions count from the parent widget, so the comparison holds as long as label and button
    // share one.
    const QRect first = page->CmdWizNOOBDMin->geometry();
    EXPECT_LT(label.right(), first.left());
    EXPECT_LT(first.left() - label.right(), first.width() / 4); // right beside it
    EXPECT_LT(page->CmdWizNOOBDMin->x(), page->CmdWizSIOBDMin->x());
    // The two spans overlap in height, which is what being on one line means here, without asking
    // for equal tops.
    EXPECT_TRUE(label.top() < first.bottom() && first.top() < label.bottom());
    EXPECT_TRUE(page->LBL_ESCLUDI->alignment() & Qt::AlignRight);
}

TEST_F(ObdPagePanelTest, TheLayoutFitsTheListsAboveTheirRemoveBoxes)
{
    for (double growth : {1.0, 1.5, 0.8}) {
        // The design size is in twips, 15 to a pixel. Growing and shrinking both have to keep the
        // gap, which is 75 / 15 = 5 pixels at any size and does not grow with the page.
        page->resize(QSize(FrmObd::DesignWidth / 15, FrmObd::DesignHeight / 15) * growth);
        page->Form_Resize();
        for (const auto& [list, remove] : {std::pair {page->LST_Selettivo, page->CHK_TogliErrore},
                                           std::pair {page->LST_SelettivoRetro, page->CHK_TogliErroreRetro}})
            EXPECT_EQ(list->y() + list->height(), remove->y() - 5) << growth; // 75 twips
    }
}

TEST_F(ObdPagePanelTest, BothPanelButtonsTakeTheSharedArrows)
{
    // Pixmaps have no comparison of their own, so the pictures are compared as images.
    const QImage right = arrowPicture(true).toImage();
    const QImage left = arrowPicture(false).toImage();
    EXPECT_EQ(page->CMDAdvanced->picture().toImage(), right);
    // The arrow points right while a panel is closed and left while it is open, so each button is
    // taken through a full turn to see it come back.
    page->CMDAdvanced_Click();
    EXPECT_EQ(page->CMDAdvanced->picture().toImage(), left);
    page->CMDAdvanced_Click();
    EXPECT_EQ(page->CMDAdvanced->picture().toImage(), right);
    page->cmbManagError_Click();
    EXPECT_EQ(page->cmbManagError->picture().toImage(), left);
    page->cmbManagError_Click();
    EXPECT_EQ(page->cmbManagError->picture().toImage(), right);
}

} // namespace
