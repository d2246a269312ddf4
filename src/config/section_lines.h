#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Why the value line of a section cannot be used as it stands: text that is
// not an even number of hex digits; for a framed line (a reply image: head,
// data, checksum) a length byte that does not match the line; for the
// sections of a fixed shape (map chunks, axis and compensation vectors,
// tables, the map descriptor) a size that is not theirs. Nothing when the
// line is usable; an empty line is (it is never applied).
std::optional<QString> UnusableSectionLine(const QString& key, const QString& line);

// Why the text of a configuration file is damaged: its last line has no line
// end (CR LF, LF or CR), so the file was cut inside a line; or the value of one
// of its hex sections, whether a load sends it or not, cannot be used as it
// stands. The lines are the file's as its loader splits them. A file cut at a
// line end cannot be told from an older file without the later sections.
std::optional<QString> DamagedConfigurationText(const QByteArray& bytes, const QStringList& lines);
// The same for a file as the ECU load reads it; a file that cannot be read is
// damaged too.
std::optional<QString> DamagedConfigurationFile(const QString& path);
