/*
 * Turns two kinds of text into state: an ini file read into a ServerSettings value, and "name =
 * value" lines applied to a running SimEcu. Reading the ini file does not stop at a bad key; the
 * key is noted in problems and reading goes on. The [ecu_faults] group is not interpreted there,
 * only rewritten into the control-line form that applyControlLines() takes. That function tries
 * its own names first, then applyEcuFault(), then the engine inputs, and hands back the lines it
 * could not use.
 */
#include "server_settings.h"

#include "sim_ecu.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <optional>

namespace {

// An empty path must stay empty because it has a meaning of its own, such as "use the default
// file"; resolved, it would become the folder itself. Paths that are already absolute keep their
// place.
QString absoluteFrom(const QDir& folder, const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(folder.absoluteFilePath(path));
}

// An absent key gives the fallback silently, while one that is there but not a whole decimal
// number, such as "12ms", gives the fallback and is noted in problems. Range limits are left to
// the caller.
int intOr(const QSettings& s, const QString& key, int fallback, QStringList& problems)
{
    if (!s.contains(key))
        return fallback;
    bool ok = false;
    const int v = s.value(key).toString().trimmed().toInt(&ok);
    if (!ok) {
        problems << key;
        return fallback;
    }
    return v;
}

bool boolOr(const QSettings& s, const QString& key, bool fallback, QStringList& problems)
{
    if (!s.contains(key))
        return fallback;
    const QString v = s.value(key).toString().trimmed().toLower();
    if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes") || v == QLatin1String("on"))
        return true;
    if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off"))
        return false;
    // Any other spelling ends here, an empty value included, and is reported rather than read as
    // false.
    problems << key;
    return fallback;
}

// "0C, 0D" -> {0x0C, 0x0D}
bool parseHexList(const QString& value, QList<int>& out)
{
    out.clear();
    // Empty parts are skipped, so an empty value is a valid empty list; that is how a control line
    // takes all commands out of a set again.
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok, 16);
        // On a bad part the list keeps what was read before it, so callers must use it only after
        // a true return.
        if (!ok || v < 0 || v > 255)
            return false;
        out << v;
    }
    return true;
}

// "key:value" with a hex key and a decimal value, e.g. "0C:60".
bool parsePair(const QString& value, int& key, int& number)
{
    const QStringList parts = value.split(QLatin1Char(':'));
    bool okKey = false;
    bool okNumber = false;
    if (parts.size() != 2)
        return false;
    // "0C:60" gives key 12 and number 60. Both outputs are written even if only one part can be
    // read, so the return value has to be checked first.
    key = parts[0].trimmed().toInt(&okKey, 16);
    number = parts[1].trimmed().toInt(&okNumber);
    return okKey && okNumber;
}

// The ECU's own faults; false when the name is not one of them.
bool applyEcuFault(SimEcu& ecu, const QString& name, const QString& value, bool& ok)
{
    SimEcuFaults& f = ecu.faults();
    bool number = false;
    const int n = value.toInt(&number);
    // Two results are kept apart: the return value says whether the name is an ECU fault at all,
    // and ok says whether its value could be used. A known name with a bad value must return true,
    // or the caller would go on and try it as an engine input.
    ok = true;
    if (name == QLatin1String("silent_commands")) {
        QList<int> commands;
        ok = parseHexList(value, commands);
        // The set is replaced, not extended: "0C" followed later by "0D" leaves only 0D silent.
        if (ok)
            f.silentCommands = QSet<int>(commands.begin(), commands.end());
    } else if (name == QLatin1String("refused_commands")) {
        QList<int> commands;
        ok = parseHexList(value, commands);
        if (ok)
            f.refusedCommands = QSet<int>(commands.begin(), commands.end());
    } else if (name == QLatin1String("silent_after_frames")) {
        ok = number;
        f.silentAfterFrames = n;
    } else if (name == QLatin1String("short_reply")) {
        int command = 0;
        int length = 0;
        ok = parsePair(value, command, length);
        // Entries are kept per command, so lines for different commands add up and a second line
        // for the same command overrides the first.
        if (ok)
            f.shortReply[command] = length;
    } else if (name == QLatin1String("procedure_result")) {
        int procedure = 0;
        int rc = 0;
        ok = parsePair(value, procedure, rc);
        if (ok)
            f.procedureResult[procedure] = rc;
    } else if (name == QLatin1String("procedure_details")) {
        // "2:0100000000000000": procedure, then r1..r8 in hex
        const QStringList parts = value.split(QLatin1Char(':'));
        ok = parts.size() == 2;
        if (ok)
            f.procedureDetails[parts[0].trimmed().toInt()] = QByteArray::fromHex(parts[1].trimmed().toLatin1());
    } else if (name == QLatin1String("flash_write_silent_at")) {
        ok = number;
        f.flashWriteSilentAt = n;
    } else if (name == QLatin1String("restart_silent_count")) {
        ok = number;
        f.restartSilentCount = n;
    } else if (name == QLatin1String("restart_delay_ms")) {
        ok = number;
        ecu.setRestartDelayMs(n);
    } else {
        // The plain on/off faults share one handler through pointers to members; a new one needs
        // just a row in this table.
        struct Switch {
            const char* name;
            bool SimEcuFaults::*field;
        };
        static const Switch switches[] = {
            {"short_tables", &SimEcuFaults::shortTables},
            {"erase_silent", &SimEcuFaults::eraseSilent},
            {"restart_into_boot", &SimEcuFaults::restartIntoBoot},
            {"restart_reply_lost", &SimEcuFaults::restartReplyLost},
            {"sequence_impossible", &SimEcuFaults::sequenceImpossible},
            {"sequence_not_permutation", &SimEcuFaults::sequenceNotPermutation},
        };
        for (const Switch& sw : switches) {
            if (name == QLatin1String(sw.name)) {
                ok = value == QLatin1String("0") || value == QLatin1String("1");
                f.*(sw.field) = value == QLatin1String("1");
                return true;
            }
        }
        return false;
    }
    return true;
}

// No value means the name is not an OBD table, which lets the chain in applyControlLines() go on
// to its next test.
std::optional<SimEcu::ObdTable> obdTableName(const QString& name)
{
    using T = SimEcu::ObdTable;
    if (name == QLatin1String("obd_petrol_samples"))
        return T::PetrolSamples;
    if (name == QLatin1String("obd_gas_samples"))
        return T::GasSamples;
    if (name == QLatin1String("obd_result"))
        return T::Result;
    if (name == QLatin1String("obd_histogram"))
        return T::Histogram;
    return std::nullopt;
}

} // namespace

ServerSettings readServerSettings(const QString& path)
{
    ServerSettings out;
    // Without a file the result is what the member initialisers of ServerSettings say, with no
    // problem reported.
    if (!QFileInfo::exists(path))
        return out;
    const QDir folder = QFileInfo(path).absoluteDir();
    QSettings s(path, QSettings::IniFormat);

    const QString serve = s.value(QStringLiteral("port0/serve"), QStringLiteral("sim")).toString().trimmed();
    // Anything but "sim" is taken as a device path. With the ini file in /opt/x, "pty0" becomes
    // /opt/x/pty0, while /dev/ttyS0 stays as it is.
    if (serve.compare(QLatin1String("sim"), Qt::CaseInsensitive) != 0)
        out.port0Device = absoluteFrom(folder, serve);

    s.beginGroup(QStringLiteral("ports"));
    for (const QString& key : s.childKeys()) {
        bool ok = false;
        const int port = key.toInt(&ok);
        const QString device = s.value(key).toString().trimmed();
        // Port 0 is refused here because port0/serve decides it; "0", "256", "abc" and a port
        // without a device are all reported.
        if (!ok || port < 1 || port > 255 || device.isEmpty())
            out.problems << QStringLiteral("ports/") + key;
        else
            out.portDevices.insert(port, absoluteFrom(folder, device));
    }
    // The group has to be closed before the next reads, or "wire/baud" would be looked up as
    // "ports/wire/baud".
    s.endGroup();

    // Negative numbers are raised to 0 without a report, so -5 means the same as 0, an instant
    // wire.
    out.wireBaud = std::max(0, intOr(s, QStringLiteral("wire/baud"), 0, out.problems));
    out.latencyMs = std::max(0, intOr(s, QStringLiteral("wire/latency_ms"), 0, out.problems));

    out.dictionaryFile = absoluteFrom(folder, s.value(QStringLiteral("ecu/dictionary")).toString().trimmed());
    const QString image = s.value(QStringLiteral("ecu/start_image")).toString().trimmed();
    // The word "none" must pass through untouched; made absolute it would look like a file of that
    // name, and the start would no longer recognise it.
    out.startImage = image.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ? image : absoluteFrom(folder, image);
    out.identity = s.value(QStringLiteral("ecu/identity"), out.identity).toString().trimmed();
    out.startInBoot = boolOr(s, QStringLiteral("ecu/start_in_boot"), false, out.problems);
    bool ok = true;
    if (s.contains(QStringLiteral("ecu/delay_scale"))) {
        const double scale = s.value(QStringLiteral("ecu/delay_scale")).toString().toDouble(&ok);
        // Written as a test for the good range, so that a NaN, which fails every comparison, is
        // reported too. A value of 150 is also reported, and the scale keeps its default of 1.0.
        if (ok && scale >= 0.0 && scale <= 100.0)
            out.delayScale = scale;
        else
            out.problems << QStringLiteral("ecu/delay_scale");
    }
    out.restartDelayMs = std::max(0, intOr(s, QStringLiteral("ecu/restart_delay_ms"), 0, out.problems));
    out.car = s.value(QStringLiteral("ecu/car"), out.car).toString().trimmed();
    out.controlFile = absoluteFrom(folder, s.value(QStringLiteral("ecu/control_file"), out.controlFile).toString().trimmed());

    out.logCommands = boolOr(s, QStringLiteral("log/commands"), false, out.problems);

    s.beginGroup(QStringLiteral("engine"));
    for (const QString& key : s.childKeys()) {
        // The same function handles engine names in the control file, so both files accept the
        // same names and values.
        if (!setEngineInput(out.engine, key, s.value(key).toString()))
            out.problems << QStringLiteral("engine/") + key;
    }
    s.endGroup();

    s.beginGroup(QStringLiteral("ecu_faults"));
    // QSettings splits an unquoted value at its commas, and toString() on such a list gives
    // nothing. Joining the parts restores the line: "0C, 0D" comes back as "0C,0D", which
    // parseHexList() can read.
    for (const QString& key : s.childKeys())
        out.ecuLines += key + QStringLiteral(" = ") + s.value(key).toStringList().join(QLatin1Char(',')) + QLatin1Char('\n');
    s.endGroup();

    LinkFaults& f = out.faults;
    // The fallback must be -1, since 0 is a real setting: the fault then holds from the first
    // request on. With 3, three requests are answered normally first.
    f.silenceAfter = intOr(s, QStringLiteral("faults/silence_after"), -1, out.problems);
    f.exitAfter = intOr(s, QStringLiteral("faults/exit_after"), -1, out.problems);
    f.statusZeroAfter = intOr(s, QStringLiteral("faults/status_zero_after"), -1, out.problems);
    f.corruptChecksumAfter = intOr(s, QStringLiteral("faults/corrupt_checksum_after"), -1, out.problems);
    f.shortRecordAfter = intOr(s, QStringLiteral("faults/short_record_after"), -1, out.problems);
    f.splitReplyAfter = intOr(s, QStringLiteral("faults/split_reply_after"), -1, out.problems);
    f.mergeRepliesAfter = intOr(s, QStringLiteral("faults/merge_replies_after"), -1, out.problems);
    bool hex = false;
    const QString refused = s.value(QStringLiteral("faults/refuse_timeout_after_command")).toString().trimmed();
    if (!refused.isEmpty()) {
        f.refuseTimeoutAfterCommand = refused.toInt(&hex, 16);
        if (!hex) {
            // A failed conversion leaves 0, which would stand for command 00, so the value is put
            // back to -1, off.
            f.refuseTimeoutAfterCommand = -1;
            out.problems << QStringLiteral("faults/refuse_timeout_after_command");
        }
    }
    f.splitPauseMs = std::clamp(intOr(s, QStringLiteral("faults/split_pause_ms"), 30, out.problems), 0, 10000);
    return out;
}

QStringList applyControlLines(const QString& text, SimEcu& ecu)
{
    QStringList unknown;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        // Trimming also removes the carriage return of files written with CR LF line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" (-1) and one that has nothing before it (0).
        if (eq <= 0) {
            unknown << line;
            continue;
        }
        // Only the name is lowered; the value keeps its case. The split is at the first "=", so
        // the value may contain more of them.
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = true;
        if (name == QLatin1String("car"))
            ok = ecu.car().setKind(value);
        else if (name == QLatin1String("car_fault"))
            ok = ecu.car().setFault(value);
        else if (name == QLatin1String("identity"))
            ok = ecu.setSampleIdentity(value);
        else if (name == QLatin1String("boot")) {
            // The line acts as a trigger, not a state: "1" enters the boot loader, while "0" is
            // accepted and does nothing, so it does not lead back out.
            if (value == QLatin1String("1"))
                ecu.enterBootLoader();
            else
                ok = value == QLatin1String("0");
        } else if (name == QLatin1String("errors")) {
            if (value == QLatin1String("1"))
                ecu.raiseSampleErrors();
            else
                ok = value == QLatin1String("0");
        } else if (const std::optional<SimEcu::ObdTable> table = obdTableName(name)) {
            // 120 cells in hex, signed values as their bytes.
            const QByteArray hex = QString(value).remove(QLatin1Char(' ')).toLatin1();
            // fromHex() skips characters that are not hex digits, so the bytes are turned back
            // into text and compared: "0G12" would come back as "0012" and is refused.
            ok = hex.size() % 2 == 0 && QByteArray::fromHex(hex).toHex() == hex.toLower();
            if (ok)
                ecu.seedObdTable(*table, QByteArray::fromHex(hex));
        } else if (name == QLatin1String("error_row")) {
            const QStringList parts = value.split(QLatin1Char(','));
            bool a = false, b = false, c = false;
            // value() gives an empty string for a part that is not there, so a short list fails
            // the conversion instead of reading past the end.
            const int row = parts.value(0).trimmed().toInt(&a);
            const int first = parts.value(1).trimmed().toInt(&b);
            const int second = parts.value(2).trimmed().toInt(&c);
            // The order of the tests matters: setErrorRow() runs last, so "2,10,256" is turned
            // down before it can touch the ECU.
            ok = parts.size() == 3 && a && b && c && first >= 0 && first <= 255 && second >= 0 && second <= 255
                && ecu.setErrorRow(row, first, second);
        } else if (!applyEcuFault(ecu, name, value, ok))
            ok = setEngineInput(ecu.inputs(), name, value);
        // A bad line does not stop the others, and what earlier lines changed stays changed.
        if (!ok)
            unknown << line;
    }
    return unknown;
}
