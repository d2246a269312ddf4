/*
 * Lists a live block's raw values as named text lines. A fixed table pairs each name with an index
 * into the block's values, and expertDataText walks it from top to bottom, so the table's order is
 * the order on screen.
 */
#include "pages/logger/expert_data.h"

#include <QStringList>

namespace {

// One output line: the printed name and the position its value is read from. TIME_INJ_N2, in the
// group based at 16, reads 16 + 7 - 2 = 21.
struct ExpertLine {
    const char* name;
    int index;
};

// The per-injector groups list injector 0 first; injector n sits at the
// group's base + 7 - n.
constexpr ExpertLine ExpertLines[] {
    {"RIS_INJ_N0", 7}, {"RIS_INJ_N1", 6}, {"RIS_INJ_N2", 5}, {"RIS_INJ_N3", 4},
    {"RIS_INJ_N4", 3}, {"RIS_INJ_N5", 2}, {"RIS_INJ_N6", 1}, {"RIS_INJ_N7", 0},
    {"TIME_ON_INJ_N0", 15}, {"TIME_ON_INJ_N1", 14}, {"TIME_ON_INJ_N2", 13}, {"TIME_ON_INJ_N3", 12},
    {"TIME_ON_INJ_N4", 11}, {"TIME_ON_INJ_N5", 10}, {"TIME_ON_INJ_N6", 9}, {"TIME_ON_INJ_N7", 8},
    {"TIME_INJ_N0", 23}, {"TIME_INJ_N1", 22}, {"TIME_INJ_N2", 21}, {"TIME_INJ_N3", 20},
    {"TIME_INJ_N4", 19}, {"TIME_INJ_N5", 18}, {"TIME_INJ_N6", 17}, {"TIME_INJ_N7", 16},
    {"TIME_INJ_COR_N0", 31}, {"TIME_INJ_COR_N1", 30}, {"TIME_INJ_COR_N2", 29}, {"TIME_INJ_COR_N3", 28},
    {"TIME_INJ_COR_N4", 27}, {"TIME_INJ_COR_N5", 26}, {"TIME_INJ_COR_N6", 25}, {"TIME_INJ_COR_N7", 24},
    {"PERIOD_GM", 32}, {"PRESS_1", 33}, {"TENS_BAT", 34}, {"LAMBDA_VAL_1", 35},
    {"LAMBDA_VAL_2", 36}, {"FLAG01_0", 37}, {"LAMBDA_OUT_1", 38}, {"LAMBDA_OUT_2", 39},
    {"VAL_LEVEL_RC", 40}, {"VAL_LEVEL", 41}, {"TEMP", 42}, {"TEMP_1", 43},
    {"TAB_SMAG", 44}, {"TAB_CRID", 45}, {"TAB_CGAS", 46}, {"TAB_CPRE", 47},
    {"PRESS_MAP", 48}, {"STATO_LED_SW", 49}, {"TAB_X", 50}, {"TAB_Y", 51},
    {"FLAG01_MAP", 52}, {"FLAG01_OBD", 53},
};

} // namespace

std::optional<QString> expertDataText(const EcuBlock& live)
{
    QStringList lines;
    for (const ExpertLine& line : ExpertLines) {
        // One missing value discards the lines gathered so far, so a partial list is never
        // returned. The highest index is 53, so a block needs at least 54 values.
        if (line.index >= live.Values.size())
            return std::nullopt;
        lines.append(QLatin1String(line.name) + QStringLiteral(": ") + QString::number(live.Values[line.index]));
    }
    return lines.join(QStringLiteral("\r\n"));
}
