#pragma once

#include "link/ecu_block.h"
#include "link/param_patch.h"

#include <QString>
#include <QStringList>

#include <optional>

// The running-time figures of block 2 and the service-interval choice.

// "h.mm" of a minute count; the figures put one blank in front.
QString hoursMinutesText(qint64 minutes);

struct ServiceFigures {
    QString gas;
    QString petrol;
    QString toService;
    bool noInterval = false; // parameter 9 is 0: the box keeps its colour
    bool overdue = false;
    bool operator==(const ServiceFigures&) const = default;
};
ServiceFigures serviceFigures(const EcuBlock& block2);

// RGB of the time-to-service box.
inline constexpr quint32 ServiceBoxColour = 0xC7D5FA; // 199, 213, 250
inline constexpr quint32 ServiceOverdueColour = 0xFF8000; // 255, 128, 0

// The items of an interval list: item 0 is the no-interval text, then the
// pieces of the line after the key (the last such key wins); nothing when
// the key is missing or is the last line.
std::optional<QStringList> serviceIntervalItems(const QStringList& configLines, const QString& key,
                                                const QString& noIntervalText);
// The item a full refresh selects for parameter 9: 0 for no interval, the
// last item that spells it, or -1 (no selection) when none does.
int serviceIntervalSelection(const QStringList& items, qint32 interval);

// The block-2 writes of the area: {value, index, mask 0}.
inline constexpr qint32 ServiceWriteFlag = 0x8000;
// A chosen item; nothing for an item that is not a whole number 0..32767.
std::optional<ParamPatch> intervalChoicePatch(int index, const QString& item);
ParamPatch gasResetPatch();
ParamPatch petrolResetPatch();
ParamPatch serviceRestartPatch(qint32 interval);
