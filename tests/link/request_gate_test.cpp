/*
 * Checks how a request code gets into PendingRequest, a mailbox that holds one code at a time,
 * with 0 meaning empty. PostRequest refuses while a code is pending; otherwise it stores the code
 * and, if asked, starts the banner. stageAndPost also runs a callback just before the code is
 * stored.
 */
#include "link/request_gate.h"

#include <gtest/gtest.h>

namespace {

class CountingBanner : public FrmUpdateOps {
public:
    void StartTimer1() override { ++starts; }
    int starts = 0;
};

// GoogleTest builds a new fixture for each test, so no pending code or count carries over.
class RequestGateTest : public ::testing::Test {
protected:
    LinkData link;
    CountingBanner banner;
};

TEST_F(RequestGateTest, TakesARequestIntoTheEmptyMailboxAndStartsTheBanner)
{
    EXPECT_TRUE(PostRequest(link, banner, 7, true, link.Connected));
    EXPECT_EQ(link.PendingRequest, 7);
    EXPECT_EQ(banner.starts, 1);
}

TEST_F(RequestGateTest, RefusesWhileARequestIsPending)
{
    ASSERT_TRUE(PostRequest(link, banner, 7, true, link.Connected));
    EXPECT_FALSE(PostRequest(link, banner, 27, true, link.Connected));
    EXPECT_EQ(link.PendingRequest, 7);
    EXPECT_EQ(banner.starts, 1) << "a refused post does not restart the banner";
}

TEST_F(RequestGateTest, QuietPostLeavesTheBannerAlone)
{
    EXPECT_TRUE(PostRequest(link, banner, 63, false, link.Connected));
    EXPECT_EQ(link.PendingRequest, 63);
    EXPECT_EQ(banner.starts, 0);
}

TEST_F(RequestGateTest, CodeZeroLeavesTheMailboxEmpty)
{
    // 0 is also the mark for empty, so this post succeeds and the next one is still taken.
    EXPECT_TRUE(PostRequest(link, banner, 0, false, link.Connected));
    EXPECT_EQ(link.PendingRequest, 0);
    EXPECT_TRUE(PostRequest(link, banner, 22, false, link.Connected));
    EXPECT_EQ(link.PendingRequest, 22);
}

TEST_F(RequestGateTest, StagesDataOnlyWhenTheRequestIsTaken)
{
    int staged = 0;
    const auto stage = [&] { ++staged; };
    link.PendingRequest = 13;
    EXPECT_FALSE(stageAndPost(link, banner, 7, true, stage, link.Connected));
    EXPECT_EQ(staged, 0) << "the running request must not see changed data";
    EXPECT_EQ(link.PendingRequest, 13);

    link.PendingRequest = 0;
    // Starting at -1 keeps the 0 expected below from passing unless the callback ran and read it.
    int pendingWhenStaged = -1;
    EXPECT_TRUE(stageAndPost(link, banner, 7, true, [&] {
        ++staged;
        pendingWhenStaged = link.PendingRequest;
    }, link.Connected));
    EXPECT_EQ(staged, 1);
    EXPECT_EQ(pendingWhenStaged, 0) << "staged before the code is posted";
    EXPECT_EQ(link.PendingRequest, 7);
    EXPECT_EQ(banner.starts, 1);
}

} // namespace
