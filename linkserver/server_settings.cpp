#include "server_settings.h"

#include "sim_ecu.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString absoluteFrom(const QDir& folder, const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(folder.absoluteFilePath(path));
}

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
    problems << key;
    return fallback;
}

} // namespace

ServerSettings readServerSettings(const QString& path)
{
    ServerSettings out;
    if (!QFileInfo::exists(path))
        return out;
    const QDir folder = QFileInfo(path).absoluteDir();
    QSettings s(path, QSettings::IniFormat);

    const QString serve = s.value(QStringLiteral("port0/serve"), QStringLiteral("sim")).toString().trimmed();
    if (serve.compare(QLatin1String("sim"), Qt::CaseInsensitive) != 0)
        out.port0Device = absoluteFrom(folder, serve);

    s.beginGroup(QStringLiteral("ports"));
    for (const QString& key : s.childKeys()) {
        bool ok = false;
        const int port = key.toInt(&ok);
        const QString device = s.value(key).toString().trimmed();
        if (!ok || port < 1 || port > 255 || device.isEmpty())
            out.problems << QStringLiteral("ports/") + key;
        else
            out.portDevices.insert(port, absoluteFrom(folder, device));
    }
    s.endGroup();

    out.wireBaud = std::max(0, intOr(s, QStringLiteral("wire/baud"), 0, out.problems));
    out.latencyMs = std::max(0, intOr(s, QStringLiteral("wire/latency_ms"), 0, out.problems));

    out.dictionaryFile = absoluteFrom(folder, s.value(QStringLiteral("ecu/dictionary")).toString().trimmed());
    const QString image = s.value(QStringLiteral("ecu/start_image")).toString().trimmed();
    out.startImage = image.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0 ? image : absoluteFrom(folder, image);
    out.identity = s.value(QStringLiteral("ecu/identity"), out.identity).toString().trimmed();
    out.startInBoot = boolOr(s, QStringLiteral("ecu/start_in_boot"), false, out.problems);
    bool ok = true;
    if (s.contains(QStringLiteral("ecu/delay_scale"))) {
        const double scale = s.value(QStringLiteral("ecu/delay_scale")).toString().toDouble(&ok);
        if (ok && scale >= 0.0 && scale <= 100.0)
            out.delayScale = scale;
        else
            out.problems << QStringLiteral("ecu/delay_scale");
    }
    out.restartDelayMs = std::max(0, intOr(s, QStringLiteral("ecu/restart_delay_ms"), 0, out.problems));
    out.car = s.value(QStringLiteral("ecu/car"), out.car).toString().trimmed();
    out.controlFile = absoluteFrom(folder, s.value(QStringLiteral("ecu/control_file"), out.controlFile).toString().trimmed());

    s.beginGroup(QStringLiteral("engine"));
    for (const QString& key : s.childKeys()) {
        if (!setEngineInput(out.engine, key, s.value(key).toString()))
            out.problems << QStringLiteral("engine/") + key;
    }
    s.endGroup();

    LinkFaults& f = out.faults;
    f.silenceAfter = intOr(s, QStringLiteral("faults/silence_after"), -1, out.problems);
    f.exitAfter = intOr(s, QStringLiteral("faults/exit_after"), -1, out.problems);
    f.statusZeroAfter = intOr(s, QStringLiteral("faults/status_zero_after"), -1, out.problems);
    f.corruptChecksumAfter = intOr(s, QStringLiteral("faults/corrupt_checksum_after"), -1, out.problems);
    f.shortRecordAfter = intOr(s, QStringLiteral("faults/short_record_after"), -1, out.problems);
    f.splitReplyAfter = intOr(s, QStringLiteral("faults/split_reply_after"), -1, out.problems);
    f.mergeRepliesAfter = intOr(s, QStringLiteral("faults/merge_replies_after"), -1, out.problems);
    f.splitPauseMs = std::clamp(intOr(s, QStringLiteral("faults/split_pause_ms"), 30, out.problems), 0, 10000);
    return out;
}

QStringList applyControlLines(const QString& text, SimEcu& ecu)
{
    QStringList unknown;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            unknown << line;
            continue;
        }
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = true;
        if (name == QLatin1String("car"))
            ok = ecu.car().setKind(value);
        else if (name == QLatin1String("identity"))
            ok = ecu.setSampleIdentity(value);
        else if (name == QLatin1String("boot")) {
            if (value == QLatin1String("1"))
                ecu.enterBootLoader();
            else
                ok = value == QLatin1String("0");
        } else if (name == QLatin1String("errors")) {
            if (value == QLatin1String("1"))
                ecu.raiseSampleErrors();
            else
                ok = value == QLatin1String("0");
        } else
            ok = setEngineInput(ecu.inputs(), name, value);
        if (!ok)
            unknown << line;
    }
    return unknown;
}
