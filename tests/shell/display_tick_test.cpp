/*
 * Runs Timer2_Timer against a full set of fake forms and compares the calls it makes with expected
 * lists. Every fake appends "form.operation" to one shared log, so the order across different
 * forms can be checked as well as the calls themselves. A test sets the current page and window
 * flags in the state, fires a tick and reads the log. Later tests cover what surrounds the
 * refresh: the connection icon, the busy flag that keeps ticks from nesting, the exit request and
 * the pumping of pending events.
 */
#include "shell/display_tick.h"
#include "shell_test_support.h"
#include "forms/frm_abilautoadat_ops.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/frm_commutatore_ops.h"
#include "forms/frm_compensa_ops.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_expert_ops.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_obd_mobile_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepconnected_ops.h"
#include "forms/frm_vepdashboard_ops.h"
#include "forms/frm_vepdiagnosi_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "forms/frm_veplambda_ops.h"
#include "forms/frm_vepmain_ops.h"
#include "forms/frm_vepmap_ops.h"
#include "forms/frm_vepmenu_ops.h"
#include "forms/frm_vepsensori_ops.h"
#include "forms/frm_wizard_ops.h"
#include "forms/forms.h"

#include <gtest/gtest.h>

namespace {

using Log = QStringList;

// Builds the log entry from the two names as they are spelled, so RECORD(FrmRetta, X) logs
// "FrmRetta.X". The class using it needs a member called log_. Operations that a fake does not
// override run the body of their base class and leave no entry, so a new operation must be
// recorded here before a test can notice it.
#define RECORD(form, op) \
    void op() override { log_ << #form "." #op; }

class Connected final : public FRM_VEPConnectedOps {
public:
    explicit Connected(Log& log) : log_(log) {}
    // The picture number is part of the entry, so a test can tell which picture was shown and not
    // merely that one was.
    void ShowStatePicture(int p) override { log_ << QString("FRM_VEPConnected.ShowStatePicture %1").arg(p); }
    Log& log_;
};
class Main final : public FRM_VEPMainOps {
public:
    explicit Main(Log& log) : log_(log) {}
    RECORD(FRM_VEPMain, VisualizzazioneBarreTempoInj)
    RECORD(FRM_VEPMain, AggiornaStatoEcu)
    RECORD(FRM_VEPMain, AggiornaParametriObd)
    RECORD(FRM_VEPMain, AggiornaCorrezioniVarie)
    Log& log_;
};
class Dashboard final : public FRM_VEPDashBoardOps {
public:
    explicit Dashboard(Log& log) : log_(log) {}
    RECORD(FRM_VEPDashBoard, VisulizzaBarraVariabili)
    Log& log_;
};
class Switch final : public FrmCommutatoreOps {
public:
    explicit Switch(Log& log) : log_(log) {}
    RECORD(FrmCommutatore, VisualizzaStatoCommutatore)
    Log& log_;
};
class Carburazione final : public FRM_VEPCarburazioneOps {
public:
    explicit Carburazione(Log& log) : log_(log) {}
    RECORD(FRM_VEPCarburazione, AggiornaXY)
    RECORD(FRM_VEPCarburazione, GestioneRichieste)
    RECORD(FRM_VEPCarburazione, AggiornaCursMappaSmall)
    void VisualizzaPuntoMatrice(qint32 r, qint32 c) override
    {
        log_ << QString("FRM_VEPCarburazione.VisualizzaPuntoMatrice %1 %2").arg(r).arg(c);
    }
    Log& log_;
};
class Matrix final : public FrmMatrixOps {
public:
    explicit Matrix(Log& log) : log_(log) {}
    RECORD(FrmMatrix, AggiornaCursMappa)
    void VisualizzaPuntoMatrice(qint32 r, qint32 c) override
    {
        log_ << QString("FrmMatrix.VisualizzaPuntoMatrice %1 %2").arg(r).arg(c);
    }
    Log& log_;
};
class Retta final : public FrmRettaOps {
public:
    explicit Retta(Log& log) : log_(log) {}
    RECORD(FrmRetta, VisualizzaPuntoInjTimeMod)
    Log& log_;
};
class Diagnosi final : public FRM_VEPDiagnosiOps {
public:
    explicit Diagnosi(Log& log) : log_(log) {}
    RECORD(FRM_VEPDiagnosi, AggiornaRealTime)
    RECORD(FRM_VEPDiagnosi, AggiornaIniettorame)
    RECORD(FRM_VEPDiagnosi, RichiediAggiornamentoBlocco3)
    Log& log_;
};
class InjSet final : public FrmInjSetPopUpOps {
public:
    explicit InjSet(Log& log) : log_(log) {}
    RECORD(FrmInjSetPopUp, AggiornaTempiInj)
    Log& log_;
};
class AutoTuning final : public FrmAutoTuningOps {
public:
    explicit AutoTuning(Log& log) : log_(log) {}
    RECORD(FrmAutoTuning, VisualizzaDatiTune)
    Log& log_;
};
class Map final : public FRM_VEPMapOps {
public:
    explicit Map(Log& log) : log_(log) {}
    RECORD(FRM_VEPMap, GestioneMAP)
    Log& log_;
};
class Obd final : public FrmObdOps {
public:
    explicit Obd(Log& log) : log_(log) {}
    RECORD(FrmObd, AggiornaVisualizzazione)
    RECORD(FrmObd, AggiornaVisualizzazioni)
    RECORD(FrmObd, CmdInfoMinDiff_Click)
    RECORD(FrmObd, CmdInfoTarget_Click)
    Log& log_;
};
class Compensa final : public FrmCompensaOps {
public:
    explicit Compensa(Log& log) : log_(log) {}
    RECORD(FrmCompensa, VisualizzaPuntoTabella)
    RECORD(FrmCompensa, RichiediAggiornamentoBlocco3)
    qint32 Parito() override { return parito; }
    qint32 parito = 0;
    Log& log_;
};
class Error final : public FrmErrorOps {
public:
    explicit Error(Log& log) : log_(log) {}
    RECORD(FrmError, VisualizzaErrori)
    RECORD(FrmError, RichiediAggiornamentoErrori)
    void AggiornaVisualizzazioni(bool all) override { log_ << QString("FrmError.AggiornaVisualizzazioni %1").arg(all); }
    Log& log_;
};
class Lambda final : public FRM_VEPLambdaOps {
public:
    explicit Lambda(Log& log) : log_(log) {}
    RECORD(FRM_VEPLambda, AggiornaVisualizzazioniLambda)
    RECORD(FRM_VEPLambda, writeWaitingEdits)
    Log& log_;
};
class Menu final : public FRM_VEPMenuOps {
public:
    explicit Menu(Log& log) : log_(log) {}
    RECORD(FRM_VEPMenu, AggiornaIcone)
    Log& log_;
};
class Commutazione final : public FRM_VEPCommutazioneOps {
public:
    explicit Commutazione(Log& log) : log_(log) {}
    RECORD(FRM_VEPCommutazione, MonitorRiscInj)
    Log& log_;
};
class Sensori final : public FRM_VEPSensoriOps {
public:
    explicit Sensori(Log& log) : log_(log) {}
    RECORD(FRM_VEPSensori, CaricaLivelliAttuale)
    Log& log_;
};
class Gestione final : public FRM_VEPGestioneOps {
public:
    explicit Gestione(Log& log) : log_(log) {}
    RECORD(FRM_VEPGestione, AggiornaStatoEcu_FrmParam)
    Log& log_;
};
// Unlike the fakes that merely record, this one has state: the tick asks whether it is visible,
// and unloading it makes it invisible, as closing a window would.
class ObdMobile final : public Frm_OBD_MobileOps {
public:
    explicit ObdMobile(Log& log) : log_(log) {}
    bool Visible() override { return visible; }
    void AggiornaOBDMobile() override
    {
        log_ << "Frm_OBD_Mobile.AggiornaOBDMobile";
        // Lets a test change the program state in the middle of a tick, at the point where the
        // real window would react. The entry is written first, so the log shows the refresh ahead
        // of whatever the hook brings about.
        if (onRefresh)
            onRefresh();
    }
    void Unload() override
    {
        log_ << "Frm_OBD_Mobile.Unload";
        visible = false;
    }
    bool visible = false;
    std::function<void()> onRefresh;
    Log& log_;
};
class Expert final : public FrmExpertOps {
public:
    explicit Expert(Log& log) : log_(log) {}
    RECORD(FrmExpert, AggiornaValori)
    Log& log_;
};
class Mappetta final : public FrmMappettaOps {
public:
    explicit Mappetta(Log& log) : log_(log) {}
    RECORD(FrmMappetta, AggiornaVariabiliMappettaSatellite)
    Log& log_;
};
class Wizard final : public FrmWizardOps {
public:
    explicit Wizard(Log& log) : log_(log) {}
    RECORD(FrmWizard, TMR_Wizard_Proc)
    Log& log_;
};
class AbilAutoAdat final : public FrmAbilAutoAdatOps {
public:
    explicit AbilAutoAdat(Log& log) : log_(log) {}
    RECORD(FrmAbilAutoAdat, Lampeggio)
    Log& log_;
};
class Tester final : public FrmTesterOps {
public:
    explicit Tester(Log& log) : log_(log) {}
    RECORD(FrmTester, AggiornaRealTime)
    RECORD(FrmTester, GestioneRichieste)
    Log& log_;
};

// The calls every tick makes before the page's own refresh.
const QStringList Always {"FRM_VEPDashBoard.VisulizzaBarraVariabili", "FrmCommutatore.VisualizzaStatoCommutatore",
                          "FRM_VEPCarburazione.AggiornaXY"};

// Owns one fake for each form the tick may call and ties them to the program state. As the fakes
// and the log are members, every test starts with fresh ones.
class DisplayTick : public ShellStateTest {
protected:
    DisplayTick()
        : connected(log), main(log), dashboard(log), switchPanel(log), carburazione(log), matrix(log), retta(log),
          diagnosi(log), injSet(log), autoTuning(log), map(log), obd(log), compensa(log), error(log), lambda(log),
          menu(log), commutazione(log), sensori(log), gestione(log), obdMobile(log), expert(log), mappetta(log),
          wizard(log), abilAutoAdat(log), tester(log)
    {
        // Timer2_Timer receives nothing but the state, so it can reach the fakes only through this
        // table. A new fake has to be declared as a member, given the log and entered here.
        Forms& f = state.forms;
        f.FRM_VEPConnected = &connected;
        f.FRM_VEPMain = &main;
        f.FRM_VEPDashBoard = &dashboard;
        f.FrmCommutatore = &switchPanel;
        f.FRM_VEPCarburazione = &carburazione;
        f.FrmMatrix = &matrix;
        f.FrmRetta = &retta;
        f.FRM_VEPDiagnosi = &diagnosi;
        f.FrmInjSetPopUp = &injSet;
        f.FrmAutoTuning = &autoTuning;
        f.FRM_VEPMap = &map;
        f.FrmObd = &obd;
        f.FrmCompensa = &compensa;
        f.FrmError = &error;
        f.FRM_VEPLambda = &lambda;
        f.FRM_VEPMenu = &menu;
        f.FRM_VEPCommutazione = &commutazione;
        f.FRM_VEPSensori = &sensori;
        f.FRM_VEPGestione = &gestione;
        f.Frm_OBD_Mobile = &obdMobile;
        f.FrmExpert = &expert;
        f.FrmMappetta = &mappetta;
        f.FrmWizard = &wizard;
        f.FrmAbilAutoAdat = &abilAutoAdat;
        f.FrmTester = &tester;
        // Two different numbers, so that a mix-up of row and column shows in the log.
        value(1, 50) = 7;  // live map column
        value(1, 51) = 11; // live map row
    }

    // One tick with the connection icon left out of the log.
    QStringList tick()
    {
        log.clear();
        Timer2_Timer(state);
        // The pattern matches entries that do not begin with the name of the connection form, and
        // filter() keeps their order.
        return log.filter(QRegularExpression("^(?!FRM_VEPConnected)"));
    }

    // Declared ahead of the fakes, so it is constructed before and destroyed after the objects
    // that hold a reference to it.
    Log log;
    Connected connected;
    Main main;
    Dashboard dashboard;
    Switch switchPanel;
    Carburazione carburazione;
    Matrix matrix;
    Retta retta;
    Diagnosi diagnosi;
    InjSet injSet;
    AutoTuning autoTuning;
    Map map;
    Obd obd;
    Compensa compensa;
    Error error;
    Lambda lambda;
    Menu menu;
    Commutazione commutazione;
    Sensori sensori;
    Gestione gestione;
    ObdMobile obdMobile;
    Expert expert;
    Mappetta mappetta;
    Wizard wizard;
    AbilAutoAdat abilAutoAdat;
    Tester tester;
};

}

TEST_F(DisplayTick, EveryPageGetsItsRefreshOperationsInOrder)
{
    // The keys cover -1 to 23 except 8, whose calls depend on a second page and are tested below.
    // Pages 3 and 22 share a form, but only page 3 also refreshes the injection pop-up. Page 12
    // shows how an expected list comes about: the three common calls, then its own three, the last
    // with row 11 from value(1, 51) and column 7 from value(1, 50).
    const QMap<qint32, QStringList> pages {
        {0, {"FRM_VEPMain.VisualizzazioneBarreTempoInj", "FRM_VEPMain.AggiornaStatoEcu",
             "FRM_VEPMain.AggiornaParametriObd", "FRM_VEPMain.AggiornaCorrezioniVarie"}},
        {3, {"FRM_VEPDiagnosi.AggiornaRealTime", "FRM_VEPDiagnosi.AggiornaIniettorame",
             "FRM_VEPDiagnosi.RichiediAggiornamentoBlocco3", "FrmInjSetPopUp.AggiornaTempiInj"}},
        {22, {"FRM_VEPDiagnosi.AggiornaRealTime", "FRM_VEPDiagnosi.AggiornaIniettorame",
              "FRM_VEPDiagnosi.RichiediAggiornamentoBlocco3"}},
        {5, {"FrmAutoTuning.VisualizzaDatiTune"}},
        {6, {"FRM_VEPMap.GestioneMAP"}},
        {7, {"FrmObd.AggiornaVisualizzazione", "FrmObd.AggiornaVisualizzazioni"}},
        {11, {"FrmError.VisualizzaErrori", "FrmError.RichiediAggiornamentoErrori", "FrmError.AggiornaVisualizzazioni 0"}},
        {14, {"FRM_VEPLambda.AggiornaVisualizzazioniLambda", "FRM_VEPLambda.writeWaitingEdits"}},
        {16, {"FRM_VEPMenu.AggiornaIcone"}},
        {17, {"FRM_VEPCommutazione.MonitorRiscInj"}},
        {18, {"FRM_VEPSensori.CaricaLivelliAttuale"}},
        {20, {"FRM_VEPGestione.AggiornaStatoEcu_FrmParam"}},
        {2, {"FRM_VEPCarburazione.GestioneRichieste", "FrmRetta.VisualizzaPuntoInjTimeMod"}},
        {12, {"FRM_VEPCarburazione.GestioneRichieste", "FrmMatrix.AggiornaCursMappa",
              "FrmMatrix.VisualizzaPuntoMatrice 11 7"}},
        {19, {"FRM_VEPCarburazione.GestioneRichieste", "FRM_VEPCarburazione.AggiornaCursMappaSmall",
              "FRM_VEPCarburazione.VisualizzaPuntoMatrice 11 7"}},
        // Nothing of their own, or no page at all.
        {1, {}}, {10, {}}, {13, {}}, {15, {}}, {21, {}}, {4, {}}, {9, {}}, {-1, {}}, {23, {}},
    };
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        state.shell.CurrentPage = it.key();
        EXPECT_EQ(tick(), Always + it.value()) << it.key();
        // The flag must be back at 0 after each tick, or the next page in this loop would get no
        // refresh at all.
        EXPECT_EQ(state.shell.DisplayTickBusy, 0);
    }
}

TEST_F(DisplayTick, CompensationPageKeepsTheCursorOfTheMapPageBeneathIt)
{
    // On page 8 the tick makes the compensation calls first and then those of the page that
    // Parito() names. For 12, 19 and 2 these are the cursor calls that page makes when it is
    // current, without a second GestioneRichieste. For 0 nothing is added.
    state.shell.CurrentPage = 8;
    const QStringList compensation {"FrmCompensa.VisualizzaPuntoTabella", "FrmCompensa.RichiediAggiornamentoBlocco3",
                                    "FRM_VEPCarburazione.GestioneRichieste"};
    const QMap<qint32, QStringList> beneath {
        {12, {"FrmMatrix.AggiornaCursMappa", "FrmMatrix.VisualizzaPuntoMatrice 11 7"}},
        {19, {"FRM_VEPCarburazione.AggiornaCursMappaSmall", "FRM_VEPCarburazione.VisualizzaPuntoMatrice 11 7"}},
        {2, {"FrmRetta.VisualizzaPuntoInjTimeMod"}},
        {0, {}},
    };
    for (auto it = beneath.begin(); it != beneath.end(); ++it) {
        compensa.parito = it.key();
        EXPECT_EQ(tick(), Always + compensation + it.value()) << it.key();
    }
}

TEST_F(DisplayTick, OpenToolWindowsAreRefreshedOnEveryPage)
{
    // Page 1 has no refresh of its own, so whatever appears beyond the common calls comes from the
    // window flags.
    state.shell.CurrentPage = 1;
    state.shell.ExpertWindowOpen = true;
    state.shell.MappettaOpen = 1;
    // These flags do not share one notion of "on": a bool, 1, -1 and 2 all occur here, so each has
    // to be set to the value its own check expects.
    state.startup.values.WizardActive = -1;
    state.startup.values.AdaptivityDialogState = 2;
    state.session.ScanToolOpen = -1;
    const QStringList tools {"FrmMappetta.AggiornaVariabiliMappettaSatellite", "FrmWizard.TMR_Wizard_Proc",
                             "FrmAbilAutoAdat.Lampeggio", "FrmTester.AggiornaRealTime", "FrmTester.GestioneRichieste"};
    // The expert window is refreshed ahead of the common calls, the other tools after them.
    EXPECT_EQ(tick(), QStringList {"FrmExpert.AggiornaValori"} + Always + tools);
    // The adaptivity state is more than on or off: 2 brings the Lampeggio call, 1 does not.
    state.startup.values.AdaptivityDialogState = 1;
    state.shell.MappettaOpen = 0;
    EXPECT_FALSE(tick().contains("FrmAbilAutoAdat.Lampeggio"));
}

TEST_F(DisplayTick, ObdMiniWindowIsRefreshedOnlyWhenVisibleAndOpenedInAMode)
{
    state.shell.CurrentPage = 1;
    // Both conditions are tried one without the other: visible without a mode, then a mode without
    // being visible. Neither brings a refresh.
    obdMobile.visible = true;
    EXPECT_EQ(tick(), Always); // visible, but in no mode
    state.startup.values.ObdMobileBarsMode = true;
    EXPECT_EQ(tick(), QStringList {"Frm_OBD_Mobile.AggiornaOBDMobile"} + Always);
    obdMobile.visible = false;
    EXPECT_EQ(tick(), Always);
}

TEST_F(DisplayTick, ObdMiniWindowsCloseRequestRerunsTheInformationCommandThatOpenedIt)
{
    state.shell.CurrentPage = 1;
    StartValues& flags = state.startup.values;
    // Mode 1 leads back to the MinDiff command and mode 2 to the Target command.
    for (const auto& [mode, command] : {std::pair {1, "FrmObd.CmdInfoMinDiff_Click"}, {2, "FrmObd.CmdInfoTarget_Click"}}) {
        // Needed on each pass, because the unloading in the pass before made the window invisible.
        obdMobile.visible = true;
        flags.ObdMobileInfoMode = quint8(mode);
        // Raises the request during the refresh itself. The same tick must then see it, unload the
        // window, run the command and go on with the common calls.
        obdMobile.onRefresh = [&] { flags.ObdMobileCloseRequest = true; };
        EXPECT_EQ(tick(), QStringList({"Frm_OBD_Mobile.AggiornaOBDMobile", "Frm_OBD_Mobile.Unload", command}) + Always);
        // Mode and request are both cleared, so the next tick does not close the window or run the
        // command a second time.
        EXPECT_EQ(flags.ObdMobileInfoMode, 0);
        EXPECT_FALSE(flags.ObdMobileCloseRequest);
    }
}

TEST_F(DisplayTick, ConnectionIconIsTheFirstThingOfATick)
{
    // Five ticks leave the icon alone and the sixth shows it. Since the log is cleared before each
    // tick, it ends up holding the sixth alone, where the icon must come first. tick() would not
    // do here, as it filters the icon out.
    for (int i = 0; i < 6; ++i) {
        log.clear();
        Timer2_Timer(state);
    }
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), "FRM_VEPConnected.ShowStatePicture 0");
}

TEST_F(DisplayTick, NestedTickReturnsAtOnce)
{
    state.shell.CurrentPage = 17;
    int nested = 0;
    // A tick that arrives while one runs, as the event pumping inside a page
    // refresh would deliver it.
    class Reentering final : public FRM_VEPCommutazioneOps {
    public:
        Reentering(ProgramState& s, Log& log, int& n) : s_(s), log_(log), n_(n) {}
        void MonitorRiscInj() override
        {
            log_ << "FRM_VEPCommutazione.MonitorRiscInj";
            ++n_;
            // Without the busy flag this call would reach the same page refresh again and recurse
            // without end. With it, the inner tick returns having logged nothing.
            Timer2_Timer(s_);
        }
        ProgramState& s_;
        Log& log_;
        int& n_;
    } reentering(state, log, nested);
    state.forms.FRM_VEPCommutazione = &reentering;
    EXPECT_EQ(tick(), Always + QStringList {"FRM_VEPCommutazione.MonitorRiscInj"});
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(state.shell.DisplayTickBusy, 0);

    // A flag set by hand has the same effect as a running tick: even the common calls are left
    // out.
    state.shell.DisplayTickBusy = 1;
    EXPECT_TRUE(tick().isEmpty());
}

TEST_F(DisplayTick, AfterTheExitRequestNothingIsRefreshedAgain)
{
    state.shell.CurrentPage = 0;
    state.session.ExitRequested = 1;
    // Twelve ticks span two icon periods, so an icon that was still being counted would show up.
    for (int i = 0; i < 12; ++i) {
        log.clear();
        Timer2_Timer(state);
        EXPECT_TRUE(log.isEmpty()); // not even the connection icon
    }
    // The flag stays set after the exit request, so later ticks turn back at the busy check.
    EXPECT_EQ(state.shell.DisplayTickBusy, 1);
}

TEST_F(DisplayTick, PendingEventsRunOnceAtTheStartOfATick)
{
    // Compared with the count beforehand, so pumping done during set-up does not matter.
    const int before = clock.pumpCount();
    tick();
    EXPECT_EQ(clock.pumpCount(), before + 1);
}
