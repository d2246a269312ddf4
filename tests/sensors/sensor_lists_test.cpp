/*
 * Checks how configuration text becomes the sensor page's lists. scanSensorLists looks for
 * bracketed keys and reads the lines after them: one line for a plain list, three parallel lines
 * for a pressure table. Lists and tables that were not filled stay empty optionals, and failed
 * steps are counted in errors. fillFixedSensorLists then supplies the lists that come from type
 * records, pressure tables and the two on/off texts.
 */
#include "pages/changeover/sensor_page.h"

#include <gtest/gtest.h>

namespace {

using C = SensorCombo;

QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList l;
    for (const char* t : texts)
        l.append(QString::fromUtf8(t));
    return l;
}

// An unfilled list comes back as "?", which matches none of the expected lists, so the comparison
// fails cleanly instead of reading an empty optional.
QStringList scanned(const SensorListFill& fill, C c) { return fill.scanned[sensorSlot(c)].value_or(QStringList {"?"}); }

TEST(SensorListScan, ValueLinesFillTheirListsWithDivisorAndOffItem)
{
    struct Case {
        const char* sep;
        QStringList bar;
    };
    // Bar values are divided by 1000 and written with the given separator: 500 becomes "0.5" or
    // "0,5", and 1000 becomes "1" without decimals.
    for (const Case& c : {Case {".", {"0.5", "1", "1.5"}}, Case {",", {"0,5", "1", "1,5"}}}) {
        const SensorListFill fill = scanSensorLists(
            lines({"[Pressione di fine gas bar]", "500|1000|1500", "[Tempo di fine gas ms]", "1000|2500|x",
                   "[CmbMinTempGas]", "10|15|20", "[CmbDeltaMinTempGas]", "2|5", "[CmbSlowingTime]", "5|10|15"}),
            c.sep, "Off", false);
        EXPECT_EQ(scanned(fill, C::SwtchBar), c.bar);
        EXPECT_EQ(fill.errors, 0);
    }
    // A part that is no number is kept as it stands, "Off" is put in front of the temperatures,
    // and a key that does not occur leaves its list unfilled.
    const SensorListFill fill = scanSensorLists(
        lines({"[Tempo di fine gas ms]", "1000|2500|x", "[CmbMinTempGas]", "10|15|20", "[CmbSlowingTime]", "5|10"}),
        ".", "Off", false);
    EXPECT_EQ(scanned(fill, C::SwtchDelayPress), (QStringList {"1", "2.5", "x"}));
    EXPECT_EQ(scanned(fill, C::MinTempGas), (QStringList {"Off", "10", "15", "20"}));
    EXPECT_EQ(scanned(fill, C::SlowingTime), (QStringList {"5", "10"}));
    EXPECT_FALSE(fill.scanned[sensorSlot(C::DeltaMinTempGas)]);
    EXPECT_FALSE(fill.pressure);
}

TEST(SensorListScan, LastOccurrenceWinsAndAKeyOnTheLastLineFails)
{
    // The second occurrence replaces the first instead of adding to it. The key at the very end
    // has no line to read, which counts as one error.
    const SensorListFill fill =
        scanSensorLists(lines({"[CmbSlowingTime]", "5|10", "[CmbSlowingTime]", "20|30", "[CmbDeltaMinTempGas]"}), ".",
                        "Off", false);
    EXPECT_EQ(scanned(fill, C::SlowingTime), (QStringList {"20", "30"}));
    EXPECT_FALSE(fill.scanned[sensorSlot(C::DeltaMinTempGas)]);
    EXPECT_EQ(fill.errors, 1);
}

TEST(PressureSensorTables, TheFullTableFollowsTheNormalKeyOnlyWhileItDoesNotExist)
{
    const QList<PressureSensorType> normal {{"A", 1, "a"}, {"B", 2, "b"}};
    // Its entries differ from the normal table's, so a copy of the normal table cannot pass for
    // it.
    const QList<PressureSensorType> full {{"F", 9, "f"}, {"G", 8, "g"}};
    const auto normalKey = {"[Tipo sensore pressione]", "A|B", "1|2", "a|b"};
    const auto fullKey = {"[Tipo sensore pressione full]", "F|G", "9|8", "f|g"};

    QStringList onlyNormal = lines(normalKey);
    SensorListFill fill = scanSensorLists(onlyNormal, ".", "Off", false);
    EXPECT_EQ(fill.pressure, normal);
    EXPECT_EQ(fill.pressureFull, normal);
    // After a first build the full table stays.
    fill = scanSensorLists(onlyNormal, ".", "Off", true);
    EXPECT_EQ(fill.pressure, normal);
    EXPECT_FALSE(fill.pressureFull);

    // The full table's own key must win in either order, whether the copy from the normal key
    // would come before or after it.
    for (const QStringList& l : {lines(normalKey) + lines(fullKey), lines(fullKey) + lines(normalKey)}) {
        fill = scanSensorLists(l, ".", "Off", false);
        EXPECT_EQ(fill.pressure, normal);
        EXPECT_EQ(fill.pressureFull, full);
        EXPECT_EQ(fill.errors, 0);
    }
}

TEST(PressureSensorTables, BadLinesFailTheirStepAndKeepTheTables)
{
    struct Case {
        QStringList config;
        bool fullExists;
        int errors;
        bool pressureFilled;
    };
    // A normal key with a line too few fails twice while the full table does not exist, once for
    // each table it would fill, and once when it exists. A code that is no number is an error, but
    // a code line without "|" is not: it still yields a table. A bad full key leaves the normal
    // table unfilled.
    const Case cases[] {
        {lines({"[Tipo sensore pressione]", "A|B", "1|2"}), false, 2, false},
        {lines({"[Tipo sensore pressione]", "A|B", "1|2"}), true, 1, false},
        {lines({"[Tipo sensore pressione]", "A|B", "1|two", "a|b"}), true, 1, false},
        {lines({"[Tipo sensore pressione]", "A|B", "1", "a|b"}), true, 0, true},
        {lines({"[Tipo sensore pressione full]", "A|B", "1|b", "a|b"}), false, 1, false},
    };
    for (const Case& c : cases) {
        const SensorListFill fill = scanSensorLists(c.config, ".", "Off", c.fullExists);
        EXPECT_EQ(fill.errors, c.errors) << c.config.join('/').toStdString();
        EXPECT_EQ(fill.pressure.has_value(), c.pressureFilled) << c.config.join('/').toStdString();
    }
    // Names or codes without "|": the one entry "no".
    const SensorListFill single =
        scanSensorLists(lines({"[Tipo sensore pressione]", "Only", "1|2", "x"}), ".", "Off", false);
    EXPECT_EQ(single.pressure, (QList<PressureSensorType> {{"no", 0, "x"}}));
}

TEST(SensorFixedLists, TwoStateListsTypesAndPressureNames)
{
    ConfigData config;
    TypeRecord level;
    level.Name = "L0";
    config.GasLevelSensorTypes = {level};
    level.Name = "L1";
    // Two equal records must give two entries, since the combo index is a position in this list.
    config.SecondGasLevelSensorTypes = {level, level};
    TypeRecord temp;
    temp.Name = "T";
    config.TemperatureSensorTypes = {temp};
    SensorLists lists;
    fillFixedSensorLists(lists, {".", "Off", "On", &config}, {{"A", 1, ""}}, {{"F", 1, ""}, {"G", 2, ""}});
    for (C c : {C::Turbo, C::FineGas, C::AbilGasFastSound})
        EXPECT_EQ(lists[sensorSlot(c)], (QStringList {"Off", "On"}));
    EXPECT_EQ(lists[sensorSlot(C::TipoLev0)], (QStringList {"L0"}));
    EXPECT_EQ(lists[sensorSlot(C::TipoLev1)], (QStringList {"L1", "L1"}));
    EXPECT_EQ(lists[sensorSlot(C::TipoSensTemp)], (QStringList {"T"}));
    EXPECT_EQ(lists[sensorSlot(C::TipoSensMap)], (QStringList {"A"}));
    EXPECT_EQ(lists[sensorSlot(C::TipoSensMapFull)], (QStringList {"F", "G"}));
}

} // namespace
