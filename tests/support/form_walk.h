#pragma once

// The walk through every built form of one edition in one language: the
// edition's staged install tree, copied so the run writes into a folder of
// its own, and the main window built on it without a link, in the language
// walked (the forms start in the other one and change to it).
//
//   class MyFormsTest : public FormWalkTest {};
//   TEST_P(MyFormsTest, Pages) { window->SelezioneScheda(Pages::Home); ... }
//   INSTANTIATE_TEST_SUITE_P(EditionsAndLanguages, MyFormsTest, ::testing::ValuesIn(formWalks()), formWalkName);
//
// The fixture also knows how each form that is not a page comes to show:
// the tool windows as their openers show them, the production data after
// their key gesture, the home page's strip and switch panel once online.

#include "editions/edition.h"
#include "lang/font_settings.h"
#include "link/ecu_block.h"
#include "forms/frm_wizard_ops.h"
#include "forms/frm_expert_ops.h"
#include "forms/frm_abilautoadat_ops.h"
#include "forms/frm_calcolovacuum_ops.h"
#include "forms/frm_initobd_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/frm_replay_ops.h"
#include "pages/settings/language_change.h"
#include "base/clock.h"
#include "program/program_state.h"
#include "shell/page_table.h"
#include "startup/startup_paths.h"
#include "support/blank_blocks.h"
#include "support/recording_prompts.h"
#include "support/stand_in.h"
#include "ui/compensation/frm_selezalim.h"
#include "ui/diagnosis/frm_archiviodatiinstallatore.h"
#include "ui/map/frm_changeaxis.h"
#include "ui/menu/frm_pw.h"
#include "ui/settings/frm_lotto.h"
#include "ui/shell/mdi_frm.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_misc_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_vepmain_ops.h"

#include <QApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

struct FormWalk {
    const char* name;
    Edition (*edition)();
    int language;
};

// Both editions in both languages of the sample dictionary.
inline std::vector<FormWalk> formWalks()
{
    return {{"first_en", makeFirstEdition, 0}, {"first_de", makeFirstEdition, 1},
            {"second_en", makeSecondEdition, 0}, {"second_de", makeSecondEdition, 1}};
}

inline std::string formWalkName(const ::testing::TestParamInfo<FormWalk>& info) { return info.param.name; }

class FormWalkTest : public ::testing::TestWithParam<FormWalk> {
protected:
    using ToolWindowOpener = std::pair<const char*, std::function<void()>>;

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
        state->link.FilteredLive = state->link.EcuBlocks[EcuBlockIndex::LiveData];
        window = CreateMainWindow(*state);
        window->setTicksRunOnTimers(false);
        window->setCloseServices({[] { return false; }, [](const QString&) { return false; }});
        window->Load();
        RunLanguageChange(*state, qint16(GetParam().language), LanguageChangeOrigin::LanguageBar);
        QApplication::processEvents();
    }

    // The walk also runs on a larger desktop.
    QString screenName() const
    {
        const QSize screen = window->screen()->size();
        return QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    }

    qint32& value(int block, int index) { return state->link.EcuBlocks[block].Values[index]; }

    // Live values as the display tick shows them.
    void refreshLive()
    {
        state->link.FilteredLive = state->link.EcuBlocks[EcuBlockIndex::LiveData];
        Forms& f = state->forms;
        f.FRM_VEPMain->VisualizzazioneBarreTempoInj();
        f.FRM_VEPMain->AggiornaStatoEcu();
        f.FRM_VEPMain->AggiornaParametriObd();
        f.FRM_VEPMain->AggiornaCorrezioniVarie();
        f.FRM_VEPDashBoard->VisulizzaBarraVariabili();
    }

    // The settings page with a port list, and its production data, which
    // show after a key gesture.
    void showSettingsWithProductionData()
    {
        window->SelezioneScheda(Pages::Settings);
        state->forms.FrmMisc->ElencaPorteDisponibili({{3, 1}, {12, 1}, {0, 0}});
        auto* productionData = window->findChild<FrmLotto*>();
        ASSERT_NE(productionData, nullptr);
        productionData->show();
    }

    // Online, the strip and the switch panel join the home page.
    void showHomePageOnline()
    {
        window->SelezioneScheda(Pages::Home);
        state->forms.FRM_VEPDashBoard->Show();
        state->forms.FrmCommutatore->Show();
    }

    // Each tool window the pages open, as its opener shows it (or shown
    // plainly where the opener would wait for an answer); the ones their
    // openers make when needed are kept in `made` until the test ends.
    std::vector<ToolWindowOpener> toolWindowOpeners(std::vector<std::unique_ptr<QWidget>>& made)
    {
        Forms& f = state->forms;
        return {
            {"scan_tool", [&f] { f.FrmTester->Show(); }},
            {"obd_mini_window", [&f] { f.Frm_OBD_Mobile->Show(); }},
            {"obd_viewer", [&f] { f.FrmMappetta->Show(); }},
            {"obd_search", [&f] { f.FrmInitObd->Show(); }},
            {"expert_window", [&f] { f.FrmExpert->Show(); }},
            {"replay_window", [&f] { f.FrmReplay->Show(); }},
            {"adaptivity_reminder", [&f] { showPlainly(f.FrmAbilAutoAdat); }},
            {"vacuum_window", [&f] { showPlainly(f.FrmCalcoloVacuum); }},
            {"wizard", [&f] { showPlainly(f.FrmWizard); }},
            {"installer_log", [this, &made] { makeAndShow<FrmArchivioDatiInstallatore>(made); }},
            {"fuel_choice", [this, &made] { makeAndShow<FrmSelezAlim>(made); }},
            {"axes_dialog", [this, &made] { makeAndShow<FrmChangeAxis>(made); }},
            {"login", [this, &made] { makeAndShow<FrmPw>(made); }},
        };
    }

    // The windows shown besides the main window, in the application's order.
    QList<QWidget*> shownToolWindows() const
    {
        QList<QWidget*> shown;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != window.get() && top->isVisible())
                shown << top;
        }
        return shown;
    }

    StandIn tree; // only its install tree: no stand-in runs
    Edition edition;
    FakeClock clock;
    RecordingPrompts prompts;
    std::unique_ptr<ProgramState> state;
    std::unique_ptr<MDIFrm> window;

private:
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
};

// Test names show the walk, not the record's bytes.
inline void PrintTo(const FormWalk& walk, std::ostream* out) { *out << walk.name; }
