/*
 * Applies the line page's button steps to the correction-line model and prepares the requests that
 * send the result. A step changes alpha, the offset or one breakpoint, then checks that the line's
 * end still fits the plot or passes the points to ControllaScavalcamentoPunti. The write is
 * separate from the steps: a schedule holds a deadline, and lineWriteTick posts it once the time
 * has passed and no request is pending. Preset paths and the conversion back to an ordinary map
 * complete the page's rules.
 */
#include "pages/map/line_page.h"

#include "editions/edition.h"
#include "link/request_gate.h"
#include "link/correction_line.h"
#include "session/request_codes.h"
#include "config/presets.h"
#include "config/core_context.h"
#include "forms/forms.h"

#include <QFileInfo>

// Left and Right compare a point with both neighbours, so 1..7 keeps s - 1 and s + 1 inside the
// nine points. Point 0 is accepted by none of the arrows, and the alpha and offset buttons ignore
// the selection.
bool lineButtonAcceptsSelection(LineButton button, int selection)
{
    switch (button) {
    case LineButton::Up:
    case LineButton::Down: return selection >= 1 && selection <= 8;
    case LineButton::Left:
    case LineButton::Right: return selection >= 1 && selection <= 7;
    default: return true;
    }
}

double nextLineRepeatDelay(double delay)
{
    // The last division may land below the limit: 0.013 becomes about 0.0108 and then stays.
    return delay > 1.0 / 80.0 ? delay / 1.2 : delay;
}

bool FitAlphaToPlot(CorrectionLineModelData& model)
{
    if (lineEndGasMs(model.alpha, model.offset) <= LineTopGasMs)
        return true;
    // Takes back a single step, which is enough after a raise by one from an alpha that fitted.
    --model.alpha;
    return false;
}

void FitOffsetToPlot(CorrectionLineModelData& model)
{
    if (lineEndGasMs(model.alpha, model.offset) > LineTopGasMs)
        model.offset -= 32;
}

namespace {

void shiftCorrections(CorrectionLineModelData& model, int by)
{
    for (CorrectionLinePoint& point : model.points) {
        const qint32 moved = point.correction + by;
        // Each point is judged alone: one at the limit stays while the others move, so the line's
        // shape can change there.
        if (moved >= LineMinCorrection && moved <= LineMaxCorrection)
            point.correction = moved;
    }
}

}

// s is used as an index unchecked, so the caller must first ask lineButtonAcceptsSelection.
bool applyLineStep(LineButton button, int s, CorrectionLineModelData& model)
{
    auto& points = model.points;
    switch (button) {
    case LineButton::Up:
        ++points[s].correction;
        break;
    case LineButton::Down:
        --points[s].correction;
        break;
    case LineButton::Left:
        // Keeps neighbours at least two positions apart: with the next point at 13, 10 may become
        // 11, but 11 stays. A blocked step still returns true, so the repeat goes on.
        if (points[s].position + 2 < points[s + 1].position)
            ++points[s].position;
        break;
    case LineButton::Right:
        if (points[s - 1].position < points[s].position - 2)
            --points[s].position;
        break;
    case LineButton::AlfaUp:
        if (model.alpha + 1 > LineMaxCorrection)
            return false;
        ++model.alpha;
        // The points follow alpha only if its step held; otherwise they would drift away from it.
        if (FitAlphaToPlot(model))
            shiftCorrections(model, +1);
        break;
    case LineButton::AlfaDown:
        if (model.alpha - 1 < LineMinCorrection)
            return false;
        --model.alpha;
        if (FitAlphaToPlot(model))
            shiftCorrections(model, -1);
        break;
    case LineButton::OffsetUp:
        if (model.offset + 32 > LineMaxOffset)
            return false;
        model.offset += 32;
        FitOffsetToPlot(model);
        // An offset step leaves the points alone, so the point check at the end is skipped. True
        // is returned even if the step was just undone.
        return true;
    case LineButton::OffsetDown:
        if (model.offset - 32 < 0)
            return false;
        model.offset -= 32;
        FitOffsetToPlot(model);
        return true;
    }
    ControllaScavalcamentoPunti(model);
    return true;
}

bool lineWriteTick(LineWriteSchedule& schedule, CoreContext& state, double nowUs)
{
    if (schedule.deadline == 0 || nowUs <= schedule.deadline)
        return false;
    if (state.link.PendingRequest != 0)
        return false;
    // Cleared before posting, so one schedule makes one attempt whatever PostRequest returns.
    schedule.deadline = 0;
    return PostRequest(state.link, *state.forms.FrmUpdate, REQ_WRITE_CORRECTION_LINE, true, schedule.madeFrom);
}

QString lineResetPresetPath(const Edition& edition, const QString& presetPath)
{
    if (!edition.isFirst())
        return presetPath;
    // Cuts by the extension's length without comparing it, so the path must end in the edition's
    // extension. With a three-letter one, "car.abc" becomes "car.xzq" and then "car_RETTA.xzq".
    QString path = presetPath.left(presetPath.size() - edition.presetExtension.size()) + QStringLiteral("xzq");
    // Only the file's name: a folder may hold the same letters.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    if (!path.mid(nameStart).contains(QStringLiteral("_RETTA"))) {
        const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
        path.insert(dot < 0 ? path.size() : dot, QStringLiteral("_RETTA"));
    }
    return path;
}

QString currentPresetPath(const CoreContext& state)
{
    return GetPresetFilePath(state.startup.config, state.link, state.startup.paths.LanguageFolder,
                             state.startup.paths.PresetSuffix);
}

bool switchCorrectionLineToMap(CoreContext& state, const ConnectedEcu& shownFrom)
{
    return stageAndPost(state.link, *state.forms.FrmUpdate, REQ_WRITE_FUEL_MAP_BLK15, true, [&state] {
        MapData& map = state.map;
        InvalidateFuelMapUndo(map);
        // The offset goes into the map rows here, and the patch below sets the parameter to 0 so
        // that it does not count twice.
        ConvertCorrectionLineToMap(map.InjTimeAxis, map.FuelMap, map.CorrectionLineTable, lineOffsetParameter(state));
        map.MapDescriptorEdit = map.MapDescriptor;
        if (map.MapDescriptorEdit.size() > MapDescriptorFlagsByte) {
            quint8 flags = static_cast<quint8>(map.MapDescriptorEdit[MapDescriptorFlagsByte]);
            flags = (flags & ~MapFlagCorrectionLine) | MapFlagSimplifiedMap;
            map.MapDescriptorEdit[MapDescriptorFlagsByte] = static_cast<char>(flags);
        }
        // Replaces the whole patch list, dropping any patches it held before.
        state.requests.Block15Patches = {ParamPatch {0, LineOffsetParameter, 0}};
    }, shownFrom);
}
