/*
 * Turns a "|" list into combo box items, dividing the numeric pieces on the way. A piece that does
 * not read as a finite number passes through unchanged, spaces included.
 */
#include "ui/controls/combo_fill.h"

#include <QComboBox>

#include <cmath>
#include <optional>

namespace {

// Data files are written with "." while users may have ",": both are read.
std::optional<double> numericValue(const QString& piece, const QLocale& locale)
{
    const QString text = piece.trimmed();
    QLocale strict = locale;
    // Where "." groups thousands, "1.234" must fail here so that the C locale below reads it as
    // 1.234 and not as 1234.
    strict.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = strict.toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QStringList ComboItemsFromList(const QString& list, std::int32_t divisor, const QLocale& locale)
{
    // Splitting an empty string would give one empty piece, and so one blank item.
    if (list.isEmpty())
        return {};
    QLocale output = locale;
    output.setNumberOptions(QLocale::OmitGroupSeparator);
    QStringList items;
    for (const QString& piece : list.split(QLatin1Char('|'))) {
        // "10|20|All" with divisor 4 becomes "2.5", "5", "All"; 15 digits keep binary rounding
        // noise out of the text.
        const std::optional<double> value = divisor == 0 ? std::nullopt : numericValue(piece, locale);
        items.append(value ? output.toString(*value / divisor, 'g', 15) : piece);
    }
    return items;
}

void FillComboFromList(const QString& list, QComboBox& combo, std::int32_t divisor, const QLocale& locale)
{
    combo.clear();
    combo.addItems(ComboItemsFromList(list, divisor, locale));
}
