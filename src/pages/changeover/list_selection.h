#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

// How the settings pages show a block value in a list of numbers or of types.

// A list item's number written with the given decimal separator ("." is read
// too); nothing for a text that is no number.
std::optional<double> listItemNumber(const QString& text, const QString& decimalSeparator);

// The first item, from `from` on, whose number (times scale) is at least the
// value; -1 when none is.
int firstItemAtLeast(const QStringList& items, const QString& decimalSeparator, double value, double scale = 1.0,
                     int from = 0);
// The first item, from `from` on, whose number equals the value; -1 when none does.
int firstItemEqual(const QStringList& items, const QString& decimalSeparator, double value, int from = 0);
// The position of the last code equal to the given one; -1 when none is.
int lastIndexWithCode(const QList<qint32>& codes, qint32 code);
