// Every built form in each language of the sample dictionary and in both
// editions: no label's or button's text may be wider (or, wrapped, taller)
// than its box, nor cut. A picture of each form is kept in the test's folder.
#include "config/firmware_update.h"
#include "editions/edition.h"
#include "pages/diagnosis/frm_archiviodatiinstallatore_ops.h"
#include "pages/diagnosis/frm_wizard_ops.h"
#include "pages/logger/frm_expert_ops.h"
#include "pages/map/frm_abilautoadat_ops.h"
#include "pages/obd/frm_calcolovacuum_ops.h"
#include "pages/obd/frm_initobd_ops.h"
#include "pages/obd/frm_mappetta_ops.h"
#include "pages/obd/frm_obd_mobile_ops.h"
#include "pages/compensation/frm_selezalim_ops.h"
#include "pages/scantool/frm_tester_ops.h"
#include "pages/settings/frm_replay_ops.h"
#include "lang/font_settings.h"
#include "link/ecu_block.h"
#include "pages/settings/language_change.h"
#include "shell/page_table.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "startup/startup_paths.h"
#include "support/test_pictures.h"
#include "support/recording_prompts.h"
#include "support/stand_in.h"
#include "support/text_fit_checks.h"
#include "ui/compensation/frm_selezalim.h"
#include "ui/diagnosis/frm_archiviodatiinstallatore.h"
#include "ui/map/frm_changeaxis.h"
#include "ui/menu/frm_pw.h"
#include "ui/settings/frm_lotto.h"
#include "ui/shell/mdi_frm.h"
#include "ui/startup/frm_enter_value.h"
#include "ui/startup/frm_lingua.h"
#include "support/blank_blocks.h"

#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace B = EcuBlockIndex;

namespace {

struct Walk {
    const char* name;
    Edition (*edition)();
    int language;
};

// The staged install tree of the edition, copied so the run writes into a
// folder of its own, and the main window built on it without a link.
class FormsTextFit : public ::testing::TestWithParam<Walk> {
protected:
    void SetUp() override
    {
        edition = GetParam().edition();
        ASSERT_TRUE(tree.stage({.wholeTree = true, .edition = edition}));
        state = std::make_unique<ProgramState>(edition, clock, prompts);
        state->startup.paths = BuildStartupPaths(edition, tree.bin());
        ClsLingue& dictionary = state->language.LanguageDictionary;
        dictionary.setPathDizionario(state->startup.paths.LanguageDictionaryPath);
        dictionary.setPathAttualeLingua(state->startup.paths.LanguageSelectionPath);
        dictionary.LoadDizionario();
        ASSERT_GE(dictionary.UboundLingue(), 1);
        LoadFontSettings(state->startup.paths.FontSettingsPath, state->language, {});
        // Start in another language: the forms then change to the walked one.
        dictionary.setIdLingua(qint16(GetParam().language == 0 ? 1 : 0));
        state->link.EcuBlocks = sizedBlocks(130);
        state->link.FilteredLive = state->link.EcuBlocks[B::LiveData];
        window = CreateMainWindow(*state);
        window->setTicksRunOnTimers(false);
        window->setCloseServices({[] { return false; }, [](const QString&) { return false; }});
        window->Load();
        RunLanguageChange(*state, qint16(GetParam().language), LanguageChangeOrigin::LanguageBar);
        QApplication::processEvents();
    }

    QString pictureName(const QString& form) const
    {
        // Named by the screen too: the walk also runs on a larger desktop.
        const QSize screen = window->screen()->size();
        return QStringLiteral("fit_%1x%2_%3_%4")
            .arg(screen.width()).arg(screen.height()).arg(QString::fromLatin1(GetParam().name), form);
    }

    void expectAllFit(QWidget& root, const QString& form)
    {
        QApplication::processEvents();
        EXPECT_TRUE(savePicture(root, "shell", pictureName(form)));
        const QStringList found = misfitTexts(root) + overlappingTexts(root);
        EXPECT_TRUE(found.isEmpty()) << form.toStdString() << ":\n  " << found.join(QStringLiteral("\n  ")).toStdString();
    }

    void showPage(int page, const QString& form)
    {
        window->SelezioneScheda(page);
        expectAllFit(*window, form);
    }

    // A window its opener makes on demand, kept until the test ends.
    template <typename Form> void makeAndShow(std::vector<std::unique_ptr<QWidget>>& made)
    {
        made.push_back(std::make_unique<Form>(*state, window.get()));
        made.back()->show();
    }

    template <typename Ops> static void showPlainly(Ops* form)
    {
        auto* widget = dynamic_cast<QWidget*>(form);
        ASSERT_NE(widget, nullptr);
        widget->show();
    }

    qint32& value(int block, int index) { return state->link.EcuBlocks[block].Values[index]; }

    // Live values as the display tick shows them.
    void refreshLive()
    {
        state->link.FilteredLive = state->link.EcuBlocks[B::LiveData];
        Forms& f = state->forms;
        f.FRM_VEPMain->VisualizzazioneBarreTempoInj();
        f.FRM_VEPMain->AggiornaStatoEcu();
        f.FRM_VEPMain->AggiornaParametriObd();
        f.FRM_VEPMain->AggiornaCorrezioniVarie();
        f.FRM_VEPDashBoard->VisulizzaBarraVariabili();
    }

    StandIn tree; // only its install tree: no stand-in runs
    Edition edition;
    FakeClock clock;
    RecordingPrompts prompts;
    std::unique_ptr<ProgramState> state;
    std::unique_ptr<MDIFrm> window;
};

} // namespace

TEST_P(FormsTextFit, StartMenuSettingsAndBars)
{
    showPage(Pages::StartMenu, QStringLiteral("start_menu"));
    window->SelezioneScheda(Pages::Settings);
    state->forms.FrmMisc->ElencaPorteDisponibili({{3, 1}, {12, 1}, {0, 0}});
    // The production data show after a key gesture.
    auto* productionData = window->findChild<FrmLotto*>();
    ASSERT_NE(productionData, nullptr);
    productionData->show();
    expectAllFit(*window, QStringLiteral("settings_page"));
    showPage(Pages::Changeover, QStringLiteral("changeover_bars"));
}

TEST_P(FormsTextFit, HomePageAndStripInEveryEngineState)
{
    window->SelezioneScheda(Pages::Home);
    // Online, the strip and the switch panel join the page.
    state->forms.FRM_VEPDashBoard->Show();
    state->forms.FrmCommutatore->Show();
    struct Engine {
        const char* name;
        qint32 status37, status44, rpm, fuelKind;
    };
    const Engine engines[] = {
        {"key_off", 0x00, 0x00, 0, 3},
        {"petrol", 0x01, 0x10, 900, 0},
        {"contribution", 0x01, 0x50, 2100, 3},
        {"gas", 0x01, 0x00, 2100, 3},
        {"running", 0x09, 0x00, 3550, 3},
    };
    for (const Engine& e : engines) {
        value(B::LiveData, 37) = e.status37;
        value(B::LiveData, 44) = e.status44;
        value(B::LiveData, 32) = e.rpm;
        value(B::Settings, 1) = e.fuelKind;
        value(B::ObdData, 0) = 1;
        value(B::ObdData, 24) = 1;
        refreshLive();
        expectAllFit(*window, QStringLiteral("home_page_") + QString::fromLatin1(e.name));
    }
}

TEST_P(FormsTextFit, PortSearchBannerAndConnectionBox)
{
    window->showForm(ShellForm::FRM_VEPPortSearch);
    const ClsLingue& dictionary = state->language.LanguageDictionary;
    for (int entry : {48, 49, 56}) {
        state->forms.FRM_VEPPortSearch->SetLabMsg(dictionary.currentText(entry) + dictionary.currentText(45) + QStringLiteral("12"));
        expectAllFit(*window->form(ShellForm::FRM_VEPPortSearch), QStringLiteral("port_search_%1").arg(entry));
    }
    expectAllFit(*window->form(ShellForm::FRM_VEPConnected), QStringLiteral("connection_box"));
}

TEST_P(FormsTextFit, LanguageChooserAndValueEntry)
{
    FrmLingua chooser(*state);
    chooser.load();
    chooser.show();
    expectAllFit(chooser, QStringLiteral("language_chooser"));

    FrmEnterValue entry(*state, window.get());
    entry.ShowDialog();
    expectAllFit(entry, QStringLiteral("value_entry"));
    entry.CloseMe = true;
    entry.close();
}

TEST_P(FormsTextFit, FirmwarePageAfterEveryOutcome)
{
    window->SelezioneScheda(Pages::Firmware);
    namespace T = FirmwareText;
    const struct {
        UpdateOutcome outcome;
        int where;
    } ends[] = {
        {UpdateOutcome::Success, 0},
        {UpdateOutcome::LinkFailure, T::EcuUnchanged},
        {UpdateOutcome::LinkFailure, T::EcuUnchangedObdOff},
        {UpdateOutcome::LinkFailure, T::EcuUnchangedEarlierKept},
        {UpdateOutcome::LinkFailure, T::EcuMaybeInBootLoader},
        {UpdateOutcome::FlashFailure, T::EcuMaybeInBootLoader},
        {UpdateOutcome::FlashFailure, T::EcuMaybeInBootLoaderNothingSaved},
        {UpdateOutcome::RestoreFailure, T::EcuMaybeInBootLoaderNothingSaved},
        {UpdateOutcome::RestoreFailure, T::EcuNewFirmwareKept},
        {UpdateOutcome::RestoreFailure, T::EcuNewFirmware},
    };
    for (const auto& end : ends) {
        const QString message =
            FirmwareOutcomeMessage(end.outcome, end.where, [&](int n) { return FirmwarePageText(*state, n); });
        state->forms.FrmFirmware->SetLblMsg(message);
        expectAllFit(*window, QStringLiteral("firmware_outcome_%1_%2").arg(int(end.outcome)).arg(end.where));
    }
}

// Every page the main window switches to, at the standard level and logged in
// at the full one, where more controls show.
TEST_P(FormsTextFit, EveryPageAtBothAccessLevels)
{
    for (const qint32 level : {AccessLevelStandard, AccessLevelFull}) {
        state->shell.AccessLevel = level;
        for (const qint32 page : allPageIds()) {
            window->SelezioneScheda(page);
            expectAllFit(*window, QStringLiteral("page_%1_level_%2").arg(page).arg(level));
        }
    }
}

// Each tool window the pages open, as its opener shows it (or shown plainly
// where the opener would wait for an answer), with what it shows on top.
TEST_P(FormsTextFit, EveryToolWindow)
{
    window->SelezioneScheda(Pages::Obd);
    Forms& f = state->forms;
    std::vector<std::unique_ptr<QWidget>> made;
    const std::pair<const char*, std::function<void()>> openers[] = {
        {"scan_tool", [&] { f.FrmTester->Show(); }},
        {"obd_mini_window", [&] { f.Frm_OBD_Mobile->Show(); }},
        {"obd_viewer", [&] { f.FrmMappetta->Show(); }},
        {"obd_search", [&] { f.FrmInitObd->Show(); }},
        {"expert_window", [&] { f.FrmExpert->Show(); }},
        {"replay_window", [&] { f.FrmReplay->Show(); }},
        {"adaptivity_reminder", [&] { showPlainly(f.FrmAbilAutoAdat); }},
        {"vacuum_window", [&] { showPlainly(f.FrmCalcoloVacuum); }},
        {"wizard", [&] { showPlainly(f.FrmWizard); }},
        // Made by their openers when needed, not by the main window.
        {"installer_log", [&] { makeAndShow<FrmArchivioDatiInstallatore>(made); }},
        {"fuel_choice", [&] { makeAndShow<FrmSelezAlim>(made); }},
        {"axes_dialog", [&] { makeAndShow<FrmChangeAxis>(made); }},
        {"login", [&] { makeAndShow<FrmPw>(made); }},
    };
    for (const auto& [name, open] : openers) {
        SCOPED_TRACE(name);
        open();
        QApplication::processEvents();
        int shown = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == window.get() || !top->isVisible())
                continue;
            ++shown;
            expectAllFit(*top, QStringLiteral("%1_%2").arg(QString::fromLatin1(name), top->objectName()));
            top->hide();
        }
        EXPECT_GE(shown, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(EditionsAndLanguages, FormsTextFit,
                         ::testing::Values(Walk {"first_en", makeFirstEdition, 0}, Walk {"first_de", makeFirstEdition, 1},
                                           Walk {"second_en", makeSecondEdition, 0},
                                           Walk {"second_de", makeSecondEdition, 1}),
                         [](const auto& info) { return std::string(info.param.name); });
