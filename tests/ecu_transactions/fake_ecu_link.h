#pragma once

#include "link/ecu_frame.h"
#include "link/link_channel.h"
#include "support/instant_reply_channel.h"
#include "link/link_records.h"
#include "base/clock.h"

#include <QByteArray>
#include <QList>
#include <QMap>

#include <algorithm>
#include <array>
#include <utility>

// A link server with a small ECU behind it, in memory: it keeps a map, a
// descriptor, the axis vectors and the tables, answers every command the
// transactions send, and misbehaves on chosen frames. Replies are there at
// once; a silent frame gets no record at all (the client then times out).
class FakeEcuLink final : public InstantReplyChannel {
public:
    enum class Fault {
        Silent,       // no record: the link times out
        EcuSilent,    // link status 0, empty payload
        WrongCommand, // the reply carries another command byte
        Short,        // the reply loses its last two bytes
    };

    struct Request {
        int command = 0;
        QByteArray text;
    };

    FakeEcuLink()
    {
        for (int k = 0; k < map.size(); ++k)
            map[k] = static_cast<char>(k % 251);
        for (int i = 0; i < 4; ++i) {
            obdTables[i] = QByteArray(120, static_cast<char>(0x10 + i));
            adaptive[i] = QByteArray(240, static_cast<char>(0x20 + i));
        }
        lockBits = QByteArray(30, '\x5A');
    }

    // ECU contents.
    QByteArray map = QByteArray(552, '\0');
    QByteArray descriptor = QByteArray(16, '\x07');
    QByteArray rpmVector = QByteArray(128, '\0');
    QByteArray injVector = QByteArray(180, '\0');
    std::array<QByteArray, 4> obdTables;  // petrol, gas, result, histogram cells
    std::array<QByteArray, 4> adaptive;   // gas, petrol, histogram, result
    QByteArray lockBits;

    // Faults by the 0-based number of the ECU frame (LINK_SEND_FRAME) they hit.
    QMap<int, Fault> frameFaults;
    // A set-mode command that gets no record (0-based among set-mode commands).
    int silentSetMode = -1;
    // Map cells above this are stored as this.
    int mapCellLimit = 255;
    // Replies to these commands are cut to the given length.
    QMap<int, int> replyLength;

    QList<Request> requests;
    quint8 mode = 1;

    int framesSoFar() const { return frameCount_; }

    // The ECU frames sent, in order.
    QList<QByteArray> frames() const
    {
        QList<QByteArray> out;
        for (const Request& r : requests)
            if (r.command == LINK_SEND_FRAME)
                out.append(r.text);
        return out;
    }
    QList<int> frameCommands() const
    {
        QList<int> out;
        for (const QByteArray& f : frames())
            out.append(static_cast<quint8>(f[3]));
        return out;
    }
    QList<int> setModes() const
    {
        QList<int> out;
        for (const Request& r : requests)
            if (r.command == LINK_SET_MODE)
                out.append(static_cast<quint8>(r.text[0]));
        return out;
    }

    bool write(const QByteArray& bytes, QString&) override
    {
        LinkRequest request;
        if (!decodeLinkRequest(bytes, request))
            return true;
        requests.append({request.command, request.text});
        LinkReply reply;
        reply.status = 1;
        if (request.command == LINK_SET_MODE) {
            if (setModeCount_++ == silentSetMode)
                return true;
            mode = static_cast<quint8>(byteAt(request.text, 0));
        } else if (request.command == LINK_SEND_FRAME) {
            const int index = frameCount_++;
            const bool unheard = frameFaults.value(index, Fault::Short) == Fault::Silent ||
                                 frameFaults.value(index, Fault::Short) == Fault::EcuSilent;
            // A frame the ECU never answers is a frame it never got.
            QByteArray frame = unheard ? QByteArray() : answer(request.text);
            const int command = static_cast<quint8>(byteAt(request.text, 3));
            if (replyLength.contains(command))
                frame = frame.left(replyLength[command]);
            if (frameFaults.contains(index)) {
                switch (frameFaults[index]) {
                case Fault::Silent:
                    return true;
                case Fault::EcuSilent:
                    reply.status = 0;
                    frame.clear();
                    break;
                case Fault::WrongCommand:
                    frame[3] = static_cast<char>(static_cast<quint8>(frame[3]) ^ 0x01);
                    break;
                case Fault::Short:
                    frame.chop(2);
                    break;
                }
            }
            reply.payload = frame;
        }
        reply.mode = mode;
        arrive(encodeLinkReply(reply));
        return true;
    }

    static char byteAt(const QByteArray& bytes, int i) { return i < bytes.size() ? bytes[i] : '\0'; }

    static QByteArray replyFrame(quint8 command, const QByteArray& body)
    {
        return BuildEcuFrame(EcuReplyFirstByte, EcuReplySecondByte, command, QByteArray(1, '\0') + body);
    }
    static QByteArray ack(quint8 command) { return replyFrame(command, {}); }

private:
    static int offsetOf(const QByteArray& data) { return static_cast<quint8>(data[0]) + 256 * static_cast<quint8>(data[1]); }

    QByteArray answer(const QByteArray& frame)
    {
        const quint8 command = static_cast<quint8>(byteAt(frame, 3));
        const QByteArray data = frame.mid(4, frame.size() - 5);
        switch (command) {
        case CMD_READ_MAP:
            return replyFrame(command, map.mid(offsetOf(data), static_cast<quint8>(data[2])));
        case CMD_WRITE_MAP:
            for (int k = 0; k < static_cast<quint8>(data[2]) && 3 + k < data.size(); ++k)
                map[offsetOf(data) + k] = static_cast<char>(std::min<int>(static_cast<quint8>(data[3 + k]), mapCellLimit));
            return ack(command);
        case CMD_READ_MAP_DESC:
            return replyFrame(command, descriptor);
        case CMD_WRITE_MAP_DESC:
            descriptor = data.left(16);
            return ack(command);
        case CMD_READ_RPM_AXIS:
            return replyFrame(command, rpmVector.mid(offsetOf(data), static_cast<quint8>(data[2])));
        case CMD_READ_TINJ_AXIS:
            return replyFrame(command, injVector.mid(offsetOf(data), static_cast<quint8>(data[2])));
        case CMD_WRITE_RPM_AXIS:
            rpmVector.replace(offsetOf(data), data.size() - 3, data.mid(3));
            return ack(command);
        case CMD_WRITE_TINJ_AXIS:
            injVector.replace(offsetOf(data), data.size() - 3, data.mid(3));
            return ack(command);
        case CMD_READ_OBD_PETROL:
            return replyFrame(command, QByteArray(1, '\0') + obdTables[0]);
        case CMD_READ_OBD_GAS:
            return replyFrame(command, QByteArray(1, '\0') + obdTables[1]);
        case CMD_READ_OBD_RESULT:
            return replyFrame(command, QByteArray(1, '\0') + obdTables[2]);
        case CMD_READ_OBD_HISTO:
            return replyFrame(command, QByteArray(1, '\0') + obdTables[3]);
        case CMD_READ_ADAPT_GAS:
        case CMD_READ_ADAPT_PETROL:
        case CMD_READ_ADAPT_HISTO:
        case CMD_READ_ADAPT_RESULT: {
            const int half = static_cast<quint8>(byteAt(data, 0));
            return replyFrame(command, data.left(1) + adaptive[command - CMD_READ_ADAPT_GAS].mid(half * 120, 120));
        }
        case CMD_WRITE_ADAPT_PETROL:
        case CMD_WRITE_ADAPT_RESULT: {
            QByteArray& table = adaptive[command == CMD_WRITE_ADAPT_PETROL ? 1 : 3];
            table.replace(static_cast<quint8>(byteAt(data, 0)) * 120, data.size() - 1, data.mid(1));
            return ack(command);
        }
        case CMD_READ_ADAPT_LOCK:
            return replyFrame(command, lockBits);
        case CMD_WRITE_ADAPT_LOCK:
            lockBits = data;
            return ack(command);
        default:
            return ack(command);
        }
    }

    int frameCount_ = 0;
    int setModeCount_ = 0;
};
