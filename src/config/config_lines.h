#pragma once

#include "link/link_data.h"
#include "base/clock.h"
#include "startup/config_data.h"
#include "base/user_prompts.h"

#include <QString>
#include <QStringList>

#include <optional>

// The configuration lines file and the settings taken from its keys. A key is
// a line equal to the bracketed key text; its value is on the next line(s).

// What a missing configuration file gives: no key matches it.
inline const QString NoConfigurationLines = QStringLiteral("NULLA");

// Any line-oriented data file, plain or scrambled; the single line "NULLA"
// when the file does not exist.
QStringList LoadConfigurationLines(const QString& path, Clock& clock, UserPrompts& prompts);

// Sets the start-up settings to their defaults, then applies every key met,
// from the first line to the last (so the last occurrence wins). A value that
// cannot be used keeps the setting as it was.
void LoadConfigurationKeys(const QStringList& lines, ConfigData& config);

// "[K_Lambda]" and "[K_Pressure]": 10 unless the file says otherwise, then
// clamped to 1..10.
void LoadSmoothingFactors(const QStringList& lines, ConfigData& config);
// The same, then FilteredLive = a copy of the live-data block (block 1), the
// start of the smoothing; the message dictionary must be loaded first.
void LoadSmoothingFactors(const QStringList& lines, ConfigData& config, LinkData& link);

// The injector-code translation of "[CorrInjSTART]".."[CorrInjEND]": the LPG
// replacement, or the CNG one when cng is set; the code itself when no row
// matches.
qint32 ReadInjectorCorrectionList(const QStringList& configLines, qint32 code, bool cng);
// The configuration-id translation of "[CfgIndexSTART]".."[CfgIndexEND]".
qint32 ReadConfigIndexList(const QStringList& configLines, qint32 code);

// Number reading shared by the configuration readers: trimmed decimal text
// (a fraction goes to the nearest whole number, halves to even), or nothing.
std::optional<qint32> parseWholeNumber(const QString& text);
// "&H" + trimmed text read as a hexadecimal number, or nothing.
std::optional<qint32> parseHexNumber(const QString& text);
// The 28-byte firmware name field of a name text, NUL-padded, as 56 hex digits.
QString firmwareNameHex(const QByteArray& name);
