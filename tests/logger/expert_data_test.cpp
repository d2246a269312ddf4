/*
 * Checks the text dump of the live block: one named line per field, in a fixed order, or nothing
 * at all when the block is too short.
 */
#include "pages/logger/expert_data.h"

#include <gtest/gtest.h>

namespace {

EcuBlock liveWithIndexValues(int count)
{
    EcuBlock live;
    // The value gives away its field: a printed 1015 came from field 15.
    for (int i = 0; i < count; ++i)
        live.Values.append(1000 + i);
    return live;
}

TEST(ExpertData, FiftyFourLinesInjectorZeroFirst)
{
    EcuBlock live = liveWithIndexValues(60);
    live.Values[42] = -12;
    const std::optional<QString> text = expertDataText(live);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->endsWith("\r\n"));
    const QStringList lines = text->split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 54);
    const struct {
        int line;
        const char* text;
    } cases[] {
        {0, "RIS_INJ_N0: 1007"},       {7, "RIS_INJ_N7: 1000"},      {8, "TIME_ON_INJ_N0: 1015"},
        {16, "TIME_INJ_N0: 1023"},     {23, "TIME_INJ_N7: 1016"},    {24, "TIME_INJ_COR_N0: 1031"},
        {32, "PERIOD_GM: 1032"},       {42, "TEMP: -12"},            {53, "FLAG01_OBD: 1053"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lines[c.line], c.text);
}

TEST(ExpertData, ABlockWithTooFewValuesGivesNothing)
{
    EXPECT_FALSE(expertDataText(liveWithIndexValues(53)));
    EXPECT_FALSE(expertDataText(EcuBlock {}));
    EXPECT_TRUE(expertDataText(liveWithIndexValues(54)));
}

} // namespace
