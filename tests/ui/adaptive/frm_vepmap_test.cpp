// The adaptive map page's form on a program state of its own: the refresh
// that marks nothing, the refusals of edit mode and adaptivity, the jumper
// boxes, the cursor and the layout rule.
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "startup/clock.h"
#include "startup/program_state.h"
#include "support/test_program.h"
#include "ui/adaptive/frm_vepmap.h"
#include "ui/controls/lv_button.h"
#include "support/blank_blocks.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace EcuBlockIndex;

class AdaptivePageForm : public ::testing::Test, protected TestProgram {
protected:
    AdaptivePageForm()
    {
        state.link.EcuBlocks = sizedBlocks(90);
        for (EcuBlock& b : state.link.EcuBlocks) {
            b.FieldTypes.fill(QStringLiteral("UW"));
            b.FieldScales.fill(1);
        }
        state.startup.config.ConfigLines = {"[CmbMiDiff]", "1|2|3|5|8", "[CmbMaxValCorr]", "5|10|20"};
    }
    void SetUp() override
    {
        page = std::make_unique<FRM_VEPMap>(state);
        page->show();
        page->resize(800, 470);
    }
    void TearDown() override { page.reset(); }
    qint32& value(int block, int index) { return state.link.EcuBlocks[block].Values[index]; }
    bool anyMark() const
    {
        const auto& m = page->page().marks;
        return std::any_of(m.begin(), m.end(), [](bool b) { return b; });
    }

    std::unique_ptr<FRM_VEPMap> page;
};

TEST_F(AdaptivePageForm, ARefreshSetsTheControlsAndMarksNothing)
{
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
    clock.advance(1);
    page->GestioneMAP();
    EXPECT_EQ(state.link.PendingRequest, 66) << "only the first cyclic read";
}

TEST_F(AdaptivePageForm, JumperBoxesTheEcuCannotTakeStayYellowAndPostNothing)
{
    page->AggiornaSelezioniUnaTantum();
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
    value(Settings, 2) = 0x20;
    value(Settings, 5) = 0x04;
    page->cmdabilmodificazione->click();
    EXPECT_FALSE(page->cmdabilmodificazione->value());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_FALSE(page->GrdMapAdat->isEnabled());

    value(Settings, 5) = 0;
    page->cmdabilmodificazione->click();
    EXPECT_TRUE(page->cmdabilmodificazione->value());
    EXPECT_TRUE(page->GrdMapAdat->isEnabled());
    EXPECT_FALSE(page->cmbvisselect->isEnabled());
}

TEST_F(AdaptivePageForm, SwitchingAdaptivityOnIsRefusedByTheSourceOrTheEcu)
{
    const struct {
        qint32 block2Parameter2, block15Parameter5;
        bool refused;
    } cases[] {{0x04, 0, true}, {0x08, 0, true}, {0, 0x08, true}, {0, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block2Parameter2 * 100 + c.block15Parameter5);
        page->page().marks.fill(false);
        prompts.shown.clear();
        value(Settings, 2) = c.block2Parameter2;
        value(ExtendedSettings, 5) = c.block15Parameter5;
        page->cmdattivaadattativita->setValue(false);
        page->cmdattivaadattativita->click();
        EXPECT_EQ(page->cmdattivaadattativita->value(), !c.refused);
        EXPECT_EQ(page->page().marked(MapMark::ActivateAdaptivity), !c.refused);
        EXPECT_EQ(prompts.shown.size(), c.refused ? 1 : 0);
    }
}

TEST_F(AdaptivePageForm, GridCellsAndCursorFollowTheSize)
{
    page->resize(1000, 600);
    const int columnWidth = page->GrdMapAdat->columnWidth(1);
    const int expected = (page->GrdMapAdat->width() * 15 - 240) / 17 / 15;
    EXPECT_NEAR(columnWidth, expected, 1);
    EXPECT_GE(page->TxtMat[0]->width(), columnWidth);
    // The cursor sits on cell 0 with the key off, locked cells take the other look.
    state.tables.AdaptiveLockBits = QByteArray(30, '\0');
    state.tables.AdaptiveLockBits[0] = 0x01;
    page->AggiornaSelezioniUnaTantum();
    page->GestioneMAP();
    EXPECT_TRUE(page->TxtMat[1]->isVisible());
    EXPECT_FALSE(page->TxtMat[0]->isVisible());
}

TEST_F(AdaptivePageForm, AxisCellsAreTwoPointsSmallerThanTheGridAtEverySize)
{
    double previous = 0;
    for (const QSize size : {QSize(800, 470), QSize(1400, 820)}) {
        page->resize(size);
        const double gridPoints = QFontInfo(page->GrdMapAdat->font()).pointSizeF();
        EXPECT_GT(gridPoints, previous) << "the grid's font follows the page";
        previous = gridPoints;
        EXPECT_DOUBLE_EQ(page->grid().cellFontSize(0, 9), gridPoints - 2);
        EXPECT_DOUBLE_EQ(page->grid().cellFontSize(7, 0), gridPoints - 2);
        EXPECT_EQ(page->grid().cellFontSize(7, 9), 0);
        EXPECT_LE(page->GrdMapAdat->item(0, 9)->font().pointSizeF(), gridPoints - 2 + 1e-9);
        EXPECT_EQ(page->grid().TextMatrix(0, 9), "2560");
    }
}

// Buttons the dictionary gives only tooltips show a picture and no text.
TEST_F(AdaptivePageForm, TheCaptionlessButtonsShowPictures)
{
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
