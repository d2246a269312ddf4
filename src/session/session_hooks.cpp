/*
 * Connects the session engine's hook calls to the operations and forms that carry them out. Most
 * members pass their arguments straight to a global function of the same name; the leading ::
 * keeps the call from finding the member again and recursing without end. FillInjectorTypeLists
 * does its own work: one item list, built from the injector types, the access level and a
 * gas-parameter flag, supplies the stored ids and both forms.
 */
#include "session/session_hooks.h"

#include "calibration/calibration_run.h"
#include "config/firmware_update.h"
#include "config/load_checks.h"
#include "session/offline_requests.h"
#include "session/request_executor.h"
#include "startup/presets.h"
#include "startup/program_state.h"
#include "startup/type_tables.h"

void SessionHooks::ExecuteRequest(ProgramState& state) { ::ExecuteRequest(state); }

void SessionHooks::ApplyOfflineRequest(ProgramState& state, qint32 request) { ::ApplyOfflineRequest(state, request); }

void SessionHooks::RunAutoCalibration(ProgramState& state) { ::RunAutoCalibration(state); }

void SessionHooks::RestoreInterruptedCalibration(ProgramState& state) { ::RestoreInterruptedCalibration(state); }

bool SessionHooks::PrepareFirmwareUpdate(ProgramState& state) { return ::PrepareFirmwareUpdate(state); }

bool SessionHooks::CanLoadConfigurationFile(ProgramState& state, const QString& path)
{
    return ::CanLoadConfigurationFile(state, path);
}

void SessionHooks::FillInjectorTypeLists(ProgramState& state)
{
    ConfigData& config = state.startup.config;
    const ClsLingue& d = state.language.LanguageDictionary;
    const bool cng = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::GasParameters, 33) & CngConfigurationBit;
    const QList<InjectorComboItem> items =
        BuildInjectorComboItems(config.InjectorTypes, state.shell.AccessLevel, cng, d.currentText(20), d.currentText(21));
    config.InjectorComboIds = InjectorComboIdsOf(items);
    QStringList texts;
    // The calibration page keeps each item's type, so it gets the records
    // under the same texts.
    QList<TypeRecord> listed;
    for (const InjectorComboItem& item : items) {
        texts << item.Text;
        for (const TypeRecord& t : config.InjectorTypes) {
            // The first record whose Values[1] equals the item's id is taken; an item that matches
            // no record adds a text but nothing to listed.
            if (t.Values[1] != item.Id)
                continue;
            listed << t;
            // Renames the copy only; the record in config.InjectorTypes keeps its own name.
            listed.last().Name = item.Text;
            break;
        }
    }
    state.forms.FRM_VEPCommutazione->FillCmbTipoInj(texts);
    state.forms.FrmAutoTuning->FillCmbTipoInj(listed);
}

void SessionHooks::ApriFileLogger(ProgramState& state) { state.forms.FrmLogger->ApriFileLogger(); }
