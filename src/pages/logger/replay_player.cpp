/*
 * Plays recorded ECU replies back into the program's state, paced by their recorded times. start()
 * works out when the next entry is due, and repeated calls of step() play one entry once that
 * moment has passed. playReplayEntry sorts an entry by its first eight hex digits and stores it as
 * a decoded block or as a raw table. Position, frames and times live in the shared state, while
 * the player keeps the due time and the running, fast and stepping flags.
 */
#include "pages/logger/replay_player.h"

#include "link/block_codec.h"
#include "session/session_download_step.h"
#include "base/hex.h"
#include "config/core_context.h"
#include "pages/settings/replay_data.h"
#include "forms/frm_mappetta_ops.h"
#include "forms/frm_matrix_ops.h"
#include "forms/frm_obd_ops.h"
#include "forms/forms.h"

#include <algorithm>

namespace {

enum class ReplayTarget { Block1, Block2, Block3, PetrolSamples, GasSamples, ResultMap, Histogram, ShortObd, LongObd };

struct ReplayPrefix {
    QLatin1StringView prefix;
    ReplayTarget target;
};

constexpr ReplayPrefix ReplayPrefixes[] {
    {QLatin1StringView("4201630C"), ReplayTarget::Block1},
    {QLatin1StringView("42010E0D"), ReplayTarget::Block2},
    {QLatin1StringView("42014F0E"), ReplayTarget::Block3},
    {QLatin1StringView("42017D1B"), ReplayTarget::PetrolSamples},
    {QLatin1StringView("42017D1C"), ReplayTarget::GasSamples},
    {QLatin1StringView("42017D20"), ReplayTarget::ResultMap},
    {QLatin1StringView("42017D1F"), ReplayTarget::Histogram},
    {QLatin1StringView("42013E44"), ReplayTarget::ShortObd},
    {QLatin1StringView("42015C44"), ReplayTarget::LongObd},
};

// OBD values of block 12 the replay log lists, in order.
constexpr int LoggedObdFirst = 26;
// Eight values, matching the eight #Pid columns of replayLogHeader.
constexpr int LoggedObdLast = 33;

// The comparison is case-sensitive, so lower-case hex matches no prefix, nor does an entry shorter
// than eight characters.
std::optional<ReplayTarget> targetOf(const QString& entry)
{
    const QStringView head = QStringView(entry).left(8);
    for (const ReplayPrefix& p : ReplayPrefixes)
        if (head == p.prefix)
            return p.target;
    return std::nullopt;
}

} // namespace

// Gives a log line for short OBD entries only; an entry with an unknown prefix or no bytes changes
// nothing.
std::optional<QString> playReplayEntry(CoreContext& state, const QString& entry, qint32 time)
{
    const std::optional<ReplayTarget> target = targetOf(entry);
    if (!target)
        return std::nullopt;
    const QByteArray bytes = HexToBytes(entry);
    if (bytes.isEmpty())
        return std::nullopt;
    EcuTablesData& tables = state.tables;
    switch (*target) {
    case ReplayTarget::Block1:
        storeAndDecode(state, EcuBlockIndex::LiveData, bytes);
        break;
    case ReplayTarget::Block2:
        storeAndDecode(state, EcuBlockIndex::Settings, bytes);
        break;
    case ReplayTarget::Block3:
        storeAndDecode(state, EcuBlockIndex::GasParameters, bytes);
        // Needs the block stored just above, as both arguments are read from it.
        state.link.RpmFactor = ComputeRpmFactor(tableValueOr(state.link.EcuBlocks, EcuBlockIndex::GasParameters, 1),
                                                tableValueOr(state.link.EcuBlocks, EcuBlockIndex::GasParameters, 0));
        break;
    case ReplayTarget::PetrolSamples:
        tables.ObdPetrolSamples = bytes;
        break;
    case ReplayTarget::GasSamples:
        tables.ObdGasSamples = bytes;
        break;
    case ReplayTarget::ResultMap:
        tables.ObdResultMap = bytes;
        break;
    case ReplayTarget::Histogram:
        tables.ObdHistogram = bytes;
        break;
    case ReplayTarget::LongObd:
        storeAndDecode(state, EcuBlockIndex::ObdData, bytes);
        break;
    case ReplayTarget::ShortObd: {
        storeAndDecode(state, EcuBlockIndex::ObdData, bytes);
        state.forms.FrmObd->AggiornaParametriObd();
        if (state.shell.MappettaOpen == 1)
            state.forms.FrmMappetta->AggiornaParametriObdMappettaSatellite();
        if (state.link.EcuBlocks.size() > EcuBlockIndex::ObdData)
            return replayLogLine(time, state.link.EcuBlocks[EcuBlockIndex::ObdData]);
        break;
    }
    }
    return std::nullopt;
}

QString replayLogHeader(const QString& caption, const QDateTime& opened)
{
    return caption + QStringLiteral(" - ") + opened.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))
           + QStringLiteral("\r\n#Tempo #Pid03 #Pid06 #Pid07 #Pid08 #Pid09 #Pid11 #Pid14 #Pid15\r\n");
}

QString replayLogLine(qint32 time, const EcuBlock& obd)
{
    QString line = QLatin1Char('#') + QString::number(time);
    // Ends at the first missing value, so a short record gives a line with fewer columns.
    for (int i = LoggedObdFirst; i <= LoggedObdLast && hasBlockValue(obd, i); ++i)
        line += QStringLiteral(" #") + QString::number(obd.Values[i]);
    return line + QStringLiteral("\r\n");
}

void clearReplayFuelMap(CoreContext& state)
{
    QByteArray& map = state.map.FuelMap;
    // Enlarges a short map to FuelMapLength but does not shrink a longer one; the whole map
    // becomes 0.
    map.fill('\0', std::max<qsizetype>(map.size(), FuelMapLength));
    InvalidateFuelMapUndo(state.map);
    state.forms.FrmMatrix->CaricaMatriceInGriglia(map, 1);
}

qsizetype ReplayPlayer::entryCount() const
{
    const ReplayData& r = state_.replay;
    return std::min(r.ReplayFrames.size(), r.ReplayTimes.size());
}

bool ReplayPlayer::start()
{
    ReplayData& r = state_.replay;
    const qsizetype count = entryCount();
    if (count < 2)
        return false;
    // Resumes at the kept position, or at 0 when no entry follows it.
    if (r.ReplayPosition < 0 || r.ReplayPosition + 1 >= count)
        r.ReplayPosition = 0;
    const qint32 p = r.ReplayPosition;
    // Recorded times are in ms, the clock in microseconds: times 1000 and 1250 make the next entry
    // due after 250000. step() advances before it plays, so the entry at p itself is not played.
    dueTime_ = state_.clock.microseconds() + (double(r.ReplayTimes[p + 1]) - double(r.ReplayTimes[p])) * 1000.0;
    running_ = true;
    return true;
}

bool ReplayPlayer::play()
{
    return start();
}

bool ReplayPlayer::playFast()
{
    if (!start())
        return false;
    fast_ = true;
    return true;
}

// Also blanks the fuel map, which halt() leaves alone.
void ReplayPlayer::stop()
{
    clearReplayFuelMap(state_);
    halt();
}

void ReplayPlayer::halt()
{
    running_ = false;
    fast_ = false;
}

ReplayStep ReplayPlayer::step(int slider)
{
    ReplayStep result;
    // A step never runs inside another one nor inside the session tick,
    // whose waits let timers run.
    if (stepping_ || state_.session.Timer1Busy != 0 || !running_) {
        result.skipped = true;
        return result;
    }
    stepping_ = true;
    ReplayData& r = state_.replay;
    const qsizetype count = entryCount();
    if (state_.clock.microseconds() > dueTime_) {
        // The last entry serves only as the end of the gap before it: with 5 entries, position 2
        // moves on to play entry 3, and position 3 stops.
        if (r.ReplayPosition < 0 || r.ReplayPosition >= count - 2) {
            stop();
            r.ReplayPosition = 0;
            result.stopped = true;
            stepping_ = false;
            return result;
        }
        const qint32 p = ++r.ReplayPosition;
        const double gap = double(r.ReplayTimes[p + 1]) - double(r.ReplayTimes[p]);
        // Slider 100 is the recorded speed and 50 twice as fast: a gap of 250 ms then takes 125000
        // microseconds. It is read as an entry is played, so a change acts from the next gap.
        dueTime_ = state_.clock.microseconds() + double(slider) * 10.0 * gap;
        result.shownTime = r.ReplayTimes[p];
        result.logLine = playReplayEntry(state_, r.ReplayFrames[p], r.ReplayTimes[p]);
    }
    // Makes the next call due at once, whatever gap and slider say.
    if (fast_)
        dueTime_ = 0.0;
    stepping_ = false;
    return result;
}
