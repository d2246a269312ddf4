/*
 * Converts the five compensation tables between ECU block values and grid texts, and builds the
 * write frames for an edit. fillCompensationGrids takes the blocks as read to the grids and the
 * enable flags. An edit comes back through commitCompensationTable, which has
 * AggiornaVettoridaTabelle read the grids again and encode a frame for each table it can serve.
 * Both directions share one layout: grid column j holds the axis at value 2 * (j - 1) and the
 * percent at the value after it. The blocks are only read; frames and selector go to
 * state.requests.
 */
#include "pages/compensation/compensation_tables.h"

#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "link/request_gate.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "forms/forms.h"

#include <QLocale>

#include <cmath>

namespace {

// The rows stand in the order of the CompTable values, because compTableInfo indexes with the enum
// value. Moving or adding a table means changing both together.
constexpr CompTableInfo Infos[CompTableCount] = {
    {EcuBlockIndex::GasTempCompensation, CMD_WRITE_COM_GAS, 1, false, 0, -127, 127, 1, 10, 1},
    {EcuBlockIndex::ReducerTempCompensation, CMD_WRITE_COM_RID, 2, false, 0, -127, 127, 1, 10, 1},
    {EcuBlockIndex::PressureCompensation, CMD_WRITE_COM_PRESS, 3, true, 2, 0, 4000, 10, 100, 10},
    {EcuBlockIndex::LeanOutCompensation, CMD_WRITE_COM_SMAG, 4, true, 1, 0, 20000, 100, 500, 100},
    {EcuBlockIndex::MultiAirCompensation, CMD_WRITE_COM_MULTIAIR, 5, true, 2, 0, 4000, 10, 100, 10},
};

// Text that is no number gives 0, and halves go to the even neighbour: 2.5 becomes 2, 3.5 becomes
// 4.
qint32 wholeNumber(const QString& text, const QString& sep) { return roundHalfEvenToInt(compCellNumber(text, sep)); }

// All five grids have the columns of the gas-temperature grid.
int gridColumns(const CompensationPageInputs& page)
{
    const FlexGrid* first = page.grids[compIndex(CompTable::GasTemperature)];
    return first ? first->Cols() : 0;
}

bool copiesIndex31(CompTable t)
{
    return t == CompTable::GasTemperature || t == CompTable::ReducerTemperature || t == CompTable::MultiAir;
}

} // namespace

const CompTableInfo& compTableInfo(CompTable table) { return Infos[compIndex(table)]; }

QString compNumberText(double value, int decimals, const QString& decimalSeparator)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double scale = std::pow(10.0, decimals);
    // Through a short decimal text first, so 1.235 rounds as the 1.235 it shows.
    const double scaled = QString::number(value * scale, 'f', 6).toDouble();
    // 1.235 at two decimals scales to 123.5, rounds to 124 and comes out as 1.24. Adding 0.0 turns
    // a negative zero into plain zero, so a tiny negative value shows no minus sign.
    const double rounded = roundHalfEven(scaled) / scale + 0.0;
    QString text = QString::number(rounded, 'f', decimals);
    // Zeros are dropped only behind a decimal point; without this check "100" would shrink to "1".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QStringLiteral("-0"))
        text = QStringLiteral("0");
    // The separator goes in last because the trimming above looks for the point.
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

double compCellNumber(const QString& text, const QString& decimalSeparator)
{
    QString t = text.trimmed();
    // Searching for an empty separator would match between the characters and scatter points
    // through the number.
    if (!decimalSeparator.isEmpty())
        t.replace(decimalSeparator, QStringLiteral("."));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Texts such as "inf" and "nan" parse successfully, so the finite check is needed to make them
    // 0 as well.
    return ok && std::isfinite(v) ? v : 0.0;
}

QList<qint32> compVectorFromGrid(CompTable table, const FlexGrid& grid, int columns, QList<qint32> values,
                                 bool enabled, const QString& smagAccText, const QString& sep)
{
    // A short vector grows with zeros to 32 values, which keeps the writes to 30 and 31 in range;
    // a longer one keeps its length.
    values.resize(qMax<qsizetype>(values.size(), CompVectorSize), 0);
    const bool thousandths = compTableInfo(table).thousandths;
    // Column 0 is not table data. Column 1 fills values 0 and 1, column 15 fills 28 and 29, and
    // column 16 ends the loop before it could overwrite the enable at 30.
    for (int j = 1; j < columns && 2 * (j - 1) + 1 < CompEnableIndex; ++j) {
        const int a = 2 * (j - 1);
        // The axis text "1.25" of a thousandths table is stored as 1250.
        values[a] = thousandths ? roundHalfEvenToInt(compCellNumber(grid.TextMatrix(0, j), sep) * 1000.0)
                                : wholeNumber(grid.TextMatrix(0, j), sep);
        values[a + 1] = wholeNumber(grid.TextMatrix(1, j), sep);
    }
    values[CompEnableIndex] = enabled ? 1 : 0;
    // The pressure table matches neither case below, so its value 31 goes back as it was read; so
    // does that of the acceleration table when its text is empty.
    if (copiesIndex31(table))
        values[CompExtraIndex] = values[CompEnableIndex];
    if (table == CompTable::Acceleration && !smagAccText.isEmpty())
        values[CompExtraIndex] = static_cast<qint16>(wholeNumber(smagAccText, sep));
    return values;
}

void compGridFromVector(CompTable table, FlexGrid& grid, int columns, const QList<qint32>& values,
                        const QString& sep)
{
    const CompTableInfo& info = compTableInfo(table);
    const auto at = [&](int i) { return i < values.size() ? values[i] : 0; };
    for (int j = 1; j < columns; ++j) {
        const int a = 2 * (j - 1);
        grid.setTextMatrix(0, j, info.thousandths ? compNumberText(at(a) / 1000.0, 2, sep) : QString::number(at(a)));
        grid.setTextMatrix(1, j, QString::number(at(a + 1)));
    }
}

void AggiornaVettoridaTabelle(CoreContext& state, const CompensationPageInputs& page)
{
    // Without the gas-temperature grid the count is 0, and then no table gets a frame.
    const int columns = gridColumns(page);
    for (CompTable table : AllCompTables) {
        const CompTableInfo& info = compTableInfo(table);
        const FlexGrid* grid = page.grids[compIndex(table)];
        // A skipped table keeps the frame that already stands in its entry.
        if (!grid || columns == 0 || info.block >= state.link.EcuBlocks.size())
            continue;
        if (table == CompTable::MultiAir && !state.session.NewHw3Firmware)
            continue;
        EcuBlock copy = state.link.EcuBlocks[info.block];
        copy.Values = compVectorFromGrid(table, *grid, columns, copy.Values, page.enabled[compIndex(table)],
                                         page.smagAccText, page.decimalSeparator);
        // Selectors run from 1 to 5, so CompensationFrames must reach index 5, and entry 0 is not
        // written here.
        state.requests.CompensationFrames[info.selector] = buildEcuRequest(info.writeCommand, EncodeBlockValues(copy));
    }
}

void fillCompensationGrids(const CoreContext& state, CompensationPageInputs& page)
{
    const int columns = gridColumns(page);
    for (CompTable table : AllCompTables) {
        const CompTableInfo& info = compTableInfo(table);
        if (columns == 0 || info.block >= state.link.EcuBlocks.size())
            continue;
        const QList<qint32>& values = state.link.EcuBlocks[info.block].Values;
        if (FlexGrid* grid = page.grids[compIndex(table)])
            compGridFromVector(table, *grid, columns, values, page.decimalSeparator);
        // The flag is set even when the page has no grid for this table. A vector too short to
        // hold the enable counts as switched off.
        page.enabled[compIndex(table)] = (CompEnableIndex < values.size() ? values[CompEnableIndex] : 0) != 0;
    }
}

// Posts request 15 with the frames of all served tables, not just the edited one, and stores the
// selector beside them. FrmUpdate must be set, since it is dereferenced before the gate is asked.
bool commitCompensationTable(CoreContext& state, const CompensationPageInputs& page, int selector)
{
    return stageAndPost(state.link, *state.forms.FrmUpdate, 15, true, [&] {
        AggiornaVettoridaTabelle(state, page);
        state.requests.CompensationSelector = selector;
    }, page.shownFrom);
}
