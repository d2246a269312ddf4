/*
 * Connects the session's hooks and the request executor's services to the operations of the
 * program's areas. Most members hand their arguments to a free function of the same name; the
 * leading :: selects that function, and without it the member would call itself. The others
 * translate a load outcome into the executor's result, open the logger file through its form, or
 * build the injector type choice for two forms. The classes keep nothing themselves and work on
 * the CoreContext they are given.
 */
#include "program/program_hooks.h"

#include "pages/calibration/calibration_run.h"
#include "config/config_load.h"
#include "config/config_save.h"
#include "config/firmware_update.h"
#include "config/load_checks.h"
#include "pages/obd/obd_info_errors.h"
#include "pages/obd/obd_initialisation.h"
#include "session/offline_requests.h"
#include "session/request_executor.h"
#include "config/presets.h"
#include "program/program_state.h"
#include "config/type_tables.h"
#include "forms/frm_autotuning_ops.h"
#include "forms/frm_logger_ops.h"
#include "forms/frm_vepcommutazione_ops.h"

void ProgramHooks::ExecuteRequest(CoreContext& state) { ::ExecuteRequest(state); }

void ProgramHooks::ApplyOfflineRequest(CoreContext& state, qint32 request) { ::ApplyOfflineRequest(state, request); }

void ProgramHooks::RunAutoCalibration(CoreContext& state) { ::RunAutoCalibration(state); }

void ProgramHooks::RestoreInterruptedCalibration(CoreContext& state) { ::RestoreInterruptedCalibration(state); }

bool ProgramHooks::PrepareFirmwareUpdate(CoreContext& state) { return ::PrepareFirmwareUpdate(state); }

bool ProgramHooks::CanLoadConfigurationFile(CoreContext& state, const QString& path)
{
    return ::CanLoadConfigurationFile(state, path);
}

// Builds the items once and derives the stored ids and both forms' lists from them, so that they
// follow one order. The access level and the fuel bit of block 3 both go into the choice.
void ProgramHooks::FillInjectorTypeLists(CoreContext& state)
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
            // Values[1] holds the type's id. The first record with the item's id is taken; an item
            // without one adds a text but no record.
            if (t.Values[1] != item.Id)
                continue;
            listed << t;
            // The append made a copy, so the new name does not reach config.InjectorTypes.
            listed.last().Name = item.Text;
            break;
        }
    }
    state.forms.FRM_VEPCommutazione->FillCmbTipoInj(texts);
    state.forms.FrmAutoTuning->FillCmbTipoInj(listed);
}

void ProgramHooks::ApriFileLogger(CoreContext& state) { state.forms.FrmLogger->ApriFileLogger(); }

EcuSaveResult ProgramRequestServices::SaveEcuToConfigurationFile(CoreContext& state, const QString& path)
{
    return ::SaveEcuToConfigurationFile(state, path);
}

bool ProgramRequestServices::SaveMemoryToConfigurationFile(CoreContext& state, const QString& path)
{
    return ::SaveMemoryToConfigurationFile(state, path);
}

EcuLoadResult ProgramRequestServices::LoadConfigurationFileToEcu(CoreContext& state, const QString& path, int mode)
{
    // Any nonzero mode is passed on as true. Refused ends as Done, like Loaded: the executor is
    // told only of a failure and of a load cut after its first write.
    switch (LoadConfigurationFile(state, path, mode != 0)) {
    case LoadOutcome::Failed:
        return EcuLoadResult::Failed;
    case LoadOutcome::Cut:
        return EcuLoadResult::CutAfterFirstWrite;
    case LoadOutcome::Loaded:
    case LoadOutcome::Refused:
        break;
    }
    return EcuLoadResult::Done;
}

bool ProgramRequestServices::RunObdInitialisation(CoreContext& state) { return ::RunObdInitialisation(state); }

bool ProgramRequestServices::LeggiOBDInfoError(CoreContext& state) { return ::LeggiOBDInfoError(state); }

bool ProgramRequestServices::ReadBlock18(CoreContext& state) { return ::ReadBlock18(state); }
