#include "pages/compensation/frm_selezalim_ops.h"
#include "pages/compensation/fuel_supply_chooser.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

namespace {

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

TEST(FuelSupplyChooser, TheEcusConfigurationPreselectsItsPreset)
{
    const FuelSupplyList list = fuelSupplyPresets(presets(), true);
    for (const auto& [position, line] : {std::pair {2, 2}, {0, 0}, {-1, -1}, {3, -1}})
        EXPECT_EQ(preselectedFuelSupply(list, position), line) << position;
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

TEST(FuelSupplyChooser, WithoutAChooserNothingIsLoaded)
{
    FrmSelezAlimOps none;
    QString path = QStringLiteral("/stale/preset.xmx");
    ShowFuelSupplyChooser(path, none);
    EXPECT_TRUE(path.isEmpty());
}

} // namespace
