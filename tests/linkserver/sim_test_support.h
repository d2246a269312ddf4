#pragma once

#include "server_settings.h"
#include "support/test_paths.h"
#include "sim_ecu.h"
#include "stand_in.h"

#include "link/ecu_frame.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The simulated ECU laid out by the staged sample dictionary, with the
// built-in start values (no preset), as the stand-in would build it.
inline std::unique_ptr<SimEcu> makeTestEcu(const ServerSettings& settings = {})
{
    QString error;
    auto ecu = makeSimulatedEcu(stagePath("/TorvinOBD/bin/SetObd.ini"), QString(), settings, &error);
    EXPECT_TRUE(ecu) << error.toStdString();
    return ecu;
}

inline QByteArray request(quint8 command, const QByteArray& data = {})
{
    return buildEcuRequest(command, data);
}

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
