/*
 * Checks the menu bar rules without a window. A MenuBarModel holds which button is selected and
 * the colour its caption has reached, so those tests call select or blink and then read value or
 * foreColour back. The remaining rules are plain functions of the bar kind and button index: the
 * page a press leads to, a button's place, its visibility and its caption's offset. For the map
 * button the target page also depends on descriptor flags passed in with the press.
 */
#include "shell/menu_bar.h"

#include <gtest/gtest.h>

TEST(MenuBar, PressingSelectsExactlyThatButton)
{
    MenuBarModel bar(MenuBarKind::MainBar);
    bar.select(3);
    // The whole row is checked, not just button 3, so a second button left selected would fail
    // too.
    for (int i = 0; i < MenuButtonCount; ++i)
        EXPECT_EQ(bar.value(i), i == 3) << i;
    bar.select(3); // pressing the selected button keeps it selected
    EXPECT_TRUE(bar.value(3));
    // An index outside 0 to 7 clears the selection rather than leaving the old one. The first pass
    // starts with button 3 selected, so -1 has something to clear; 8 is the first index past the
    // end.
    for (int outside : {-1, 8, 32767}) {
        bar.select(outside);
        for (int i = 0; i < MenuButtonCount; ++i)
            EXPECT_FALSE(bar.value(i)) << outside << " " << i;
    }
}

TEST(MenuBar, ParameterBarsStartWithButtonZeroSelectedAndTheMainBarWithNone)
{
    EXPECT_EQ(MenuBarModel(MenuBarKind::MainBar).values(), (std::array<bool, 8> {}));
    for (MenuBarKind kind : {MenuBarKind::ParamBarFirst, MenuBarKind::ParamBarSecond}) {
        const MenuBarModel bar(kind);
        EXPECT_TRUE(bar.value(0));
        for (int i = 1; i < MenuButtonCount; ++i)
            EXPECT_FALSE(bar.value(i));
    }
}

TEST(MenuBar, SelectedCaptionBlinksBlackRedOrangeAndOthersStayBlack)
{
    MenuBarModel bar(MenuBarKind::ParamBarFirst);
    // The caption starts at 0 and blink runs before the first check, so the first expected colour
    // is 0xFF. The fourth call shows the cycle of three starting over.
    const quint32 expected[] {0xFF, 0x70B0FF, 0, 0xFF};
    for (quint32 colour : expected) {
        bar.blink();
        EXPECT_EQ(bar.foreColour(0), colour);
        EXPECT_EQ(bar.foreColour(1), 0u);
    }
    // A colour outside the cycle leads back to 0, from where blinking can go on.
    EXPECT_EQ(nextBlinkColour(0x123456), 0u);
}

TEST(MenuBar, MainBarButtonsLeadToTheirPages)
{
    using K = MenuNavigation::Kind;
    EXPECT_EQ(menuNavigation(MenuBarKind::MainBar, 0, 0), (MenuNavigation {K::ParamBarButton0, -1}));
    // Entry 0 is a filler that keeps the indices aligned with the buttons: button 0 opens the
    // parameter bar instead of a page and is checked above.
    const qint32 pages[] {-1, 0, 5, 11, 10, 21, 13, 1};
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(menuNavigation(MenuBarKind::MainBar, i, 0), (MenuNavigation {K::Page, pages[i]})) << i;
    EXPECT_EQ(menuNavigation(MenuBarKind::MainBar, 8, 0).kind, K::None);
    EXPECT_EQ(menuNavigation(MenuBarKind::MainBar, -1, 0).kind, K::None);
}

TEST(MenuBar, ParameterBarButtonsLeadToTheirPagesInBothEditions)
{
    const qint32 pages[] {17, 18, 12, 20, 14, 7, 22, 6};
    for (MenuBarKind kind : {MenuBarKind::ParamBarFirst, MenuBarKind::ParamBarSecond}) {
        for (int i = 0; i < 8; ++i) {
            const MenuNavigation nav = menuNavigation(kind, i, 0);
            EXPECT_EQ(nav.kind, MenuNavigation::Kind::Page);
            EXPECT_EQ(nav.page, pages[i]) << i;
        }
    }
}

TEST(MenuBar, MapButtonFollowsTheDescriptorFlagsAtThePress)
{
    const struct {
        quint8 flags;
        // Bit 0x04 is tested before 0x08, so 0x0C gives page 2 and not 19. 0xF3 sets all the bits
        // except these two and still gives 12, which shows that the others are ignored.
        qint32 page;
    } cases[] {{0x00, 12}, {0x04, 2}, {0x08, 19}, {0x0C, 2}, {0xF3, 12}, {0xFF, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(mapPageFromDescriptor(c.flags), c.page) << int(c.flags);
        EXPECT_EQ(menuNavigation(MenuBarKind::ParamBarFirst, 2, c.flags).page, c.page);
    }
}

TEST(MenuBar, ButtonPlacesOfTheThreeBars)
{
    EXPECT_EQ(menuButtonDesignRect(MenuBarKind::MainBar, 7), (TwipsRect {10478, 68, 1455, 615}));
    EXPECT_EQ(menuButtonDesignRect(MenuBarKind::ParamBarFirst, 6), (TwipsRect {10343, 75, 1455, 615}));
    EXPECT_EQ(menuButtonDesignRect(MenuBarKind::ParamBarFirst, 7), (TwipsRect {8903, 60, 1455, 615}));
    EXPECT_EQ(menuButtonDesignRect(MenuBarKind::ParamBarSecond, 5), (TwipsRect {8535, 60, 1635, 615}));
    EXPECT_EQ(menuButtonDesignRect(MenuBarKind::ParamBarSecond, 0), (TwipsRect {180, 75, 1635, 615}));
}

TEST(MenuBar, SecondEditionParameterBarHidesTheObdButton)
{
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(paramButtonVisible(MenuBarKind::ParamBarFirst, i)) << i;
        EXPECT_EQ(paramButtonVisible(MenuBarKind::ParamBarSecond, i), i != 5) << i;
    }
}

TEST(MenuBar, MainBarCaptionsSkipTheStartMenusExitTitle)
{
    // Offsets run one ahead of the button index up to button 6. Button 7 then takes 9, because
    // offset 8 is the title being skipped.
    const int offsets[] {1, 2, 3, 4, 5, 6, 7, 9};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mainBarCaptionOffset(i), offsets[i]);
    EXPECT_EQ(menuBarMarker(MenuBarKind::MainBar), "[Start_VEP_FRM_MENU]");
    EXPECT_EQ(menuBarMarker(MenuBarKind::ParamBarSecond), "[Start_VEP_FRM_MTOP]");
}
