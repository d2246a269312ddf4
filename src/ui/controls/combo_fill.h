#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>

class QComboBox;

// The item texts of a "|" list: each piece as it stands, or, with a divisor
// other than 0, a numeric piece divided by it in the locale's number format.
// An empty list gives no items; an empty piece an empty item.
QStringList ComboItemsFromList(const QString& list, std::int32_t divisor, const QLocale& locale = QLocale());
// Replaces the combo box's items with those texts.
void FillComboFromList(const QString& list, QComboBox& combo, std::int32_t divisor,
                       const QLocale& locale = QLocale());
