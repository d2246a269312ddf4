#pragma once

#include "ecu_port.h"
#include "server_settings.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct LinkRequest;

// What goes back on standard output for the bytes just read.
struct LinkOutput {
    struct Piece {
        QByteArray bytes;
        int pauseBeforeMs = 0;
    };
    QList<Piece> pieces;
    bool quit = false; // end after writing the pieces
};

// The record loop of the link server without the process around it: request
// records in, reply records out, one reply per request. The ports are
// opened through the opener so tests can put any byte stream behind them.
class LinkServer {
public:
    using PortOpener = std::function<std::unique_ptr<EcuPort>(const QString& device, QString* error)>;
    using Log = std::function<void(const QString&)>;

    LinkServer(ServerSettings settings, EcuPort* simPort, PortOpener opener, Log log);

    LinkOutput feed(const QByteArray& bytes);
    // Called when no byte has come for a while: a half record that is still
    // waiting then is given up, so the next request is not read into it.
    void idle();
    int mode() const { return mode_; }
    int replyTimeoutMs() const { return replyTimeoutMs_; }

    // A request header the program could have written: plausible length and
    // command, the unused header bytes 0.
    static bool plausibleRequestHeader(const QByteArray& buffer);

private:
    void handleRecord(const LinkRequest& request, LinkOutput& out);
    QByteArray reply(quint8 status, const QByteArray& payload = {}) const;
    QByteArray openPort(int port, quint8& status);
    QByteArray sendFrame(const QByteArray& frame, quint8& status);
    void emitReply(QByteArray record, bool frameReply, LinkOutput& out);
    bool faultActive(int after) const { return after >= 0 && answered_ >= after; }

    ServerSettings settings_;
    EcuPort* simPort_;
    PortOpener opener_;
    Log log_;
    std::unique_ptr<EcuPort> devicePort_;
    EcuPort* port_ = nullptr;
    int portNumber_ = 0;
    int mode_ = 0;
    int replyTimeoutMs_ = 100;
    bool bluetoothProfile_ = false;
    QByteArray pending_;
    int answered_ = 0;
    bool silenced_ = false;
    bool refuseNextTimeout_ = false;
};

// The device a port number names: the settings' mapping first, then the
// shared port-number rule; port 0 is the configured device, if any.
QString deviceForPort(const ServerSettings& settings, int port);
