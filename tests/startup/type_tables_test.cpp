/*
 * Feeds hand-written configuration lines to the reader of the type tables and checks the records
 * it puts into ConfigData. A block is a key line such as [InjType_007], then a name, then one
 * value per line; what can't be read shows a message box, and reading goes on.
 * ReadInjectorTestFile is checked as the second source of injector records. The last tests cover
 * the functions that turn records and option strings into entries for combo boxes.
 */
#include "config/type_tables.h"
#include "support/test_paths.h"

#include "data_test_files.h"

namespace {

QStringList injectorBlock(const QString& key, const QString& name, const QStringList& values)
{
    return QStringList {key, name} + values;
}

// The blanks around the name show that it gets trimmed. All eight values differ, so a value that
// lands in the wrong slot is noticed.
const QStringList StdInjector = injectorBlock(QStringLiteral("[InjType_007]"), QStringLiteral(" Std 2 ohm "),
                                              {QStringLiteral("120"), QStringLiteral("40"), QStringLiteral("20"),
                                               QStringLiteral("1500"), QStringLiteral("1000"), QStringLiteral("22000"),
                                               QStringLiteral("1800"), QStringLiteral("0")});

class TypeTablesTest : public DataFileTest {
protected:
    // Within a test, c is kept from one load to the next, so a later call meets the values the
    // earlier one left. The root given here goes in front of the preset paths.
    void load(const QStringList& lines) { LeggiTipo_Inj_SensLevel_Lambda(lines, QStringLiteral("/opt/torvin"), c, prompts); }
    ConfigData c;
};

TEST_F(TypeTablesTest, InjectorRecordTakesLinesCrossed)
{
    load(StdInjector);
    ASSERT_EQ(c.InjectorTypes.size(), 1);
    const TypeRecord& r = c.InjectorTypes[0];
    EXPECT_EQ(r.Name, QStringLiteral("Std 2 ohm"));
    // The id comes from the digits in the key: [InjType_007] gives 7.
    EXPECT_EQ(r.Values[1], 7);
    EXPECT_EQ(r.Values[2], 120);
    EXPECT_EQ(r.Values[4], 40); // line 3
    EXPECT_EQ(r.Values[3], 20); // line 4
    EXPECT_EQ(r.Values[5], 1500);
    EXPECT_EQ(r.Values[7], 1000); // line 6
    EXPECT_EQ(r.Values[6], 22000); // line 7
    EXPECT_EQ(r.Values[8], 1800);
    EXPECT_EQ(r.Values[9], 0);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(TypeTablesTest, MissingKeysLeaveOneEmptyRecord)
{
    load({QStringLiteral("NULLA")});
    for (const auto* table : {&c.InjectorTypes, &c.GasLevelSensorTypes, &c.SecondGasLevelSensorTypes,
                              &c.LambdaSensorTypes, &c.TemperatureSensorTypes}) {
        // A table without entries still holds one empty record, so code that reads record 0 finds
        // something there. The combo list skips it.
        EXPECT_TRUE(isEmptyTypeTable(*table));
        EXPECT_TRUE(TypeTableComboItems(*table).isEmpty());
    }
    EXPECT_EQ(FindTypeIndex(c.GasLevelSensorTypes, 0), -1);
    // The empty probe-type entry carries id 0, so "no probe" is still found.
    EXPECT_EQ(FindLambdaTypeIndex(c.LambdaSensorTypes, 0), 0);
    EXPECT_EQ(FindLambdaTypeIndex(c.LambdaSensorTypes, 1), -1);
}

TEST_F(TypeTablesTest, GasLevelModeChoosesTheTables)
{
    // The last value is the mode: 0 puts the record in both tables, 1 only in the first, 2 only in
    // the second and 3 in neither. All blocks share one key, so the code line has to supply the
    // id.
    auto level = [](const QString& name, int code, int mode) {
        return QStringList {QStringLiteral("[GasLevel_00]"), name, QString::number(code), QStringLiteral("0"),
                            QStringLiteral("200"), QStringLiteral("400"), QStringLiteral("600"), QStringLiteral("800"),
                            QStringLiteral("1023"), QStringLiteral("32"), QString::number(mode)};
    };
    load(level(QStringLiteral("both"), 1, 0) + level(QStringLiteral("second"), 2, 2)
         + level(QStringLiteral("none"), 3, 3) + level(QStringLiteral("first"), 4, 1));
    EXPECT_EQ(TypeTableComboItems(c.GasLevelSensorTypes), (QStringList {QStringLiteral("both"), QStringLiteral("first")}));
    EXPECT_EQ(TypeTableComboItems(c.SecondGasLevelSensorTypes),
              (QStringList {QStringLiteral("both"), QStringLiteral("second")}));
    // The second table holds "both" and "second", so code 2 is found at index 1.
    EXPECT_EQ(FindTypeIndex(c.SecondGasLevelSensorTypes, 2), 1);
    EXPECT_EQ(FindTypeIndex(c.GasLevelSensorTypes, 3), -1);
    const TypeRecord& r = c.GasLevelSensorTypes[1];
    // Here slot 1 is not the id, as it is for injectors, but the first of the six levels 0, 200,
    // 400, 600, 800 and 1023, the last of which sits in slot 6.
    EXPECT_EQ(r.Values[1], 0);
    EXPECT_EQ(r.Values[6], 1023);
    EXPECT_EQ(r.Values[8], 32);
}

TEST_F(TypeTablesTest, UnreadableLambdaCodeShowsABoxAndGoesOn)
{
    // The first key differs from the second by the blank after its bracket, and its code isn't
    // read. The "x" stands where a number belongs.
    const QStringList lines = {
        QStringLiteral("[Lambda_01] "), QStringLiteral("Broken"), QStringLiteral("0"), QStringLiteral("1000"),
        QStringLiteral("700"), QStringLiteral("200"), QStringLiteral("700"), QStringLiteral("200"),
        QStringLiteral("[Lambda_04]"), QStringLiteral("Wide"), QStringLiteral("800"), QStringLiteral("1600"),
        QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("[SensTemp_01]"), QStringLiteral("NTC 10k"), QStringLiteral("1"),
    };
    load(lines);
    ASSERT_EQ(prompts.shown.size(), 2); // the code of the first key, the "x" of the second block
    EXPECT_EQ(prompts.shown[0].title, QStringLiteral("Config sensor error"));
    EXPECT_TRUE(prompts.shown[0].text.startsWith(QStringLiteral("LeggiTipo_Inj_SensLevel_Lambda: ")));
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Critical);
    ASSERT_EQ(c.LambdaSensorTypes.size(), 2);
    // A code that can't be read becomes -1, but the record is kept, so the next block still gets
    // index 1.
    EXPECT_EQ(c.LambdaSensorTypes[0].Values[1], -1);
    EXPECT_EQ(c.LambdaSensorTypes[1].Values[4], 0); // the value that failed
    EXPECT_EQ(c.LambdaSensorTypes[1].Values[3], 1600);
    EXPECT_EQ(FindLambdaTypeIndex(c.LambdaSensorTypes, 4), 1);
    // The block after the two faulty ones is read normally, so an error doesn't throw the reader
    // off its place in the lines.
    ASSERT_EQ(c.TemperatureSensorTypes.size(), 1);
    EXPECT_EQ(c.TemperatureSensorTypes[0].Values[1], 1);
}

TEST_F(TypeTablesTest, BlockCutShortByTheEndShowsBoxes)
{
    load({QStringLiteral("[SensTemp_02]"), QStringLiteral("Only a name")});
    // The missing value line costs one message, and the name read before it is kept.
    EXPECT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(c.TemperatureSensorTypes[0].Name, QStringLiteral("Only a name"));
}

TEST_F(TypeTablesTest, FurtherKeys)
{
    load({QStringLiteral("[SommaTempoInj_usec]"), QStringLiteral("12.5"), QStringLiteral("[Path Default]"),
          QStringLiteral("\\lng\\06 TORVIN LPG.xmx"), QStringLiteral("[Path Default CNG]"),
          QStringLiteral("lng/02 x.xmx"), QStringLiteral("[FinestraDisabilitaProcessoAdattativo]"), QStringLiteral("1")});
    EXPECT_FLOAT_EQ(c.InjectionTimeOffset, 12.5f);
    // Backslashes become slashes, and the separator at the front is optional: \lng\06 TORVIN
    // LPG.xmx and lng/02 x.xmx both end up below the root.
    EXPECT_EQ(c.DefaultLpgPresetPath, QStringLiteral("/opt/torvin/lng/06 TORVIN LPG.xmx"));
    EXPECT_EQ(c.DefaultCngPresetPath, QStringLiteral("/opt/torvin/lng/02 x.xmx"));
    // The value 1 turns the warning on, whatever the key's name suggests; 0 leaves it off.
    EXPECT_TRUE(c.AdaptivityWarningEnabled);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(TypeTablesTest, DefaultPresetPathsLeadingOutOfTheRootNameNoFile)
{
    // The second value goes down one folder and up two, which ends in /opt, outside the root.
    // Checking only the beginning of the path for ".." would let it through.
    for (const char* value : {"..\\elsewhere.xmx", "\\lng\\..\\..\\elsewhere.xmx", "/../elsewhere.xmx",
                              "lng/../../etc/passwd"}) {
        // Set anew in every round, so an empty result proves that the key was read and the path
        // cleared, not that the old value was empty.
        c.DefaultLpgPresetPath = c.DefaultCngPresetPath = QStringLiteral("start value");
        load({QStringLiteral("[Path Default]"), QString::fromLatin1(value), QStringLiteral("[Path Default CNG]"),
              QString::fromLatin1(value)});
        EXPECT_EQ(c.DefaultLpgPresetPath, QString()) << value;
        EXPECT_EQ(c.DefaultCngPresetPath, QString()) << value;
    }
}

TEST_F(TypeTablesTest, PathKeysAbsentKeepTheStartValues)
{
    c.DefaultLpgPresetPath = QStringLiteral("lpg");
    load({QStringLiteral("[FinestraDisabilitaProcessoAdattativo]"), QStringLiteral("0")});
    EXPECT_EQ(c.DefaultLpgPresetPath, QStringLiteral("lpg"));
    EXPECT_FALSE(c.AdaptivityWarningEnabled);
}

TEST_F(TypeTablesTest, InjectorTestFileReplacesTheTable)
{
    load(StdInjector + injectorBlock(QStringLiteral("[InjType_002]"), QStringLiteral("Other"), StdInjector.mid(2)));
    ASSERT_EQ(c.InjectorTypes.size(), 2);
    // A file that isn't there gives false and leaves the two records from the configuration in
    // place.
    EXPECT_FALSE(ReadInjectorTestFile(missing(), clock, prompts, c));
    EXPECT_EQ(c.InjectorTypes.size(), 2);

    // The line before the key is skipped. The block is shorter than one in the configuration, with
    // five values instead of eight.
    const QString path = writeLines(QStringLiteral("InjTest.txt"),
                                    {QStringLiteral("note"), QStringLiteral("[InjType_012]"), QStringLiteral("Test"),
                                     QStringLiteral("100"), QStringLiteral("30"), QStringLiteral("10"),
                                     QStringLiteral("900"), QStringLiteral("1700")});
    EXPECT_TRUE(ReadInjectorTestFile(path, clock, prompts, c));
    ASSERT_EQ(c.InjectorTypes.size(), 1);
    const TypeRecord& r = c.InjectorTypes[0];
    EXPECT_EQ(r.Name, QStringLiteral("Test"));
    EXPECT_EQ(r.Values[1], 12);
    EXPECT_EQ(r.Values[2], 100);
    EXPECT_EQ(r.Values[4], 30);
    EXPECT_EQ(r.Values[3], 10);
    EXPECT_EQ(r.Values[5], 900);
    // 900 stands once in the file but fills slots 5 and 7.
    EXPECT_EQ(r.Values[7], 900);
    EXPECT_EQ(r.Values[8], 1700);
    // Neither this value nor the 0 in slot 9 has a line in the file; the reader fills them in
    // itself.
    EXPECT_EQ(r.Values[6], 10000);
    EXPECT_EQ(r.Values[9], 0);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(TypeTablesTest, InjectorTestFileFixture)
{
    // Loaded first so that the single record found below proves the table was replaced, not added
    // to.
    load(StdInjector);
    ASSERT_TRUE(ReadInjectorTestFile(sourcePath("/tests/startup/fixtures/InjTest.txt"), clock,
                                     prompts, c));
    ASSERT_EQ(c.InjectorTypes.size(), 1);
    EXPECT_EQ(c.InjectorTypes[0].Name, QStringLiteral("Bench injector"));
    EXPECT_EQ(c.InjectorTypes[0].Values[1], 42);
    EXPECT_EQ(c.InjectorTypes[0].Values[8], 1600);
}

TEST(InjectorCombo, KindsByAccessLevelAndFuel)
{
    // Slot 1 takes the id and slot 9 the kind that decides who sees the entry.
    auto type = [](const char* name, int id, int kind) {
        TypeRecord r;
        r.Name = QString::fromLatin1(name);
        r.Values[1] = id;
        r.Values[9] = kind;
        return r;
    };
    const QList<TypeRecord> types = {type("Both", 2, 0), type("Lpg", 5, 1), type("Cng", 7, 2), type("Odd", 9, 3)};
    auto texts = [](const QList<InjectorComboItem>& items) {
        QStringList t;
        for (const auto& i : items)
            t.append(i.Text);
        return t;
    };
    // At level 4369 the list holds kind 0 and the kind of the current fuel: 1 when the third
    // argument is false, 2 when it is true. Kind 3 stays hidden.
    EXPECT_EQ(texts(BuildInjectorComboItems(types, 4369, false, "LPG", "CNG")), (QStringList {"Both", "Lpg"}));
    const auto cng = BuildInjectorComboItems(types, 4369, true, "LPG", "CNG");
    EXPECT_EQ(texts(cng), (QStringList {"Both", "Cng"}));
    // The ids run parallel to the shown rows, which are not table indexes: row 1 is "Cng" with id
    // 7, though it is record 2 of the table.
    EXPECT_EQ(InjectorComboIdsOf(cng), (QList<qint32> {2, 7}));
    // Level 4420 lists every kind, whatever the fuel, and adds the fuel's label to kinds 1 and 2
    // so that they can be told apart.
    EXPECT_EQ(texts(BuildInjectorComboItems(types, 4420, true, "LPG", "CNG")),
              (QStringList {"Both", "Lpg - LPG", "Cng - CNG", "Odd"}));
}

TEST(TypeCombo, NamesStopAtTheFirstUnnamedRecord)
{
    // Record 1 stays unnamed, so "c" behind it is not listed. Stopping there keeps row numbers
    // equal to table indexes.
    QList<TypeRecord> table(3);
    table[0].Name = QStringLiteral("a");
    table[2].Name = QStringLiteral("c");
    EXPECT_EQ(TypeTableComboItems(table), QStringList {QStringLiteral("a")});
}

TEST(OptionLists, SplitsThreeLists)
{
    // The names set the length: the fourth number is dropped, and the missing third text becomes
    // empty. Blanks around the parts are removed.
    EXPECT_EQ(SplitOptionLists(QStringLiteral(" A | B |C"), QStringLiteral("0| 1|2|3"), QStringLiteral("x|y")),
              (QList<OptionListEntry> {{"A", 0, "x"}, {"B", 1, "y"}, {"C", 2, ""}}));
    // A lone name beside three numbers, or two names beside a lone number, gives this one fixed
    // entry. Its "x" isn't taken from the input, as the second call passes no third list.
    const QList<OptionListEntry> none {{"no", 0, "x"}};
    EXPECT_EQ(SplitOptionLists(QStringLiteral("A"), QStringLiteral("0|1|2"), QStringLiteral("x|y|z")), none);
    EXPECT_EQ(SplitOptionLists(QStringLiteral("A|B"), QStringLiteral("0"), QString()), none);
}

} // namespace
