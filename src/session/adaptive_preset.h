#pragma once

#include "link/param_patch.h"
#include "startup/config_data.h"

#include <QByteArray>
#include <QList>
#include <QString>

class UserPrompts;

// Where an adaptive preset goes before the request that writes it.
struct AdaptivePresetTargets {
    QList<ParamPatch>& block3Patches;
    QList<ParamPatch>& block14Patches;
    const QByteArray& mapDescriptor;
    QByteArray& mapDescriptorEdit;
};

// Preset values 16 and 18 go into descriptor bytes and must fit a byte.
bool isValidAdaptivePreset(const AdaptivePreset& preset);

// Stages the preset: block 3 parameters 49 and 51, block 14 parameters 30..44
// and 1, and bytes 12 and 13 of the descriptor's working copy. A preset that
// does not fit is reported ("Config error") and nothing is staged, so no
// half-written preset can reach the ECU. True when staged.
bool ApplyAdaptivePreset(const AdaptivePreset& preset, const AdaptivePresetTargets& targets, UserPrompts& prompts,
                         const QString& programTitle);
