/*
 * Calls the page preparation steps and the start menu rules directly, without going through
 * PagePreparation or a window. The form doubles here record arguments as well as order, so a test
 * sees which identification, image and port reach a page. The start menu tests need no form at
 * all: they feed plain values or state to functions and compare the picture, action or alert that
 * comes back.
 */
#include "shell/page_entry/page_preparation_steps.h"
#include "pages/settings/start_menu.h"
#include "settings_test_support.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/forms.h"

namespace {

struct RecordingSettingsPage final : FrmMiscOps {
    void SetCmdReplayVisible(bool visible) override { calls << QStringLiteral("replay %1").arg(visible); }
    void SettaPortaDiComunicazione(qint32 port) override { calls << QStringLiteral("port %1").arg(port); }
    void VisualizzaDatiCentralina(const QByteArray& ecuId, const QByteArray& imageId) override
    {
        calls << "info " + QString::fromLatin1(ecuId) + " " + QString::fromLatin1(imageId);
    }
    void ElencaSelezionaLingue() override { calls << "languages"; }
    void EnableSearchAndManuals() override { calls << "enable"; }
    QStringList calls;
};

// Writes into a list handed in from outside, unlike the settings double, which owns its list.
// Passing settings.calls here puts the calls of both forms into one sequence, so their relative
// order can be checked.
struct RecordingFirmwarePage final : FrmFirmwareOps {
    explicit RecordingFirmwarePage(QStringList& log) : calls(log) {}
    void CaricaVersioneCentralina(const QByteArray& ecuId, const QByteArray& imageId) override
    {
        calls << "versions " + QString::fromLatin1(ecuId) + " " + QString::fromLatin1(imageId);
    }
    QStringList& calls;
};

}

class PagePreparationTest : public SettingsTest {
protected:
    PagePreparationTest()
    {
        state.forms.FrmMisc = &settings;
        // The two identifiers are different texts, so swapped arguments would show up as "info
        // IMAGEID ECUID".
        state.link.EcuBlocks[EcuBlockIndex::Identification].LastReply = "ECUID";
        state.firmware.ReferenceFirmwareId = "IMAGEID";
        state.link.server.LinkPort = 7;
    }
    RecordingSettingsPage settings;
};

TEST_F(PagePreparationTest, TheSettingsPageIsPreparedInOrderWithReplayOnlyAtFullAccess)
{
    const struct {
        qint32 level;
        bool replay;
    } cases[] {{AccessLevelStandard, false}, {AccessLevelAdvanced, false}, {AccessLevelFull, true}};
    for (const auto& c : cases) {
        settings.calls.clear();
        state.shell.AccessLevel = c.level;
        PrepareSettingsPage(state);
        EXPECT_EQ(settings.calls, (QStringList {QStringLiteral("replay %1").arg(c.replay), "port 7",
                                                "info ECUID IMAGEID", "languages", "enable"}))
            << c.level;
    }
}

TEST_F(PagePreparationTest, TheFirmwarePageGetsTheInformationThenBothVersions)
{
    RecordingFirmwarePage firmware(settings.calls);
    state.forms.FrmFirmware = &firmware;
    PrepareFirmwarePage(state);
    EXPECT_EQ(settings.calls, (QStringList {"info ECUID IMAGEID", "versions ECUID IMAGEID"}));
}

TEST_F(PagePreparationTest, GatesByAccessLevelAndTheEuro6Feature)
{
    // The first argument is the level held and the second the level required: standard does not
    // reach advanced, full does.
    EXPECT_FALSE(fromAccessLevel(AccessLevelStandard, AccessLevelAdvanced));
    EXPECT_TRUE(fromAccessLevel(AccessLevelFull, AccessLevelAdvanced));
    // The feature opens the gate only from the given level upwards: standard with Euro 6 passes a
    // gate that starts at standard but not one that starts at advanced. Full access passes even
    // without the feature.
    const struct {
        qint32 level;
        bool euro6;
        qint32 from;
        bool open;
    } cases[] {
        {AccessLevelStandard, false, AccessLevelStandard, false}, {AccessLevelStandard, true, AccessLevelStandard, true},
        {AccessLevelStandard, true, AccessLevelAdvanced, false},  {AccessLevelAdvanced, true, AccessLevelAdvanced, true},
        {AccessLevelFull, false, AccessLevelAdvanced, true},
    };
    for (const auto& c : cases) {
        state.shell.AccessLevel = c.level;
        state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = c.euro6;
        EXPECT_EQ(euro6Gate(state, c.from), c.open) << c.level << " " << c.euro6 << " " << c.from;
    }
}

class StartMenuModelTest : public SettingsTest {};

TEST_F(StartMenuModelTest, PicturesFollowHoverAlertAndTheSensorDiscrepancy)
{
    // Hover wins over the alert: button 3 shows 8 with the alert alone and 7 once hover is added.
    // The discrepancy outranks hover on button 0, which shows 18 either way.
    const struct {
        int button;
        bool on;
        bool alert;
        bool discrepancy;
        int picture;
    } cases[] {
        {0, false, false, false, 0}, {0, true, false, false, 1},  {0, true, false, true, 18},
        {0, false, false, true, 18}, {3, false, true, false, 8},  {3, true, true, false, 7},
        {6, false, true, false, 15}, {6, false, false, false, 13}, {7, true, false, false, 17},
        {1, false, true, false, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startMenuPicture(c.button, c.on, c.alert, c.discrepancy), c.picture) << c.button;
}

TEST_F(StartMenuModelTest, ClicksOpenTheirBarsButtonsAndTheLastOneExits)
{
    using Kind = StartMenuAction::Kind;
    // The flag picks the parameter bar button for menu button 0: false gives 0, true gives 1.
    // Buttons 1 to 6 keep their own number on the main bar.
    EXPECT_EQ(startMenuAction(0, false), (StartMenuAction {Kind::ParamBarButton, 0}));
    EXPECT_EQ(startMenuAction(0, true), (StartMenuAction {Kind::ParamBarButton, 1}));
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(startMenuAction(i, false), (StartMenuAction {Kind::MainBarButton, i}));
    // Compares the kind alone, so the number that goes with an exit is left open.
    EXPECT_EQ(startMenuAction(7, false).kind, Kind::Exit);
}

TEST_F(StartMenuModelTest, AlertsComeFromTheLiveStatusBitAndTheFirmwareDate)
{
    EXPECT_FALSE(diagnosisAlertHolds(state));
    value(EcuBlockIndex::LiveData, 37) = 0x10 | 0x01;
    EXPECT_TRUE(diagnosisAlertHolds(state));
    // 0x0F has the four low bits set but not 0x10, so this fails if the rule merely asks for a
    // value other than zero.
    value(EcuBlockIndex::LiveData, 37) = 0x0F;
    EXPECT_FALSE(diagnosisAlertHolds(state));
    // The live value is still 0x0F, which raises no diagnosis alert, so the date flag is what
    // makes this one hold.
    state.session.FirmwareDateDiffers = true;
    EXPECT_TRUE(ecuAlertHolds(state));
}

