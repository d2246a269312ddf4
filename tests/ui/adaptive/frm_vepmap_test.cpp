// The adaptive map page's form on a program state of its own: the refresh
// that marks nothing, the refusals of edit mode and adaptivity, the jumper
// boxes, the cursor and the layout rule.
#include "editions/edition.h"
#include "lang/cls_lingue.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "ui/adaptive/frm_vepmap.h"
#include "ui/controls/lv_button.h"
#include "support/blank_blocks.h"
#include "ui/dashboard/dashboard_shape.h"

#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace EcuBlockIndex;

// Fixture for a page that works on the program state supplied by the TestProgram base. Tests write
// block values, access level or clock straight into that state, then make the page look at it
// again through a refresh, a cyclic call or a page switch, and read the outcome from controls,
// marks, recorded prompts or the pending request.
class AdaptivePageForm : public ::testing::Test, protected TestProgram {
protected:
    AdaptivePageForm()
    {
        // Every field gets the same type and a scale of 1, so a number stored in a block is the
        // number the page shows: a 7 in ObdSettings2 appears as "7" in a jumper box.
        state.link.EcuBlocks = sizedBlocks(90);
        for (EcuBlock& b : state.link.EcuBlocks) {
            b.FieldTypes.fill(QStringLiteral("UW"));
            b.FieldScales.fill(1);
        }
        // Each list line belongs to the bracketed section line before it, so the order matters.
        // Both lists hold 5, the value the refresh test stores and expects to find selected.
        state.startup.config.ConfigLines = {"[CmbMiDiff]", "1|2|3|5|8", "[CmbMaxValCorr]", "5|10|20"};
    }
    void SetUp() override
    {
        // The page is built here and not in the constructor's initialisers, because the blocks and
        // configuration lines above have to be in the state first.
        page = std::make_unique<FRM_VEPMap>(state);
        page->show();
        page->resize(800, 470);
    }
    void TearDown() override { page.reset(); }
    // Returns a reference, so a test can both read and assign a parameter as if the ECU had just
    // reported it. The block index must stay below the 90 blocks made in the constructor.
    qint32& value(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    // A dictionary whose page texts are "P0", "P1" ... counted from the
    // page's marker; the page reads it when made.
    void loadDictionary()
    {
        QByteArray text = "###\r\n#English&1&EN\r\n[FrmMapAdat]\r\n";
        for (int k = 0; k <= 60; ++k)
            text += "P" + QByteArray::number(k) + "\r\n";
        ClsLingue& d = state.language.LanguageDictionary;
        // LoadDizionario takes no arguments, so both paths have to be set, and both files written,
        // before it is called.
        d.setPathDizionario(write(QStringLiteral("dmx.diz"), text));
        d.setPathAttualeLingua(write(QStringLiteral("dmx.con"), "0\r\n"));
        d.LoadDizionario();
    }
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // A plain EXPECT is used because gtest's fatal assertions need a function returning void,
        // and this one returns the path. The file is flushed and closed when f goes out of scope,
        // so whoever opens the path later finds the whole content.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    // The main window switching to another page and back.
    void switchToThePage(FRM_VEPMap& p)
    {
        // The hide is needed because show() on a page that is already visible delivers no show
        // event, and the page's entry code would not run.
        p.hide();
        p.show();
    }

    QTemporaryDir dir;
    bool anyMark() const
    {
        const auto& m = page->page().marks;
        return std::any_of(m.begin(), m.end(), [](bool b) { return b; });
    }

    std::unique_ptr<FRM_VEPMap> page;
};

TEST_F(AdaptivePageForm, ARefreshSetsTheControlsAndMarksNothing)
{
    // These values are the ones the expectations below read back: 5 as the tolerance text, 7 as
    // the jumper text. Parameter 5 carries bit 0x04, which together with 0x20 in parameter 2 is
    // the state in which the edit mode test is refused.
    value(GasParameters, 51) = 5;
    value(Settings, 2) = 0x20;
    value(Settings, 5) = 0x14;
    value(ObdSettings2, 30) = 7;
    page->txtjumper[0]->setText("9"); // typed: yellow until the refresh
    EXPECT_TRUE(page->txtjumper[0]->styleSheet().contains("FFFF00"));
    page->AggiornaSelezioniUnaTantum();
    EXPECT_FALSE(anyMark());
    EXPECT_EQ(page->cmbmaptolleranza->currentText(), "5");
    EXPECT_EQ(page->cmbadaptivemode->currentIndex(), 3);
    EXPECT_TRUE(page->cmdattivaadattativita->value());
    EXPECT_EQ(page->txtjumper[0]->text(), "7");
    EXPECT_FALSE(page->txtjumper[0]->styleSheet().contains("FFFF00"));
    // Moving the clock lets the cyclic read come due. If the refresh had marked a control as
    // changed by the user, the request posted here could be that control's write instead of 66.
    clock.advance(1);
    page->GestioneMAP();
    EXPECT_EQ(state.link.PendingRequest, 66) << "only the first cyclic read";
}

TEST_F(AdaptivePageForm, JumperBoxesTheEcuCannotTakeStayYellowAndPostNothing)
{
    page->AggiornaSelezioniUnaTantum();
    // A fraction is no value for a jumper. The click must therefore raise one prompt, keep the
    // typed text and its yellow colour for correction, and leave nothing to send. The clock is not
    // advanced, unlike in the refresh test, so the cyclic read does not fill the pending request
    // either.
    page->txtjumper[3]->setText("4.5");
    page->cmddownloadscala->click();
    page->GestioneMAP();
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(page->txtjumper[3]->text(), "4.5");
    EXPECT_TRUE(page->txtjumper[3]->styleSheet().contains("FFFF00"));
}

TEST_F(AdaptivePageForm, EditModeIsRefusedWhileTheEcuAdaptsTheMap)
{
    // Both bits are set, so the click on the edit button has to fall back to off, with one prompt
    // and the grid still locked.
    value(Settings, 2) = 0x20;
    value(Settings, 5) = 0x04;
    page->cmdabilmodificazione->click();
    EXPECT_FALSE(page->cmdabilmodificazione->value());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_FALSE(page->GrdMapAdat->isEnabled());

    // Only parameter 5 is cleared and 0x20 stays in parameter 2, which shows that the refusal
    // needs both.
    value(Settings, 5) = 0;
    page->cmdabilmodificazione->click();
    EXPECT_TRUE(page->cmdabilmodificazione->value());
    EXPECT_TRUE(page->GrdMapAdat->isEnabled());
    EXPECT_FALSE(page->cmbvisselect->isEnabled());
}

TEST_F(AdaptivePageForm, SwitchingAdaptivityOnIsRefusedByTheSourceOrTheEcu)
{
    loadDictionary();
    // The page takes its texts when it is made, so the one from SetUp, built before the dictionary
    // was loaded, has to be replaced.
    page = std::make_unique<FRM_VEPMap>(state);
    page->show();
    state.session.CaptionSuffix = QStringLiteral(" - car 7");
    const QString programTitle = edition.windowTitle;
    const QString mainWindowCaption = edition.windowTitle + edition.versionText + QStringLiteral(" - car 7");
    // The rows also pin the order of the checks. The first two have block 15 set to 0x08, which
    // alone gives P50, yet they must answer P47 for edit mode and P49 for block 2. The last row
    // clears everything and is accepted.
    const struct {
        bool editMode;
        qint32 block2Parameter2, block15Parameter5;
        const char* text; // empty: accepted
        UserPrompts::Icon icon;
        bool titledWithTheCaption;
    } cases[] {
        {true, 0, 0x08, "P47", UserPrompts::Icon::Information, false},
        {false, 0x04, 0x08, "P49", UserPrompts::Icon::Information, false},
        {false, 0x08, 0, "P49", UserPrompts::Icon::Information, false},
        {false, 0, 0x08, "P50", UserPrompts::Icon::Critical, true},
        {false, 0, 0, "", UserPrompts::Icon::Information, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        value(Settings, 2) = c.block2Parameter2;
        value(ExtendedSettings, 5) = c.block15Parameter5;
        // The button toggles, so it is clicked only when the mode differs from the row's. The
        // assertion after it stops the test if the change was refused, as the row would then check
        // the wrong situation.
        if (page->cmdabilmodificazione->value() != c.editMode)
            click(page->cmdabilmodificazione);
        ASSERT_EQ(page->cmdabilmodificazione->value(), c.editMode);
        // Marks and prompts left by the previous row or by the edit mode click are dropped, so
        // what is counted below comes from the adaptivity click alone.
        page->page().marks.fill(false);
        prompts.shown.clear();
        // Starting from off makes the click a request to switch on. After an accepted click the
        // button would otherwise stay on and the next click would switch it off.
        page->cmdattivaadattativita->setValue(false);
        click(page->cmdattivaadattativita);
        const bool refused = *c.text != 0;
        EXPECT_EQ(page->cmdattivaadattativita->value(), !refused);
        EXPECT_EQ(page->page().marked(MapMark::ActivateAdaptivity), !refused);
        ASSERT_EQ(prompts.shown.size(), refused ? 1 : 0);
        // An accepted click shows no prompt, so prompts.shown[0] below would not exist.
        if (!refused)
            continue;
        EXPECT_EQ(prompts.shown[0].text, QLatin1String(c.text));
        EXPECT_EQ(prompts.shown[0].icon, c.icon);
        EXPECT_EQ(prompts.shown[0].buttons, UserPrompts::Buttons::Ok);
        EXPECT_EQ(prompts.shown[0].title, c.titledWithTheCaption ? mainWindowCaption : programTitle);
    }
}

// The page entry closes the expert frame when the main window switches to
// the page, not when the main window comes back from the task bar or is
// shown again.
TEST_F(AdaptivePageForm, OnlyAPageSwitchClosesTheExpertFrame)
{
    page.reset();
    state.shell.AccessLevel = 4420;
    QWidget mainWindow;
    mainWindow.resize(820, 500);
    // The main window is the page's parent and deletes it when it leaves scope at the end of the
    // test, so the raw pointer needs no delete.
    auto* page6 = new FRM_VEPMap(state, &mainWindow);
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    switchToThePage(*page6);
    ASSERT_TRUE(page6->CMD_Experz->isVisible());
    click(page6->CMD_Experz);
    ASSERT_TRUE(page6->frmexperz->isVisible());

    // The lambdas capture nothing, which is what lets them convert to plain function pointers.
    const struct {
        const char* how;
        void (*away)(QWidget&);
        void (*back)(QWidget&);
    } ways[] {
        {"minimise and restore", [](QWidget& w) { w.showMinimized(); }, [](QWidget& w) { w.showNormal(); }},
        {"hide and show", [](QWidget& w) { w.hide(); }, [](QWidget& w) { w.show(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        way.away(mainWindow);
        // The minimise or hide has to be handled before the window comes back, or the two could
        // cancel out and the page would never see itself go.
        QCoreApplication::processEvents();
        way.back(mainWindow);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
        EXPECT_TRUE(page6->frmexperz->isVisible());
    }
    switchToThePage(*page6);
    EXPECT_FALSE(page6->frmexperz->isVisible());
}

TEST_F(AdaptivePageForm, TheViewSwitchesShowAndHideTheirOutlines)
{
    const struct {
        qint32 level;
        bool stabilityAndTarget;
    } levels[] {{4420, true}, {4385, false}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.level);
        // The level takes effect on page entry, so it is set first and the switch follows.
        state.shell.AccessLevel = l.level;
        switchToThePage(*page);
        EXPECT_FALSE(page->SHP1->isVisible());
        EXPECT_TRUE(page->SHP5->isVisible());
        EXPECT_EQ(page->SHP4->isVisible(), l.stabilityAndTarget);
        EXPECT_EQ(page->SHP7->isVisible(), l.stabilityAndTarget);
        EXPECT_EQ(page->shpgradientecontrorno->isVisible(), l.stabilityAndTarget);
        EXPECT_TRUE(page->SHP_Contorno->isVisible());
        EXPECT_EQ(page->SHP_Contorno->outline(), QColor(0x99, 0x99, 0x99));
    }
    // The loop ended at 4385, so the higher level is restored and applied by another page entry
    // before the expert button is used.
    state.shell.AccessLevel = 4420;
    switchToThePage(*page);
    click(page->CMD_Experz);
    EXPECT_TRUE(page->SHP1->isVisible());
    EXPECT_FALSE(page->SHP5->isVisible());
    click(page->CMD_Close);
    EXPECT_FALSE(page->SHP1->isVisible());
    EXPECT_TRUE(page->SHP5->isVisible());
}

// Cells of (grid - 240) / 17 by (grid - 225) / 16 twips, each rounded to the
// nearest (ties to even), and a cursor one cell plus 45 twips in the grid's
// font; a width where cutting the fraction off draws one pixel less.
TEST_F(AdaptivePageForm, GridCellsAndCursorFollowTheSize)
{
    // There are 15 twips to a pixel, and nearbyint rounds ties to even in the default rounding
    // mode.
    const auto px = [](double twips) { return int(std::nearbyint(twips / 15)); };
    int cellW = 0;
    // Searches for a page width at which rounding and truncating give different pixels. A grid 807
    // pixels wide is one: (12105 - 240) / 17 is 697.94, which rounds to 698 twips and 47 pixels,
    // while 697 would give 46.
    for (int width = 800; width <= 1400 && cellW == 0; ++width) {
        page->resize(width, 600);
        const double exact = (page->GrdMapAdat->width() * 15 - 240) / 17.0;
        if (px(std::nearbyint(exact)) != px(std::floor(exact)))
            cellW = int(std::nearbyint(exact));
    }
    ASSERT_NE(cellW, 0) << "no page width where the rounding shows";
    const int cellH = int(std::nearbyint((page->GrdMapAdat->height() * 15 - 225) / 16.0));
    for (int c = 0; c < 17; ++c)
        EXPECT_EQ(page->GrdMapAdat->columnWidth(c), px(cellW)) << c;
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(page->GrdMapAdat->rowHeight(r), px(cellH)) << r;
    for (const LvButton* cursor : page->TxtMat) {
        // The 45 extra twips are exactly 3 pixels, so with 698 twip cells the cursor is 50 pixels
        // wide over a 47 pixel cell.
        EXPECT_EQ(cursor->size(), QSize(px(cellW + 45), px(cellH + 45)));
        EXPECT_EQ(QFontInfo(cursor->font()).pointSizeF(), QFontInfo(page->GrdMapAdat->font()).pointSizeF());
        EXPECT_EQ(cursor->font().family(), page->GrdMapAdat->font().family());
    }
    // The cursor sits on cell 0 with the key off, locked cells take the other look.
    state.tables.AdaptiveLockBits = QByteArray(30, '\0');
    // Bit 0 of the first byte locks cell 0, where the cursor stands, so TxtMat[1] has to appear in
    // place of TxtMat[0].
    state.tables.AdaptiveLockBits[0] = 0x01;
    page->AggiornaSelezioniUnaTantum();
    page->GestioneMAP();
    EXPECT_TRUE(page->TxtMat[1]->isVisible());
    EXPECT_FALSE(page->TxtMat[0]->isVisible());
}

TEST_F(AdaptivePageForm, AxisCellsAreTwoPointsSmallerThanTheGridAtEverySize)
{
    double previous = 0;
    // The sizes go from small to large, because each pass expects a larger grid font than the one
    // before.
    for (const QSize size : {QSize(800, 470), QSize(1400, 820)}) {
        page->resize(size);
        const double gridPoints = QFontInfo(page->GrdMapAdat->font()).pointSizeF();
        EXPECT_GT(gridPoints, previous) << "the grid's font follows the page";
        previous = gridPoints;
        EXPECT_DOUBLE_EQ(page->grid().cellFontSize(0, 9), gridPoints - 2);
        EXPECT_DOUBLE_EQ(page->grid().cellFontSize(7, 0), gridPoints - 2);
        // Cells outside the axis row and column report 0, meaning they have no size of their own
        // and use the grid's font.
        EXPECT_EQ(page->grid().cellFontSize(7, 9), 0);
        EXPECT_LE(page->GrdMapAdat->item(0, 9)->font().pointSizeF(), gridPoints - 2 + 1e-9);
        EXPECT_EQ(page->grid().TextMatrix(0, 9), "2560");
    }
}

// Buttons the dictionary gives only tooltips show a picture and no text.
TEST_F(AdaptivePageForm, TheCaptionlessButtonsShowPictures)
{
    // The names serve only the failure messages, since the expectations in the loop do not
    // otherwise tell which button failed.
    const std::pair<LvButton*, const char*> buttons[] {
        {page->cmdabilmodificazione, "edit mode"}, {page->cmdcambiacolorazione, "colouring"},
        {page->CHK_Audio, "sound"},                {page->cmdreload, "reload"},
        {page->cmdmapup, "map up"},                {page->cmdmapdw, "map down"},
        {page->cmdadattaviasw, "adapt"},           {page->cmdscrivivalori, "write"},
        {page->cmdresetcampbenz, "reset petrol"},  {page->cmdresetcampgas, "reset gas"},
        {page->cmdazzeraresult, "zero result"},    {page->CMD_Experz, "expert"},
        {page->CMD_Close, "close"},                {page->cmdbloccapetrolio, "lock petrol"},
        {page->cmdliberapetrolio, "release petrol"}, {page->cmtargetdown, "target down"},
        {page->cmtargetup, "target up"},           {page->cmdtempostabilitadown, "stability down"},
        {page->cmdtempostabilitaup, "stability up"},
    };
    for (const auto& [b, name] : buttons) {
        EXPECT_FALSE(b->picture().isNull()) << name;
        EXPECT_TRUE(b->caption().isEmpty()) << name;
    }
}

} // namespace
// The small map sketch at the design size and at the page a 1600 x 1000
// desktop gives: its 12 x 12 grid closes on the sketch's edges, inside the
// outline, with no line running on past the last cell.
TEST_F(AdaptivePageForm, TheSmallMapGridClosesOnItsFrameAtEverySize)
{
    state.shell.AccessLevel = 4420;
    switchToThePage(*page);
    for (const QSize size : {QSize(800, 470), QSize(1577, 785)}) {
        SCOPED_TRACE(size.width());
        page->resize(size);
        const QRect sketch = page->PicMappa->geometry();
        EXPECT_TRUE(page->SHP5->geometry().contains(sketch));
        const QImage im = page->PicMappa->grab().toImage();
        // A pixel darker than grey level 200 counts as part of a line.
        const auto line = [&](int x, int y) { return qGray(im.pixel(x, y)) < 200; };
        // 13/24 is 6.5 twelfths, the middle of the band counted as 6 from zero. In a sketch 120
        // pixels high it is row 65, halfway between the lines near 60 and 70, so a scan along it
        // crosses only vertical lines.
        const int midRow = im.height() * 13 / 24; // inside band 6, away from the cursor
        const int midCol = im.width() * 13 / 24;
        EXPECT_TRUE(line(im.width() - 1, midRow));
        EXPECT_TRUE(line(midCol, im.height() - 1));
        int verticalLines = 0;
        // Counts the places where light turns to dark, so a line two pixels thick counts once. The
        // test for x == 0 comes first to keep pixel() from being asked for column -1. Twelve cells
        // need 13 lines, and one running on past the last cell would make 14.
        for (int x = 0; x < im.width(); ++x)
            if (line(x, midRow) && (x == 0 || !line(x - 1, midRow)))
                ++verticalLines;
        EXPECT_EQ(verticalLines, 13);
    }
}
