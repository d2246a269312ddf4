/*
 * Gathers the includes the simulated ECU tests share and turns commands and hex text into byte
 * arrays for them.
 */
#pragma once

#include "server_settings.h"
#include "sim_ecu.h"
#include "support/staged_sim_ecu.h"

#include "link/ecu_frame.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline QByteArray request(quint8 command, const QByteArray& data = {})
{
    return buildEcuRequest(command, data);
}

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}
