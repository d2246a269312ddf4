/*
 * Checks how patch records change the values of a block: first the arithmetic for one record under
 * both rules, then whole lists. A list is applied in order and either completely or not at all,
 * with each value checked against the type and scale of its field. The last test covers the query
 * for whether a list affects a range of parameters.
 */
#include "session/block_writers.h"

#include <gtest/gtest.h>

namespace {

// One record applied to a starting value, with the result expected under each rule.
struct PatchCase {
    const char* name;
    qint32 before;
    ParamPatch patch;
    qint32 standard;
    qint32 block20;
};

class PatchRuleTable : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PatchRuleTable, GivesTheRuleResult)
{
    const PatchCase& c = GetParam();
    EXPECT_EQ(patchedValue(c.before, c.patch, PatchRule::Standard), c.standard);
    EXPECT_EQ(patchedValue(c.before, c.patch, PatchRule::Block20), c.block20);
}

// In the last case the standard rule sets the mask bit, 0x0A | 0x01 = 0x0B, while the block 20
// rule ORs in the value, 0x0A | 0x05 = 0x0F. A zero or negative mask stores the value under both.
// The names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Records, PatchRuleTable,
                         ::testing::Values(PatchCase {"SetsTheValue", 9, {5, 37, 0}, 5, 5},
                                           PatchCase {"NegativeMaskSets", 9, {5, 37, -3}, 5, 5},
                                           PatchCase {"SetsTheMaskBit", 0x01, {1, 2, 0x08}, 0x09, 0x01 | 1},
                                           PatchCase {"ClearsTheMaskBit", 0x25, {0, 2, 0x20}, 0x05, 0x05},
                                           PatchCase {"ValueEqualToMask", 0x01, {0x02, 0, 0x02}, 0x03, 0x03},
                                           PatchCase {"RulesDiffer", 0x0A, {0x05, 0, 0x01}, 0x0B, 0x0F}),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds a block from pairs of type and scale, all values 0. Positions rise by one whatever the
// field width, which is enough for tests that look at values alone.
EcuBlock block(std::initializer_list<std::pair<const char*, qint32>> fields)
{
    EcuBlock b;
    for (const auto& [type, scale] : fields) {
        b.FieldTypes.append(QString::fromLatin1(type));
        b.FieldScales.append(scale);
        b.FieldPositions.append(6 + int(b.FieldPositions.size()));
        b.Values.append(0);
    }
    return b;
}

TEST(PatchList, LaterRecordsSeeEarlierOnesAndSkippedRecordsChangeNothing)
{
    EcuBlock b = block({{"UB", 1}, {"UB", 1}, {"UB", 1}});
    b.Values = {7, 7, 7};
    // Parameter 1 goes from 7 to 5, then loses bit 4 and ends at 1; clearing the bit in the
    // original 7 would give 3. Index -1 marks a record to skip.
    ASSERT_TRUE(applyPatchesChecked(b, {{5, 1, 0}, {0, 1, 4}, {99, -1, 0}}, PatchRule::Standard));
    EXPECT_EQ(b.Values, (QList<qint32> {7, 1, 7}));
    ASSERT_TRUE(applyPatchesChecked(b, emptyPatchList(), PatchRule::Standard));
    EXPECT_EQ(b.Values, (QList<qint32> {7, 1, 7}));
}

TEST(PatchList, ARecordBeyondTheBlockOrAValueItsFieldCannotHoldChangesNothing)
{
    EcuBlock b = block({{"UB", 1}, {"SB", 1}, {"UW", 25}, {"SW", 1}});
    b.Values = {1, 2, 3, 4};
    // The first list begins with a valid record, so it also shows that nothing is stored before a
    // later record fails.
    const QList<QList<ParamPatch>> refused = {
        {{5, 0, 0}, {1, 4, 0}},      // no parameter 4
        {{256, 0, 0}},               // byte
        {{-1, 0, 0}},                // unsigned byte
        {{0, 0, 0}, {1, 0, 0x100}},  // a mask that leaves the byte
        {{-129, 1, 0}},              // signed byte
        {{65536 * 25, 2, 0}},        // word after its scale
        {{40000, 3, 0}},             // signed word
    };
    for (const QList<ParamPatch>& patches : refused) {
        EXPECT_FALSE(applyPatchesChecked(b, patches, PatchRule::Standard)) << patches.first().value;
        EXPECT_EQ(b.Values, (QList<qint32> {1, 2, 3, 4}));
    }
    // The limits themselves are accepted. For the scaled word that is 65535 x 25 = 1638375,
    // whereas 65536 x 25 was refused above.
    EXPECT_TRUE(applyPatchesChecked(b, {{255, 0, 0}, {-128, 1, 0}, {1638375, 2, 0}, {-32768, 3, 0}}, PatchRule::Standard));
    EXPECT_EQ(b.Values, (QList<qint32> {255, -128, 1638375, -32768}));
}

TEST(PatchList, TouchesOnlyRecordsThatApply)
{
    const QList<ParamPatch> pidSlots = {{3, 18, 0}, {0, -1, 0}};
    // Both ends of the range count: 18 and 25 touch it, 17 and 26 do not.
    EXPECT_TRUE(patchesTouch(pidSlots, 18, 25));
    EXPECT_FALSE(patchesTouch({{3, 17, 0}, {3, 26, 0}}, 18, 25));
    EXPECT_TRUE(patchesTouch({{3, 25, 0}}, 18, 25));
    // Even a range that starts at -1 must not match the empty list.
    EXPECT_FALSE(patchesTouch(emptyPatchList(), -1, 7));
}

} // namespace
