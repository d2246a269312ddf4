/*
 * Builds a SimEcu from a message dictionary and the server settings. The dictionary supplies the
 * block layouts the ECU is constructed with; the start image, identity, inputs, car and delays are
 * then applied to it, and the caller owns the result.
 */
#include "stand_in.h"

#include "sim_ecu.h"

#include "link/link_data.h"
#include "link/message_dictionary.h"
#include "base/clock.h"
#include "base/user_prompts.h"

#include <QFileInfo>

std::unique_ptr<SimEcu> makeSimulatedEcu(const QString& dictionaryPath, const QString& startImagePath,
                                         const ServerSettings& settings, QString* error)
{
    LinkData link;
    RealClock clock;
    SilentPrompts prompts;
    const MessageDictionaryResult loaded = LoadMessageDictionary(dictionaryPath, link, clock, prompts);
    if (!loaded) {
        if (error)
            *error = loaded.error;
        return nullptr;
    }
    QString layoutError;
    QList<SimBlockLayout> layouts = SimEcu::layoutsFromBlocks(link.EcuBlocks, &layoutError);
    if (layouts.size() < kSimBlockCount) {
        if (error)
            *error = layoutError;
        return nullptr;
    }
    auto ecu = std::make_unique<SimEcu>(std::move(layouts));
    // The start image is optional: the build goes on without it.
    if (!startImagePath.isEmpty() && QFileInfo::exists(startImagePath))
        ecu->loadStartImage(startImagePath);
    if (!settings.identity.isEmpty())
        ecu->setSampleIdentity(settings.identity);
    ecu->inputs() = settings.engine;
    ecu->car().setKind(settings.car);
    ecu->setDelayScale(settings.delayScale);
    ecu->setRestartDelayMs(settings.restartDelayMs);
    if (settings.startInBoot)
        ecu->enterBootLoader();
    // Runs last, on an ECU that already has its identity, inputs and boot mode.
    applyControlLines(settings.ecuLines, *ecu);
    return ecu;
}
