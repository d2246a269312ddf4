#pragma once

#include "server_settings.h"

#include <QString>

#include <memory>

class SimEcu;

// Builds the simulated ECU the way the stand-in process does: the layouts of
// the message dictionary, the sample identity, the start image of the
// default LPG preset and the settings' inputs. Nothing, with the reason,
// when the dictionary cannot be read.
std::unique_ptr<SimEcu> makeSimulatedEcu(const QString& dictionaryPath, const QString& startImagePath,
                                         const ServerSettings& settings, QString* error);
