/*
 * Checks the list of fuel supply presets: which configured presets are offered, which line is
 * preselected, and which file a confirmed line stands for. The offered list pairs each name with
 * its index in the configuration, so a line can be traced back to its preset after filtering.
 * Preselection relies on the changeover page filtering its ids in the same way.
 */
#include "pages/changeover/changeover_page.h"
#include "pages/compensation/fuel_supply_chooser.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace {

// The lists run in parallel: one position describes one preset, so a new preset needs an entry in
// each of them.
ConfigData presets()
{
    ConfigData c;
    c.PresetNames = {"02 CNG_STM14", "06 TORVIN LPG", "07 TORVIN BOAT LPG", "10 TORVIN LPG LOWPR"};
    c.PresetIsTorvin = {false, true, true, true};
    c.PresetIsBoat = {false, false, true, false};
    return c;
}

TEST(FuelSupplyChooser, OnlyTheProgramsPresetsAndBoatsOnlyWhenHiddenOnesShow)
{
    const FuelSupplyList normal = fuelSupplyPresets(presets(), false);
    EXPECT_EQ(normal.names, (QStringList {"06 TORVIN LPG", "10 TORVIN LPG LOWPR"}));
    EXPECT_EQ(normal.presetIndexes, (QList<int> {1, 3}));
    const FuelSupplyList hidden = fuelSupplyPresets(presets(), true);
    EXPECT_EQ(hidden.names, (QStringList {"06 TORVIN LPG", "07 TORVIN BOAT LPG", "10 TORVIN LPG LOWPR"}));
    EXPECT_TRUE(fuelSupplyPresets(ConfigData {}, true).names.isEmpty());
}

// The chooser opens on the changeover page's configuration-id position, so
// both must list the same presets in the same order, boats and all.
TEST(FuelSupplyChooser, TheEcusConfigurationPreselectsItsPreset)
{
    ConfigData c = presets();
    c.PresetNames << "11 TORVIN METANO";
    c.PresetIsTorvin << true;
    c.PresetIsBoat << false;
    c.PresetConfigIndexes = {2, 6, 7, 10, 11};
    for (const bool hiddenShown : {false, true}) {
        ChangeoverListInput in;
        in.hiddenConfigurationsShown = hiddenShown;
        in.presets = {c.PresetNames, c.PresetConfigIndexes, c.PresetIsTorvin, c.PresetIsBoat};
        const QStringList ids = RiempiCmbSwtch(in).lists[comboSlot(ChangeoverCombo::ConfSistemaId)].value();
        const FuelSupplyList list = fuelSupplyPresets(c, hiddenShown);
        ASSERT_EQ(ids.size(), list.names.size()) << hiddenShown;
        for (int line = 0; line < list.names.size(); ++line) {
            const int position = int(ids.indexOf(QString::number(c.PresetConfigIndexes[list.presetIndexes[line]])));
            EXPECT_EQ(preselectedFuelSupply(list, position), line) << list.names[line].toStdString();
        }
        // Id 2 is not in the list, so indexOf gives -1, and that must select no line. The next
        // check does the same with a position one past the end.
        EXPECT_EQ(preselectedFuelSupply(list, int(ids.indexOf("2"))), -1) << "a preset of another program";
        EXPECT_EQ(preselectedFuelSupply(list, int(list.names.size())), -1);
    }
}

TEST(FuelSupplyChooser, AConfirmedLineLoadsAnExistingPresetOnly)
{
    ScratchFolder dir;
    const QString existing = dir.writeLines(QStringLiteral("06 TORVIN LPG.xmx"), {QStringLiteral("[INFO]")});
    const FuelSupplyList list = fuelSupplyPresets(presets(), false);
    EXPECT_EQ(chosenFuelSupplyPath(list, 0, dir.path(), ".xmx"), existing);
    EXPECT_EQ(chosenFuelSupplyPath(list, 1, dir.path(), ".xmx"), QString());
    EXPECT_EQ(chosenFuelSupplyPath(list, -1, dir.path(), ".xmx"), QString());
}

} // namespace
