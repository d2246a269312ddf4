#pragma once

// Needs linkserver_core.

#include "server_settings.h"
#include "sim_ecu.h"
// The link server's header, not this folder's stand_in.h.
#include <stand_in.h>

#include "support/test_paths.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>

inline const QString kStagedDictionary = stagePath("/TorvinOBD/bin/SetObd.ini");

// The simulated ECU laid out by the staged sample dictionary, as the stand-in
// would build it: the built-in start values unless a start image is given.
inline std::unique_ptr<SimEcu> makeStagedSimEcu(const ServerSettings& settings = {},
                                                const QString& startImagePath = {})
{
    QString error;
    auto ecu = makeSimulatedEcu(kStagedDictionary, startImagePath, settings, &error);
    EXPECT_TRUE(ecu) << error.toStdString();
    return ecu;
}
