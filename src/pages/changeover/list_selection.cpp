#include "pages/changeover/list_selection.h"

#include <cmath>

namespace {

int firstItem(const QStringList& items, const QString& sep, int from, const std::function<bool(double)>& rule)
{
    for (int i = std::max(0, from); i < items.size(); ++i) {
        const std::optional<double> x = listItemNumber(items[i], sep);
        if (x && rule(*x))
            return i;
    }
    return -1;
}

} // namespace

std::optional<double> listItemNumber(const QString& text, const QString& decimalSeparator)
{
    QString t = text.trimmed();
    if (!decimalSeparator.isEmpty() && decimalSeparator != QStringLiteral("."))
        t.replace(decimalSeparator, QStringLiteral("."));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int firstItemAtLeast(const QStringList& items, const QString& sep, double value, double scale, int from)
{
    return firstItem(items, sep, from, [&](double x) { return x * scale >= value; });
}

int firstItemEqual(const QStringList& items, const QString& sep, double value, int from)
{
    return firstItem(items, sep, from, [&](double x) { return x == value; });
}

int lastIndexWithCode(const QList<qint32>& codes, qint32 code)
{
    for (qsizetype k = codes.size() - 1; k >= 0; --k)
        if (codes[k] == code)
            return int(k);
    return -1;
}
