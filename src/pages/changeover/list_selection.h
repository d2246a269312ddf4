#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Page-neutral rules of the settings pages' drop-down lists: how a list is
// filled from configuration keys and which item shows a stored value.

// A list item's number as the lists are written (the given decimal
// separator); nothing for a text that is no number.
std::optional<double> listItemNumber(const QString& text, const QString& decimalSeparator);
// The same rounded to a whole number, halves to even; nothing outside 32 bits.
std::optional<qint32> listItemWholeNumber(const QString& text, const QString& decimalSeparator);

// The "|"-separated pieces of a value line, in order (an item's index is its
// position).
QStringList splitListLine(const QString& line);
// The off text in front of the value line's pieces.
QStringList listWithOffItem(const QString& offText, const QString& line);
// Each piece that reads as a number divided by the divisor, written with the
// decimal separator; other pieces unchanged.
QStringList scaledListItems(const QString& line, double divisor, const QString& decimalSeparator);
// A number written as the lists write it: the shortest decimal text, with the
// given separator.
QString listNumberText(double value, const QString& decimalSeparator);

// Selections: -1 shows nothing. Items that are no number never qualify.
// The first item from `from` whose number x scale is at least the value.
int firstItemAtLeast(const QStringList& items, double value, const QString& decimalSeparator, double scale = 1.0,
                     int from = 0);
// The first item from `from` whose number x scale equals the value.
int firstItemEqual(const QStringList& items, double value, const QString& decimalSeparator, double scale = 1.0,
                   int from = 0);
// Scanned from the last item down: the first whose whole number is not above
// the value.
int lastItemNotAbove(const QStringList& items, qint32 value, const QString& decimalSeparator);
// The position of the last code equal to the given one; -1 when none is.
int lastIndexWithCode(const QList<qint32>& codes, qint32 code);

// One configuration key of a page's list filling: the lists it fills (by the
// page's own numbering) and how its value line becomes their items.
struct ListKey {
    QString key;
    bool active = true;            // its access-level condition
    QList<int> lists;
    std::function<QStringList(const QString& valueLine)> items;
};

struct ListKeyScan {
    QHash<int, QStringList> lists; // the lists a key filled; others keep their items
    int errors = 0;                // keys on the last line, one error box each
};

// Every line compared exactly with the keys in their order; the first active
// key that matches fills its lists from the next line and the scan goes on
// with that line, so the last occurrence of a key wins.
ListKeyScan scanListKeys(const QStringList& lines, const QList<ListKey>& keys);
