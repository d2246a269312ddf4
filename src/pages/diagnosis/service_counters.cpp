/*
 * Formats the running hours of an ECU block for display and builds the patches that change them.
 * serviceFigures works in whole minutes, and the list functions keep position 0 for no interval,
 * so that a list index and the patch built from it agree. The patch builders only return values;
 * posting them is left to the caller.
 */
#include "pages/diagnosis/service_counters.h"

namespace {

constexpr int GasHours = 3;
constexpr int PetrolHours = 4;
constexpr int ServiceHours = 7;
constexpr int ServiceInterval = 9;
constexpr int GasMinutes = 10;
constexpr int PetrolMinutes = 11;
constexpr qint32 CounterReset = 0xFFFF;

qint64 at(const EcuBlock& b, int i) { return blockValueOr(b, i); }

}

QString hoursMinutesText(qint64 minutes)
{
    return QString::number(minutes / 60) + QLatin1Char('.')
        + QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

ServiceFigures serviceFigures(const EcuBlock& b)
{
    ServiceFigures f;
    f.gas = QLatin1Char(' ') + hoursMinutesText(at(b, GasHours) * 60 + at(b, GasMinutes));
    f.petrol = QLatin1Char(' ') + hoursMinutesText(at(b, PetrolHours) * 60 + at(b, PetrolMinutes));
    const qint64 interval = at(b, ServiceInterval);
    if (interval == 0) {
        f.noInterval = true;
        f.toService = QStringLiteral(" - - ");
        return f;
    }
    // With an interval of 100 hours, a count of 101 hours and 15 minutes leaves 6000 - 6075 = -75,
    // shown as " - 1.15".
    const qint64 left = interval * 60 - (at(b, ServiceHours) * 60 + at(b, GasMinutes));
    f.overdue = left < 0;
    // Negated first, because the quotient and the remainder of a negative count would each carry
    // their own minus sign.
    f.toService = f.overdue ? QStringLiteral(" - ") + hoursMinutesText(-left)
                            : QLatin1Char(' ') + hoursMinutesText(left);
    return f;
}

std::optional<QStringList> serviceIntervalItems(const QStringList& lines, const QString& key,
                                                const QString& noIntervalText)
{
    std::optional<QStringList> items;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i] == key)
            items = (noIntervalText + QLatin1Char('|') + lines[i + 1]).split(QLatin1Char('|'));
    }
    return items;
}

int serviceIntervalSelection(const QStringList& items, qint32 interval)
{
    if (interval == 0)
        return items.isEmpty() ? -1 : 0;
    const QString wanted = QString::number(interval);
    int chosen = -1;
    // Starts at 1 because item 0 is the no-interval text, not a number.
    for (int i = 1; i < items.size(); ++i) {
        if (items[i] == wanted)
            chosen = i;
    }
    return chosen;
}

std::optional<ParamPatch> intervalChoicePatch(int index, const QString& item)
{
    qint32 value = 0;
    if (index > 0) {
        bool ok = false;
        value = item.toInt(&ok);
        // The limit keeps bit 15 free for ServiceWriteFlag; an interval of 250 is sent as 33018.
        if (!ok || value < 0 || value > 0x7FFF)
            return std::nullopt;
    }
    return ParamPatch {value + ServiceWriteFlag, ServiceInterval, 0};
}

ParamPatch gasResetPatch() { return {CounterReset, GasHours, 0}; }
ParamPatch petrolResetPatch() { return {CounterReset, PetrolHours, 0}; }
ParamPatch serviceRestartPatch(qint32 interval)
{
    // The sum is made in 64 bits so that a large interval cannot overflow a signed addition.
    return {qint32(qint64(interval) + ServiceWriteFlag), ServiceInterval, 0};
}
