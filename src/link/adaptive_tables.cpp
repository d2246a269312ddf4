#include "link/adaptive_tables.h"

#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_tables_data.h"
#include "link/link_client.h"
#include "link/link_context.h"

namespace {

// A half's 120 bytes follow 42 01 N command status half.
constexpr int kHalfDataStart = 6;
// The lock bytes follow 42 01 N command status and end before the checksum.
constexpr int kLockDataStart = 5;
constexpr int kLockReplyLength = kLockDataStart + AdaptiveLockBitsLength + 1;

QByteArray halfIndex(int half) { return QByteArray(1, static_cast<char>(half)); }

// Both halves; the link result of the first failed exchange, or 0.
int readHalves(LinkContext& state, quint8 command, QByteArray (&replies)[2])
{
    for (int half = 0; half < 2; ++half) {
        const int result = exchangeEcuFrame(state, command, halfIndex(half), EcuMinReplyLength, replies[half]);
        if (result != LINK_RESULT_OK)
            return result;
    }
    return LINK_RESULT_OK;
}

// The table takes the halves only when both are whole 127-byte frames.
void storeHalves(const QByteArray (&replies)[2], QByteArray& table)
{
    if (replies[0].size() == EcuTableReplyLength && replies[1].size() == EcuTableReplyLength)
        table = replies[0].mid(kHalfDataStart, AdaptiveTableHalf) + replies[1].mid(kHalfDataStart, AdaptiveTableHalf);
}

int readTable(LinkContext& state, quint8 command, QByteArray& table)
{
    LinkModeSwitch mode(state);
    int result = mode.enter();
    QByteArray replies[2];
    if (result == LINK_RESULT_OK)
        result = readHalves(state, command, replies);
    const int restored = mode.restore();
    if (result != LINK_RESULT_OK)
        return result;
    if (restored != LINK_RESULT_OK)
        return restored;
    storeHalves(replies, table);
    return LINK_RESULT_OK;
}

// After a failed half the ECU may hold one half new and one old: the table
// takes what it holds, when it can still be read (after a link time-out
// nothing goes out and the table stays).
void readBackAfterFailedWrite(LinkContext& state, quint8 readCommand, QByteArray& table)
{
    QByteArray replies[2];
    if (readHalves(state, readCommand, replies) == LINK_RESULT_OK)
        storeHalves(replies, table);
}

int transferTable(LinkContext& state, quint8 readCommand, quint8 writeCommand, QByteArray& table, int writeFlag,
                  int zeroFlag)
{
    if (writeFlag == -1 && zeroFlag == -1)
        table = QByteArray(AdaptiveTableLength, '\0');
    // A table of another size would go out as half frames of the wrong length.
    if (writeFlag == -1 && table.size() != AdaptiveTableLength)
        return LINK_RESULT_FAILED;

    LinkModeSwitch mode(state);
    if (mode.enter() != LINK_RESULT_OK)
        return LINK_RESULT_FAILED;
    if (writeFlag == -1) {
        for (int half = 0; half < 2; ++half) {
            const QByteArray data = halfIndex(half) + table.mid(half * AdaptiveTableHalf, AdaptiveTableHalf);
            if (writeEcuFrame(state, writeCommand, data) != LINK_RESULT_OK) {
                // The zero write keeps its zeros whatever the ECU took.
                if (zeroFlag != -1)
                    readBackAfterFailedWrite(state, readCommand, table);
                return LINK_RESULT_FAILED;
            }
        }
    }
    QByteArray replies[2];
    if (readHalves(state, readCommand, replies) != LINK_RESULT_OK)
        return LINK_RESULT_FAILED;
    const int restored = mode.restore();
    if (restored == LINK_RESULT_OK)
        storeHalves(replies, table);
    return restored;
}

int resetTable(LinkContext& state, quint8 command, QByteArray& table)
{
    const int result = writeEcuFrame(state, command, {});
    if (result == LINK_RESULT_OK)
        table.clear();
    return result;
}

} // namespace

int ReadAdaptiveGasSamples(LinkContext& state, QByteArray& table)
{
    return readTable(state, CMD_READ_ADAPT_GAS, table);
}

int ReadAdaptiveHistogram(LinkContext& state, QByteArray& table)
{
    return readTable(state, CMD_READ_ADAPT_HISTO, table);
}

int TransferAdaptivePetrolSamples(LinkContext& state, QByteArray& table, int writeFlag, int zeroFlag)
{
    return transferTable(state, CMD_READ_ADAPT_PETROL, CMD_WRITE_ADAPT_PETROL, table, writeFlag, zeroFlag);
}

int TransferAdaptiveResultMap(LinkContext& state, QByteArray& table, int writeFlag, int zeroFlag)
{
    return transferTable(state, CMD_READ_ADAPT_RESULT, CMD_WRITE_ADAPT_RESULT, table, writeFlag, zeroFlag);
}

int ResetAdaptivePetrolSamples(LinkContext& state)
{
    return resetTable(state, CMD_RESET_ADAPT_PETROL, state.tables.AdaptivePetrolSamples);
}

int ResetAdaptiveGasSamples(LinkContext& state)
{
    return resetTable(state, CMD_RESET_ADAPT_GAS, state.tables.AdaptiveGasSamples);
}

int ResetAdaptiveHistogram(LinkContext& state)
{
    return resetTable(state, CMD_RESET_ADAPT_HISTO, state.tables.AdaptiveHistogram);
}

int TransferAdaptiveLockBits(LinkContext& state, QByteArray& lockBits, int writeFlag)
{
    if (writeFlag == -1 && lockBits.size() != AdaptiveLockBitsLength)
        return LINK_RESULT_FAILED;
    LinkModeSwitch mode(state);
    if (mode.enter() != LINK_RESULT_OK)
        return LINK_RESULT_FAILED;
    if (writeFlag == -1 && writeEcuFrame(state, CMD_WRITE_ADAPT_LOCK, lockBits) != LINK_RESULT_OK)
        return LINK_RESULT_FAILED;
    QByteArray reply;
    if (exchangeEcuFrame(state, CMD_READ_ADAPT_LOCK, {}, kLockReplyLength, reply) != LINK_RESULT_OK)
        return LINK_RESULT_FAILED;
    lockBits = reply.mid(kLockDataStart, reply.size() - kLockDataStart - 1);
    return LINK_RESULT_OK;
}
