/*
 * Checks a typed number against the limits of the chosen option and reports either the value or
 * the dictionary entry that explains the refusal. CheckEnteredValue fills the record that
 * EnterValueMessage then turns into text. The other helpers filter the typed characters and number
 * the confirmed option.
 */
#include "startup/enter_value.h"

#include <cmath>

EnterValueCheck CheckEnteredValue(const QString& text, EnterValueOption option, const EnterValueLimits& limits,
                                  const QLocale& locale)
{
    EnterValueCheck check;
    bool isNumber = false;
    // Empty text skips the conversion, so isNumber stays false and entry 2 is reported.
    const double v = text.isEmpty() ? 0.0 : locale.toDouble(text, &isNumber);
    // The locale reads "nan" and "inf" as numbers; a pasted one is none.
    if (!isNumber || !std::isfinite(v)) {
        check.messageEntry = 2;
        return check;
    }
    check.value = v;
    struct Range {
        std::int32_t max, min;
        int aboveEntry, belowEntry;
    };
    // With percent limits 50 and -50, 51 gives entry 5 and limit 50, while -51 gives entry 6 and
    // limit -50.
    const Range r = option == EnterValueOption::Add ? Range {limits.MaxAdd, limits.MinAdd, 3, 4}
        : option == EnterValueOption::Percent       ? Range {limits.MaxPerc, limits.MinPerc, 5, 6}
                                                    : Range {limits.MaxAbs, limits.MinAbs, 7, 8};
    if (v > r.max) {
        check.messageEntry = r.aboveEntry;
        check.showsLimit = true;
        check.limit = r.max;
        return check;
    }
    if (v < r.min) {
        check.messageEntry = r.belowEntry;
        check.showsLimit = true;
        check.limit = r.min;
        return check;
    }
    check.passed = true;
    return check;
}

QString EnterValueMessage(const EnterValueCheck& check, const QString& entryText)
{
    return check.showsLimit ? entryText + QLatin1Char(' ') + QString::number(check.limit) : entryText;
}

bool IsAcceptedEnterValueCharacter(QChar c)
{
    return c == QChar(8) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',')
        || c == QLatin1Char('-') || c == QLatin1Char('.');
}

// Adding one keeps 0 free for a cancelled dialog.
std::int32_t EnterValueModeFor(EnterValueOption option) { return static_cast<std::int32_t>(option) + 1; }
