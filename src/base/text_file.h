#pragma once

#include "base/clock.h"
#include "base/user_prompts.h"

#include <QString>
#include <QStringList>

#include <optional>

// Line-oriented data files, kept either plain or in the scrambled form
// (scrambled_form.h). Bytes are read one character per byte (Latin-1) and
// lines are split at CR LF only; a lone CR or LF stays inside its line, and a
// final CR LF leaves a last, empty line.

// True when the file exists and its first line decodes to the marker word.
// Runs pending events once after reading.
bool IsScrambledTextFile(const QString& path, Clock& clock);
// The decoded lines after the header; empty when the file is missing or its
// header is wrong (then a message says so). A line that cannot be decoded
// ends the list there, with a message. Runs pending events once after reading.
QStringList ReadScrambledTextFile(const QString& path, Clock& clock, UserPrompts& prompts);
// Every line of the file; empty when the file is missing.
QStringList ReadPlainTextFile(const QString& path);
// The pattern every data-file reader follows: missing file -> std::nullopt;
// scrambled -> decoded lines after the header; else the plain lines.
std::optional<QStringList> ReadDataFileLines(const QString& path, Clock& clock, UserPrompts& prompts);

// Splits file content the way the readers do (CR LF only; "" gives no line).
QStringList SplitFileLines(const QString& content);
