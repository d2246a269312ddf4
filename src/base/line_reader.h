#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Reading data files the way the configuration-file readers and the language
// dictionary read them: a line ends at CR LF or at a lone CR, a lone LF stays
// inside the line, and a line end at the very end of the text adds no empty
// line. (The plain data-file reader of text_file.h splits at CR LF only.)

QStringList SplitLinesAtCrOrCrLf(const QString& text);

// The offline load's rule: as above, but when the first line is longer than
// 1000 characters (a file whose lines end with LF alone), that line is split
// at LF and its pieces take its place.
QStringList SplitLinesAtCrOrCrLfWithLfFallback(const QString& text);

// Text in the files is in the system's ANSI code page, Windows-1252 here
// (Latin-1 when the platform has no such codec).
QString DecodeAnsiText(const QByteArray& bytes);
QByteArray EncodeAnsiText(const QString& text);

// The whole file, or nothing when it cannot be opened.
std::optional<QByteArray> ReadWholeFile(const QString& path);

// The lines of an ANSI text file split at CR LF or CR; nothing when the file
// cannot be opened.
std::optional<QStringList> ReadAnsiLines(const QString& path);
