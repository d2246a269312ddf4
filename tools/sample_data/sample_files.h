#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

namespace sample_data {

// Every generated file of the sample install tree, by its path under
// install/ (second-edition-only files under second/). Built from the sample
// value table, the project's message dictionary (install/bin/SetObd.ini) and
// the dictionary source (tools/sample_data/dictionary.tsv) of sourceDir.
// Nothing (and the reason) when a source cannot be read.
std::optional<QMap<QString, QByteArray>> generateSampleFiles(const QString& sourceDir, QString* error = nullptr);

// A small PNG of horizontal stripes (RGB colours 0xRRGGBB, top to bottom).
QByteArray stripedPng(int width, int height, const QList<quint32>& stripes);

// The sample coefficient set "06 std.coe".
QByteArray sampleCoefficientFile();

} // namespace sample_data
