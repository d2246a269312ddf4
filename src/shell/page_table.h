#pragma once

#include "forms/page_ids.h"
#include "shell/shell_forms.h"

#include <QList>
#include <QtGlobal>

#include <array>
#include <optional>
#include <span>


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
