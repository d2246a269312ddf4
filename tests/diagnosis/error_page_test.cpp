/*
 * Checks the error list from the dictionary text to the requests it posts. The list's rows come
 * from the lines between two dictionary markers, their states from block 4, and their flags go out
 * as a block 15 patch. Clicks only set marks; tick runs the page's periodic method, which posts at
 * most one request into an empty mailbox, and serve empties it again. A clear goes ahead of a flag
 * change, and the read of the errors has its own two second interval.
 */
#include "diagnosis_fixture.h"

#include "pages/diagnosis/error_page.h"
#include "session/request_codes.h"

#include <QRegularExpression>

namespace {

TEST(ErrorList, AnEntrySplitsIntoATrimmedNameAndThreeStateTextsKeptAsWritten)
{
    // The name ends at the first question mark and is trimmed, while the state texts keep their
    // blanks. In the last case the fourth text and what follows the second question mark are
    // dropped, and missing texts become empty.
    struct Case {
        const char* entry;
        ErrorEntry parsed;
    } cases[] {
        {"Sensor ? ok | open | short", {"Sensor", {" ok ", " open ", " short"}}},
        {"No states", {"No states", {"", "", ""}}},
        {" ? a|b", {"", {" a", "b", ""}}},
        {"N?a|b|c|d?tail", {"N", {"a", "b", "c"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(parseErrorEntry(QString::fromLatin1(c.entry)), c.parsed);
    }
}

TEST(ErrorList, StateTextsByValueAndTheInjectorRow)
{
    // Value 1 picks the second text, 2 the third and others the first. Row 21 differs: there a
    // value from 1 to 8 is an injector number put before the second text, so 5 gives " Inj 5 bad
    // ", while 0 and 9 fall back to the first text.
    const ErrorEntry e {"E", {" ok ", " bad ", " short"}};
    struct Case {
        int row;
        qint32 value;
        const char* text;
    } cases[] {
        {1, 1, " bad "}, {1, 2, " short"}, {1, 0, " ok "}, {1, 3, " ok "}, {1, -1, " ok "},
        {21, 5, " Inj 5 bad "}, {21, 0, " ok "}, {21, 9, " ok "}, {21, 8, " Inj 8 bad "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(errorStateText(e, c.row, c.value), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(errorRowLabel(1), "Err 00");
    EXPECT_EQ(errorRowLabel(12), "Err 11");
    // Labels count from 0 and have two digits, so row 101 with number 100 starts again at 00.
    EXPECT_EQ(errorRowLabel(101), "Err 00");
}

TEST(ErrorList, FlagClicksToggleTheFirstFlagAndSetTheSecondOnlyWithIt)
{
    // Each array gives the new two low bits for the old values 0 to 3. Neither contains 2, so a
    // click never leaves the second flag set without the first: from 0 the second flag's column
    // gives 3, from 3 it gives 1, and switching the first flag off clears both.
    const qint32 column8[] {1, 0, 1, 0};
    const qint32 column7[] {3, 3, 0, 1};
    for (qint32 v = 0; v < 4; ++v) {
        EXPECT_EQ(flaggedValue(ErrorColumn::FirstFlag, v), column8[v]) << v;
        EXPECT_EQ(flaggedValue(ErrorColumn::SecondFlag, v), column7[v]) << v;
        // The ECU's own bits stay.
        EXPECT_EQ(flaggedValue(ErrorColumn::FirstFlag, 0x40 | v), 0x40 | column8[v]);
    }
    EXPECT_FALSE(flaggedValue(ErrorColumn::Name, 0));
}

class ErrorPageTest : public DiagnosisTest {
protected:
    void SetUp() override
    {
        // A complete but outdated section comes first, so the rows are right only if the last pair
        // of markers is used. Row 3 has an empty name and must stay hidden.
        QStringList entries {"x", "[ERROR_ECU_max_255]", "stale", "[END_ERROR_ECU]"};
        entries << "[ERROR_ECU_max_255]";
        for (int r = 1; r <= 24; ++r)
            entries << (r == 3 ? QStringLiteral("?a|b|c") : QStringLiteral("Err%1 ? ok | on | two").arg(r));
        entries << "[END_ERROR_ECU]";
        while (entries.size() < 43)
            entries << "~";
        entries[42] = "Key off";
        loadDictionary(entries);
        ASSERT_TRUE(page.rebuildRows());
    }

    void tick() { result = page.RichiediAggiornamentoErrori(state.link.Connected); }
    void serve() { state.link.PendingRequest = 0; }

    ErrorPage page {state};
    ErrorTickResult result;
};

TEST_F(ErrorPageTest, TheLastMarkersGiveTheRowsAndAMissingMarkerKeepsThem)
{
    ASSERT_EQ(page.rows().size(), 24);
    EXPECT_EQ(page.rows()[0].entry.name, "Err1");
    EXPECT_FALSE(page.rowVisible(3));
    EXPECT_TRUE(page.rowVisible(1));
    state.shell.AccessLevel = AccessLevelStandard;
    EXPECT_FALSE(page.rowVisible(24));
    state.shell.AccessLevel = AccessLevelAdvanced;
    EXPECT_TRUE(page.rowVisible(24));

    // Both markers exist but the end stands before the start: that counts as found, with an empty
    // list, unlike the missing markers below, which return false.
    loadDictionary({"[END_ERROR_ECU]", "[ERROR_ECU_max_255]", "a?b"});
    EXPECT_TRUE(page.rebuildRows());
    EXPECT_TRUE(page.rows().isEmpty());
    loadDictionary({"nothing"});
    EXPECT_FALSE(page.rebuildRows());
    EXPECT_TRUE(page.rows().isEmpty());
}

TEST_F(ErrorPageTest, StatesFollowBlockFourOnlyWhenItsReplyChanged)
{
    EcuBlock& b4 = state.link.EcuBlocks[EcuBlockIndex::ErrorList];
    EXPECT_FALSE(page.showErrorStates()); // nothing read yet
    // Value 0 is the first state of row 1 and value 32 its second. Value 20 belongs to row 21, the
    // injector row, so its 5 names injector 5.
    b4.Values[0] = 1;
    b4.Values[32] = 2;
    b4.Values[20] = 5;
    b4.LastReply = "r1";
    EXPECT_TRUE(page.showErrorStates());
    EXPECT_EQ(page.rows()[0].first, " on ");
    EXPECT_EQ(page.rows()[0].second, " two");
    EXPECT_EQ(page.rows()[20].first, " Inj 5 on ");
    // The value changes but LastReply does not, so the page keeps what it shows; the reply text
    // alone decides whether the cells are filled again.
    b4.Values[0] = 0;
    EXPECT_FALSE(page.showErrorStates());
    EXPECT_EQ(page.rows()[0].first, " on ");
    // A rebuild forgets the shown reply, so the next refresh fills again.
    ASSERT_TRUE(page.rebuildRows());
    EXPECT_TRUE(page.showErrorStates());
    EXPECT_EQ(page.rows()[0].first, " ok ");
    // A short block leaves the cells it does not reach.
    b4.Values.resize(10);
    // With ten values left, index 32 is out of reach, and the second state of row 1 keeps its
    // earlier text.
    b4.LastReply = "r2";
    EXPECT_TRUE(page.showErrorStates());
    EXPECT_EQ(page.rows()[0].second, " two");
    page.clearStates();
    EXPECT_EQ(page.rows()[0].second, " ok ");
}

TEST_F(ErrorPageTest, ReadsAreDueEveryTwoSecondsAndWaitForAnEmptyMailbox)
{
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_READ_ERRORS);
    serve();
    int posts = 1;
    // Exactly 2.0 s after a post is not yet enough, so with steps of 0.1 s the next one comes at
    // 2.1 s. The fourth would fall at 6.3 s, after the loop has ended.
    for (int i = 0; i < 60; ++i) { // 6 s of ticks
        clock.advance(100'000);
        tick();
        if (state.link.PendingRequest == REQ_READ_ERRORS) {
            ++posts;
            serve();
        }
    }
    EXPECT_EQ(posts, 3); // at 0, 2.1 and 4.2 s: 2 s after the previous post
    // The read falls due behind a foreign request. It must not be lost: the next tick after serve
    // posts it without further time passing.
    state.link.PendingRequest = 99;
    clock.advance(3'000'000);
    tick();
    EXPECT_EQ(state.link.PendingRequest, 99);
    serve();
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_READ_ERRORS);
}

TEST_F(ErrorPageTest, FlagClicksPostOneBlockFifteenPatchFromThePresentValue)
{
    // The first tick is used up by the read that is due at once. As the clock then stands still,
    // later ticks are free for the flag write.
    tick();
    serve(); // the first read
    setValue(EcuBlockIndex::ExtendedSettings, errorFlagParameter(2), 0x41);
    page.clickGrid(2, ErrorColumn::SecondFlag, state.link.Connected);
    page.clickGrid(2, ErrorColumn::FirstFlag, state.link.Connected);
    EXPECT_EQ(page.PendingFlagValue, 0x40);
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_BLK15);
    EXPECT_EQ(state.requests.Block15Patches, (QList<ParamPatch> {{0x40, 16, 0}}));
    EXPECT_FALSE(page.gridMarked());
    serve();
    // A click elsewhere cancels; a row that block 15 lacks posts nothing.
    page.clickGrid(2, ErrorColumn::FirstFlag, state.link.Connected);
    page.clickGrid(2, ErrorColumn::Name, state.link.Connected);
    tick();
    EXPECT_EQ(state.link.PendingRequest, 0);
    state.link.EcuBlocks[EcuBlockIndex::ExtendedSettings].Values.resize(20);
    page.clickGrid(8, ErrorColumn::FirstFlag, state.link.Connected);
    EXPECT_FALSE(page.gridMarked());
}

TEST_F(ErrorPageTest, ClearNeedsTheKeyOnAndHoldsAFlagChangeBackUntilServed)
{
    // The read posted here keeps the mailbox busy, so both marks have to survive the next tick.
    tick();
    // Pending request: the clear mark waits, a flag click behind it too.
    page.clickClear(state.link.Connected);
    page.clickGrid(1, ErrorColumn::FirstFlag, state.link.Connected);
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_READ_ERRORS);
    serve();
    // Bit 0 is the key. The clear is posted first and the flag change stays marked until a later
    // tick finds the mailbox empty again.
    setValue(EcuBlockIndex::LiveData, 37, 0x01);
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_CLEAR_ERRORS);
    EXPECT_TRUE(page.gridMarked());
    serve();
    tick();
    EXPECT_EQ(state.link.PendingRequest, REQ_WRITE_BLK15);
    serve();
    // 0x10 has bit 0 clear, so the key counts as off: the page shows an error, drops the mark and
    // posts nothing.
    setValue(EcuBlockIndex::LiveData, 37, 0x10);
    page.clickClear(state.link.Connected);
    tick();
    EXPECT_EQ(state.link.PendingRequest, 0);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "Key off");
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Critical);
    EXPECT_FALSE(page.clearMarked());
}

TEST_F(ErrorPageTest, TheHistoryMarkOpensTheViewerOnceWhateverIsPending)
{
    state.link.PendingRequest = 99;
    page.clickHistory();
    tick();
    EXPECT_TRUE(result.openViewer);
    tick();
    EXPECT_FALSE(result.openViewer);
}

}

namespace {

class ShippedErrorList : public DiagnosisTest {};

// The injector row joins " Inj ", the number and its text without a blank
// of its own: the shipped text brings it, in every language.
TEST_F(ShippedErrorList, TheInjectorRowReadsAsWords)
{
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        ASSERT_NO_FATAL_FAILURE(loadShippedDictionary(language));
        const auto list = readErrorList(state.language.LanguageDictionary, language);
        ASSERT_TRUE(list);
        ASSERT_GE(list->size(), InjectorErrorRow);
        // The list counts from 0 while errorStateText takes rows from 1, hence the two forms of
        // the same row. Value 2 stands for injector 2.
        const QString text = errorStateText((*list)[InjectorErrorRow - 1], InjectorErrorRow, 2);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^ Inj 2 \\S")).match(text).hasMatch()) << text.toStdString();
    }
}

}
