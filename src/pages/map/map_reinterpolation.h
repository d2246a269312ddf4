#pragma once

#include <QByteArray>
#include <QString>

class UserPrompts;

// Linear interpolation of one byte between (x0, y0) and (x1, y1), single
// precision, rounded halves to even, kept in 0..255; y0 when x1 = x0.
quint8 InterpolateByte(quint8 x0, quint8 x1, quint8 x, quint8 y0, quint8 y1);

inline constexpr char RemapRowErrorText[] = "Error: during the row processing!";

// Re-samples the map from the old axes onto the new ones, first along the
// injection time, then along the rpm, so every correction stays where it
// was on both scales. A new point that finds no place is reported once with
// the error box; returns how many did not.
int RicalcolaMappa(const QByteArray& oldRpmAxis, const QByteArray& oldInjTimeAxis, const QByteArray& rpmAxis,
                   const QByteArray& injTimeAxis, QByteArray& fuelMap, UserPrompts& prompts, const QString& title);

// The text of the axes dump: a heading line of the rpm points, then one line
// per injection-time point with its cells; 3-wide numbers, TABs, CR LF.
QByteArray axesDumpText(const QByteArray& injTimeAxis, const QByteArray& rpmAxis, const QByteArray& fuelMap);
// Writes the dump as fileName in folder, replacing the last one. Diagnostic
// only: a file that cannot be written is skipped without a word (false).
bool CreaFileDebug(const QByteArray& injTimeAxis, const QByteArray& rpmAxis, const QByteArray& fuelMap,
                   const QString& fileName, const QString& folder);
