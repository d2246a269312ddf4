/*
 * Exercises the object that stages parameter patches for ECU blocks and posts the write request
 * for them. Link, patch lists and refresh flag belong to the fixture and are shared with that
 * object, so a test can set them directly and read the outcome from them. A post succeeds while
 * PendingRequest is 0; otherwise it is refused, the refusal is counted and nothing is staged. The
 * last test checks separately whether values fit their fields.
 */
#include "pages/changeover/settings_edits.h"

#include "link/link_data.h"
#include "session/request_codes.h"
#include "link/request_data.h"
#include "forms/forms.h"

#include <gtest/gtest.h>

namespace {

struct SettingsEditsTest : ::testing::Test {
    LinkData link;
    Forms forms;
    RequestData requests;
    bool refreshing = false;
    int refusals = 0;
    // Members are constructed in declaration order, so edits has to stay below the objects and the
    // flag it is built from.
    SettingsEdits edits {link, forms.FrmUpdate, requests, refreshing, [this] { ++refusals; }};
    // What the page showed: an earlier generation than the connected one.
    const ConnectedEcu madeFrom {{QByteArrayLiteral("id"), {1, 2}}, 3};

    // The order is what the list column of the write cases counts on: 0 is block 2, 4 is block 20.
    std::array<QList<ParamPatch>*, 5> lists()
    {
        return {&requests.Block2Patches, &requests.Block3Patches, &requests.Block12Patches,
                &requests.Block15Patches, &requests.Block20Patches};
    }
};

TEST_F(SettingsEditsTest, APickInsideThePagesRefreshEvenANestedOneIsNotTheUsers)
{
    EXPECT_FALSE(edits.blocked());
    // A nested refresh has to put back the flag it found. If it simply cleared it, the rest of the
    // outer refresh would pass for picks by the user.
    edits.refresh([&] {
        edits.refresh([&] { EXPECT_TRUE(edits.blocked()); });
        // The inner refresh has ended, the outer one has not.
        EXPECT_TRUE(refreshing);
        EXPECT_TRUE(edits.blocked());
    });
    EXPECT_FALSE(refreshing);
    EXPECT_FALSE(edits.blocked());
    EXPECT_EQ(refusals, 0) << "the page's own refresh is refused nothing";
    link.PendingRequest = REQ_WRITE_BLK3;
    // blocked() is more than a query: with a request pending it also runs the refusal callback,
    // which takes the count from 0 to 1.
    EXPECT_TRUE(edits.blocked());
    EXPECT_EQ(refusals, 1) << "the installer's pick under a running request is refused";
}

TEST_F(SettingsEditsTest, AWritePutsItsRecordsOnItsOwnBlockAndPostsThatBlocksRequest)
{
    const struct {
        int block;
        qint32 request;
        int list; // in lists()
    } cases[] {
        {EcuBlockIndex::Settings, REQ_WRITE_BLK2, 0},          {EcuBlockIndex::GasParameters, REQ_WRITE_BLK3, 1},
        {EcuBlockIndex::ObdData, REQ_WRITE_BLK12, 2},          {EcuBlockIndex::ExtendedSettings, REQ_WRITE_BLK15, 3},
        {EcuBlockIndex::ObdErrors, REQ_WRITE_BLK20, 4},
    };
    const QList<ParamPatch> patches {{1, 2, 0x80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        // The previous case left its request pending, which would refuse this post, and its
        // patches staged, which would spoil the check of the other four lists.
        link.PendingRequest = 0;
        for (QList<ParamPatch>* list : lists())
            *list = emptyPatchList();
        ASSERT_EQ(blockWriteRequest(c.block), c.request);
        EXPECT_TRUE(edits.post(blockWriteRequest(c.block), {BlockPatches {c.block, patches}}, madeFrom));
        EXPECT_EQ(link.PendingRequest, c.request);
        EXPECT_EQ(link.PendingRequestFrom, madeFrom);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(*lists()[k], k == c.list ? patches : emptyPatchList()) << k;
    }
    // A block without a write request gives 0, the same value that marks a free mailbox.
    EXPECT_EQ(blockWriteRequest(EcuBlockIndex::LiveData), 0);
}

TEST_F(SettingsEditsTest, AWriteTheMailboxRefusesStagesNothing)
{
    link.PendingRequest = REQ_WRITE_BLK15;
    bool stagedMore = false;
    // The callback stages further data along with the patches, so it must not run for a refused
    // post either.
    EXPECT_FALSE(edits.post(REQ_WRITE_BLK3, {BlockPatches {EcuBlockIndex::GasParameters, {{5, 34, 0}}}}, madeFrom,
                            [&] { stagedMore = true; }));
    EXPECT_EQ(link.PendingRequest, REQ_WRITE_BLK15);
    EXPECT_EQ(requests.Block3Patches, emptyPatchList());
    EXPECT_FALSE(stagedMore);
    EXPECT_EQ(refusals, 1);
}

TEST(SettingsEditsFit, ARecordItsFieldCannotHoldIsRefused)
{
    EcuBlock block;
    block.Values = {0, 0};
    block.FieldTypes = {QStringLiteral("UB"), QStringLiteral("UB")};
    block.FieldScales = {1, 1};
    // A record is value, field index, bit mask. An unsigned byte takes 255 but not 256, and in the
    // next check one bad record refuses the whole list although the first one fits.
    EXPECT_TRUE(patchesFit(&block, {{255, 0, 0}, {0, 1, 0}}));
    EXPECT_FALSE(patchesFit(&block, {{255, 0, 0}, {256, 1, 0}}));
    EXPECT_FALSE(patchesFit(&block, {{1, 2, 0}})); // no such field
    EXPECT_TRUE(patchesFit(&block, {{256, 1, 0x04}})); // a bit record sets or clears its bits
    EXPECT_FALSE(patchesFit(nullptr, {{1, 0, 0}}));
}

} // namespace
