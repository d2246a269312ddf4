/*
 * Moves one logger channel's zoom and offset by a single step and builds its label text. The zoom
 * functions share one table of step sizes and limits, picked by the channel's variable id, and
 * they change the channel in place.
 */
#include "pages/logger/channel_controls.h"

#include <algorithm>

namespace {

struct ZoomSteps {
    qint32 step;
    qint32 most;
    qint32 least;   // below it ...
    qint32 becomes; // ... the zoom becomes this
};

ZoomSteps stepsOf(qint32 variableId)
{
    switch (variableId) {
    case 42:
    case 43: return {2000, 20000, 2000, 2000};
    case 34:
    case 35:
    case 36:
    case 38:
    case 39: return {100, 1000, 50, 100};
    default: return {10, 1000, 10, 10};
    }
}

} // namespace

void zoomChannelIn(LoggerChannel& channel)
{
    const ZoomSteps s = stepsOf(channel.VariableId);
    // Adding in 64 bits keeps a very large stored zoom from overflowing before the cap applies;
    // 950 plus 100 ends at 1000.
    channel.Zoom = std::min(s.most, qint32(std::min<qint64>(qint64(channel.Zoom) + s.step, s.most)));
}

void zoomChannelOut(LoggerChannel& channel)
{
    const ZoomSteps s = stepsOf(channel.VariableId);
    // For variable 42, 4000 goes to 2000, and a further step computes 0 and stays at 2000.
    const qint64 z = qint64(channel.Zoom) - s.step;
    channel.Zoom = z < s.least ? s.becomes : qint32(z);
}

void moveChannelDown(LoggerChannel& channel)
{
    channel.Offset = qint32(std::min<qint64>(98, qint64(channel.Offset) + 1));
}

void moveChannelUp(LoggerChannel& channel)
{
    // A reset may have left it above 98: only the floor holds here.
    channel.Offset = qint32(std::max<qint64>(0, qint64(channel.Offset) - 1));
}

QString channelLabelText(const LoggerChannel& channel)
{
    if (!channel.Visible)
        return QString();
    return channel.Name + QStringLiteral(" [x") + QString::number(channel.Zoom) + QLatin1Char(']');
}
