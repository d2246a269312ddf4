/*
 * Checks an adaptive preset and spreads its values over two patch lists and a copy of the map
 * descriptor, touching no target unless the check passes.
 */
#include "session/adaptive_preset.h"

#include "link/map_data.h"
#include "base/error_message.h"

namespace {

bool fitsByte(qint32 value) { return value >= 0 && value <= 255; }

} // namespace

bool isValidAdaptivePreset(const AdaptivePreset& preset)
{
    return fitsByte(preset[16]) && fitsByte(preset[18]);
}

bool ApplyAdaptivePreset(const AdaptivePreset& preset, const AdaptivePresetTargets& targets, UserPrompts& prompts,
                         const QString& programTitle)
{
    if (!isValidAdaptivePreset(preset)) {
        ShowErrorMessage(prompts, programTitle, QStringLiteral("ApplyAdaptivePreset_Err"),
                         QStringLiteral("Config error"));
        return false;
    }
    // Each patch is value, parameter index, mask; mask 0 replaces the whole parameter.
    targets.block3Patches = {{preset[19], 49, 0}, {preset[17], 51, 0}};

    QList<ParamPatch> block14;
    // Preset value i goes to parameter 30 + i, so value 3 goes to 33.
    for (int i = 0; i <= 14; ++i)
        block14.append({preset[static_cast<std::size_t>(i)], 30 + i, 0});
    block14.append({preset[15], 1, 0});
    targets.block14Patches = block14;

    // Cut or padded with zeros to the full length, so that bytes 12 and 13 exist.
    QByteArray edit = targets.mapDescriptor.leftJustified(MapDescriptorLength, '\0', true);
    edit[12] = static_cast<char>(preset[18]);
    edit[13] = static_cast<char>(preset[16]);
    targets.mapDescriptorEdit = edit;
    return true;
}
