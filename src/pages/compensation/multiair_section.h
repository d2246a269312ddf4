#pragma once

#include <QString>
#include <QtGlobal>

struct CoreContext;

// Presets are some kilobytes; a file far beyond that is no preset.
inline constexpr qint64 MaxMultiAirPresetBytes = 1024 * 1024;

// The block-16 line of the first "[COM_MULTIAIR]" block of the preset file
// whose "#" key is at least value. Falls back to the line after the first
// "[COM_MULTIAIR]" of the default configuration file (CNG when block 3 value
// 33 has bit 0x20); "" when that is missing too. A preset file larger than
// any the program writes is not read. Never fails otherwise.
QString ReadMultiAirSection(const CoreContext& state, qint32 value, const QString& presetPath);

// The same search on explicit text; false when no block qualifies or a key
// is no 16-bit number.
bool findMultiAirLine(const QString& text, qint32 value, QString& line);
