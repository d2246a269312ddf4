/*
 * Feeds hand-made configuration lines and presets to RiempiCmbSwtch and PredisponiSensibilita and
 * checks the texts that land in the combo lists. inputFor supplies a complete input, a test alters
 * the part it is about, and list() reads one combo's slot out of the result. A configuration key
 * is a bracketed line whose items stand on the following line, separated by "|"; problems are
 * counted in errors while the remaining lists are still filled. The last test covers the number
 * helpers that turn a stored value into a list index.
 */
#include "pages/changeover/changeover_page.h"
#include "pages/changeover/list_selection.h"

#include <gtest/gtest.h>

namespace {

using C = ChangeoverCombo;

// The fixed texts and one valid preset are filled in so that a test sees errors caused by its own
// lines and not by an incomplete input.
ChangeoverListInput inputFor(QStringList lines, qint32 level = 4369)
{
    ChangeoverListInput in;
    in.lines = std::move(lines);
    in.accessLevel = level;
    in.texts.entry18 = "Yes";
    in.texts.entry19 = "No";
    in.texts.rpmWire = "wire";
    in.texts.injectorMode1 = "mode 1";
    in.texts.injectorMode2 = "mode 2";
    in.texts.heaterService = "heater";
    in.presets = {{"06 TORVIN LPG"}, {6}, {true}, {false}};
    return in;
}

// A slot that was not filled reads as "<unset>", which keeps it apart from a slot filled with an
// empty list; the preset test without files depends on that difference.
QStringList list(const ChangeoverListFill& f, C c) { return f.lists[comboSlot(c)].value_or(QStringList {"<unset>"}); }

TEST(ChangeoverLists, KeysFillTheirListsAndTheLastOccurrenceWins)
{
    // The rpm key comes twice, and the second line replaces the first instead of adding to it. The
    // last key is in microseconds while its list is in milliseconds: 504 becomes "0.504" and 1000
    // becomes "1", and "x", being no number, passes through as it is.
    const ChangeoverListFill f = RiempiCmbSwtch(inputFor({"[Rpm di commutazione]", "1000|1500", "[Num Bobine]", "1|2",
                                                          "[Rpm di commutazione]", "1200|1800|2400",
                                                          "[Forza commutazione s]", "2.5|5",
                                                          "[Piedistallo Tempo Inj minimo us]", "504|1000|x"}));
    EXPECT_EQ(f.errors, 0);
    EXPECT_EQ(list(f, C::SwtchRpm), QStringList({"1200", "1800", "2400"}));
    EXPECT_EQ(list(f, C::NumBobine), QStringList({"1", "2"}));
    // "No" comes from entry19 and is put ahead of the configured items, so a configured force sits
    // one index later than in its line.
    EXPECT_EQ(list(f, C::SwtchForce), QStringList({"No", "2.5", "5"}));
    EXPECT_EQ(list(f, C::MinOn), QStringList({"0.504", "1", "x"}));
    EXPECT_FALSE(f.lists[comboSlot(C::SwtchTemp)]);
    EXPECT_EQ(list(f, C::Injx12FiloRpm), QStringList({"wire", "mode 1", "mode 2"}));
    EXPECT_EQ(list(f, C::TempZero), QStringList({"0", "1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(list(f, C::DelayOpenEv).size(), 21);
}

TEST(ChangeoverLists, AKeyOnTheLastLineIsOneErrorAndTheFillingGoesOn)
{
    // The last key has no line after it to take items from. It costs one error and leaves its own
    // slot unset, while lists that need no key, such as MonoFuel, are still filled.
    const ChangeoverListFill f = RiempiCmbSwtch(inputFor({"[Rpm di commutazione]", "1000", "[Num Bobine]"}));
    EXPECT_EQ(f.errors, 1);
    EXPECT_FALSE(f.lists[comboSlot(C::NumBobine)]);
    EXPECT_EQ(list(f, C::SwtchRpm), QStringList({"1000"}));
    EXPECT_EQ(list(f, C::MonoFuel), QStringList({"No", "Yes"}));
}

TEST(ChangeoverLists, NoPresetFilesIsOneErrorAndEmptyConfigurationLists)
{
    ChangeoverListInput in = inputFor({"[Rpm di commutazione]", "1000"});
    in.presets = {};
    const ChangeoverListFill f = RiempiCmbSwtch(in);
    EXPECT_EQ(f.errors, 1);
    // Both configuration lists are set but empty here; an unset slot would compare as "<unset>"
    // and fail.
    EXPECT_EQ(list(f, C::ConfSistema), QStringList());
    EXPECT_EQ(list(f, C::ConfSistemaId), QStringList());
    EXPECT_EQ(list(f, C::SwtchRpm), QStringList({"1000"}));
}

TEST(ChangeoverLists, TheFullAccessKeyFillsAllThreeTemperatureListsAlone)
{
    // At level 4369 HybridGradi shares the METANO items. At 4420 the third key's items go to all
    // three lists and override the lines of the two other keys.
    const QStringList lines {"[Temperatura di commutazione]", "20|30", "[Temperatura di commutazione METANO]", "10|15",
                             "[Temperatura di commutazione vorn]", "0|10|20"};
    const ChangeoverListFill low = RiempiCmbSwtch(inputFor(lines, 4369));
    EXPECT_EQ(list(low, C::SwtchTemp), QStringList({"20", "30"}));
    EXPECT_EQ(list(low, C::SwtchTempCNG), QStringList({"10", "15"}));
    EXPECT_EQ(list(low, C::HybridGradi), QStringList({"10", "15"}));
    const ChangeoverListFill full = RiempiCmbSwtch(inputFor(lines, 4420));
    for (C c : {C::SwtchTemp, C::SwtchTempCNG, C::HybridGradi})
        EXPECT_EQ(list(full, c), QStringList({"0", "10", "20"}));
}

TEST(ChangeoverLists, PresetsAreListedByFamilyHiddenAndLineNames)
{
    ChangeoverListInput in = inputFor({});
    // The four lists run in parallel, one entry per preset. "06 TORVIN_RETTA" is missing from the
    // names, yet its id 8 is listed, so an index in ConfSistema is not an index in ConfSistemaId.
    // "OTHER" is outside the family and appears in neither, even with hidden ones shown.
    in.presets.names = {"06 TORVIN LPG", "07 TORVIN BOAT LPG", "06 TORVIN_RETTA", "OTHER"};
    in.presets.ids = {6, 7, 8, 9};
    in.presets.family = {true, true, true, false};
    in.presets.hidden = {false, true, false, false};
    ChangeoverListFill f = RiempiCmbSwtch(in);
    EXPECT_EQ(list(f, C::ConfSistema), QStringList({"06 TORVIN LPG"}));
    EXPECT_EQ(list(f, C::ConfSistemaId), QStringList({"6", "8"}));
    in.hiddenConfigurationsShown = true;
    f = RiempiCmbSwtch(in);
    EXPECT_EQ(list(f, C::ConfSistema), QStringList({"06 TORVIN LPG", "07 TORVIN BOAT LPG"}));
    EXPECT_EQ(list(f, C::ConfSistemaId), QStringList({"6", "7", "8"}));
}

TEST(ChangeoverLists, TheHeaterServiceNeedsAKnownUnitWithoutTheMarineBit)
{
    // An absent first value does not withhold the service; a set bit 0x20 or a second value of 3
    // does.
    EXPECT_TRUE(heaterServiceOffered(std::nullopt, 0));
    EXPECT_TRUE(heaterServiceOffered(0x10, 2));
    EXPECT_FALSE(heaterServiceOffered(0x20, 1));
    EXPECT_FALSE(heaterServiceOffered(0, 3));
}

TEST(ChangeoverLists, SensitivityDefaultsAndTheConfiguredList)
{
    // The built-in list has 35 entries in steps of 0.5, so the last one reads 34 * 0.5 = 17.
    const Sensitivity builtIn = PredisponiSensibilita({}, ".", "high", "low");
    ASSERT_EQ(builtIn.items.size(), 35);
    EXPECT_EQ(builtIn.items[1], "0.5");
    EXPECT_EQ(builtIn.items.last(), "17");
    EXPECT_EQ(builtIn.oldItems, QStringList({"low", "high"}));

    // Three lines follow this key: a number, the step and the raw values. The texts are index
    // times step, here 0, 5 and 10, and stand beside the raw values 0, 68 and 135 at the same
    // index.
    const Sensitivity configured =
        PredisponiSensibilita({"[Sensibilita RPM]", "74", "5", "0|68|135"}, ",", "high", "low");
    EXPECT_EQ(configured.items, QStringList({"0", "5", "10"}));
    EXPECT_EQ(configured.raw, QList<qint16>({0, 68, 135}));
}

TEST(ChangeoverLists, ABadSensitivityKeyKeepsTheBuiltInList)
{
    // One bad part rejects the whole key: nothing from the configured lines is kept, and both the
    // raw values and the step stay built in. The raw values are qint16, which 70000 does not fit.
    const QList<QStringList> bad {
        {"[Sensibilita RPM]", "74", "5"},               // lines missing
        {"[Sensibilita RPM]", "74", "0", "0|68"},       // step 0
        {"[Sensibilita RPM]", "x", "5", "0|68"},        // no number
        {"[Sensibilita RPM]", "74", "5", "0|70000"},    // beyond 16 bits
        {"[Sensibilita RPM]", "74", "5", "0|a"},
    };
    for (const QStringList& lines : bad) {
        const Sensitivity s = PredisponiSensibilita(lines, ".", "h", "l");
        EXPECT_EQ(s.raw.size(), 35) << lines.join('/').toStdString();
        EXPECT_FLOAT_EQ(s.step, 0.5f);
    }
}

TEST(ListSelection, NumbersFollowTheDecimalSeparatorAndSelectionsSkipTexts)
{
    EXPECT_EQ(listItemNumber("2,5", ","), 2.5);
    EXPECT_FALSE(listItemNumber("off", "."));
    // Halves round to the even neighbour: 2.5 gives 2 but 3.5 gives 4.
    EXPECT_EQ(listItemWholeNumber("2.5", "."), 2);
    EXPECT_EQ(listItemWholeNumber("3.5", "."), 4);
    const QStringList items {"off", "30", "35", "40"};
    // Texts are passed over in the comparison but still count as positions: 40 is the first number
    // not below 37 and has index 3 because "off" holds index 0.
    EXPECT_EQ(firstItemAtLeast(items, 37, "."), 3);
    EXPECT_EQ(firstItemAtLeast(items, 41, "."), -1);
    // The item is scaled before it is compared: 35 * 1000 equals the stored 35000.
    EXPECT_EQ(firstItemEqual(items, 35000, ".", 1000.0, 1), 2);
    EXPECT_EQ(lastItemNotAbove({"0", "5", "10"}, 7, "."), 1);
    EXPECT_EQ(lastItemNotAbove({"5", "10"}, 3, "."), -1);
}

} // namespace
