#pragma once

#include "link/ecu_identity.h"

#include "base/rgb_color.h"
#include "link/ecu_block.h"
#include "pages/obd/obd_data.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct CoreContext;

// The OBD page's advanced panel: the controls that mark a setting, served
// one a tick in this order, and its two timed reads.
enum class ObdAdvancedMark {
    ChkAdatStat, CmdCancIsto, CmbPeriodAcq, CmbSogliaVac, CmdWizSIOBDMin, CmbTarget, CmbMaxValCorr, CmbMiDiff,
    CmbClosedLoopDelay, CmbOreAdat, CmdMil, CmbSohRpmAdat, CmbTempAdat, ChkLeggiCaricoMotore, ChkEraseKeyOff,
    ChkEraseKeyOn,
    // The error-code options and the add and remove boxes of the two lists.
    ChkSpegniSpiaPermanente, ChkAbilitaCancellazioneSelettiva, ChkAbilitaRetropassaggioOBD, ChkAggiungiErroreRetro,
    ChkAggiungiErrore, ChkTogliErroreRetro, ChkTogliErrore,
};
inline constexpr int ObdAdvancedMarkCount = 23;

// The panel's own fields, kept by the page.
struct ObdAdvancedState {
    std::array<bool, ObdAdvancedMarkCount> marks {};
    // What the page showed when each mark was made; its request is made
    // from those values.
    std::array<ConnectedEcu, ObdAdvancedMarkCount> madeFrom {};
    bool AdvancedRefreshing = false;
    double NextTablesReadTime = 0;
    double NextInfoErrorsReadTime = 0;
    qint32 ShownEraseKeyOffBit = 0;
    qint32 ShownEraseKeyOnBit = 0;
    QByteArray ShownPetrolSamples;
    bool& operator[](ObdAdvancedMark m) { return marks[int(m)]; }
    bool operator[](ObdAdvancedMark m) const { return marks[int(m)]; }
};

// What the panel's controls show when a mark is served.
struct ObdAdvancedControls {
    std::array<int, ObdAdvancedListCount> index;
    std::array<QString, ObdAdvancedListCount> text;
    bool adatStat = false;
    bool leggiCarico = false;
    bool eraseKeyOff = false;
    bool eraseKeyOn = false;
    bool lampOffPermanent = false;
    bool selectiveErase = false;
    bool switchBack = false;
    // The typed codes and the selected list entries (none: nothing selected).
    QString errorText;
    QString errorTextRetro;
    std::optional<QString> selected;
    std::optional<QString> selectedRetro;
    QString decimalSeparator = QStringLiteral(".");
    ObdAdvancedControls() { index.fill(-1); }
};

struct ObdAdvancedService {
    std::optional<ObdAdvancedMark> served;
    qint32 posted = 0;
    // The item was no number or did not fit its field: nothing posted.
    bool beep = false;
    // Offset after "[Frm_Tuning]" of a message to show, 0 for none.
    int message = 0;
    bool enableWizard = false;
    // An add or remove box served: unticked, then enabled when its list's
    // feature is there.
    struct BoxRelease {
        ObdAdvancedMark box;
        bool enable = false;
    };
    std::optional<BoxRelease> release;
};

// A combo item read as a number with either decimal separator.
std::optional<double> ObdItemNumber(const QString& text, const QString& decimalSeparator);

// Serves the first pending mark, or a due timed read, while no request is
// pending; nothing otherwise. cancErrSel: the ECU offers the selective
// erase, which the information-error read needs.
ObdAdvancedService ServeObdAdvanced(CoreContext& state, ObdAdvancedState& panel, const ObdAdvancedControls& controls,
                                    double nowUs, bool cancErrSel);

// Enabled and ticked state of the three error-code option boxes.
struct ObdOptionBox {
    bool enabled = false;
    bool ticked = false;
    bool operator==(const ObdOptionBox&) const = default;
};
struct ObdErrorOptionBoxes {
    ObdOptionBox selectiveErase;
    ObdOptionBox switchBack;
    ObdOptionBox lampOffPermanent;
    bool operator==(const ObdErrorOptionBoxes&) const = default;
};

// The panel's controls as the refresh leaves them: an index of -1 clears
// the selection; a missing entry leaves the control as it is.
struct ObdAdvancedRefresh {
    std::array<std::optional<int>, ObdAdvancedListCount> select;
    std::optional<bool> adatStat;
    std::optional<bool> leggiCarico;
    std::optional<bool> eraseKeyOff;
    std::optional<bool> eraseKeyOn;
    // The idle-point controls, when the idle band or column changed.
    struct IdlePoint {
        bool wizardNoEnabled = false;
        bool wizardYesEnabled = false;
        bool thresholdsVisible = false;
        bool infoVisible = false;
    };
    std::optional<IdlePoint> idle;
    bool helpEnabled = false; // the petrol samples changed
    bool milEnabled = false;
    RgbColor milColour;
    // The three error-code options, set on every refresh.
    ObdErrorOptionBoxes options;
};

ObdAdvancedRefresh PlanObdAdvancedRefresh(CoreContext& state, ObdAdvancedState& panel,
                                          const std::array<QStringList, ObdAdvancedListCount>& lists,
                                          bool leggiCaricoTicked);

// ---- help suggestions ----

// The suggested minimum difference and target from the petrol samples
// (cells 6..125 of the table, 0 = no sample); only from 11 samples up.
struct ObdSuggestion {
    int samples = 0;
    qint32 minDifference = 0;
    qint32 target = 0;
    bool enough() const { return samples >= 11; }
};
ObdSuggestion ComputeObdSuggestion(const QByteArray& petrolSamples);

// The lamp command may go to the ECU: block 2 parameter 0 set and the key on.
bool ObdMilCommandAllowed(const QList<EcuBlock>& blocks);

// ---- status lamps ----

// The texts of the lamp rows: "[Frm_Tuning]" entries 34, 35, 36, 37, 47.
struct ObdLampTexts {
    QString petrol, disabled, stored, storedPending, noCodes;
};

struct ObdStatusLamp {
    RgbColor colour;
    QString text; // the button's status text, with the code list
    RgbColor keyOnColour;
    bool grey() const { return colour == RgbColor {160, 160, 160}; }
};

ObdStatusLamp ComputeObdStatusLamp(const QList<EcuBlock>& blocks, bool cancErrSel, const ObdLampTexts& texts);

// ---- layout gates ----

struct ObdLayoutGates {
    bool errorControls = false; // the selective-erase row and its lamps
    bool switchBack = false;
    bool obdLoad = false;
};
ObdLayoutGates ComputeObdLayoutGates(qint32 accessLevel, bool euro6, bool cancErrSel);
