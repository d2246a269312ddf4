/*
 * Turns a cursor position into the caption texts for the channels, the time and the OBD lines. An
 * idle logger reads the flat lists of the opened trace, any other state reads the live rings; both
 * paths find a drawn sample by its x, then format through the same helpers. The result starts with
 * nothing set, so a path that returns early leaves the captions on screen untouched.
 */
#include "pages/logger/cursor_readout.h"

#include "base/numbers.h"

#include <cmath>

namespace {

constexpr qint32 BatteryVariable = 34;
// Held in single precision, as the battery's factor always was.
constexpr float BatteryFactor = 0.0328125f;
// Either bit is enough: 0x10 or 0x02 alone counts as closed loop, 0x04 does not.
constexpr qint32 ClosedLoopBits = 0x12;

qint32 at(const QList<qint32>& a, qsizetype i, bool& ok)
{
    ok = i >= 0 && i < a.size();
    return ok ? a[i] : 0;
}

QString channelCaption(const LoggerChannel& c, double raw, const QString& separator)
{
    // The battery variable ignores the channel's own Scale and uses the fixed factor, so a raw 384
    // reads 12.6 whatever the variable list says.
    const double value = c.VariableId == BatteryVariable ? raw * double(BatteryFactor) : raw * double(c.Scale);
    return c.Name + QStringLiteral(" [x") + QString::number(c.Zoom) + QStringLiteral("]\r\n")
        + readoutValueText(value, separator) + QLatin1Char(' ') + c.Unit;
}

QString statusWord(qint32 w, const ReadoutTexts& texts)
{
    return (w & ClosedLoopBits) != 0 ? texts.closedLoop : texts.otherStatus;
}

// The six OBD numbers: status 1, trims of bank 1, status 2, trims of bank 2.
QString obdText(const std::optional<std::array<qint32, 6>>& obd, const ReadoutTexts& texts)
{
    const QString absent = QStringLiteral(" -- ; -- ; -- ");
    const QString sep = QStringLiteral(" ; ");
    QString line2 = absent;
    QString line4 = absent;
    if (obd) {
        const auto& v = *obd;
        line2 = statusWord(v[0], texts) + sep + QString::number(v[1]) + sep + QString::number(v[2]);
        line4 = statusWord(v[3], texts) + sep + QString::number(v[4]) + sep + QString::number(v[5]);
    }
    return QStringList {texts.bank1Heading, line2, texts.bank2Heading, line4}.join(QStringLiteral("\r\n"));
}

void traceReadout(double x, const LoggerData& logger, const LoggerPageData& page, const ReadoutTexts& texts, const QString& separator,
                  CursorReadout& out)
{
    const QList<qint32>& xs = page.view.DrawnSampleX;
    // k counts the leading drawn samples at or left of the cursor. The cursor must lie between two
    // of them: with x at 10, 20 and 30, a cursor at 25 gives k = 2 and reads the sample drawn at
    // 20, while 5 or 35 changes nothing.
    qsizetype k = 0;
    while (k < xs.size() && x >= xs[k])
        ++k;
    if (k >= xs.size() || k < 1)
        return;
    const LoggerViewState& view = page.view;
    // The trace is one flat list with TraceSampleSize numbers per sample: the time first, then the
    // channels in order. TraceViewFirst is an index into that list, not a sample number.
    const qsizetype r = qsizetype(view.TraceViewFirst) + TraceSampleSize * (k - 1);
    const QList<qint32>& samples = page.trace.TraceSamples;
    if (r < 0 || r >= samples.size())
        return;
    for (int c = 0; c < LoggerChannelCount && c < page.LoggerChannels.size(); ++c) {
        const LoggerChannel& channel = page.LoggerChannels[c];
        bool ok = false;
        const qint32 raw = at(samples, r + c + 1, ok);
        if (!channel.Visible)
            out.signalCaptions[c] = QString();
        else if (ok)
            out.signalCaptions[c] = channelCaption(channel, raw, separator);
    }
    // This is the time at the cursor itself, not that of the sample found, counted from the
    // trace's first sample. With TraceViewLeft 50 and TimeZoom 200, x = 250 lies 100 ms after
    // TraceViewStart.
    const double ms = (x - view.TraceViewLeft) * 100.0 / view.TimeZoom
        + (double(view.TraceViewStart) - double(samples.isEmpty() ? 0 : samples[0]));
    out.timeCaption = readoutTimeText(qint64(roundHalfEven(ms)));
    const QList<qint32>& obd = page.trace.TraceObdSamples;
    bool ok = false;
    // The OBD list is laid out with the same stride as the samples, so r serves both. Slot 7 must
    // hold at least 1 for the six numbers to count; otherwise dashes are shown.
    const bool present = at(obd, r + 7, ok) >= 1 && ok;
    std::optional<std::array<qint32, 6>> values;
    if (present) {
        std::array<qint32, 6> v {};
        // Both status words are stored before the trims, so the slots are reordered here into the
        // bank by bank order obdText expects.
        const int obdSlots[6] {1, 3, 4, 2, 5, 6};
        for (int i = 0; i < 6; ++i)
            v[i] = at(obd, r + obdSlots[i], ok);
        values = v;
    }
    out.obdText = obdText(values, texts);
}

void liveReadout(double x, const LoggerData& logger, const LoggerPageData& page, const ReadoutTexts& texts, const QString& separator,
                 CursorReadout& out)
{
    const QList<qint32>& xs = page.view.DrawnSampleX;
    qsizetype k = 0;
    // The search stops at the last sample, so a cursor beyond the right end still reads it. With x
    // at 10, 20 and 30, a cursor at 25 gives k = 2, the sample drawn at 30. The signed size makes
    // an empty list skip the loop, and the lookup below then returns.
    while (k <= xs.size() - 2 && x >= xs[k])
        ++k;
    bool ok = false;
    const qint32 slot = at(page.view.DrawnSampleRing, k, ok);
    if (!ok || slot < 0 || slot >= logger.LoggerLiveRing.size())
        return;
    const EcuBlock& live = logger.LoggerLiveRing[slot];
    for (int c = 0; c < LoggerChannelCount && c < page.LoggerChannels.size(); ++c) {
        const LoggerChannel& channel = page.LoggerChannels[c];
        // A hidden channel or one without a value in this block keeps its caption here, whereas
        // the trace path blanks hidden channels.
        if (channel.Visible && hasBlockValue(live, channel.VariableId))
            out.signalCaptions[c] = channelCaption(channel, live.Values[channel.VariableId], separator);
    }
    out.timeCaption =
        readoutTimeText(live.SampleTime - qint64(roundHalfEven(logger.LoggerRecordSpan.start)));
    std::optional<std::array<qint32, 6>> values;
    if (slot < logger.LoggerObdRing.size()) {
        const EcuBlock& obd = logger.LoggerObdRing[slot];
        if (blockValueOr(obd, 0) > 0) {
            values = std::array<qint32, 6> {blockValueOr(obd, 26), blockValueOr(obd, 30), blockValueOr(obd, 34),
                                            blockValueOr(obd, 27), blockValueOr(obd, 38), blockValueOr(obd, 42)};
        }
    }
    out.obdText = obdText(values, texts);
}

} // namespace

QString readoutTimeText(qint64 ms)
{
    // Both are totals, so the whole minutes and seconds are subtracted again when printing: 83456
    // ms has 83 seconds and 1 minute and gives 1'23"456.
    const qint64 seconds = ms / 1000;
    const qint64 minutes = ms / 60000;
    return QStringLiteral("Time: ") + QString::number(minutes) + QLatin1Char('\'')
        + QString::number(seconds - 60 * minutes) + QLatin1Char('"') + QString::number(ms - 1000 * seconds);
}

QString readoutValueText(double value, const QString& decimalSeparator)
{
    // + 0.0 turns a rounded -0 into 0.
    const double rounded = roundHalfEven(value * 100.0) / 100.0 + 0.0;
    // The 'g' format drops trailing zeros, so 12.504 is shown as 12.5 and 3.0 as 3.
    QString text = QString::number(rounded, 'g', 15);
    text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

CursorReadout cursorReadout(double x, const LoggerData& logger, const LoggerPageData& page, const ReadoutTexts& texts,
                            const QString& decimalSeparator)
{
    CursorReadout out;
    if (logger.LoggerState == LoggerIdle)
        traceReadout(x, logger, page, texts, decimalSeparator, out);
    else
        liveReadout(x, logger, page, texts, decimalSeparator, out);
    return out;
}
