/*
 * Drives the simplified map page from the values in the ECU blocks. Samples are smoothed into
 * SimplifiedLive, which lasts between calls and yields the bars, the label and the warning beep;
 * the highest row and column reached decide how the grid is coloured. Correction buttons are
 * marked first and handled one per call once no request is pending: a ramp changes the block
 * values, the frame is built from them, and request 15 is posted. The rest prepares headers,
 * limits, settings and the reset to a preset.
 */
#include "pages/map/simplified_map.h"

#include "link/block_codec.h"
#include "link/ecu_frame.h"
#include "link/map_data.h"
#include "link/request_gate.h"
#include "pages/map/full_matrix.h"
#include "pages/map/line_page.h"
#include "base/file_helpers.h"
#include "config/config_lines.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "forms/forms.h"

#include <algorithm>
#include <cmath>

namespace {

qint32 value(const CoreContext& state, int block, int index)
{
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    // A block or value that has not arrived reads as 0, so callers need no length checks. The
    // block number itself must not be negative.
    if (block >= blocks.size() || index < 0 || index >= blocks[block].Values.size())
        return 0;
    return blocks[block].Values[index];
}

// d / divisor x 128, or d itself when the divisor is 0.
qint32 scaled(qint32 d, qint32 divisor)
{
    // 25 over 400 gives 8, and 10 over 100 gives 12.8, rounded to 13.
    return divisor == 0 ? d : roundHalfEvenToInt(static_cast<double>(d) / divisor * 128.0);
}

// Zero also gets a plus sign.
QString signedText(int n) { return (n >= 0 ? QStringLiteral("+") : QString()) + QString::number(n); }

bool insideWindow(const SimplifiedLive& live)
{
    return live.referencePressure - live.pressureTolerance <= live.pressure &&
           live.pressure <= live.referencePressure + live.pressureTolerance &&
           live.referenceSpeed - live.speedTolerance <= live.speed &&
           live.speed <= live.referenceSpeed + live.speedTolerance;
}

// Positions must be odd, because the ramps keep their corrections at odd indices. The final pair
// is left out: with 20 values the highest position is 17.
bool validPosition(qint32 p, int count) { return p % 2 != 0 && p >= 1 && p <= count - 3; }

constexpr qint32 CorrectionLimit = 100;

} // namespace

bool easyFaceShown(qint32 easyFlags, qint32 accessLevel, qint32 hardwareGeneration)
{
    return (easyFlags & 0x10) != 0 && accessLevel < FullAccessLevel && hardwareGeneration >= 0 &&
           hardwareGeneration <= 2;
}

bool easyFaceShown(const CoreContext& state)
{
    return easyFaceShown(value(state, 3, 50), state.shell.AccessLevel, state.session.HardwareGeneration);
}

// Keeps three quarters of the old value: 100 with a sample of 200 gives 125. Rounding stops the
// approach early, so a steady 200 reached from below settles at 198, where 198.5 rounds back to
// 198.
qint32 lowPass(qint32 value, qint32 sample) { return roundHalfEvenToInt(0.75 * value + 0.25 * sample); }

SimplifiedSample simplifiedSample(const CoreContext& state, bool audio)
{
    SimplifiedSample s;
    s.keyOn = (value(state, 1, 37) & 1) != 0;
    // Either sign of gas operation is enough.
    s.onGas = value(state, 2, 1) != 0 || value(state, 1, 7) > 0;
    s.warningOff = (value(state, 15, 5) & 0x08) != 0;
    s.audio = audio;
    s.pressure = value(state, 1, 48);
    s.speed = value(state, 1, 32);
    s.petrolTime = value(state, 1, 15);
    return s;
}

// Advances the live state by one sample, so the result depends on how often it is called. On
// petrol it learns the reference time, pressure and speed; on gas it compares the petrol time with
// that reference. The value -1 means not known yet. With a reference of 400 and a smoothed time of
// 425 on gas, d becomes 8, the gas bar 136 and the label +8.
LiveBars stepLiveDisplay(SimplifiedLive& live, const SimplifiedSample& sample)
{
    bool petrolTag = false;
    bool gasTag = false;
    qint32 d = 0;
    if (sample.keyOn) {
        live.pressure = lowPass(live.pressure, sample.pressure);
        live.speed = lowPass(live.speed, sample.speed);
        if (sample.onGas) {
            live.petrolTime = lowPass(live.petrolTime, sample.petrolTime);
            // Without a learnt reference there is nothing to compare: d stays 0 and both bars stay
            // in the middle.
            if (live.petrolReference != -1) {
                d = live.petrolTime - live.petrolReference;
                gasTag = true;
            }
            d = scaled(d, live.petrolReference);
        } else {
            live.petrolTime = sample.petrolTime;
            // The reference moves first and the time is then smoothed from the new reference:
            // reference 100 and sample 200 give 125 and 144, a difference of 19, shown as 17.
            live.petrolReference = lowPass(live.petrolReference, sample.petrolTime);
            live.petrolTime = lowPass(live.petrolReference, live.petrolTime);
            d = live.petrolTime - live.petrolReference;
            petrolTag = true;
            // The window for the gas warning is centred on the last petrol state, so these follow
            // each petrol sample.
            live.referencePressure = live.pressure;
            live.referenceSpeed = live.speed;
            d = scaled(d, live.petrolTime);
        }
    } else {
        live.label = QStringLiteral("---");
        // Key off forgets the smoothed values and the petrol reference, but the reference pressure
        // and speed remain.
        live.pressure = live.speed = live.petrolReference = live.petrolTime = -1;
    }
    LiveBars bars;
    // A -1 would otherwise be compared as if it were a measurement.
    const bool freshWindow = live.pressure != -1 && live.speed != -1 && live.referencePressure != -1 &&
                             live.referenceSpeed != -1;
    if (gasTag && !sample.warningOff && freshWindow && !insideWindow(live)) {
        // While the state stays outside the window with audio on, the flag flips on each call, so
        // the beep comes on every second one.
        if (sample.audio && !live.beeped) {
            bars.beep = true;
            live.beeped = true;
        } else {
            live.beeped = false;
        }
    }
    // 128 is the middle of the bar. The label is taken from the limited value, so it stays within
    // -128 and +128.
    const int b = std::clamp(d + 128, 0, 256);
    if (petrolTag || gasTag)
        live.label = signedText(b - 128);
    bars.petrol = petrolTag ? b : 128;
    bars.gas = gasTag ? b : 128;
    return bars;
}

// The marks only ever rise. The recolour flag is set here and not cleared, so whoever redraws the
// colours has to reset it.
void AggiornaXY(SimplifiedLive& live, qint32 row, qint32 column)
{
    if (row > live.highestRow) {
        live.highestRow = row;
        live.recolour = true;
    }
    if (column > live.highestColumn) {
        live.highestColumn = column;
        live.recolour = true;
    }
}

// The small grid covers map indices 0 to 22, so index 23 of the rpm axis is held at 22.
int liveMapIndex(qint32 index) { return std::clamp(index, 0, 22); }

BoxPlace liveBoxPlace(int gridLeft, int gridTop, int colWidth0, int rowHeight0, qint32 row, qint32 column)
{
    // One grid cell spans two map steps, so each step moves the box by half a cell: column 4 lies
    // two full widths past the header. This takes all cells to be as large as the first.
    const int h = roundHalfEvenToInt(colWidth0 / 2.0);
    const int v = roundHalfEvenToInt(rowHeight0 / 2.0);
    return {gridLeft + colWidth0 + liveMapIndex(column) * h + 45 - 75,
            gridTop + rowHeight0 + liveMapIndex(row) * v + 45 - 75};
}

QString smallRpmHeader(quint8 axisByte, const QLocale& locale)
{
    // Shown in steps of 250: a byte of 50 stands for 3200, which is 12.8 steps, rounded to 13 and
    // shown as 3250.
    return formatGridNumber(roundHalfEvenToInt(axisByte * 64 / 250.0) * 250, locale);
}

QString smallInjTimeHeader(quint8 axisByte, const QLocale& locale)
{
    // Shown in halves: a byte of 20 gives 2.56, which is 5.12 halves, rounded to 5 and shown as
    // 2.5.
    const float ms = static_cast<float>(axisByte) * 0.128f;
    const float halves = std::nearbyint(ms / 0.5f);
    return formatGridNumber(static_cast<double>(halves * 0.5f), locale);
}

void CaricaAssiInMatriceSmall(FlexGrid& grid, const QByteArray& rpmAxis, const QByteArray& injTimeAxis,
                              const QLocale& locale)
{
    for (int c = 1; c <= 12; ++c) {
        const int entry = SmallRpmHeaderEntries[c - 1];
        // Headers whose axis entry is missing keep their old text.
        if (entry < rpmAxis.size())
            grid.setTextMatrix(0, c, smallRpmHeader(static_cast<quint8>(rpmAxis[entry]), locale));
    }
    for (int r = 1; r <= 12; ++r) {
        const int entry = SmallInjTimeHeaderEntries[r - 1];
        if (entry < injTimeAxis.size())
            grid.setTextMatrix(r, 0, smallInjTimeHeader(static_cast<quint8>(injTimeAxis[entry]), locale));
    }
}

ReachedLimits reachedLimits(qint32 highestRow, qint32 highestColumn)
{
    // The header index tables hold axis entries; the live indices count the
    // same map rows and columns.
    ReachedLimits limits {12, 11};
    // The first header entry above the highest index ends the reached part, which relies on the
    // table rising. If that entry is at position 5, grid columns 1 to 5 count as reached; if none
    // is above, the preset limit stands.
    for (int p = 0; p < 12; ++p)
        if (SmallRpmHeaderEntries[p] > highestColumn) {
            limits.columns = p;
            break;
        }
    for (int q = 0; q < 11; ++q)
        if (SmallInjTimeHeaderEntries[q] > highestRow) {
            limits.rows = q;
            break;
        }
    return limits;
}

void ColoraIlFontDelleCelle(FlexGrid& grid, qint32 highestRow, qint32 highestColumn, RgbColor inside,
                            RgbColor outside)
{
    // Saved here and set again at the end, so the user's selection survives the colouring.
    const int row = grid.Row(), col = grid.Col(), rowSel = grid.RowSel(), colSel = grid.ColSel();
    grid.setRedraw(false);
    const ReachedLimits limits = reachedLimits(highestRow, highestColumn);
    for (int c = 1; c < grid.Cols(); ++c)
        for (int r = 1; r < grid.Rows(); ++r) {
            const RgbColor wanted = c <= limits.columns && r <= limits.rows ? inside : outside;
            // Cells that already have the right colour are not written again, and the background
            // is passed back unchanged.
            if (grid.cellForeColor(r, c) != wanted)
                grid.setCellColors(r, c, wanted, grid.cellBackColor(r, c));
        }
    grid.setRedraw(true);
    grid.setSelection(row, col, rowSel, colSel);
}

void PescaTolleranze(const QStringList& configLines, SimplifiedLive& live)
{
    // The defaults go in first, so each early return below leaves a usable pair.
    live.pressureTolerance = 1000;
    live.speedTolerance = 250;
    const qsizetype at = configLines.indexOf(QStringLiteral("[Tolleranze]"));
    if (at < 0 || at + 2 >= configLines.size())
        return;
    const std::optional<qint32> pressure = parseWholeNumber(configLines[at + 1]);
    const std::optional<qint32> speed = parseWholeNumber(configLines[at + 2]);
    // Both numbers or neither: one unreadable line keeps both defaults.
    if (!pressure || !speed)
        return;
    live.pressureTolerance = *pressure;
    live.speedTolerance = *speed;
}

QString NormaliseGain(const QString& text, const QLocale& locale)
{
    const std::optional<double> number = parseGridNumber(text.trimmed(), locale);
    if (!number || !std::isfinite(*number))
        return QStringLiteral("1");
    // The fraction is cut off, so 7.9 gives 7. Negative numbers become 1, not 0, while 0 itself
    // stays and anything above 10 becomes 10.
    double n = std::trunc(*number);
    if (n < 0)
        n = 1;
    else if (n > 10)
        n = 10;
    return QString::number(static_cast<int>(n));
}

QString plainPresetPath(const QString& presetPath)
{
    // Only the file's name: a folder may hold the same letters.
    const qsizetype nameStart = presetPath.lastIndexOf(QLatin1Char('/')) + 1;
    QString name = presetPath.mid(nameStart);
    return presetPath.left(nameStart) + name.remove(QStringLiteral("_RETTA"));
}

namespace {

// A block value may hold anything the ECU sent: the step is added wide.
qint32 clampedStep(qint32 value, int step)
{
    // A stored value outside the limits is pulled in as well: 5000 becomes 100 whatever the step.
    return static_cast<qint32>(std::clamp<qint64>(qint64(value) + step, -CorrectionLimit, CorrectionLimit));
}

} // namespace

SmoothPositions smoothPositions(qint32 fullPower, qint32 releaseDefault, int count)
{
    // The pair is taken whole or not at all; one bad position drops both.
    if (!validPosition(fullPower, count) || !validPosition(releaseDefault, count))
        return {};
    return {fullPower, releaseDefault};
}

// Steps the first correction and redraws the straight line from it to the end point. The list
// holds pairs: an even index carries the value compared with the threshold, the odd index after it
// the correction. Only the corrections strictly between the two ends are rewritten; the end point
// itself stays.
void releaseRamp(QList<qint32>& v, int step, qint32 threshold, const SmoothPositions& positions)
{
    const int hi = static_cast<int>(v.size()) - 1;
    const int first = 1;
    if (first > hi)
        return;
    const qint32 start = clampedStep(v[first], step);
    v[first] = start;
    int last = positions.releaseDefault;
    // The first pair at or above the threshold becomes the end of the ramp. The final pair is not
    // looked at, and if none qualifies the default position stands.
    for (int i = 0; i <= hi - 3; i += 2)
        if (v[i] >= threshold) {
            last = i + 1;
            break;
        }
    // The ramp may not run past the full-power position, where the other ramp begins.
    last = std::min(last, positions.fullPower);
    if (last == first || last > hi)
        return;
    const qint32 end = v[last];
    // Both index differences are negative and cancel out. With start 12 at index 1 and end 0 at
    // index 7, the slope is -12 / -3 = 4, so index 3 gets 8 and index 5 gets 4.
    const double slope = (static_cast<double>(end) - start) / ((first - last) / 2);
    for (int i = first + 2; i <= last - 2; i += 2)
        v[i] = roundHalfEvenToInt(slope * ((first - i) / 2) + start);
}

// The counterpart at the upper end: steps the correction at size - 3 and draws the line down to
// the full-power position, whose own value stays.
void fullPowerRamp(QList<qint32>& v, int step, const SmoothPositions& positions)
{
    const int last = static_cast<int>(v.size()) - 3;
    if (last < 0)
        return;
    const qint32 top = clampedStep(v[last], step);
    v[last] = top;
    const int start = positions.fullPower;
    // With no room between the two points, only the stepped value changes; this also avoids a
    // division by zero.
    if (start >= last || start < 0)
        return;
    const qint32 base = v[start];
    // With 20 values, a base of 0 at index 11 and a top of 9 at index 17, the slope is 3, so index
    // 13 gets 3 and index 15 gets 6.
    const double slope = (static_cast<double>(top) - base) / ((last - start) / 2);
    for (int i = start + 2; i <= last - 2; i += 2)
        v[i] = roundHalfEvenToInt(slope * ((i - start) / 2) + base);
}

void CompattaMulti(CoreContext& state)
{
    // On other firmware, or without the block, the frame stored earlier is left as it is.
    if (!state.session.NewHw3Firmware || state.link.EcuBlocks.size() <= EcuBlockIndex::MultiAirCompensation)
        return;
    const EcuBlock copy = state.link.EcuBlocks[EcuBlockIndex::MultiAirCompensation];
    state.requests.CompensationFrames[CompensationEntry::MultiAir] =
        BuildEcuFrame('A', 0x02, 0x77, EncodeBlockValues(copy));
}

std::optional<CorrectionButton> GestioneRichieste(CoreContext& state, CorrectionMarks& marks,
                                                  const ConnectedEcu& markedFrom)
{
    // The marks stay set while a request is pending, so a press is kept for a later call.
    if (state.link.PendingRequest != 0)
        return std::nullopt;
    const auto marked = std::find(marks.begin(), marks.end(), true);
    if (marked == marks.end())
        return std::nullopt;
    // The position in the marks is the button's number, so the order of both must agree. Only this
    // mark is cleared; others wait for their own call and request.
    const auto button = static_cast<CorrectionButton>(marked - marks.begin());
    *marked = false;
    if (state.link.EcuBlocks.size() > EcuBlockIndex::MultiAirCompensation) {
        QList<qint32>& v = state.link.EcuBlocks[EcuBlockIndex::MultiAirCompensation].Values;
        const ConfigData& config = state.startup.config;
        const SmoothPositions positions = smoothPositions(config.EasyPowerSmoothIndex,
                                                          config.EasyPowerSmoothDefault, static_cast<int>(v.size()));
        const int step = button == ReleaseUp || button == FullPowerUp ? 1 : -1;
        if (button == ReleaseUp || button == ReleaseDown)
            releaseRamp(v, step, value(state, EcuBlockIndex::ExtendedSettings, 87), positions);
        else
            fullPowerRamp(v, step, positions);
    }
    // After the ramp and before the post, because the frame is built from the changed values.
    CompattaMulti(state);
    state.requests.CompensationSelector = CompensationEntry::MultiAir;
    PostRequest(state.link, *state.forms.FrmUpdate, 15, true, markedFrom);
    return button;
}

QString releaseCorrectionText(const CoreContext& state)
{
    return QString::number(value(state, EcuBlockIndex::MultiAirCompensation, 1));
}

QString fullPowerCorrectionText(const CoreContext& state)
{
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    const int count = blocks.size() > EcuBlockIndex::MultiAirCompensation
                          ? static_cast<int>(blocks[EcuBlockIndex::MultiAirCompensation].Values.size())
                          : 0;
    // The same index fullPowerRamp steps. With no block the index is -3, which value() turns into
    // 0.
    return QString::number(value(state, EcuBlockIndex::MultiAirCompensation, count - 3));
}

bool resetMapFromPreset(CoreContext& state, const ConnectedEcu& shownFrom)
{
    const QString path = plainPresetPath(currentPresetPath(state));
    // A missing file ends here with nothing posted; false also comes back when the request is not
    // taken.
    if (!FileExists(path))
        return false;
    // The path is set inside the callback, so a refused reset does not change the file another
    // request may be about to load.
    return stageAndPost(state.link, *state.forms.FrmUpdate, 17, true, [&] { state.session.ConfigFileToLoad = path; }, shownFrom);
}
