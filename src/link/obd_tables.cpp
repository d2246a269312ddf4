/*
 * Reads the four OBD tables under a single mode switch and resets them one at a time with a write
 * each. A read hands its replies to the caller's arrays, whereas a reset empties the copy held in
 * state.tables itself, once the write has succeeded.
 */
#include "link/obd_tables.h"

#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_tables_data.h"
#include "link/link_client.h"
#include "link/link_context.h"

namespace {

// A reset is one frame, which the ECU may refuse.
int resetTable(LinkContext& state, quint8 command, const QByteArray& data, QByteArray& table)
{
    const int result = writeEcuFrame(state, command, data);
    if (result == LINK_RESULT_OK)
        table.clear();
    return result;
}

} // namespace

int ReadObdTables(LinkContext& state, QByteArray& petrol, QByteArray& gas, QByteArray& result,
                  QByteArray& histogram)
{
    const quint8 commands[4] = {CMD_READ_OBD_PETROL, CMD_READ_OBD_GAS, CMD_READ_OBD_RESULT, CMD_READ_OBD_HISTO};
    QByteArray replies[4];

    LinkModeSwitch mode(state);
    int linkResult = mode.enter();
    // The first failure ends the loop, so the remaining tables are not requested.
    for (int i = 0; i < 4 && linkResult == LINK_RESULT_OK; ++i)
        linkResult = exchangeEcuFrame(state, commands[i], {}, EcuTableReplyLength, replies[i]);
    // Restored before either result is tested, so that no early return skips it. An error from
    // entering or reading takes precedence over one from restoring.
    const int restored = mode.restore();
    if (linkResult != LINK_RESULT_OK)
        return linkResult;
    if (restored != LINK_RESULT_OK)
        return restored;

    petrol = replies[0];
    gas = replies[1];
    result = replies[2];
    histogram = replies[3];
    return LINK_RESULT_OK;
}

int ResetObdHistogram(LinkContext& state)
{
    return resetTable(state, CMD_RESET_OBD_HISTO, {}, state.tables.ObdHistogram);
}

int ResetObdPetrolSamples(LinkContext& state)
{
    const int result = resetTable(state, CMD_RESET_OBD_PETROL, {}, state.tables.ObdPetrolSamples);
    // Runs after the held samples are emptied, and only when a callback is installed.
    if (result == LINK_RESULT_OK && state.tables.SbiancanteObdMobile)
        state.tables.SbiancanteObdMobile();
    return result;
}

int ResetObdGasSamples(LinkContext& state)
{
    return resetTable(state, CMD_RESET_OBD_GAS, {}, state.tables.ObdGasSamples);
}

int ResetObdResultMap(LinkContext& state)
{
    return resetTable(state, CMD_WRITE_OBD_RESULT, QByteArray(ObdResultTableLength, '\0'), state.tables.ObdResultMap);
}
