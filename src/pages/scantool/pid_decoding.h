#pragma once

#include "pages/scantool/pid_dictionary.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

// The raw value of a PID as the decoder takes it: the data bytes in the
// order C, D, A, B.
QByteArray PidRawValue(quint8 a, quint8 b, quint8 c, quint8 d);

// The value text of the entry at index for the raw bytes, without its unit;
// empty for an index outside the table or a number beyond 32 bits.
QString DecodePidValue(const PidTable& table, qsizetype index, const QByteArray& raw, qint32 languageColumn,
                       const QLocale& locale);
// The trouble code of the two bytes at the 1-based start; empty when short.
QString FormatPidDtcText(const QByteArray& raw, qsizetype start);
// The unit after the first "_" of the entry's METRIC text; "#" gives one
// blank; empty without "_" or outside the table.
QString PidUnitText(const PidTable& table, qsizetype index);
// What the grid shows: value, one blank, unit.
QString PidDisplayText(const PidTable& table, qsizetype index, const QByteArray& raw, qint32 languageColumn,
                       const QLocale& locale);

// The masked join of the used bytes (each mask byte shifted to bit 0).
quint64 PidRawNumber(const QString& mask, const QByteArray& raw);
// The first state whose condition holds for the raw number; -1 when none.
qsizetype MatchingPidState(const QList<PidState>& states, quint64 rawNumber);
