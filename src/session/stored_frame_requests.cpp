/*
 * Carries out ECU requests built on prepared data: sending a frame and having the ECU store it,
 * reading a block into the program's images, and sending a result table taken from a configuration
 * file. Both writing paths enter the LinkModeSwitch mode before their first ECU command and send
 * no further write step once one has failed. Block reads decode a reply only after the link
 * returned OK.
 */
#include "session/stored_frame_requests.h"

#include "config/config_file.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_procedures.h"
#include "link/ecu_tables_data.h"
#include "link/link_client.h"
#include "link/obd_tables.h"
#include "session/block_writers.h"
#include "session/session_download_step.h"
#include "base/hex.h"
#include "config/core_context.h"

namespace {

// The table frame drops the reply's 6-byte head and its checksum.
constexpr int ResultTableHeadBytes = 6;
constexpr int ObdFlags = 2;

bool readAndStore(CoreContext& state, int block, int& result)
{
    QByteArray reply;
    result = readBlockReply(state, block, reply);
    if (result != LINK_RESULT_OK)
        return false;
    storeAndDecode(state, block, reply);
    return true;
}

bool storeSteps(CoreContext& state, const QByteArray& frame)
{
    int read = 0;
    // Each step runs only if the one before returned OK. The long reply time-out has to be set
    // before CMD_STORE, the command that needs the longer wait.
    const bool stored = writeEcuRequest(state, frame) == LINK_RESULT_OK
                        && sendReplyTimeout(state, longReplyTimeoutMs(state)) == LINK_RESULT_OK
                        && writeEcuFrame(state, CMD_STORE, {}) == LINK_RESULT_OK
                        && sendReplyTimeout(state, normalReplyTimeoutMs(state)) == LINK_RESULT_OK;
    // After a step that failed the ECU may hold the frame or not: it is asked,
    // so the panel shows and the next frame is made from what it holds.
    const bool readBack = readAndStore(state, EcuBlockIndex::ProductionData, read);
    return stored && readBack;
}

// The first failing step ends the sequence and its code is returned; steps already done are not
// undone. WriteBlock2 gives only true or false, so its failure gets a code of its own.
qint32 sendResultTable(CoreContext& state, const QByteArray& cells)
{
    state.requests.Block2Patches = {{1, ObdFlags, 0x08}, {0, ObdFlags, 0x20}};
    if (!WriteBlock2(state))
        return ResultTableBlock2Failed;
    if (const int reset = ResetObdGasSamples(state); reset != LINK_RESULT_OK)
        return reset;
    if (const int sent = writeEcuFrame(state, CMD_WRITE_OBD_RESULT, cells); sent != LINK_RESULT_OK)
        return sent;
    return ResetObdHistogram(state);
}

} // namespace

bool SendFrameAndStore(CoreContext& state, const QByteArray& frame)
{
    const quint8 savedMode = state.link.server.LinkMode;
    LinkModeSwitch mode(state);
    if (mode.enter() != LINK_RESULT_OK || !storeSteps(state, frame))
        return false;
    // The frame is already stored here, yet a failed restore still makes the call return false,
    // after one more attempt with the mode saved before the switch.
    if (mode.restore() != LINK_RESULT_OK) {
        SendLinkCommand(state, LINK_SET_MODE, linkSetModeText(savedMode), state.link.PipeTimeout);
        return false;
    }
    return true;
}

qint32 ReadBlock10(CoreContext& state)
{
    int result = 0;
    readAndStore(state, EcuBlockIndex::FreezeFrame, result);
    return result;
}

bool isUsableResultTable(const QString& hexLine)
{
    const QByteArray bytes = HexToBytes(hexLine);
    return bytes.size() == EcuTableReplyLength && bytes.startsWith(QByteArray::fromHex("42017D20"));
}

qint32 LeggiMappeVcmRpmDafileEScarica(CoreContext& state, const QByteArray& table, const QString& path)
{
    (void)table;
    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    const std::optional<QString> text = lines ? firstValueAfterKey(*lines, ConfigKey::TRisult) : std::nullopt;
    // Checked before anything is sent: a bad table would otherwise follow a
    // block-2 change and a reset of the gas samples.
    if (!text || !isUsableResultTable(*text))
        return ResultTableUnusable;
    // For a table of N bytes this keeps bytes 6 to N-2, N-7 in all; isUsableResultTable has
    // already made sure of the length.
    const QByteArray cells = HexToBytes(*text).mid(ResultTableHeadBytes, EcuTableReplyLength - ResultTableHeadBytes - 1);
    LinkModeSwitch mode(state);
    if (const int entered = mode.enter(); entered != LINK_RESULT_OK)
        return entered;
    return sendResultTable(state, cells);
}
