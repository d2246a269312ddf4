/*
 * Checks the arithmetic that lays out the main window and the calls that apply it.
 * computeMainWindowLayout turns a window size into rectangles, or into nothing when the window is
 * too small. MDIForm_Resize applies these to the forms, and ResizaFormPese moves the form of the
 * current page. The later tests use a recording window, so both the order of the moves and the
 * resulting rectangles can be compared.
 */
#include "shell/main_layout.h"
#include "forms/shell_data.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

TEST(MainLayout, WorkedExampleOf16000By9000)
{
    const std::optional<MainWindowLayout> layout = computeMainWindowLayout({16000.0, 9000.0});
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->labelFontSize, 10);
    // Rectangles are left, top, width, height. Neighbours lie 120 apart: the top row ends at 120 +
    // 750 = 870 and the page starts at 990; the page ends at 990 + 5775 = 6765 and the bottom band
    // starts at 6885. Page, dashboard and top bar share the right edge 15775, as in 120 + 15655
    // and 1590 + 14185.
    EXPECT_EQ(layout->page, (TwipsRect {120, 990, 15655, 5775}));
    EXPECT_EQ(layout->bottom.dashboard, (TwipsRect {1590, 6885, 14185, 1650}));
    EXPECT_EQ(layout->bottom.portSearch, (TwipsRect {120, 6885, 15655, 1650}));
    EXPECT_EQ(layout->bottom.commutatore, (TwipsRect {120, 6885, 1350, 1650}));
    // Centred in the window: (16000 - 3000) / 2 = 6500 and (9000 - 375) / 2 = 4312.5.
    EXPECT_EQ(layout->busyBanner, (TwipsRect {6500, 4312.5, 3000, 375}));
    EXPECT_EQ(layout->connected, (TwipsRect {120, 120, 1350, 750}));
    EXPECT_EQ(layout->topBar, (TwipsRect {1470, 120, 14305, 750}));
}

TEST(MainLayout, LabelFontSizeTakesTheLowerSizeAtEachThreshold)
{
    // Each threshold appears with the value just above it: 15765 still gives 9 and 15766 gives 10.
    // The widths start at 11700 because a narrower window has no layout to compare with.
    const struct {
        double width;
        qint32 size;
    } cases[] {
        {11700, 9}, {15765, 9}, {15766, 10}, {16000, 10}, {17625, 10},
        {17626, 11}, {19000, 11}, {19001, 12}, {30000, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(labelFontSizeForWidth(c.width), c.size) << c.width;
        ASSERT_TRUE(computeMainWindowLayout({c.width, 9000.0})) << c.width;
        EXPECT_EQ(computeMainWindowLayout({c.width, 9000.0})->labelFontSize, c.size) << c.width;
    }
}

TEST(MainLayout, SmallestHandledSizeIsLaidOutAndAnythingSmallerIsNot)
{
    // Both limits belong to the handled range, and falling one twip short in either direction is
    // enough to get no layout.
    EXPECT_TRUE(computeMainWindowLayout({11700.0, 6000.0}));
    EXPECT_FALSE(computeMainWindowLayout({11699.0, 6000.0}));
    EXPECT_FALSE(computeMainWindowLayout({11700.0, 5999.0}));
    EXPECT_FALSE(computeMainWindowLayout({0.0, 0.0}));
}

class MainWindowResize : public ::testing::Test {
protected:
    ShellData shell;
    RecordingWindow window;
};

TEST_F(MainWindowResize, MovesTheFormsInOrderThenCentresThePopUps)
{
    // Page 17 adds the one move that depends on the page. It comes after the 14 forms moved on
    // every resize and before the pop-ups are centred.
    shell.CurrentPage = 17;
    MDIForm_Resize(shell, window);
    const QStringList expected {
        "move FRM_VEPConnected", "move ParamTopBar", "move FRM_VEPMenuTop2", "move FRM_VEPMain",
        "move FRM_VEPMap", "move FRM_VEPLambda", "move FrmMisc", "move FRM_VEPDashBoard",
        "move FRM_VEPPortSearch", "move FRM_VEPLanguage", "move FrmCommutatore", "move FrmUpdate",
        "move FrmMatrix", "move FrmFirmware", "move FRM_VEPCommutazione", "center FrmInjSetPopUp",
        "center FrmSeqInj", "center FrmCompensa", "font",
    };
    EXPECT_EQ(window.calls, expected);
    EXPECT_EQ(shell.LabelFontSize, 10);
    EXPECT_EQ(window.rects[ShellForm::FRM_VEPCommutazione], (TwipsRect {120, 990, 15655, 5775}));
}

TEST_F(MainWindowResize, BottomBandFollowsWhereTheHomePageEndedUp)
{
    // A window that keeps the home page 300 twips shorter than asked.
    class ShrinkingWindow final : public ShellWindow {
    public:
        RecordingWindow inner;
        TwipsSize outerSize() const override { return inner.outerSize(); }
        void showForm(ShellForm f) override { inner.showForm(f); }
        void hideForm(ShellForm f) override { inner.hideForm(f); }
        void bringToFront(ShellForm f) override { inner.bringToFront(f); }
        void moveForm(ShellForm f, const TwipsRect& r) override
        {
            TwipsRect placed = r;
            if (f == ShellForm::FRM_VEPMain)
                placed.height -= 300;
            inner.moveForm(f, placed);
        }
        TwipsRect formRect(ShellForm f) const override { return inner.formRect(f); }
        void setFormEnabled(ShellForm f, bool on) override { inner.setFormEnabled(f, on); }
        void centerOverWindow(ShellForm f) override { inner.centerOverWindow(f); }
        void unloadForm(ShellForm f) override { inner.unloadForm(f); }
        void setDisplayTickEnabled(bool on) override { inner.setDisplayTickEnabled(on); }
        void applyFontToWindow() override {}
    } shrinking;
    MDIForm_Resize(shell, shrinking);
    // The home page ends at 990 + 5475 = 6465, and the usual gap of 120 gives 6585. A band placed
    // from the computed layout alone would stay at 6885.
    EXPECT_EQ(shrinking.inner.rects[ShellForm::FRM_VEPDashBoard].top, 6585);
    EXPECT_EQ(shrinking.inner.rects[ShellForm::FrmCommutatore].top, 6585);
    EXPECT_EQ(shrinking.inner.rects[ShellForm::FRM_VEPPortSearch].top, 6585);
}

TEST_F(MainWindowResize, TooSmallAWindowChangesNothing)
{
    // Size 12 fits none of the windows tried here, so a font size written by mistake would show.
    shell.LabelFontSize = 12;
    for (const TwipsSize size : {TwipsSize {11699, 9000}, TwipsSize {16000, 5999}, TwipsSize {0, 0}}) {
        window.size = size;
        MDIForm_Resize(shell, window);
    }
    EXPECT_TRUE(window.calls.isEmpty());
    EXPECT_EQ(shell.LabelFontSize, 12);
}

TEST_F(MainWindowResize, PageSwitchMovesOnlyTheCurrentPagesForm)
{
    // The pages run from -1 to 23 without a gap. Several share a form, such as 3 and 22 or 8 and
    // 19, so a change to one form's move affects each of its pages.
    const struct {
        qint32 page;
        std::optional<ShellForm> form;
    } cases[] {
        {17, ShellForm::FRM_VEPCommutazione}, {22, ShellForm::FRM_VEPDiagnosi}, {3, ShellForm::FRM_VEPDiagnosi},
        {19, ShellForm::FRM_VEPCarburazione}, {8, ShellForm::FRM_VEPCarburazione}, {2, ShellForm::FrmRetta},
        {20, ShellForm::FRM_VEPGestione}, {15, ShellForm::FRM_VEPGestione}, {18, ShellForm::FRM_VEPSensori},
        {21, ShellForm::FRM_VEPLoadSave}, {7, ShellForm::FrmObd}, {16, ShellForm::FRM_VEPMenu},
        {11, ShellForm::FrmError}, {1, ShellForm::FrmLogger}, {5, ShellForm::FrmAutoTuning},
        // Moved by every resize instead, or no page at all.
        {0, std::nullopt}, {6, std::nullopt}, {10, std::nullopt}, {12, std::nullopt}, {13, std::nullopt},
        {14, std::nullopt}, {4, std::nullopt}, {9, std::nullopt}, {-1, std::nullopt}, {23, std::nullopt},
    };
    for (const auto& c : cases) {
        // A new window for each page, so its call list holds nothing from the pages before.
        RecordingWindow w;
        shell.CurrentPage = c.page;
        ResizaFormPese(shell, w);
        if (c.form)
            EXPECT_EQ(w.calls, QStringList {"move " + formName(*c.form)}) << c.page;
        else
            EXPECT_TRUE(w.calls.isEmpty()) << c.page;
    }
}
