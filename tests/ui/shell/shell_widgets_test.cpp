/*
 * Checks the button bars, search banner and connection box around the program's pages, then the
 * button modes and twips arithmetic apart from them. The widget tests share a fixture that loads a
 * small dictionary from a temporary folder into the program state and sets a recording window as
 * the main form, which notes the page numbers that presses ask for. Where one widget acts on
 * another, the test first registers the target in state.forms. Blinking and sweeping are driven by
 * calling the tick methods directly, so no test waits for a timer.
 */
#include "editions/edition.h"
#include "link/ecu_block.h"
#include "link/map_data.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "support/test_program.h"
#include "ui/controls/lv_button.h"
#include "ui/controls/twips_geometry.h"
#include "ui/shell/frm_vepconnected.h"
#include "ui/shell/frm_vepmenutop.h"
#include "ui/shell/frm_vepmenutop2.h"
#include "ui/shell/frm_vepmenutopex.h"
#include "ui/shell/frm_vepportsearch.h"
#include "support/recording_window.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The widgets under test are locals with client as parent, so they are destroyed first and client
// never deletes a stack object. The program state comes from a base class and outlives both.
class ShellWidgets : public ::testing::Test, protected TestProgram {
protected:
    ShellWidgets()
    {
        state.forms.MDIFrm = &pages;
        // Positions matter as much as texts here. The filler stops at 60 entries so that the first
        // marker lands at 60 with captions at 61 to 69, and the second at 70 with captions from
        // 71; one entry more would shift them all.
        QStringList entries {"TORVIN OBD"};
        while (entries.size() < 60)
            entries << QString("entry %1").arg(entries.size());
        entries[48] = "Searching for the ECU";
        entries[50] = "STOP";
        entries << "[Start_VEP_FRM_MENU]"; // 60
        for (int i = 1; i <= 9; ++i)
            entries << QString("Menu %1").arg(i);
        entries << "[Start_VEP_FRM_MTOP]"; // 70
        for (int i = 0; i < 8; ++i)
            entries << QString("Param %1").arg(i);
        writeDictionary(entries);
    }

    // Kept out of the constructor because ASSERT macros need a function returning void. A failed
    // open returns from this helper only, and its caller carries on. A second call truncates the
    // files and loads the new entries.
    void writeDictionary(const QStringList& entries)
    {
        QFile dict(dir.filePath("dmx.diz"));
        ASSERT_TRUE(dict.open(QIODevice::WriteOnly));
        dict.write("###\r\n#English&1&EN\r\n");
        for (const QString& e : entries)
            dict.write(e.toLatin1() + "\r\n");
        // Both files are closed before loading, so that buffered text is on disk when
        // LoadDizionario opens them by path.
        dict.close();
        QFile con(dir.filePath("dmx.con"));
        ASSERT_TRUE(con.open(QIODevice::WriteOnly));
        con.write("0\r\n");
        con.close();
        ClsLingue& d = state.language.LanguageDictionary;
        d.setPathDizionario(dict.fileName());
        d.setPathAttualeLingua(con.fileName());
        d.LoadDizionario();
    }

    QTemporaryDir dir;
    RecordingWindow pages;
    QWidget client;
};

}

// Buttons 0 to 6 take entries 61 to 67. The last one passes over entry 68, Menu 8, and takes Menu
// 9.
TEST_F(ShellWidgets, MainBarCaptionsComeFromItsMarkerSkippingTheExitTitle)
{
    FRM_VEPMenuTop2 bar(state, &client);
    const QStringList expected {"Menu 1", "Menu 2", "Menu 3", "Menu 4", "Menu 5", "Menu 6", "Menu 7", "Menu 9"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bar.button(i)->caption(), expected[i]) << i;
}

// The marker is at 70, so the first caption is at 71. With no marker the position ends up as if
// one stood at UboundVoci + 1, and CaricaLingua has to run again to notice the new dictionary.
TEST_F(ShellWidgets, ParameterBarFindsItsFirstCaptionEntry)
{
    FRM_VEPMenuTopEx bar(state, &client);
    EXPECT_EQ(bar.PosLingua(), 71);
    writeDictionary({"TORVIN OBD", "no markers"});
    bar.CaricaLingua();
    EXPECT_EQ(bar.PosLingua(), state.language.LanguageDictionary.UboundVoci() + 2);
}

// Parameter button 3 asks for page 20. The main bar's press then moves the parameter bar back to
// its button 0, and 17 is recorded once, so the main bar adds no page request of its own.
TEST_F(ShellWidgets, MainBarButtonZeroPressesTheParameterBarsFirstButton)
{
    FRM_VEPMenuTop2 mainBar(state, &client);
    FRM_VEPMenuTopEx paramBar(state, &client);
    state.forms.FRM_VEPMenuTop2 = &mainBar;
    state.forms.ParamTopBar = &paramBar;
    paramBar.BUT_Menu_Click(3);
    mainBar.button(0)->click();
    EXPECT_TRUE(mainBar.button(0)->value());
    EXPECT_TRUE(paramBar.button(0)->value());
    EXPECT_FALSE(paramBar.button(3)->value());
    EXPECT_EQ(pages.pages, (QList<int> {20, 17}));
}

TEST_F(ShellWidgets, ClickingTheSelectedButtonKeepsItSelectedAndSwitchesAgain)
{
    FRM_VEPMenuTop2 bar(state, &client);
    bar.button(4)->click();
    bar.button(4)->click();
    EXPECT_TRUE(bar.button(4)->value());
    for (int i : {0, 1, 2, 3, 5, 6, 7})
        EXPECT_FALSE(bar.button(i)->value());
    EXPECT_EQ(pages.pages, (QList<int> {10, 10}));
    bar.BUT_Menu_Click(8); // outside the bar: nothing selected, no page
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(bar.button(i)->value());
    EXPECT_EQ(pages.pages.size(), 2);
}

// The same button leads to three pages: 19 with the simplified flag alone, 2 once the correction
// flag joins it, and 12 with neither. A choice stored when the bar was built would repeat one
// page.
TEST_F(ShellWidgets, MapButtonReadsTheDescriptorAtThePress)
{
    FRM_VEPMenuTopEx bar(state, &client);
    state.map.MapDescriptor[MapDescriptorFlagsByte] = char(MapFlagSimplifiedMap);
    bar.BUT_Menu_Click(2);
    state.map.MapDescriptor[MapDescriptorFlagsByte] = char(MapFlagSimplifiedMap | MapFlagCorrectionLine);
    bar.BUT_Menu_Click(2);
    state.map.MapDescriptor[MapDescriptorFlagsByte] = 0;
    bar.BUT_Menu_Click(2);
    EXPECT_EQ(pages.pages, (QList<int> {19, 2, 12}));
}

// Button 7 takes the place of the hidden button 5, yet a call with index 5 still opens page 7.
// isVisibleTo is used because the client is never shown, which would make isVisible false for
// both.
TEST_F(ShellWidgets, SecondEditionBarStillOpensTheObdPageByCode)
{
    FRM_VEPMenuTop bar(state, &client);
    bar.VisualizzaIlGiusto();
    EXPECT_FALSE(bar.button(5)->isVisibleTo(&bar));
    EXPECT_TRUE(bar.button(7)->isVisibleTo(&bar));
    bar.BUT_Menu_Click(5);
    EXPECT_EQ(pages.pages, QList<int> {7});
    EXPECT_EQ(bar.button(7)->geometry().x(), bar.button(5)->geometry().x());
}

// Each tick moves the selected button to the next colour, and the third gives 0, the colour the
// unselected button keeps throughout.
TEST_F(ShellWidgets, FreshParameterBarBlinksItsFirstButton)
{
    FRM_VEPMenuTopEx bar(state, &client);
    EXPECT_TRUE(bar.button(0)->value());
    const quint32 expected[] {0xFF, 0x70B0FF, 0};
    for (quint32 colour : expected) {
        bar.blinkTick();
        EXPECT_EQ(bar.button(0)->foreColor(), colour);
        EXPECT_EQ(bar.button(1)->foreColor(), 0u);
    }
}

TEST_F(ShellWidgets, BarsRescaleFromTheirDesignWithFontsRoundedHalfToEven)
{
    FRM_VEPMenuTop2 bar(state, &client);
    // Qt holds back resize events for hidden widgets, so both must be shown before the resizes can
    // lay out the buttons.
    client.show();
    bar.show();
    bar.resize(800, 50); // design 12000 x 750 twips
    EXPECT_EQ(bar.button(7)->geometry(), twipsToPixelRect({10478, 68, 1455, 615}));
    EXPECT_EQ(bar.button(0)->font().pointSizeF(), 10.0); // 9.75 at ratio 1
    // Only the width doubles, and the font follows it: 9.75 x 2 = 19.5, then 20. Starting from the
    // rounded 10 would also give 20, but button 1 must sit at 3110 twips, 207 px.
    bar.resize(1600, 50);
    EXPECT_EQ(bar.button(0)->font().pointSizeF(), 20.0); // 19.5 goes to the even 20
    EXPECT_EQ(bar.button(1)->geometry().x(), twipsToPixelRect({1555 * 2.0, 0, 1, 1}).x());
}

TEST_F(ShellWidgets, EscapeOnABarSelectsTheStartMenu)
{
    FRM_VEPMenuTop2 bar(state, &client);
    QTest::keyClick(&bar, Qt::Key_Escape);
    EXPECT_EQ(pages.pages, QList<int> {16});
}

// The bar runs through 51 values, 0 to 50: tick 50 fills it, tick 51 empties it and tick 52 starts
// again at 1.
TEST_F(ShellWidgets, BannerSweepsFullForOneTickOfFiftyOne)
{
    FRM_VEPPortSearch banner(state, &client);
    EXPECT_EQ(banner.BUT_STOP()->caption(), "STOP");
    EXPECT_EQ(banner.LAB_MSG()->text(), "Searching for the ECU");
    QList<int> values;
    for (int i = 0; i < 52; ++i) {
        banner.tmrTick();
        values << banner.PRG()->value();
    }
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[49], 50);
    EXPECT_EQ(values[50], 0);
    EXPECT_EQ(values[51], 1);
    EXPECT_EQ(values.count(50), 1);
}

// The second click must leave LinkLost at 1, so stopping may neither count nor toggle.
TEST_F(ShellWidgets, BannerStopGivesTheSearchUp)
{
    FRM_VEPPortSearch banner(state, &client);
    banner.BUT_STOP()->click();
    banner.BUT_STOP()->click();
    EXPECT_EQ(state.session.LinkLost, 1);
}

TEST_F(ShellWidgets, BannerOperationsOfTheConnection)
{
    FRM_VEPPortSearch banner(state, &client);
    client.show();
    banner.Show();
    EXPECT_TRUE(banner.isVisible());
    banner.SetTmrEnabled(true);
    EXPECT_TRUE(banner.tmrEnabled());
    banner.SetLabMsg("ECU found");
    EXPECT_EQ(banner.LAB_MSG()->text(), "ECU found");
    banner.FillPrg();
    EXPECT_EQ(banner.PRG()->value(), 50);
    banner.SetPrgVisible(false);
    EXPECT_FALSE(banner.PrgVisible());
    banner.SetTmrEnabled(false);
    banner.Hide();
    EXPECT_FALSE(banner.tmrEnabled());
    EXPECT_FALSE(banner.isVisible());
}

// The picture works through the main bar registered in state.forms, hence button 4 and its page
// 10. Home asks for page 16 and leaves button 4 pressed.
TEST_F(ShellWidgets, ConnectionBoxOpensSettingsAndHome)
{
    FRM_VEPConnected box(state, &client);
    FRM_VEPMenuTop2 mainBar(state, &client);
    state.forms.FRM_VEPMenuTop2 = &mainBar;
    client.show();
    box.show();
    QTest::mouseClick(box.IMG(), Qt::LeftButton);
    EXPECT_TRUE(mainBar.button(4)->value());
    box.BUT_HOME()->click();
    EXPECT_EQ(pages.pages, (QList<int> {10, 16}));
    EXPECT_TRUE(mainBar.button(4)->value()); // Home leaves the bar's selection
}

// Pictures 0 to 6 exist; asking for 7 must leave 6 as the one shown.
TEST_F(ShellWidgets, ConnectionBoxShowsEachStatePicture)
{
    FRM_VEPConnected box(state, &client);
    for (int p = 0; p < 7; ++p) {
        box.ShowStatePicture(p);
        EXPECT_EQ(box.shownPicture(), p);
        EXPECT_FALSE(box.IMG()->pixmap().isNull()) << p;
    }
    box.ShowStatePicture(7);
    EXPECT_EQ(box.shownPicture(), 6);
}

TEST(LvButtonModes, CheckStaysDownOptionStaysSelectedCommandDoesNeither)
{
    QWidget parent;
    LvButton command(&parent, LvButton::Mode::Command);
    LvButton check(&parent, LvButton::Mode::Check);
    // The two option buttons get a parent of their own, apart from the command and check buttons,
    // so b's click is seen to release a.
    QWidget group(&parent);
    LvButton a(&group, LvButton::Mode::Option);
    LvButton b(&group, LvButton::Mode::Option);
    command.click();
    EXPECT_FALSE(command.value());
    check.click();
    EXPECT_TRUE(check.value());
    check.click();
    EXPECT_FALSE(check.value());
    a.click();
    EXPECT_TRUE(a.value());
    a.click();
    EXPECT_TRUE(a.value());
    b.click();
    EXPECT_FALSE(a.value());
    EXPECT_TRUE(b.value());
}

// sendEvent delivers at once, so the reports are complete without an event loop or a real pointer.
TEST(LvButtonModes, PointerEnteringAndLeavingIsReported)
{
    LvButton button(nullptr, LvButton::Mode::Command);
    QList<bool> reports;
    QObject::connect(&button, &LvButton::mouseOnButton, [&](bool on) { reports << on; });
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&button, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_EQ(reports, (QList<bool> {true, false}));
}

TEST(TwipsGeometry, PixelsAndPointsRoundHalfToEven)
{
    // 337.5 twips is 22.5 px, 112.5 twips 7.5 px.
    EXPECT_EQ(twipsToPixelRect({337.5, 112.5, 1500, 15}), QRect(22, 8, 100, 1));
    EXPECT_EQ(pixelRectToTwips(QRect(8, 8, 90, 50)), (TwipsRect {120, 120, 1350, 750}));
    // 10.5 and 11.5 are the telling ties: they go to 10 and 12, where rounding halves up would
    // give 11 and 12. 18 x 0.75 = 13.5 goes to 14.
    const struct {
        double design;
        double ratio;
        double points;
    } cases[] {{9.75, 1.0, 10}, {14.25, 1.0, 14}, {10.5, 1.0, 10}, {11.5, 1.0, 12}, {9.75, 2.0, 20}, {18, 0.75, 14}};
    for (const auto& c : cases)
        EXPECT_EQ(scaledFontPoints(c.design, c.ratio), c.points) << c.design << " x " << c.ratio;
}

TEST(TwipsGeometry, DesignLayoutPlacesFromTheDesignEveryTime)
{
    QWidget form;
    QLabel label(&form);
    QFont font = label.font();
    font.setPointSizeF(9.75);
    label.setFont(font);
    // 3000 x 1500 twips is 200 x 100 px, so that size is ratio 1 and must give back the design
    // position exactly after each odd size.
    DesignLayout layout({3000, 1500});
    layout.add(&label, {300, 150, 1500, 300}, 9.75);
    for (int pass = 0; pass < 3; ++pass) {
        layout.apply(QSize(133, 67)); // an odd size that would drift if scaled step by step
        layout.apply(QSize(200, 100));
    }
    EXPECT_EQ(label.geometry(), QRect(20, 10, 100, 20));
    EXPECT_EQ(label.font().pointSizeF(), 10.0);
    layout.apply(QSize(400, 200), false); // places only
    EXPECT_EQ(label.geometry(), QRect(40, 20, 200, 40));
    // Without font scaling the label has the design's 9.75, neither the 10 left by the earlier
    // passes nor a doubled size.
    EXPECT_EQ(label.font().pointSizeF(), 9.75);
}
