#pragma once

#include "shell/shell_forms.h"

#include <QList>
#include <QtGlobal>

#include <array>
#include <optional>
#include <span>

// Page ids (there are no pages 4 and 9).
namespace Pages {
inline constexpr qint32 Home = 0;
inline constexpr qint32 Logger = 1;
inline constexpr qint32 CorrectionLine = 2;
inline constexpr qint32 InjectorPopUp = 3;
inline constexpr qint32 AutoCalibration = 5;
inline constexpr qint32 AdaptiveMap = 6;
inline constexpr qint32 Obd = 7;
inline constexpr qint32 Compensation = 8;
inline constexpr qint32 Settings = 10;
inline constexpr qint32 Errors = 11;
inline constexpr qint32 FullMap = 12;
inline constexpr qint32 Firmware = 13;
inline constexpr qint32 Lambda = 14;
inline constexpr qint32 SequencePopUp = 15;
inline constexpr qint32 StartMenu = 16;
inline constexpr qint32 Changeover = 17;
inline constexpr qint32 Sensors = 18;
inline constexpr qint32 SimplifiedMap = 19;
inline constexpr qint32 Strategy = 20;
inline constexpr qint32 LoadSave = 21;
inline constexpr qint32 Diagnosis = 22;
}

bool isPageId(qint32 id);
// Every page id, ascending.
QList<qint32> allPageIds();

// The form groups of a page switch, in the order the switch decides them.
enum class PageGroup : int {
    StartMenu,
    Home,
    MainBar,
    ParamBar,
    Logger,
    Changeover,
    Diagnosis,
    InjectorPopUp,
    Sensors,
    Settings,
    LoadSave,
    Errors,
    MapPages,
    Firmware,
    Compensation,
    Calibration,
    Lambda,
    Obd,
    Strategy,
    SequencePopUp,
    AdaptiveMap,
};
inline constexpr int PageGroupCount = 21;

struct PageGroupInfo {
    PageGroup group;
    std::span<const qint32> ids;   // the pages that show the group
    std::span<const ShellForm> forms;
};

// The groups in switching order. The map-page group's forms follow their own
// rule (mapFormsShown); its ids are the pages that touch it.
std::span<const PageGroupInfo> pageGroups();
bool groupShownOn(PageGroup group, qint32 id);

// The three map forms, in the order a non-map page hides them.
inline constexpr std::array<ShellForm, 3> MapForms {ShellForm::FrmRetta, ShellForm::FrmMatrix,
                                                    ShellForm::FRM_VEPCarburazione};
// The map form a page shows; none for page 8, which leaves the three as they
// were, and for every non-map page.
std::optional<ShellForm> mapFormShown(qint32 id);
inline bool keepsMapForms(qint32 id) { return id == 8; }

// Which top bar a page shows.
enum class TopBar { None, MainBar, ParamBar };
TopBar topBarOf(qint32 id);
