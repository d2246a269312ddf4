/*
 * Lets a test see which form operations and services the tested code calls, in what order, without
 * real forms. Each fake overrides an operations interface and turns a call into a line of text in
 * one shared CallLog; a few also keep an argument or run a callback. RecordingForms owns the log
 * and the fakes and puts their addresses into a ProgramState. The test then runs code on that
 * state, which reaches the fakes through the interface pointers, and reads the log afterwards.
 */
#pragma once

#include "program/program_hooks.h"
#include "program/program_state.h"
#include "base/rgb_color.h"
#include "forms/frm_abilautoadat_ops.h"
#include "forms/frm_archiviodatiinstallatore_ops.h"
#include "forms/frm_error_ops.h"
#include "forms/frm_injsetpopup_ops.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/frm_retta_ops.h"
#include "forms/frm_seqinj_ops.h"
#include "forms/frm_tester_ops.h"
#include "forms/frm_vepcarburazione_ops.h"
#include "forms/frm_vepcommutazione_ops.h"
#include "forms/frm_vepgestione_ops.h"
#include "forms/frm_veplambda_ops.h"
#include "forms/frm_vepmap_ops.h"
#include "forms/frm_vepsensori_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QString>
#include <QStringList>

#include <functional>

// Every form operation the executor and the offline application call, each
// noted as "Form.Operation" (with its argument where it matters) in one list
// shared by all the fakes, so a test sees the order across forms.
struct CallLog {
    // In call order, with repeats kept, so an index comparison shows which of two calls came
    // first. Nothing here empties it; a test that wants only later calls has to clear it or
    // remember its size.
    QStringList calls;
    void note(const QString& call) { calls.append(call); }
    // Matches the whole entry, not a prefix: after page 2 was selected,
    // "MDIFrm.SelezioneScheda(2)" is found but "MDIFrm.SelezioneScheda" is not.
    bool has(const QString& call) const { return calls.contains(call); }
    // Also matches whole entries, so calls that differ in a noted argument are counted apart.
    int count(const QString& call) const { return int(calls.count(call)); }
};

// Takes a string literal only, since QStringLiteral builds the text at compile time, and needs a
// member called log where it is used. Entries that carry an argument call log.note directly
// instead.
#define NOTE(call) log.note(QStringLiteral(call))

class RecMain final : public MDIFrmOps {
public:
    explicit RecMain(CallLog& l) : log(l) {}
    void SelezioneScheda(int page) override { log.note(QStringLiteral("MDIFrm.SelezioneScheda(%1)").arg(page)); }
    // A reference, not a copy: that is what puts the entries of different fakes into one sequence.
    // The log must therefore outlive the fake.
    CallLog& log;
};

class RecObd final : public FrmObdOps {
public:
    explicit RecObd(CallLog& l) : log(l) {}
    void AggiornaSelezioniObd() override { NOTE("FrmObd.AggiornaSelezioniObd"); }
    void AzzeraRiferimenti() override { NOTE("FrmObd.AzzeraRiferimenti"); }
    void AggiornaParametriObd() override { NOTE("FrmObd.AggiornaParametriObd"); }
    void Form_Resize() override { NOTE("FrmObd.Form_Resize"); }
    void AggiornaElencoErroriSelettiviOBD() override { NOTE("FrmObd.AggiornaElencoErroriSelettiviOBD"); }
    void AggiornaVisualizzazione() override { NOTE("FrmObd.AggiornaVisualizzazione"); }
    void AggiornaVisualizzazioni() override { NOTE("FrmObd.AggiornaVisualizzazioni"); }
    CallLog& log;
};

class RecVepMap final : public FRM_VEPMapOps {
public:
    explicit RecVepMap(CallLog& l) : log(l) {}
    void AggiornaSelezioniUnaTantum() override { NOTE("FRM_VEPMap.AggiornaSelezioniUnaTantum"); }
    CallLog& log;
};

class RecSensori final : public FRM_VEPSensoriOps {
public:
    explicit RecSensori(CallLog& l) : log(l) {}
    void AggiornaSelezioni() override { NOTE("FRM_VEPSensori.AggiornaSelezioni"); }
    void VisualizzaDiscrepanza() override { NOTE("FRM_VEPSensori.VisualizzaDiscrepanza"); }
    void CaricaSoglieLivello() override { NOTE("FRM_VEPSensori.CaricaSoglieLivello"); }
    CallLog& log;
};

class RecCommutazione final : public FRM_VEPCommutazioneOps {
public:
    explicit RecCommutazione(CallLog& l) : log(l) {}
    void AggiornaSelezioni() override { NOTE("FRM_VEPCommutazione.AggiornaSelezioni"); }
    CallLog& log;
};

class RecGestione final : public FRM_VEPGestioneOps {
public:
    explicit RecGestione(CallLog& l) : log(l) {}
    void AggiornaSelezioni() override { NOTE("FRM_VEPGestione.AggiornaSelezioni"); }
    CallLog& log;
};

class RecInjSet final : public FrmInjSetPopUpOps {
public:
    explicit RecInjSet(CallLog& l) : log(l) {}
    void AggiornaSelezioni(bool all) override
    {
        // The flag is spelled out as a word, so a test looks for
        // "FrmInjSetPopUp.AggiornaSelezioni(True)", not for 1 or 0.
        log.note(QStringLiteral("FrmInjSetPopUp.AggiornaSelezioni(%1)").arg(all ? "True" : "False"));
    }
    CallLog& log;
};

class RecMatrix final : public FrmMatrixOps {
public:
    explicit RecMatrix(CallLog& l) : log(l) {}
    // The matrix and the number are dropped; a test can tell that the call came, not what it
    // carried.
    void CaricaMatriceInGriglia(const QByteArray&, qint32) override { NOTE("FrmMatrix.CaricaMatriceInGriglia"); }
    void CaricaAssiInMatrice(const QByteArray& rpm, const QByteArray&) override
    {
        NOTE("FrmMatrix.CaricaAssiInMatrice");
        // Kept beside the log because the entry has no room for the bytes. The second array is not
        // kept.
        shownRpmAxis = rpm;
    }
    void AbilitaTasti() override { NOTE("FrmMatrix.AbilitaTasti"); }
    void ColoraMatriceVuota(RgbColor, RgbColor background) override
    {
        NOTE("FrmMatrix.ColoraMatriceVuota");
        // Only the second colour is kept, and a later call overwrites it.
        paintedBackground = background;
    }
    CallLog& log;
    // Empty until the first CaricaAssiInMatrice, then the axis of the latest call.
    QByteArray shownRpmAxis;
    RgbColor paintedBackground;
};

class RecCarburazione final : public FRM_VEPCarburazioneOps {
public:
    explicit RecCarburazione(CallLog& l) : log(l) {}
    // Same operation name as in RecMatrix; the form name in front keeps the two apart in the
    // shared log.
    void CaricaMatriceInGriglia(const QByteArray&, qint32) override { NOTE("FRM_VEPCarburazione.CaricaMatriceInGriglia"); }
    void CaricaMatriceInTextEasy(quint8, qint32) override { NOTE("FRM_VEPCarburazione.CaricaMatriceInTextEasy"); }
    void CaricaAssiInMatrice(const QByteArray&, const QByteArray&) override { NOTE("FRM_VEPCarburazione.CaricaAssiInMatrice"); }
    void CaricaRilascioePotenza() override { NOTE("FRM_VEPCarburazione.CaricaRilascioePotenza"); }
    void AbilitaTasti() override { NOTE("FRM_VEPCarburazione.AbilitaTasti"); }
    CallLog& log;
};

class RecRetta final : public FrmRettaOps {
public:
    explicit RecRetta(CallLog& l) : log(l) {}
    void Ridisponi_TabMod() override { NOTE("FrmRetta.Ridisponi_TabMod"); }
    CallLog& log;
};

class RecLambda final : public FRM_VEPLambdaOps {
public:
    explicit RecLambda(CallLog& l) : log(l) {}
    void AggiornaSelezioni() override { NOTE("FRM_VEPLambda.AggiornaSelezioni"); }
    CallLog& log;
};

class RecTester final : public FrmTesterOps {
public:
    explicit RecTester(CallLog& l) : log(l) {}
    void ReadFreezeFrame() override { NOTE("FrmTester.ReadFreezeFrame"); }
    void MarkSupportedPids() override { NOTE("FrmTester.MarkSupportedPids"); }
    void FillSupportedPidGrid() override { NOTE("FrmTester.FillSupportedPidGrid"); }
    // The request is noted in decimal: 3 gives "FrmTester.ReadObdDtcs(3)".
    void ReadObdDtcs(qint32 request) override { log.note(QStringLiteral("FrmTester.ReadObdDtcs(%1)").arg(request)); }
    void ReadVehicleInfo() override { NOTE("FrmTester.ReadVehicleInfo"); }
    void ClearObdDtcs() override { NOTE("FrmTester.ClearObdDtcs"); }
    // The bool is formatted as a number, so the entries read "FrmTester.Enabled=1" and
    // "FrmTester.Enabled=0".
    void SetEnabled(bool enabled) override { log.note(QStringLiteral("FrmTester.Enabled=%1").arg(enabled)); }
    CallLog& log;
};

class RecError final : public FrmErrorOps {
public:
    explicit RecError(CallLog& l) : log(l) {}
    void VisualizzaErrori() override { NOTE("FrmError.VisualizzaErrori"); }
    void AggiornaAbilitazioni() override { NOTE("FrmError.AggiornaAbilitazioni"); }
    // The flag is not noted, so calls with true and false leave the same entry.
    void AggiornaVisualizzazioni(bool) override { NOTE("FrmError.AggiornaVisualizzazioni"); }
    CallLog& log;
};

class RecArchivio final : public FrmArchivioDatiInstallatoreOps {
public:
    explicit RecArchivio(CallLog& l) : log(l) {}
    void AggiornaInfo() override { NOTE("FrmArchivioDatiInstallatore.AggiornaInfo"); }
    CallLog& log;
};

class RecMappetta final : public FrmMappettaOps {
public:
    explicit RecMappetta(CallLog& l) : log(l) {}
    void DisponiRegioniCarico() override { NOTE("FrmMappetta.DisponiRegioniCarico"); }
    CallLog& log;
};

class RecSeqInj final : public FrmSeqInjOps {
public:
    explicit RecSeqInj(CallLog& l) : log(l) {}
    // Answers with a fixed text and leaves no entry, so asking for it does not disturb an expected
    // call order.
    QString STR_IMPOSSIBILE() override { return QStringLiteral("sequence impossible"); }
    void AggiornaSelezioni(bool) override { NOTE("FrmSeqInj.AggiornaSelezioni"); }
    CallLog& log;
};

// The adaptivity question: answers with the scripted state once shown
// (through the dialog state, as the real dialog's buttons do).
class RecAbilAutoAdat final : public FrmAbilAutoAdatOps {
public:
    explicit RecAbilAutoAdat(CallLog& l) : log(l) {}
    void Show() override
    {
        // Noted before the callback runs, so whatever the callback causes to be logged comes after
        // the Show entry.
        NOTE("FrmAbilAutoAdat.Show");
        // Calling an empty std::function throws, so a test that sets no callback gets a Show that
        // only leaves its entry.
        if (onShow)
            onShow();
    }
    CallLog& log;
    // Runs inside Show, so the state it sets is already in place when Show returns to its caller.
    std::function<void()> onShow;
};

// The services of the areas without a form, with scripted results.
class RecServices final : public ProgramRequestServices {
public:
    explicit RecServices(CallLog& l) : log(l) {}
    EcuSaveResult SaveEcuToConfigurationFile(CoreContext&, const QString& path) override
    {
        // The path is part of the entry: saving to "a.cfg" gives "Save(a.cfg)".
        log.note(QStringLiteral("Save(%1)").arg(path));
        return result ? EcuSaveResult::Saved : EcuSaveResult::EcuFailed;
    }
    EcuLoadResult LoadConfigurationFileToEcu(CoreContext&, const QString& path, int mode) override
    {
        // Path and mode both go in, without a space: "a.cfg" with mode 2 gives "Load(a.cfg,2)".
        log.note(QStringLiteral("Load(%1,%2)").arg(path).arg(mode));
        return result ? EcuLoadResult::Done : EcuLoadResult::Failed;
    }
    bool RunObdInitialisation(CoreContext&) override
    {
        NOTE("RunObdInitialisation");
        return result;
    }
    bool LeggiOBDInfoError(CoreContext&) override
    {
        NOTE("LeggiOBDInfoError");
        return result;
    }
    bool ReadBlock18(CoreContext&) override
    {
        NOTE("ReadBlock18");
        return result;
    }
    CallLog& log;
    // One switch for all the services: setting it to false makes each later call fail, with
    // EcuFailed, Failed or false according to its return type. The call is noted either way.
    bool result = true;
};

#undef NOTE

// All the fakes, registered in one program state.
struct RecordingForms {
    // Stores addresses of this object's own members in the state, so the object must stay in place
    // and live for as long as the state may call a form or service.
    explicit RecordingForms(ProgramState& state)
    {
        Forms& f = state.forms;
        f.MDIFrm = &main;
        f.FrmObd = &obd;
        f.FRM_VEPMap = &vepMap;
        f.FRM_VEPSensori = &sensori;
        f.FRM_VEPCommutazione = &commutazione;
        f.FRM_VEPGestione = &gestione;
        f.FrmInjSetPopUp = &injSet;
        f.FrmMatrix = &matrix;
        f.FRM_VEPCarburazione = &carburazione;
        f.FrmRetta = &retta;
        f.FRM_VEPLambda = &lambda;
        f.FrmTester = &tester;
        f.FrmError = &error;
        f.FrmArchivioDatiInstallatore = &archivio;
        f.FrmMappetta = &mappetta;
        f.FrmSeqInj = &seqInj;
        f.FrmAbilAutoAdat = &abilAutoAdat;
        // The services hang on the request part of the state, not on its forms.
        state.requests.Services = &services;
    }
    // Declared ahead of the fakes because members are built in this order and destroyed in
    // reverse: the log exists before a fake refers to it and goes last.
    CallLog log;
    RecMain main {log};
    RecObd obd {log};
    RecVepMap vepMap {log};
    RecSensori sensori {log};
    RecCommutazione commutazione {log};
    RecGestione gestione {log};
    RecInjSet injSet {log};
    RecMatrix matrix {log};
    RecCarburazione carburazione {log};
    RecRetta retta {log};
    RecLambda lambda {log};
    RecTester tester {log};
    RecError error {log};
    RecArchivio archivio {log};
    RecMappetta mappetta {log};
    RecSeqInj seqInj {log};
    RecAbilAutoAdat abilAutoAdat {log};
    RecServices services {log};
};
