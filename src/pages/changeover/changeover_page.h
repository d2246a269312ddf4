#pragma once

#include "link/ecu_block.h"
#include "link/param_patch.h"
#include "pages/changeover/settings_edits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The changeover page's logic without widgets: its lists, the sensitivity
// list, the result of every edit and the plan of a refresh.

// Every list of the page, in one order shared by the lists and the plan.
enum class ChangeoverCombo : int {
    SwtchRpm,
    MinOn,
    SwtchTemp,
    SwtchTempCNG,
    HybridGradi,
    PartenzaCaldo,
    SwtchRitardo,
    SwtchForce,
    SwitchSovrap,
    TempoSeqInj,
    NumBobine,
    RiscaInj,
    TempoAutoCalda,
    RiscaldatoreIn,
    RiscaldatoreOut,
    Injx12FiloRpm,
    Valvetronik,
    StartStop,
    Servizi,
    Emergenza,
    DelayOpenEv,
    MultiAir,
    SwitchDir,
    MonoFuel,
    StartStopHybrid,
    TipoAlim,
    ConfSistema,
    ConfSistemaId,
    TempZero,
    NumCilindri,
    SogliaTensRpm,
    SogliaTensRpmOLD,
    TipoInj,
};
inline constexpr int ChangeoverComboCount = 33;
inline constexpr int comboSlot(ChangeoverCombo c) { return static_cast<int>(c); }

using ChangeoverLists = std::array<QStringList, ChangeoverComboCount>;

// The dictionary texts the lists are built from.
struct ChangeoverTexts {
    QString entry18, entry19, entry20, entry21, entry54, entry55;
    QString rpmWire, injectorMode1, injectorMode2; // m+64, m+62, m+63
    QString heaterService;                          // m+72
    QString startStop, hybrid;                      // m+80, m+81
    QString thresholdHigh, thresholdLow;            // m+49, m+50
};

struct ChangeoverPresets {
    QStringList names;
    QList<qint32> ids;
    QList<bool> family;  // listed at all
    QList<bool> hidden;  // listed only while the hidden configurations are shown
};

struct ChangeoverListInput {
    QStringList lines;
    qint32 accessLevel = 4369;
    bool hiddenConfigurationsShown = false;
    QString decimalSeparator = QStringLiteral(".");
    ChangeoverTexts texts;
    ChangeoverPresets presets;
    std::optional<qint32> block2Value5; // nothing while block 2 is not loaded
    qint32 hardwareGeneration = 0;
    int delayGridColumns = 9;
};

struct ChangeoverListFill {
    // Lists built; the others keep their items.
    std::array<std::optional<QStringList>, ChangeoverComboCount> lists {};
    int errors = 0; // "Error 002" boxes due
};

// The key scan, then the fixed and computed lists (the temperature anchor
// list selects its item 2, the configuration lists nothing).
ChangeoverListFill RiempiCmbSwtch(const ChangeoverListInput& input);
inline constexpr int DelayAnchorItem = 2;

// Whether the services list offers the heater service as its third item.
bool heaterServiceOffered(std::optional<qint32> block2Value5, qint32 hardwareGeneration);

// ---- Sensitivity -----------------------------------------------------------

struct Sensitivity {
    float scale = 0.074f; // volts per raw unit
    float step = 0.5f;    // volts the shown value is brought to
    QList<qint16> raw;    // behind each item of the sensitivity list
    QStringList items;
    QStringList oldItems; // the two-level list
};

// The built-in list, replaced by the last "[Sensibilita RPM]" key whose three
// lines are numbers, a step not 0 and 16-bit raw values; any other key is
// passed over.
Sensitivity PredisponiSensibilita(const QStringList& lines, const QString& decimalSeparator,
                                  const QString& thresholdHigh, const QString& thresholdLow);

// ---- Rpm -------------------------------------------------------------------

// Int(factor / rpm), 65535 for 0 rpm and above 65535.
qint32 rpmToPeriod(double factor, qint32 rpm);
// The rpm a stored rpm-signal period shows: 0 at 65535 or more and for 0,
// else Int(factor / period) with 2 taken off above 2.
qint32 shownRpm(double factor, qint32 period);

// ---- Edits -----------------------------------------------------------------

struct ChangeoverEdit {
    qint32 request = 0; // 0: nothing is posted
    QList<ParamPatch> block2;
    QList<ParamPatch> block3;
    QList<ParamPatch> block12;
    QList<ParamPatch> block15;
    QList<ParamPatch> block20;
    std::optional<EcuBlock> cylinderSetup; // the block-3 copy of request 13
    quint8 cylinderCount = 0;
    std::optional<qint32> shiftTemperature; // block-6 temperatures moved to it
    int refusalEntry = 0;  // general entry of the refusal box, 0 none
    // Page entries (after the page's marker) of a refusal, one line each;
    // shown after the refresh, critical unless plain.
    QList<int> refusalLines;
    bool plainRefusal = false;
    int noticeEntry = 0; // general entry of the information box shown once posted
    bool refresh = false;  // the stored values are shown again
    bool beep = false;     // an item its field cannot hold: refused with the desktop beep
    // The block records, block 2 first.
    QList<BlockPatches> writes() const;
};

// The blocks and page state an edit reads.
struct ChangeoverEditInput {
    const QList<EcuBlock>* blocks = nullptr;
    QString decimalSeparator = QStringLiteral(".");
    std::optional<QString> selectedRpm; // the item CmbSwtchRpm shows, if any
};

// The refusal of an item its field cannot hold: nothing posted, the stored
// values shown again, and the beep.
ChangeoverEdit unfitItem();

// One user's pick of a list item.
ChangeoverEdit changeoverEdit(ChangeoverCombo combo, int index, const QString& item,
                              const ChangeoverEditInput& input, const Sensitivity& sensitivity);

// The cylinder count: the staged block-3 copy, or the refusal.
ChangeoverEdit editNumCilindri(const QString& item, const ChangeoverEditInput& input);

// ---- Refresh ---------------------------------------------------------------

struct ChangeoverComboRefresh {
    std::optional<int> index;    // nothing: left as it is
    std::optional<bool> enabled;
    std::optional<bool> visible;
};

struct ChangeoverRefreshInput {
    const QList<EcuBlock>* blocks = nullptr;
    const ChangeoverLists* lists = nullptr;
    QString decimalSeparator = QStringLiteral(".");
    qint32 hardwareGeneration = 0;
    const Sensitivity* sensitivity = nullptr;
};

struct ChangeoverRefreshPlan {
    std::array<ChangeoverComboRefresh, ChangeoverComboCount> combos {};
    std::optional<QStringList> cylinderItems;
    std::optional<std::array<QString, 8>> gridTemperatures;
    std::optional<std::array<QString, 8>> gridDelays;
    std::optional<bool> newSensitivityShown; // CmbSogliaTensRpm pair, else the old pair
};

// The sections of the refresh built so far, each skipped when a block value
// it reads is missing; posts nothing.
ChangeoverRefreshPlan planChangeoverRefresh(const ChangeoverRefreshInput& input);

// The block value or nothing when the block is not loaded that far.
std::optional<qint32> blockValue(const QList<EcuBlock>& blocks, int block, int index);
