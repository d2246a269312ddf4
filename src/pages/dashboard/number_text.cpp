#include "pages/dashboard/number_text.h"

#include "base/numbers.h"

#include <cmath>

namespace {

QString shortestText(double value, int significantDigits, const QString& decimalSeparator)
{
    if (!std::isfinite(value))
        return QString();
    if (value == 0.0)
        return QStringLiteral("0"); // also for -0
    QString text = QString::number(value, 'g', significantDigits);
    // 'g' falls back to exponent form for very small or large values; the
    // displays never show such values, but keep them plain all the same.
    if (text.contains(QLatin1Char('e'))) {
        text = QString::number(value, 'f', significantDigits);
        if (text.contains(QLatin1Char('.'))) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

} // namespace

QString NumberText(double value, const QString& decimalSeparator)
{
    return shortestText(value, 15, decimalSeparator);
}

QString SingleText(float value, const QString& decimalSeparator)
{
    return shortestText(static_cast<double>(value), 7, decimalSeparator);
}

double roundToDecimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return roundHalfEven(value * scale) / scale;
}
