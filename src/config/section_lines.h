#pragma once

#include <QString>

#include <optional>

// Why the value line of a section cannot be used as it stands: text that is
// not an even number of hex digits; for a framed line (a reply image: head,
// data, checksum) a length byte that does not match the line; for the
// sections of a fixed shape (map chunks, axis and compensation vectors,
// tables, the map descriptor) a size that is not theirs. Nothing when the
// line is usable; an empty line is (it is never applied).
std::optional<QString> UnusableSectionLine(const QString& key, const QString& line);
