// The stand-in link server: link records on standard input and output, the
// simulated ECU on port 0, serial devices on the other ports.

#include "link_server.h"
#include "server_settings.h"
#include "sim_ecu.h"
#include "stand_in.h"

#include "editions/edition.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace {

// Text goes to standard error because standard output carries the reply records, and a stray line
// there would be taken for record bytes.
void logLine(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(builtEdition().linkServerProgram), qPrintable(text));
    std::fflush(stderr);
}

// Repeats the write until the whole buffer is out, since a pipe may take only part of it: of 300
// bytes with 200 accepted, the next pass offers the last 100. A false return means the reader can
// no longer be reached.
bool writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Re-reads the control file whenever it changes after the start. A file left
// from an earlier run is not applied: the start is what linkserver.ini says.
class ControlFile {
public:
    // Notes the file's time and size without reading it. If there is no file yet, the size stays
    // -1, so a file created later counts as changed and is applied.
    ControlFile(QString path, bool logReadings) : path_(std::move(path)), logReadings_(logReadings)
    {
        const QFileInfo info(path_);
        if (info.exists()) {
            stamp_ = info.lastModified();
            size_ = info.size();
        }
    }

    // The ECU stays owned by the caller; a null pointer turns check() into a no-op.
    void serve(SimEcu* ecu) { ecu_ = ecu; }

    void check()
    {
        if (!ecu_ || path_.isEmpty())
            return;
        // A person or a test edits the file by hand: ten looks a second are plenty.
        if (checked_.isValid() && checked_.elapsed() < 100)
            return;
        // The timer restarts before the file is looked at, so a look that finds nothing new uses
        // up its 100 ms as well.
        checked_.start();
        const QFileInfo info(path_);
        if (!info.exists())
            return;
        const QDateTime stamp = info.lastModified();
        if (stamp == stamp_ && info.size() == size_)
            return;
        // Noted before the read: a write that lands in between then shows as a change at the next
        // look, and the file is read again.
        stamp_ = stamp;
        size_ = info.size();
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QStringList unknown = applyControlLines(QString::fromUtf8(f.readAll()), *ecu_);
        for (const QString& line : unknown)
            logLine(QStringLiteral("control file: cannot use \"%1\"").arg(line));
        if (logReadings_)
            logLine(QStringLiteral("control file read"));
    }

private:
    QString path_;
    SimEcu* ecu_ = nullptr;
    bool logReadings_;
    QDateTime stamp_;
    qint64 size_ = -1;
    QElapsedTimer checked_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // With SIGPIPE ignored, a write to a closed pipe returns an error that writeAll() reports,
    // instead of killing the process before it can log.
    std::signal(SIGPIPE, SIG_IGN);
    const Edition& edition = builtEdition();
    const QDir bin(QCoreApplication::applicationDirPath());

    const ServerSettings settings = readServerSettings(bin.filePath(QStringLiteral("linkserver.ini")));
    for (const QString& key : settings.problems)
        logLine(QStringLiteral("linkserver.ini: cannot use %1").arg(key));
    // Taken first, so that only what is written after the start applies.
    ControlFile control(settings.controlFile, settings.logCommands);

    const QString dictionary = settings.dictionaryFile.isEmpty() ? bin.filePath(edition.messageDictionaryFile)
                                                                 : settings.dictionaryFile;
    // The meaning of empty turns round here: in the settings it asks for the edition's preset,
    // while after these lines it stands for "none".
    QString startImage = settings.startImage;
    if (startImage.isEmpty())
        startImage = QDir::cleanPath(bin.filePath(QStringLiteral("../lng/06 LPG_STL14") + edition.presetSuffix()));
    else if (startImage.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0)
        startImage.clear();

    QString error;
    // Failing to build the ECU does not end the program; port 0 then has no simulated ECU behind
    // it, and the opener still serves serial devices.
    std::unique_ptr<SimEcu> ecu = makeSimulatedEcu(dictionary, startImage, settings, &error);
    if (!ecu)
        logLine(QStringLiteral("no simulated ECU: %1").arg(error));
    // Declared after the ECU it is built on, so it is destroyed first; the server below borrows it
    // and goes before both.
    std::unique_ptr<SimEcuPort> simPort;
    if (ecu)
        simPort = std::make_unique<SimEcuPort>(*ecu, settings.wireBaud, settings.latencyMs);

    control.serve(ecu.get());

    LinkServer server(
        settings, simPort.get(),
        [](const QString& device, QString* why) -> std::unique_ptr<EcuPort> { return SerialEcuPort::open(device, why); },
        logLine);

    logLine(ecu ? QStringLiteral("started, simulated ECU on port 0") : QStringLiteral("started"));
    QElapsedTimer sinceLastByte;
    sinceLastByte.start();
    QByteArray chunk(65536, '\0');
    while (true) {
        pollfd p {STDIN_FILENO, POLLIN, 0};
        // The wait is limited to 100 ms so that a silent input still lets the loop reach idle()
        // and the control file.
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            logLine(QStringLiteral("standard input failed; ending"));
            return 1;
        }
        if (ready == 0) {
            if (sinceLastByte.elapsed() > 500)
                server.idle();
            control.check();
            continue;
        }
        // A hang-up also ends the wait with a positive result; the read then returns 0, which is
        // the normal end with exit code 0.
        const ssize_t n = ::read(STDIN_FILENO, chunk.data(), static_cast<size_t>(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            logLine(QStringLiteral("standard input closed; ending"));
            return 0;
        }
        sinceLastByte.restart();
        // Looked at before the request is handled, so a fresh edit can already affect the reply to
        // these bytes.
        control.check();
        const LinkOutput out = server.feed(chunk.left(static_cast<qsizetype>(n)));
        for (const LinkOutput::Piece& piece : out.pieces) {
            // The pause blocks the only loop, so input that arrives meanwhile waits in the pipe.
            if (piece.pauseBeforeMs > 0)
                QThread::msleep(static_cast<unsigned long>(piece.pauseBeforeMs));
            if (!writeAll(piece.bytes)) {
                logLine(QStringLiteral("standard output closed; ending"));
                return 0;
            }
        }
        if (out.quit) {
            logLine(QStringLiteral("ending"));
            return 0;
        }
    }
}
