#pragma once

#include "link/param_patch.h"
#include "startup/config_data.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class ClsLingue;
class UserPrompts;
struct ProgramState;

// The wording of a special ECU command's result code (0xFA..0xFF) from the
// dictionary section "[VEP_Err2]"; Alt3, Alt4 and Alt6 pick the second line
// of codes 0xFD, 0xFC and 0xFA. Empty without the section or for any other code.
QString EcuResultMessage(const ClsLingue& dictionary, quint8 code, bool alt3, bool alt4, bool alt6);

// Block 2 parameter 2 has bit 0x08 or 0x04. True when block 2 cannot be read.
bool IsAdaptiveSourceEnabled(const ProgramState& state);
// Adaptive learning on (block 2 parameter 2 bit 0x20, or parameter 5 bit
// 0x10). True when block 2 cannot be read.
bool IsAdaptivityRunning(const ProgramState& state);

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
