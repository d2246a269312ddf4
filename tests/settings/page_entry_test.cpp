#include "shell/page_entry/page_preparation.h"
#include "shell/page_table.h"
#include "settings_test_support.h"
#include "link/ecu_block.h"
#include "link/ecu_tables_data.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_obd_ops.h"
#include "shell/shell_window.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_firmware_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "forms/frm_vepmain_ops.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/forms.h"

namespace {

// Just showForm and hideForm reach the log. The other overrides stay silent, so an expected list
// says nothing about raising, moving or enabling a form.
class LoggingWindow final : public ShellWindow {
public:
    explicit LoggingWindow(QStringList& log) : log_(log) {}
    TwipsSize outerSize() const override { return {16000.0, 9000.0}; }
    void showForm(ShellForm form) override { log_ << "show " + name(form); }
    void hideForm(ShellForm form) override { log_ << "hide " + name(form); }
    void bringToFront(ShellForm) override {}
    void moveForm(ShellForm, const TwipsRect&) override {}
    TwipsRect formRect(ShellForm) const override { return {}; }
    void setFormEnabled(ShellForm, bool) override {}
    void centerOverWindow(ShellForm) override {}
    void unloadForm(ShellForm) override {}
    void setDisplayTickEnabled(bool) override {}
    void applyFontToWindow() override {}

private:
    static QString name(ShellForm form)
    {
        // shellFormName returns a string_view, which need not end in a null character, so the
        // length is passed along with the pointer.
        const std::string_view n = shellFormName(form);
        return QString::fromLatin1(n.data(), qsizetype(n.size()));
    }
    QStringList& log_;
};

// The constructor parameter hides the member of the same name, so log(log) binds the reference
// member to the caller's list. The double must not outlive that list.
struct LoggingMenu final : FRM_VEPMenuOps {
    explicit LoggingMenu(QStringList& log) : log(log) {}
    void UpdateDiscrepanza() override { log << "FRM_VEPMenu.UpdateDiscrepanza"; }
    QStringList& log;
};
struct LoggingHome final : FRM_VEPMainOps {
    explicit LoggingHome(QStringList& log) : log(log) {}
    void CaricaLingua_Gen() override { log << "FRM_VEPMain.CaricaLingua_Gen"; }
    void AggiornaScalaSonda() override { log << "FRM_VEPMain.AggiornaScalaSonda"; }
    QStringList& log;
};
struct LoggingSettings final : FrmMiscOps {
    explicit LoggingSettings(QStringList& log) : log(log) {}
    // A bool formatted through %1 comes out as 0 or 1, hence "FrmMisc.CmdReplay 0" in the expected
    // list.
    void SetCmdReplayVisible(bool visible) override { log << QStringLiteral("FrmMisc.CmdReplay %1").arg(visible); }
    // Both byte arrays are ignored, so the log proves when the call comes but not what it carries.
    // The settings double in page_preparation_test.cpp records the contents.
    void VisualizzaDatiCentralina(const QByteArray&, const QByteArray&) override
    {
        log << "FrmMisc.VisualizzaDatiCentralina";
    }
    QStringList& log;
};
struct LoggingFirmware final : FrmFirmwareOps {
    explicit LoggingFirmware(QStringList& log) : log(log) {}
    void CaricaVersioneCentralina(const QByteArray&, const QByteArray&) override
    {
        log << "FrmFirmware.CaricaVersioneCentralina";
    }
    QStringList& log;
};

}

class PageEntryTest : public SettingsTest {
protected:
    PageEntryTest() : window(log), menu(log), home(log), settings(log), firmware(log), preparation(state)
    {
        // The forms table holds plain pointers to members of this fixture. GoogleTest builds a new
        // fixture for each test, so the pointers are set again each time.
        state.forms.FRM_VEPMenu = &menu;
        state.forms.FRM_VEPMain = &home;
        state.forms.FrmMisc = &settings;
        state.forms.FrmFirmware = &firmware;
    }

    // Declared ahead of the doubles because members are initialised in declaration order and
    // destroyed in reverse: the list exists before a double takes a reference to it and goes after
    // them.
    QStringList log;
    LoggingWindow window;
    LoggingMenu menu;
    LoggingHome home;
    LoggingSettings settings;
    LoggingFirmware firmware;
    PagePreparation preparation;
};

// Three of the pages show their forms first and run their steps afterwards. The firmware page is
// the reverse: it fills the settings form and then its own, and shows itself last, so FrmMisc must
// be set for that page too. "CmdReplay 0" relies on the access level left by SettingsTest not
// being the full one.
TEST_F(PageEntryTest, EachBuiltPageShowsItsFormsAndRunsItsStepsInOrder)
{
    const struct {
        PageGroup group;
        qint32 id;
        QStringList calls;
    } cases[] {
        {PageGroup::StartMenu, 16, {"show FRM_VEPMenu", "show FRM_VEPLanguage", "FRM_VEPMenu.UpdateDiscrepanza"}},
        {PageGroup::Home, 0, {"show FRM_VEPMain", "FRM_VEPMain.CaricaLingua_Gen", "FRM_VEPMain.AggiornaScalaSonda"}},
        {PageGroup::Settings, 10, {"show FrmMisc", "FrmMisc.CmdReplay 0", "FrmMisc.VisualizzaDatiCentralina"}},
        {PageGroup::Firmware, 13,
         {"FrmMisc.VisualizzaDatiCentralina", "FrmFirmware.CaricaVersioneCentralina", "show FrmFirmware"}},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_TRUE(preparation.EnterPageGroup(c.group, c.id, window));
        EXPECT_EQ(log, c.calls) << c.id;
    }
}

// False tells the caller that nothing was prepared for this page number. The empty log adds that
// no form was shown or hidden on the way to that answer.
TEST_F(PageEntryTest, AMapPageWithoutAnEntryKeepsTheMainWindowsOwnRule)
{
    EXPECT_FALSE(preparation.EnterPageGroup(PageGroup::MapPages, 99, window));
    EXPECT_TRUE(log.isEmpty());
}

// Hiding first makes the show a new one even when the map is already up; in the opposite order the
// page would end up hidden.
TEST_F(PageEntryTest, TheAdaptiveMapPageIsShownAfreshSoItRefreshesItself)
{
    EXPECT_TRUE(preparation.EnterPageGroup(PageGroup::AdaptiveMap, 6, window));
    EXPECT_EQ(log, (QStringList {"hide FRM_VEPMap", "show FRM_VEPMap"}));
}

struct LoggingErrorPage final : FrmErrorOps {
    explicit LoggingErrorPage(QStringList& log) : log(log) {}
    void AggiornaAbilitazioni() override { log << "FrmError.AggiornaAbilitazioni"; }
    void AggiornaVisualizzazioni(bool all) override { log << QStringLiteral("FrmError.AggiornaVisualizzazioni %1").arg(all); }
    // The line "gates 4386 0" is the access level followed by the installer log flag.
    void applyPageGates(qint32 level, bool installerLog) override
    {
        log << QStringLiteral("gates %1 %2").arg(level).arg(installerLog);
    }
    QStringList& log;
};

struct LoggingDiagnosisPage final : FRM_VEPDiagnosiOps {
    explicit LoggingDiagnosisPage(QStringList& log) : log(log) {}
    void AggiornaStato() override { log << "FRM_VEPDiagnosi.AggiornaStato"; }
    void applyFirmwareGate(bool newHw3) override { log << QStringLiteral("firmware gate %1").arg(newHw3); }
    QStringList& log;
};

TEST_F(PageEntryTest, ErrorAndDiagnosisPagesShowWithTheirGates)
{
    LoggingErrorPage errors(log);
    LoggingDiagnosisPage diagnosis(log);
    // The doubles live on this test's stack while state outlasts the test body, so the old
    // pointers are kept and put back at the end. The checks use EXPECT, which carries on after a
    // failure, so the restore is still reached.
    FrmErrorOps* const previousErrors = state.forms.FrmError;
    FRM_VEPDiagnosiOps* const previousDiagnosis = state.forms.FRM_VEPDiagnosi;
    state.forms.FrmError = &errors;
    state.forms.FRM_VEPDiagnosi = &diagnosis;
    state.shell.AccessLevel = 4386;
    state.session.InstallerLogSupported = false;
    EXPECT_TRUE(preparation.EnterPageGroup(PageGroup::Errors, 11, window));
    // The error page brings its enabled states up to date before it appears. The gates follow the
    // show, and the refresh comes last with its flag set to true.
    EXPECT_EQ(log, (QStringList {"FrmError.AggiornaAbilitazioni", "show FrmError", "gates 4386 0",
                                 "FrmError.AggiornaVisualizzazioni 1"}));
    log.clear();
    state.session.NewHw3Firmware = false;
    EXPECT_TRUE(preparation.EnterPageGroup(PageGroup::Diagnosis, 22, window));
    EXPECT_EQ(log, (QStringList {"show FRM_VEPDiagnosi", "FRM_VEPDiagnosi.AggiornaStato", "firmware gate 0"}));
    state.forms.FrmError = previousErrors;
    state.forms.FRM_VEPDiagnosi = previousDiagnosis;
}

struct LoggingMatrix final : FrmMatrixOps {
    explicit LoggingMatrix(QStringList& log) : log(log) {}
    void CaricaAssiInMatrice(const QByteArray&, const QByteArray&) override { log << "FrmMatrix.CaricaAssiInMatrice"; }
    void CambiaTipoGriglia(qint32 type) override { log << QStringLiteral("FrmMatrix.CambiaTipoGriglia %1").arg(type); }
    void SetCmdSwictMapVisible(bool on) override { log << QStringLiteral("CmdSwictMap %1").arg(on); }
    void SetCmdChgAxisVisible(bool on) override { log << QStringLiteral("CmdChgAxis %1").arg(on); }
    void SetEditingEnabled(bool on) override { log << QStringLiteral("editing %1").arg(on); }
    void SetChkSIMVisible(bool on) override { log << QStringLiteral("ChkSIM %1").arg(on); }
    QStringList& log;
};

// The first five calls are the same at every level, and only the four gate calls after them vary.
// Loading the axes and the grid type before the show means the page does not appear with the
// earlier grid.
TEST_F(PageEntryTest, FullMatrixPageLoadsItsGridBeforeItShowsAndThenSetsItsGates)
{
    LoggingMatrix matrix(log);
    state.forms.FrmMatrix = &matrix;
    const QStringList prefix {"FrmMatrix.CaricaAssiInMatrice", "FrmMatrix.CambiaTipoGriglia 12", "show FrmMatrix",
                              "hide FRM_VEPCarburazione", "hide FrmRetta"};
    // Axis changes and editing open from the standard level, ChkSIM from the advanced one, and
    // CmdSwictMap at the full level alone. Level 0 closes all four. Each gate is called with 0 or
    // 1 in every row, so a page left open at a higher level is closed again at a lower one.
    const struct {
        qint32 level;
        QStringList gates;
    } cases[] {
        {AccessLevelStandard, {"CmdSwictMap 0", "CmdChgAxis 1", "editing 1", "ChkSIM 0"}},
        {AccessLevelAdvanced, {"CmdSwictMap 0", "CmdChgAxis 1", "editing 1", "ChkSIM 1"}},
        {AccessLevelFull, {"CmdSwictMap 1", "CmdChgAxis 1", "editing 1", "ChkSIM 1"}},
        {0, {"CmdSwictMap 0", "CmdChgAxis 0", "editing 0", "ChkSIM 0"}},
    };
    for (const auto& c : cases) {
        log.clear();
        state.shell.AccessLevel = c.level;
        EXPECT_TRUE(preparation.EnterPageGroup(PageGroup::MapPages, 12, window));
        EXPECT_EQ(log, prefix + c.gates) << c.level;
    }
}

struct LoggingSimplifiedMap final : FRM_VEPCarburazioneOps {
    explicit LoggingSimplifiedMap(QStringList& log) : log(log) {}
    void SetEasyFace(bool easy) override { log << QStringLiteral("easy %1").arg(easy); }
    void CaricaAssiInMatrice(const QByteArray&, const QByteArray&) override { log << "CaricaAssiInMatrice"; }
    void CambiaTipoGriglia(qint32 page) override { log << QStringLiteral("CambiaTipoGriglia %1").arg(page); }
    void SetFullAccessKeysVisible(bool on) override { log << QStringLiteral("full access keys %1").arg(on); }
    void SetCmdOBDMobileEnabled(bool on) override { log << QStringLiteral("CmdOBDMobile %1").arg(on); }
    void CaricaRilascioePotenza() override { log << "CaricaRilascioePotenza"; }
    QStringList& log;
};

TEST_F(PageEntryTest, SimplifiedMapPageChoosesItsFaceThenLoadsAndShows)
{
    LoggingSimplifiedMap page(log);
    state.forms.FRM_VEPCarburazione = &page;
    // Fills the block list up to EcuBlockCount with empty blocks, so that index 3 exists below. If
    // the list is already that long, the loop adds nothing.
    for (int b = int(state.link.EcuBlocks.size()); b < EcuBlockCount; ++b)
        state.link.EcuBlocks.append(EcuBlock {});
    // Index 50 is written next, so the block needs at least 51 values.
    state.link.EcuBlocks[3].Values.resize(60);
    state.link.EcuBlocks[3].Values[50] = 0x10;
    // Naming std::pair in the first element is enough: it fixes the element type, and the second
    // pair of braces is converted to it.
    for (const auto& [level, easy] : {std::pair {AccessLevelStandard, true}, {AccessLevelFull, false}}) {
        log.clear();
        state.shell.AccessLevel = level;
        EXPECT_TRUE(preparation.EnterPageGroup(PageGroup::MapPages, 19, window));
        // The face is chosen before the axes and grid are loaded. The full access keys are the
        // inverse of the easy face: the standard level logs "easy 1" and later "full access keys
        // 0", the full level "easy 0" and "full access keys 1".
        const QStringList expected {QStringLiteral("easy %1").arg(easy), "CaricaAssiInMatrice", "CambiaTipoGriglia 19",
                                    "hide FrmMatrix", "show FRM_VEPCarburazione", "hide FrmRetta",
                                    QStringLiteral("full access keys %1").arg(!easy), "CmdOBDMobile 0",
                                    "CaricaRilascioePotenza"};
        EXPECT_EQ(log, expected) << level;
    }
}

struct LoggingObdPage final : FrmObdOps {
    explicit LoggingObdPage(QStringList& log) : log(log) {}
    void ApplicaLivelloAccesso(qint32 level, bool switchBack) override
    {
        log << QStringLiteral("gates %1 %2").arg(level).arg(switchBack);
    }
    void AzzeraRiferimenti() override { log << "FrmObd.AzzeraRiferimenti"; }
    void AggiornaVisualizzazioni() override { log << "FrmObd.AggiornaVisualizzazioni"; }
    void AggiornaSelezioniObd() override { log << "FrmObd.AggiornaSelezioniObd"; }
    void Form_Resize() override { log << "FrmObd.Form_Resize"; }
    QStringList& log;
};

// The gates come straight after the show and ahead of the three refreshes, with the resize last.
TEST_F(PageEntryTest, ObdPageGetsItsLevelGatesBeforeItsRefreshes)
{
    LoggingObdPage obd(log);
    FrmObdOps* const previous = state.forms.FrmObd;
    state.forms.FrmObd = &obd;
    // The switch-back list from the full level, from the middle one only
    // with an ECU that offers Euro 6.
    const struct {
        qint32 level;
        bool euro6;
        const char* gates;
    } cases[] {{4369, true, "gates 4369 0"}, {4386, false, "gates 4386 0"}, {4386, true, "gates 4386 1"},
               {4420, false, "gates 4420 1"}};
    for (const auto& c : cases) {
        log.clear();
        state.shell.AccessLevel = c.level;
        // Written for every row because state carries over from one row to the next.
        state.tables.FirmwareFeatures[FirmwareFeatureEuro6] = c.euro6;
        EXPECT_TRUE(preparation.EnterPageGroup(PageGroup::Obd, 7, window));
        EXPECT_EQ(log, (QStringList {"show FrmObd", c.gates, "FrmObd.AzzeraRiferimenti",
                                     "FrmObd.AggiornaVisualizzazioni", "FrmObd.AggiornaSelezioniObd",
                                     "FrmObd.Form_Resize"}));
    }
    state.forms.FrmObd = previous;
}
