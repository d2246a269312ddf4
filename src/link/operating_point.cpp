#include "link/operating_point.h"

#include "link/page_refresh.h"
#include "link/request_gate.h"
#include "pages/map/adaptivity_warning.h"
#include "base/numbers.h"
#include "startup/program_state.h"
#include "base/waits.h"

#include <algorithm>

namespace {

constexpr int CylinderCount = 1;
constexpr int LiveStatus = 37;
constexpr qint32 EngineRunning = 0x01;
constexpr qint32 RpmValid = 0x08;
constexpr int LiveRpm = 32;
constexpr int LiveLoad = 48;
constexpr int LiveMapColumn = 50;
constexpr int RpmPerColumn = 512;
constexpr int RpmAxisUnit = 64;
constexpr int LastColumn = 7;
constexpr int LastRow = 14;

constexpr int ObdFlags = 2;
constexpr qint32 ObdAdaptation = 0x04;
constexpr qint32 MapAdaptation = 0x20;
constexpr int NoWarningFlags = 50;
constexpr qint32 NoWarning = 0x01;
constexpr qint32 LoadFromObd = 0x04;
constexpr int ObdUnits = 0;
constexpr int ObdLoadSlot = 24;
constexpr int ObdLoad = 50;

constexpr double DialogPollUs = 150'000;
constexpr quint8 DialogWaiting = 0;
constexpr quint8 DialogStopAdaptation = 2;

qint32 value(const ProgramState& state, int block, int index)
{
    return tableValueOr(state.link.EcuBlocks, block, index);
}

qint32 live(const ProgramState& state, int index) { return value(state, EcuBlockIndex::LiveData, index); }

qint32 rowLoad(const ProgramState& state)
{
    const bool obdRow = (value(state, EcuBlockIndex::ObdErrors, 0) & LoadFromObd) != 0
                        && state.tables.FirmwareFeatures[FirmwareFeatureEuro6];
    if (!obdRow)
        return live(state, LiveLoad);
    const bool obdLive = (value(state, EcuBlockIndex::Settings, ObdFlags) & ObdAdaptation) != 0
                         && value(state, EcuBlockIndex::ObdData, ObdUnits) >= 1
                         && value(state, EcuBlockIndex::ObdData, ObdLoadSlot) >= 1;
    if (!obdLive)
        return 0;
    // The OBD load in tenths of a percent.
    return roundHalfEvenToInt(100.0 / 255.0 * value(state, EcuBlockIndex::ObdData, ObdLoad)) * 10;
}

} // namespace

qint32 GetAverageInjectionTime(const ProgramState& state)
{
    const qint32 n = value(state, EcuBlockIndex::GasParameters, CylinderCount);
    qint64 sum = 0;
    int counted = 0;
    for (int j = 0; j < n && j < 8; ++j) {
        if (value(state, EcuBlockIndex::GasParameters, 16 - j) > 0) {
            sum += live(state, 15 - j);
            ++counted;
        }
    }
    if (counted == 0)
        return 0;
    return roundHalfEvenToInt(double(sum) / counted);
}

qint32 GetOperatingPointColumn(const ProgramState& state)
{
    const qint32 status = live(state, LiveStatus);
    const bool runningWithoutRpm = (status & EngineRunning) && (status & RpmValid) && live(state, LiveRpm) == 0;
    qint64 column = 0;
    if (runningWithoutRpm) {
        const qint32 mapColumn = live(state, LiveMapColumn);
        const QByteArray& axis = state.map.RpmAxis;
        const int axisRpm = mapColumn >= 0 && mapColumn < axis.size() ? static_cast<quint8>(axis[mapColumn]) * RpmAxisUnit : 0;
        column = axisRpm / RpmPerColumn - 1;
    } else {
        column = truncDiv(live(state, LiveRpm), RpmPerColumn) - 1;
    }
    return static_cast<qint32>(std::clamp<qint64>(column, 0, LastColumn));
}

qint32 GetOperatingPointRow(const ProgramState& state)
{
    const qint64 row = std::clamp<qint64>(truncDiv(rowLoad(state), state.session.LoadBandWidth) - 1, 0, LastRow);
    return (live(state, LiveStatus) & EngineRunning) ? static_cast<qint32>(row) : 0;
}

qint32 CheckAdaptivityBeforeEdit(ProgramState& state)
{
    if (state.shell.AdaptivityWarningDeclined == 1 || !state.startup.config.AdaptivityWarningEnabled)
        return 0;
    const qint32 flags = value(state, EcuBlockIndex::Settings, ObdFlags);
    // Without block 3 nothing says whether the ECU wants the warning.
    const qint32 warningFlags = tableValueOr(state.link.EcuBlocks, EcuBlockIndex::GasParameters, NoWarningFlags,
                                             NoWarning);
    if (!(flags & (ObdAdaptation | MapAdaptation)) || (warningFlags & NoWarning))
        return 0;
    RequestData& requests = state.requests;
    // The wait below pumps events: an edit made meanwhile must not open the
    // dialog a second time nor post the request twice; nor may one made
    // while the answer's clearing still waits for the mailbox.
    if (requests.AdaptivityCheckRunning || requests.AdaptivityPostWaiting == AdaptivityPost::Clear)
        return -1;
    RefreshOpenPage(state, PageRefresh::AdaptivityQuestion);
    requests.ActiveAdaptivityKind = (flags & ObdAdaptation) ? ObdAdaptation : MapAdaptation;
    quint8& answer = state.startup.values.AdaptivityDialogState;
    answer = DialogWaiting;
    // Without the dialog nobody can answer; the check cannot ask and lets the edit through.
    if (!state.forms.FrmAbilAutoAdat->Show())
        return 0;
    requests.AdaptivityCheckRunning = true;
    while (answer == DialogWaiting && state.session.ExitRequested == 0)
        WaitMicroseconds(DialogPollUs, state.clock);
    requests.AdaptivityCheckRunning = false;
    if (answer == DialogStopAdaptation)
        postAdaptivityClearing(state);
    return -1;
}
