#pragma once

#include <QDateTime>
#include <QString>

// The system's general date and time: its short date, a blank and its time
// with the seconds.
QString GeneralDateTimeText(const QDateTime& when);
