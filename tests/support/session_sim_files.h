#pragma once

// What the simulated session's saves leave on disk: a folder's files before
// a save and after it, and whether a saved configuration or trace holds what
// was saved, read back with the program's own readers. A save reported as
// done leaves a complete file; one that failed leaves every earlier file as
// it was.

#include "config/config_file.h"
#include "config/section_lines.h"
#include "link/map_data.h"
#include "pages/logger/trace_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// The files of a folder ending in `.suffix`, by name, with their bytes.
inline QMap<QString, QByteArray> simFilesIn(const QString& folder, const QString& suffix)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.") + suffix}, QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly))
            files.insert(info.filePath(), file.readAll());
    }
    return files;
}

// What the save did to the folder: the files it wrote anew or over an
// earlier one, and those it lost.
struct SimFolderChange {
    QStringList written;
    QStringList lost;
};
inline SimFolderChange simFolderChange(const QMap<QString, QByteArray>& before, const QMap<QString, QByteArray>& after)
{
    SimFolderChange change;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            change.written << it.key();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            change.lost << it.key();
    return change;
}

// The values a configuration file must carry: the map, its descriptor and
// the two axis vectors of the ECU it was read from, or of the images; a null
// one is not held against the file.
struct SimConfigValues {
    QByteArray map;
    QByteArray descriptor;
    QByteArray rpmAxis;
    QByteArray injectionAxis;
};

namespace SimFiles {

// The data bytes of the frames under the keys, one after the other; nothing
// when a key is missing.
inline std::optional<QByteArray> framedPayloads(const QStringList& lines, const QList<QString>& keys)
{
    QByteArray bytes;
    for (const QString& key : keys) {
        const std::optional<QString> line = firstValueAfterKey(lines, key);
        if (!line)
            return std::nullopt;
        bytes += ConfigFramePayload(*line);
    }
    return bytes;
}

inline QString comparePart(const QStringList& lines, const QList<QString>& keys, const QByteArray& held,
                           const QString& what)
{
    const std::optional<QByteArray> saved = framedPayloads(lines, keys);
    if (!saved)
        return QStringLiteral("it has no %1").arg(what);
    // No values to hold it against: the section is there, that is all.
    if (held.isNull())
        return {};
    if (saved->isEmpty() || *saved != held.left(saved->size()))
        return QStringLiteral("its %1 (%2 bytes) is not the one saved").arg(what).arg(saved->size());
    return {};
}

} // namespace SimFiles

// Why the configuration file at `path` is not a whole save of `values`;
// empty when it is. Read as the program's loader reads it: no damaged
// section, every section the writers write, and the values saved.
inline QString simConfigFileFault(const QString& path, const SimConfigValues& values)
{
    if (const std::optional<QString> damaged = DamagedConfigurationFile(path))
        return QStringLiteral("damaged: ") + *damaged;
    const std::optional<QStringList> lines = ReadConfigFileLines(path);
    if (!lines)
        return QStringLiteral("it cannot be read");
    for (const QString& key : ConfigFileSectionKeys())
        if (!ObdTableSectionKeys().contains(key) && !lines->contains(key))
            return QStringLiteral("it has no section %1").arg(key);
    using namespace ConfigKey;
    const QString parts[] {
        SimFiles::comparePart(*lines, {Map0, Map1, Map2, Map3, Map4}, values.map, QStringLiteral("map")),
        SimFiles::comparePart(*lines, {Blk5}, values.descriptor, QStringLiteral("map descriptor")),
        SimFiles::comparePart(*lines, {VetRpm0, VetRpm1}, values.rpmAxis, QStringLiteral("rpm axis")),
        SimFiles::comparePart(*lines, {VetTinj0, VetTinj1}, values.injectionAxis, QStringLiteral("injection-time axis")),
    };
    for (const QString& fault : parts)
        if (!fault.isEmpty())
            return fault;
    return {};
}

// A trace's lines, whatever ends them; the last line end starts no line.
inline QList<QByteArray> simTraceLines(const QByteArray& bytes)
{
    QList<QByteArray> lines = QByteArray(bytes).replace("\r\n", "\n").split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Why the trace saved at `path` is not the recording at `recording`; empty
// when it holds every line of it, and a record wherever the recording holds one.
inline QString simTraceFault(const QString& path, const QString& recording)
{
    QFile saved(path);
    QFile source(recording);
    if (!saved.open(QIODevice::ReadOnly))
        return QStringLiteral("there is no file");
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> savedLines = simTraceLines(saved.readAll());
    const QList<QByteArray> recordedLines = simTraceLines(source.readAll());
    if (savedLines != recordedLines)
        return QStringLiteral("it holds %1 lines, the recording %2").arg(savedLines.size()).arg(recordedLines.size());
    if (holdsTraceRecord(recording) && !holdsTraceRecord(path))
        return QStringLiteral("the program's reader finds no record in it");
    return {};
}
