/*
 * Checks the helpers that pages share: result texts for ECU command codes, the adaptivity flags
 * read from block 2, and the staging of an adaptive preset. The first two read the program state
 * that the fixture fills, through the dictionary and the ECU blocks. ApplyAdaptivePreset instead
 * writes into two patch lists and a descriptor copy handed in by the caller, and reports a refusal
 * through the prompts. Its tests check both that a good preset lands in the right places and that
 * a bad one changes none of them.
 */
#include "session/adaptive_preset.h"
#include "session/page_helpers.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

namespace {

class PageHelpers : public ShellStateTest {
protected:
    void loadResultMessages()
    {
        // The section marker sits at entry 2, so E0 is entry 3 and the number in each text is its
        // offset after the marker. An expected text therefore names the very entry that was read.
        QStringList entries {"TORVIN OBD", "~", "[VEP_Err2]"};
        for (int i = 0; i < 12; ++i)
            entries << QString("E%1").arg(i);
        loadDictionary(entries);
    }
};

}

TEST_F(PageHelpers, ResultMessagesOfTheSpecialCommandCodes)
{
    loadResultMessages();
    const ClsLingue& d = state.language.LanguageDictionary;
    // The alt value goes to all three selectors at once. Codes 0xFD, 0xFC and 0xFA keep their
    // first line and switch the second, as in E2 with E3 or E4. Codes outside 0xFA to 0xFF give an
    // empty text.
    const struct {
        quint8 code;
        bool alt;
        QString text;
    } cases[] {
        {0xFF, false, "E0"},       {0xFE, false, "E1"},       {0xFD, false, "E2\r\nE3"},
        {0xFD, true, "E2\r\nE4"},  {0xFC, false, "E5\r\nE6"}, {0xFC, true, "E5\r\nE7"},
        {0xFB, true, "E8"},        {0xFA, false, "E9\r\nE10"}, {0xFA, true, "E9\r\nE11"},
        {0x00, true, ""},          {0x80, true, ""},          {0xF9, true, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EcuResultMessage(d, c.code, c.alt, c.alt, c.alt), c.text) << int(c.code);
    // Each selector picks only its own code's second line.
    EXPECT_EQ(EcuResultMessage(d, 0xFD, false, true, true), "E2\r\nE3");
}

TEST_F(PageHelpers, ResultMessagesWithoutTheSectionAreEmpty)
{
    // Without the marker there is no start to count from, so even a code that has a message must
    // give an empty text instead of a neighbouring entry.
    loadDictionary({"TORVIN OBD", "E0", "E1"});
    for (int code = 0; code < 256; ++code)
        EXPECT_TRUE(EcuResultMessage(state.language.LanguageDictionary, quint8(code), true, true, true).isEmpty());
}

TEST_F(PageHelpers, AdaptivityFlagTests)
{
    // The source counts as enabled when 0x04 or 0x08 is set in the flags. Adaptivity counts as
    // running when 0x20 is set there or 0x10 in the map flags. The last row sets the neighbouring
    // low bits, 0x03 and 0x0F, and expects neither answer.
    const struct {
        qint32 flags;
        qint32 mapFlags;
        bool sourceEnabled;
        bool running;
    } cases[] {
        {0x00, 0x00, false, false}, {0x04, 0x00, true, false}, {0x08, 0x00, true, false},
        {0x20, 0x00, false, true},  {0x00, 0x10, false, true}, {0x2C, 0x10, true, true},
        {0x03, 0x0F, false, false},
    };
    for (const auto& c : cases) {
        value(2, 2) = c.flags;
        value(2, 5) = c.mapFlags;
        EXPECT_EQ(IsAdaptiveSourceEnabled(state), c.sourceEnabled) << c.flags;
        EXPECT_EQ(IsAdaptivityRunning(state), c.running) << c.flags << " " << c.mapFlags;
    }
}

TEST_F(PageHelpers, AdaptivityFlagTestsAnswerTrueWithoutBlockTwo)
{
    // Two ways of lacking the data are tried: block 2 present but with no values, then no blocks
    // at all. Both must be caught before an index is used.
    state.link.EcuBlocks[2].Values.clear();
    EXPECT_TRUE(IsAdaptiveSourceEnabled(state));
    EXPECT_TRUE(IsAdaptivityRunning(state));
    state.link.EcuBlocks.clear();
    EXPECT_TRUE(IsAdaptiveSourceEnabled(state));
    EXPECT_TRUE(IsAdaptivityRunning(state));
}

TEST_F(PageHelpers, AdaptivePresetIsStagedIntoTheThreeTargets)
{
    AdaptivePreset preset {};
    // Each entry holds 100 plus its own index, so a value found in a target tells which entry it
    // came from.
    for (int i = 0; i < AdaptivePresetSize; ++i)
        preset[std::size_t(i)] = 100 + i;
    QList<ParamPatch> block3 = emptyPatchList();
    QList<ParamPatch> block14 = emptyPatchList();
    QByteArray descriptor;
    for (int i = 0; i < 16; ++i)
        descriptor.append(char(0xA0 + i));
    QByteArray edit(16, '\0');

    ASSERT_TRUE(ApplyAdaptivePreset(preset, {block3, block14, descriptor, edit}, prompts, "T"));
    // Entry 19 is paired with 49 and entry 17 with 51, in that order. Below, entries 0 to 14 go to
    // 30 to 44, and entry 15 goes to 1.
    EXPECT_EQ(block3, (QList<ParamPatch> {{119, 49, 0}, {117, 51, 0}}));
    ASSERT_EQ(block14.size(), 16);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(block14[i], (ParamPatch {100 + i, 30 + i, 0}));
    EXPECT_EQ(block14[15], (ParamPatch {115, 1, 0}));
    // The edit buffer started as zeros, so the other fourteen bytes must have been copied from the
    // descriptor. Entry 18 replaces byte 12 and entry 16 replaces byte 13.
    QByteArray expected = descriptor;
    expected[12] = char(118);
    expected[13] = char(116);
    EXPECT_EQ(edit, expected);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(PageHelpers, AdaptivePresetThatDoesNotFitADescriptorByteStagesNothing)
{
    // Entries 16 and 18 are the ones stored in a single descriptor byte, so they must lie in 0 to
    // 255. 256 and -1 are the nearest values outside that range.
    for (const auto& [index, bad] : {std::pair {16, 256}, {18, -1}, {16, -5}, {18, 1000}}) {
        AdaptivePreset preset = DefaultMapAdaptivePreset;
        preset[std::size_t(index)] = bad;
        QList<ParamPatch> block3 = emptyPatchList();
        QList<ParamPatch> block14 = emptyPatchList();
        const QByteArray descriptor(16, '\x11');
        QByteArray edit(16, '\x22');
        prompts.shown.clear();

        EXPECT_FALSE(ApplyAdaptivePreset(preset, {block3, block14, descriptor, edit}, prompts, "TORVIN OBD"));
        // The range check has to come before any staging: a refused preset leaves both lists and
        // the edit bytes as they were, not half filled.
        EXPECT_EQ(block3, emptyPatchList());
        EXPECT_EQ(block14, emptyPatchList());
        EXPECT_EQ(edit, QByteArray(16, '\x22'));
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_TRUE(prompts.shown[0].text.contains("Config error"));
    }
    EXPECT_TRUE(isValidAdaptivePreset(DefaultObdAdaptivePreset));
}
