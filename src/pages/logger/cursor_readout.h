#pragma once

#include "pages/logger/logger_data.h"
#include "pages/logger/logger_view.h"

#include <QString>

#include <array>
#include <optional>

// The dictionary texts the OBD lines use: the two headings, and the words
// for a closed loop and any other status.
struct ReadoutTexts {
    QString bank1Heading;
    QString bank2Heading;
    QString closedLoop;
    QString otherStatus;
};

// What the read-out changes; an empty optional leaves that caption as it is.
struct CursorReadout {
    std::array<std::optional<QString>, LoggerChannelCount> signalCaptions;
    std::optional<QString> timeCaption;
    std::optional<QString> obdText;
};

// The values under the cursor at x: of the opened trace while the logger is
// idle, of the live rings otherwise. The drawn x are searched from the
// start: they are not sorted after a live wrap or when a trace's times go back.
CursorReadout cursorReadout(double x, const LoggerData& logger, const LoggerPageData& page, const ReadoutTexts& texts,
                            const QString& decimalSeparator);

// "Time: " with minutes, "'", seconds, a double quote and the ms.
QString readoutTimeText(qint64 ms);
// A channel's value to two decimals in the shortest form.
QString readoutValueText(double value, const QString& decimalSeparator);
