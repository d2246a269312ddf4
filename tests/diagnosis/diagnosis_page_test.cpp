/*
 * Checks how the diagnosis page reads its settings, picks its pictures and posts requests to the
 * link. The page is called directly, without a timer: a click only leaves a mark, and a later
 * refresh turns it into a request once PendingRequest is 0. The tests play the link by setting
 * PendingRequest back to 0, and play time by advancing the fake clock, which counts in
 * microseconds.
 */
#include "diagnosis_fixture.h"

#include "pages/diagnosis/diagnosis_page.h"
#include "session/request_codes.h"

namespace {

TEST(DiagnosisConfig, SectionsGivePicturesThresholdsAndThePressureTable)
{
    QStringList lines {"[Immagini Diagnosi]"};
    // The section has fourteen picture rows. Row 0 is complete, row 1 holds nothing usable, and
    // the others lack their third number, which must come out as -1.
    for (int j = 0; j < 14; ++j)
        lines << (j == 0 ? QStringLiteral("1|3|5") : j == 1 ? QStringLiteral("7|x|-1") : QStringLiteral("0|2"));
    lines << "[Diagnosi soglie]" << "110|150" << "60|100" << "200|400" << "x";
    lines << "[Diagnosi pressione START]" << "1|800|1200" << "4|700" << "[Diagnosi pressione END]";
    const DiagnosisConfig c = readDiagnosisConfig(lines, {});
    ASSERT_TRUE(c.icons);
    EXPECT_EQ((*c.icons)[0], (std::array<int, 3> {1, 3, 5}));
    EXPECT_EQ((*c.icons)[1], (std::array<int, 3> {-1, -1, -1})); // outside 0..6 or no number: no picture
    EXPECT_EQ((*c.icons)[5], (std::array<int, 3> {0, 2, -1}));
    EXPECT_EQ(c.settings.VoltageMin, 110);
    EXPECT_EQ(c.settings.TemperatureMax, 100);
    EXPECT_EQ(c.settings.ManifoldPressureMax, 400);
    // The fourth threshold line is "x", so its limit falls back to 0 without disturbing the three
    // pairs before it.
    EXPECT_EQ(c.settings.ManifoldPressureConfirmMin, 0);
    // The second row has only two numbers; its missing third is read as 0 and the row is still
    // kept.
    EXPECT_EQ(c.settings.PressureTable, (QList<PressureTableRow> {{1, 800, 1200}, {4, 700, 0}}));

    // A missing end line ends the table at the last line; START then END keeps the old table.
    DiagnosisSettings before;
    before.PressureTable = {{9, 1, 2}};
    EXPECT_EQ(readDiagnosisConfig({"[Diagnosi pressione START]", "2|3|4"}, before).settings.PressureTable,
              (QList<PressureTableRow> {{2, 3, 4}}));
    EXPECT_EQ(readDiagnosisConfig({"[Diagnosi pressione START]", "[Diagnosi pressione END]"}, before)
                  .settings.PressureTable,
              before.PressureTable);
    EXPECT_FALSE(readDiagnosisConfig({"[Diagnosi soglie]"}, {}).icons);
}

TEST(DiagnosisConditions, PicturesOfTheLiveConditionsAndTheInjectors)
{
    using namespace ConditionPicture;
    // With the first flag off the fuel picture is NoFuel although the third flag is set; the fuel
    // is shown only once the key is on.
    EXPECT_EQ(liveConditionPictures({false, false, true}), (std::array<int, 3> {KeyOff, EngineStopped, NoFuel}));
    EXPECT_EQ(liveConditionPictures({true, true, true}), (std::array<int, 3> {KeyOn, EngineRunning, Gas}));
    EXPECT_EQ(liveConditionPictures({true, false, false}), (std::array<int, 3> {KeyOn, EngineStopped, Petrol}));
    EXPECT_EQ(injectorPicture(0), Petrol);
    EXPECT_EQ(injectorPicture(1), Petrol);
    EXPECT_EQ(injectorPicture(3), Gas);
    EXPECT_FALSE(injectorPicture(2));
    EXPECT_EQ(guidedTestTitle("Test", 2, "Procedure"), "Test #3: Procedure");
}

class DiagnosisPageTest : public DiagnosisTest {
protected:
    DiagnosisPage page {state};
};

TEST_F(DiagnosisPageTest, TwoInjectorClicksPostOneRequestForTheLast)
{
    // Value 1 is the cylinder count, so four of the eight injectors are usable. Row 7 is expected
    // to give index 1 and kind 0, row 9 index 3 and kind 3: the index is the row less 6, and the
    // kind follows the fuel that injector uses at the moment.
    setValue(EcuBlockIndex::GasParameters, 1, 4);
    setValue(EcuBlockIndex::GasParameters, 16 - 3, 0); // injector 3 on petrol
    setValue(EcuBlockIndex::GasParameters, 16 - 1, 3); // injector 1 on gas
    // While a foreign request is pending, the refresh must neither overwrite it nor lose the
    // click. Only the last clicked row is kept, so row 7 replaces row 9.
    state.link.PendingRequest = 7;
    page.clickInjector(9, state.link.Connected);
    page.clickInjector(7, state.link.Connected);
    std::array<bool, 8> usable = page.refreshInjectors();
    EXPECT_EQ(usable, (std::array<bool, 8> {true, true, true, true, false, false, false, false}));
    EXPECT_EQ(state.link.PendingRequest, 7);
    state.link.PendingRequest = 0;
    page.refreshInjectors();
    EXPECT_EQ(state.link.PendingRequest, REQ_CYLINDER_SETUP);
    EXPECT_EQ(state.requests.CylinderSetupIndex, 1);
    EXPECT_EQ(state.requests.CylinderSetupKind, 0);
    EXPECT_EQ(state.requests.CylinderSetupMode, CylinderSetupModes::OneInjector);
    EXPECT_EQ(page.PendingInjectorRow, -1);
    state.link.PendingRequest = 0;
    page.clickInjector(9, state.link.Connected);
    page.refreshInjectors();
    EXPECT_EQ(state.requests.CylinderSetupKind, 3);
    EXPECT_EQ(state.requests.CylinderSetupIndex, 3);
}

TEST_F(DiagnosisPageTest, BlockThreeIsReadEveryTwoSecondsOnlineOnly)
{
    state.session.SessionState = SessionStates::Offline;
    page.RichiediAggiornamentoBlocco3(state.link.Connected);
    // The refused offline call must not start the two seconds either: the first online call posts
    // at once with the clock unmoved.
    EXPECT_EQ(state.link.PendingRequest, 0);
    state.session.SessionState = 2;
    page.RichiediAggiornamentoBlocco3(state.link.Connected);
    EXPECT_EQ(state.link.PendingRequest, REQ_READ_BLK3);
    state.link.PendingRequest = 0;
    clock.advance(1'900'000);
    page.RichiediAggiornamentoBlocco3(state.link.Connected);
    EXPECT_EQ(state.link.PendingRequest, 0);
    clock.advance(200'000);
    page.RichiediAggiornamentoBlocco3(state.link.Connected);
    EXPECT_EQ(state.link.PendingRequest, REQ_READ_BLK3);
}

TEST_F(DiagnosisPageTest, AFinishedWizardClearsTheErrorsOnceWhenBitFourIsSet)
{
    StartValues& v = state.startup.values;
    v.WizardDoneFlag = true;
    // 0x11 has bit 4 set, so the clear request is posted; 0x01 further down has not, and there the
    // flag is dropped without a request.
    setValue(EcuBlockIndex::LiveData, 37, 0x11);
    state.link.PendingRequest = 5;
    page.serveWizardDone(state.link.Connected);
    EXPECT_TRUE(v.WizardDoneFlag); // waits for the mailbox
    state.link.PendingRequest = 0;
    page.serveWizardDone(state.link.Connected);
    EXPECT_FALSE(v.WizardDoneFlag);
    EXPECT_EQ(state.link.PendingRequest, REQ_CLEAR_ERRORS);
    state.link.PendingRequest = 0;
    v.WizardDoneFlag = true;
    setValue(EcuBlockIndex::LiveData, 37, 0x01);
    page.serveWizardDone(state.link.Connected);
    EXPECT_FALSE(v.WizardDoneFlag);
    EXPECT_EQ(state.link.PendingRequest, 0);
    // Row 3 starts at wizard step (3 + 1) * 10 = 40, and its state becomes 3 until the wizard
    // reports a result.
    EXPECT_EQ(page.startGuidedTest(3), 40);
    EXPECT_EQ(state.session.GuidedTestStates[3], 3);
}

}
