/*
 * Runs the scan tool's services against the car through the ECU and writes their outcome into the
 * view. Each service opens a ScanExchange, shows the boxes, asks one or more questions, sorts
 * every reply with the answer readers, and fills the grid or message before closing. The link mode
 * and reply time-out are changed only for that span, so no question may be asked before open()
 * succeeds or after close(). The calls wait in place, and progress shows only through the view's
 * texts.
 */
#include "pages/scantool/obd_services.h"

#include "link/dtc_text.h"
#include "link/ecu_block.h"
#include "link/ecu_exchange.h"
#include "link/ecu_frame.h"
#include "link/ecu_procedures.h"
#include "link/link_client.h"
#include "pages/scantool/obd_answers.h"
#include "pages/scantool/pid_decoding.h"
#include "config/core_context.h"
#include "base/waits.h"

#include <array>

namespace {

constexpr double SettleAfterTimeoutUs = 100'000.0;
constexpr double BetweenFreezeFramePidsUs = 25'000.0;
// Ten blinks of two halves last about 5 s, during which the exchange remains open.
constexpr double BlinkHalfPeriodUs = 250'000.0;
constexpr int BlinkCount = 10;
// Drops the middle colour byte, so white 0xFFFFFF turns into 0xFF00FF.
constexpr quint32 BlinkMask = 0xFF00FF;

// Link mode 2 and the long reply time-out around one service. Once mode 2 is
// set every way out sends the normal time-out and then the saved mode (the
// link client sends nothing once the link itself timed out).
class ScanExchange {
public:
    explicit ScanExchange(CoreContext& state)
        : state_(state), mode_(state)
    {
    }
    // Covers the early returns, such as a time-out command that failed after the mode was set.
    // After an explicit close() it does nothing.
    ~ScanExchange() { close(); }
    ScanExchange(const ScanExchange&) = delete;
    ScanExchange& operator=(const ScanExchange&) = delete;

    // False when the service must end before showing anything.
    bool open()
    {
        if (mode_.enter() != LINK_RESULT_OK) {
            // The server kept its mode; one more command would only fail again.
            mode_.forgoRestore();
            return false;
        }
        // Set before the time-out command, because from here on a failure must still put the mode
        // back.
        modeSet_ = true;
        if (sendReplyTimeout(state_, longReplyTimeoutMs(state_)) != LINK_RESULT_OK)
            return false;
        // Gives the link time to take up the new time-out before the first question.
        WaitMicroseconds(SettleAfterTimeoutUs, state_.clock);
        // The low bytes of values 14 to 17 form the address part that ask() puts behind every
        // request's own bytes.
        const EcuBlock& obd = state_.link.EcuBlocks.value(EcuBlockIndex::ObdData);
        address_.clear();
        for (int p = 14; p <= 17; ++p)
            address_.append(static_cast<char>(blockValueOr(obd, p) & 0xFF));
        return true;
    }

    // The link result; on 0 the reply as it came, empty when the ECU stayed
    // silent: the answer readers judge what a short or foreign reply means.
    int ask(const QByteArray& requestBytes, QByteArray& reply)
    {
        // Emptied first, so a failed command cannot leave the previous answer with the caller.
        reply.clear();
        const QByteArray frame = buildEcuRequest(CMD_OBD_REQUEST, requestBytes + address_);
        const int result = SendLinkCommand(state_, LINK_SEND_FRAME, frame, state_.link.PipeTimeout);
        if (result == LINK_RESULT_OK)
            reply = state_.link.server.LinkReplyPayload;
        return result;
    }

    void close()
    {
        // Services close explicitly and the destructor closes again; the flag keeps the restoring
        // commands from being sent twice.
        if (closed_)
            return;
        closed_ = true;
        if (!modeSet_)
            return;
        // Undone in the order time-out, then mode, while the link is still in mode 2.
        sendReplyTimeout(state_, normalReplyTimeoutMs(state_));
        mode_.restore();
    }

private:
    CoreContext& state_;
    LinkModeSwitch mode_;
    bool modeSet_ = false;
    bool closed_ = false;
    QByteArray address_;
};

// Relies on the text numbers lying in threes: no data, negative, unexpected. It serves both
// ScanText::NoData and ScanText::ClearNoData, so neither group may be reordered.
int answerText(ObdAnswer answer, int noData)
{
    switch (answer) {
    case ObdAnswer::NoData: return noData;
    case ObdAnswer::Negative: return noData + 1;
    default: return noData + 2;
    }
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// A filled message means the answer was not good, and data then stays zero. An empty message lets
// the display decode data.
struct FreezeFrameEntry {
    std::array<quint8, 4> data {}; // A B C D
    bool supported = false;
    QString message;
};
using FreezeFrameTable = std::array<FreezeFrameEntry, 256>;

FreezeFrameTable supportedFreezeFramePids(const EcuBlock& block19)
{
    FreezeFrameTable table {};
    for (int p = 1; p <= 255; ++p) {
        const int byteIndex = (p - 1) / 8;
        const int bit = 7 - (p - 1) % 8;
        // Multiples of 32 are left out, since those PIDs report which further PIDs exist and carry
        // no measured value. PID 13 tests value 21 with mask 0x08.
        table[p].supported = p % 32 != 0 && (blockValueOr(block19, 20 + byteIndex) & (1 << bit)) != 0;
    }
    return table;
}

// False when the link failed; the entry then stays empty.
bool askFreezeFramePid(ScanExchange& exchange, const ScanToolTables& tables, ScanServiceView& view,
                       FreezeFrameEntry& entry, int pid)
{
    view.setMessageText(tables.text(ScanText::ReadingFreezeFrame) + QString::number(pid));
    // Old data and message go, but the support flag is kept for the loop in ReadFreezeFrame.
    entry = FreezeFrameEntry {{}, entry.supported, {}};
    QByteArray reply;
    // The last request byte is the frame number, here 0.
    if (exchange.ask(bytes({0x02, pid, 0x00}), reply) != LINK_RESULT_OK)
        return false;
    // Exactly 12 bytes, so the four data bytes at 8 to 11 exist even in a short reply and a longer
    // one is cut.
    const QByteArray padded = padObdReply(reply, 12, true);
    const ObdAnswer answer = classifyObdAnswer(padded, 0x02, pid);
    if (answer != ObdAnswer::Good) {
        entry.message = tables.text(answerText(answer, ScanText::NoData));
        // A refused PID still counts as a completed exchange; only a link failure stops the
        // caller's loop.
        return true;
    }
    for (int i = 0; i < 4; ++i)
        entry.data[i] = static_cast<quint8>(padded[8 + i]);
    return true;
}

QString freezeFrameValue(const ScanToolTables& tables, const FreezeFrameEntry& entry, qsizetype index)
{
    const QByteArray raw = PidRawValue(entry.data[0], entry.data[1], entry.data[2], entry.data[3]);
    // PidDisplayText gets the table index, not the PID; callers pass -1 when the row holds no
    // readable index.
    return PidDisplayText(tables.pids, index, raw, tables.languageColumn, tables.locale);
}

int gridNumber(const ScanGrid& grid, int row, int col, bool& ok)
{
    return grid.text(row, col).trimmed().toInt(&ok);
}

void showOnlyPidTwo(ScanGrid& grid, const ScanToolTables& tables, const FreezeFrameEntry& entry)
{
    for (int r = 1; r < grid.rowCount(); ++r) {
        bool ok = false;
        // The other rows are hidden, not removed, so their PIDs and indexes stay in the grid.
        if (gridNumber(grid, r, 0, ok) != 2 || !ok) {
            grid.rows[r].hidden = true;
            continue;
        }
        bool indexOk = false;
        const int index = gridNumber(grid, r, 3, indexOk);
        grid.setText(r, 2, entry.message.isEmpty() ? freezeFrameValue(tables, entry, indexOk ? index : -1)
                                                   : entry.message);
    }
}

void showFreezeFrame(ScanGrid& grid, const ScanToolTables& tables, const FreezeFrameTable& table)
{
    for (int r = 1; r < grid.rowCount(); ++r) {
        bool ok = false;
        const int pid = gridNumber(grid, r, 0, ok);
        // Keeps rows without a usable PID away from the 256-entry table.
        if (!ok || pid < 0 || pid > 255)
            continue;
        bool indexOk = false;
        const int index = gridNumber(grid, r, 3, indexOk);
        const FreezeFrameEntry& entry = table[pid];
        if (!entry.message.isEmpty()) {
            grid.setText(r, 2, entry.message);
            // The reason is written into the row, yet the row is hidden: the list shows only PIDs
            // that were not refused.
            grid.rows[r].hidden = true;
        } else {
            grid.setText(r, 2, freezeFrameValue(tables, entry, indexOk ? index : -1));
        }
    }
}

void closeService(ScanExchange& exchange, ScanServiceView& view)
{
    view.setBoxesShown(false);
    exchange.close();
}

} // namespace

qint32 ObdProtocolCode(const CoreContext& state)
{
    return tableValueOr(state.link.EcuBlocks, EcuBlockIndex::ObdData, 1);
}

void ReadFreezeFrame(CoreContext& state, const ScanToolTables& tables, ScanServiceView& view)
{
    // Support comes from the block already held, so this needs no exchange with the car.
    FreezeFrameTable table = supportedFreezeFramePids(state.link.EcuBlocks.value(EcuBlockIndex::ObdSettings3));
    ScanExchange exchange(state);
    if (!exchange.open())
        return;
    view.setBoxesShown(true);
    ScanGrid& grid = view.grid();
    // PID 2 holds the trouble code that caused the freeze frame, so it is asked first, whatever
    // the bitmap says.
    askFreezeFramePid(exchange, tables, view, table[2], 2);
    // Both bytes zero means no stored frame. A failed or refused question also leaves zeros and
    // takes this branch, where a refusal's message is shown.
    if (table[2].data[0] + table[2].data[1] == 0) {
        showOnlyPidTwo(grid, tables, table[2]);
    } else {
        for (int p = 0; p <= 255; ++p) {
            // Clears PID 2 as well, which is therefore asked again if the bitmap lists it. Entry 0
            // is never marked supported and is passed over.
            table[p] = FreezeFrameEntry {{}, table[p].supported, {}};
            if (!table[p].supported)
                continue;
            // Once the link has failed, further PIDs would only fail too.
            if (!askFreezeFramePid(exchange, tables, view, table[p], p))
                break;
            WaitMicroseconds(BetweenFreezeFramePidsUs, state.clock);
        }
        showFreezeFrame(grid, tables, table);
    }
    view.gridChanged();
    closeService(exchange, view);
}

void ReadObdDtcs(CoreContext& state, const ScanToolTables& tables, ScanServiceView& view, qint32 request)
{
    ScanExchange exchange(state);
    if (!exchange.open())
        return;
    // Request 91 reads the stored codes with $03; any other value reads the pending ones with $07.
    const int service = request == 91 ? 0x03 : 0x07;
    view.setMessageText(QString());
    view.setPlateText(QString());
    view.setBoxesShown(true);
    ScanGrid& grid = view.grid();
    grid.reset({1000});
    grid.setRowCount(2);
    grid.setText(0, 0, tables.text(ScanText::DtcHeader));
    // This blank row remains if the car reports no codes, so the grid has a body under its header.
    grid.setText(1, 0, QStringLiteral(" "));
    view.setMessageText(tables.text(ScanText::ReadingDtcs));
    QList<quint16> codes;
    QByteArray reply;
    if (exchange.ask(bytes({service}), reply) == LINK_RESULT_OK) {
        // Only the classification gets the padded copy; the codes are read from the reply itself,
        // whose own size limits the pairs.
        const ObdAnswer answer = classifyObdAnswer(padObdReply(reply, 8), service);
        if (answer == ObdAnswer::Good)
            codes = ObdDtcCodes(reply);
        else
            grid.setText(1, 0, tables.text(answerText(answer, ScanText::NoData)));
    }
    // Counts the header, so the first code replaces the blank row. Codes 0x0123, 0 and 0x0456 fill
    // rows 1 and 2.
    int rows = 1;
    for (quint16 code : codes) {
        // A zero pair is filler in the answer, not a trouble code.
        if (code == 0)
            continue;
        ++rows;
        grid.setRowCount(rows);
        grid.setText(rows - 1, 0,
                     FindDtcDescription(tables.dtcDescriptions,
                                        FormatDtcCode(static_cast<quint8>(code >> 8), static_cast<quint8>(code))));
    }
    view.gridChanged();
    closeService(exchange, view);
}

void ClearObdDtcs(CoreContext& state, const ScanToolTables& tables, ScanServiceView& view)
{
    ScanExchange exchange(state);
    if (!exchange.open())
        return;
    view.setMessageText(tables.text(ScanText::Clearing));
    view.setPlateText(QString());
    view.setBoxesShown(true);
    QByteArray reply;
    if (exchange.ask(bytes({0x04}), reply) == LINK_RESULT_OK) {
        const ObdAnswer answer = classifyObdAnswer(padObdReply(reply, 8), 0x04);
        // Replaces the progress text only when the link delivered something to judge.
        view.setMessageText(tables.text(answer == ObdAnswer::Good ? ScanText::Cleared
                                                                  : answerText(answer, ScanText::ClearNoData)));
    }
    // Saved once, before the first change; every pass ends by putting it back, so the loop leaves
    // the colour as it was.
    const quint32 back = view.messageBackColor();
    for (int i = 0; i < BlinkCount; ++i) {
        view.setMessageBackColor(back & BlinkMask);
        WaitMicroseconds(BlinkHalfPeriodUs, state.clock);
        view.setMessageBackColor(back);
        WaitMicroseconds(BlinkHalfPeriodUs, state.clock);
    }
    closeService(exchange, view);
}

void ReadVehicleInfo(CoreContext& state, const ScanToolTables& tables, ScanServiceView& view)
{
    ScanExchange exchange(state);
    if (!exchange.open())
        return;
    const qint32 protocol = ObdProtocolCode(state);
    view.setMessageText(tables.text(ScanText::VehicleInfo));
    view.setBoxesShown(true);
    ScanGrid& grid = view.grid();
    grid.reset({600, 400});
    grid.setText(0, 0, tables.text(ScanText::VehicleInfo));
    QByteArray supported;
    // Type 0 asks which types the car supports and must come first, as the later rounds are
    // checked against its answer.
    for (int info = 0; info <= 6; ++info) {
        if (info != 0 && !IsInfoTypeSupported(supported, info, protocol))
            continue;
        QByteArray reply;
        // If type 0 fails here, supported stays empty, so the remaining types are skipped without
        // another request.
        if (exchange.ask(bytes({0x09, info}), reply) != LINK_RESULT_OK)
            continue;
        const ObdAnswer answer = classifyObdAnswer(padObdReply(reply, 8), 0x09, info);
        // A bad answer ends the whole reading, unlike a link failure, which skips just this type.
        if (answer != ObdAnswer::Good) {
            grid.setText(grid.rowCount() - 1, 0, tables.text(answerText(answer, ScanText::NoData)));
            break;
        }
        const QByteArray text = ObdAnswerText(reply);
        if (info == 0) {
            supported = text;
            continue;
        }
        const int row = grid.rowCount();
        grid.setRowCount(row + 1);
        // The list starts with type 1, hence the shift; value() gives an empty name where the
        // table or language has none.
        const QStringList names = tables.infoTypes.value(info - 1).Names;
        grid.setText(row, 0, names.value(tables.languageColumn));
        grid.setText(row, 1, DecodeInfoTypeValue(text, protocol));
    }
    view.gridChanged();
    closeService(exchange, view);
}
