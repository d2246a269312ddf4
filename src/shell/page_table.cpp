/*
 * Holds the fixed table of form groups, with the pages that show each group and the forms it owns,
 * and answers lookups over it. A page switch walks the rows in order, while groupShownOn indexes
 * the same array by enum value, so the rows must follow the PageGroup enum. The rows only point at
 * the id and form arrays, which live as long as the program.
 */
#include "shell/page_table.h"

#include <algorithm>
#include <optional>

namespace {

using F = ShellForm;

// A page may stand in several lists, and its groups then show together: page 3 brings the
// parameters bar, the diagnosis form and the injector pop-up.
constexpr qint32 StartMenuIds[] {16};
constexpr qint32 HomeIds[] {0};
constexpr qint32 MainBarIds[] {0, 1, 5, 10, 11, 13, 21};
// Shares no id with MainBarIds; between them the two lists cover every page except 16, which has
// no top bar.
constexpr qint32 ParamBarIds[] {2, 3, 6, 7, 8, 12, 14, 15, 17, 18, 19, 20, 22};
constexpr qint32 LoggerIds[] {1};
constexpr qint32 ChangeoverIds[] {17};
constexpr qint32 DiagnosisIds[] {22, 3};
constexpr qint32 InjectorPopUpIds[] {3};
constexpr qint32 SensorsIds[] {18};
constexpr qint32 SettingsIds[] {10};
constexpr qint32 LoadSaveIds[] {21};
constexpr qint32 ErrorsIds[] {11};
// Page 8 is listed here and in CompensationIds: FrmCompensa opens while the map form beneath
// stays.
constexpr qint32 MapPagesIds[] {12, 19, 2, 8};
constexpr qint32 FirmwareIds[] {13};
constexpr qint32 CompensationIds[] {8};
constexpr qint32 CalibrationIds[] {5};
constexpr qint32 LambdaIds[] {14};
constexpr qint32 ObdIds[] {7};
constexpr qint32 StrategyIds[] {20, 15};
constexpr qint32 SequencePopUpIds[] {15};
constexpr qint32 AdaptiveMapIds[] {6};

constexpr F StartMenuForms[] {F::FRM_VEPMenu, F::FRM_VEPLanguage};
constexpr F HomeForms[] {F::FRM_VEPMain};
constexpr F MainBarForms[] {F::FRM_VEPMenuTop2};
constexpr F ParamBarForms[] {F::ParamTopBar};
constexpr F LoggerForms[] {F::FrmLogger};
constexpr F ChangeoverForms[] {F::FRM_VEPCommutazione};
constexpr F DiagnosisForms[] {F::FRM_VEPDiagnosi};
constexpr F InjectorPopUpForms[] {F::FrmInjSetPopUp};
constexpr F SensorsForms[] {F::FRM_VEPSensori};
constexpr F SettingsForms[] {F::FrmMisc};
constexpr F LoadSaveForms[] {F::FRM_VEPLoadSave};
constexpr F ErrorsForms[] {F::FrmError};
constexpr F MapPagesForms[] {F::FrmRetta, F::FrmMatrix, F::FRM_VEPCarburazione};
constexpr F FirmwareForms[] {F::FrmFirmware};
constexpr F CompensationForms[] {F::FrmCompensa};
constexpr F CalibrationForms[] {F::FrmAutoTuning};
constexpr F LambdaForms[] {F::FRM_VEPLambda};
constexpr F ObdForms[] {F::FrmObd};
constexpr F StrategyForms[] {F::FRM_VEPGestione};
constexpr F SequencePopUpForms[] {F::FrmSeqInj};
constexpr F AdaptiveMapForms[] {F::FRM_VEPMap};

// Row n must describe the group whose enum value is n. Two swapped rows would still compile, but
// groupShownOn would then answer for the wrong group.
constexpr PageGroupInfo Groups[] {
    {PageGroup::StartMenu, StartMenuIds, StartMenuForms},
    {PageGroup::Home, HomeIds, HomeForms},
    {PageGroup::MainBar, MainBarIds, MainBarForms},
    {PageGroup::ParamBar, ParamBarIds, ParamBarForms},
    {PageGroup::Logger, LoggerIds, LoggerForms},
    {PageGroup::Changeover, ChangeoverIds, ChangeoverForms},
    {PageGroup::Diagnosis, DiagnosisIds, DiagnosisForms},
    {PageGroup::InjectorPopUp, InjectorPopUpIds, InjectorPopUpForms},
    {PageGroup::Sensors, SensorsIds, SensorsForms},
    {PageGroup::Settings, SettingsIds, SettingsForms},
    {PageGroup::LoadSave, LoadSaveIds, LoadSaveForms},
    {PageGroup::Errors, ErrorsIds, ErrorsForms},
    {PageGroup::MapPages, MapPagesIds, MapPagesForms},
    {PageGroup::Firmware, FirmwareIds, FirmwareForms},
    {PageGroup::Compensation, CompensationIds, CompensationForms},
    {PageGroup::Calibration, CalibrationIds, CalibrationForms},
    {PageGroup::Lambda, LambdaIds, LambdaForms},
    {PageGroup::Obd, ObdIds, ObdForms},
    {PageGroup::Strategy, StrategyIds, StrategyForms},
    {PageGroup::SequencePopUp, SequencePopUpIds, SequencePopUpForms},
    {PageGroup::AdaptiveMap, AdaptiveMapIds, AdaptiveMapForms},
};
// Checks the number of rows only, not their order.
static_assert(std::size(Groups) == PageGroupCount);

bool contains(std::span<const qint32> ids, qint32 id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}

// Ids run from 0 to 22 with gaps at 4 and 9, which leaves 21 pages.
bool isPageId(qint32 id)
{
    return id >= 0 && id <= 22 && id != 4 && id != 9;
}

QList<qint32> allPageIds()
{
    QList<qint32> ids;
    for (qint32 id = 0; id <= 22; ++id) {
        if (isPageId(id))
            ids.append(id);
    }
    return ids;
}

std::span<const PageGroupInfo> pageGroups()
{
    return Groups;
}

// `group` must be a real enumerator, as the index is not checked; ParamBar reads row 3. An id that
// is no page is simply not found and gives false.
bool groupShownOn(PageGroup group, qint32 id)
{
    return contains(Groups[static_cast<int>(group)].ids, id);
}

// Page 8 lands in the default case although MapPagesIds lists it. Callers must therefore ask
// keepsMapForms first, or the empty result would read as "hide all three".
std::optional<ShellForm> mapFormShown(qint32 id)
{
    switch (id) {
    case 12: return ShellForm::FrmMatrix;
    case 19: return ShellForm::FRM_VEPCarburazione;
    case 2: return ShellForm::FrmRetta;
    default: return std::nullopt;
    }
}

// The two id lists are disjoint, so the order of the tests does not change the answer. Page 16 and
// unknown ids give None.
TopBar topBarOf(qint32 id)
{
    if (groupShownOn(PageGroup::MainBar, id))
        return TopBar::MainBar;
    if (groupShownOn(PageGroup::ParamBar, id))
        return TopBar::ParamBar;
    return TopBar::None;
}
