#pragma once

#include "pages/scantool/scan_grid.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <functional>

class UserPrompts;

// The HTML report of what the scan-tool grid shows. Every inserted text is
// escaped (& < > "), so a vehicle's texts never become markup.

// "<b>caption</b>" with the spacing and the date in the general date form.
QString ScanReportTitle(const QString& viewCaption, const QDateTime& now, const QLocale& locale);
QString ScanReportHeaderRow(const ScanGrid& grid, qint32 view);
// The visible rows 1.. of the grid, in order.
QString ScanReportDataRows(const ScanGrid& grid, qint32 view);
// The template with its three markers replaced; everything else unchanged.
QString FillScanReport(const QString& templateText, const QString& title, const QString& headerRow,
                       const QString& dataRows);
// The template as UTF-8 when it is valid UTF-8, else in the ANSI code page.
QString DecodeScanTemplate(const QByteArray& bytes);
// UTF-8 with a byte-order mark.
QByteArray EncodeScanReport(const QString& report);

// How the report is shown: true when the desktop took it. A viewer that
// turns out later not to show it is told with ScanReportNotShownText.
using ScanReportOpener = std::function<bool(const QString& path)>;

struct ScanReportInput {
    QString lngFolder; // RootFolder + "/lng"
    QString viewCaption;
    qint32 view = 1;
    QDateTime now;
    QLocale locale;
    QString programTitle;
};
// Writes "ScanOut.html" from "scan.html" and opens it. A report that cannot
// be written, or that the desktop does not open, gets a message. The path of
// the report on success, else empty.
QString WriteScanReport(const ScanReportInput& input, const ScanGrid& grid, const ScanReportOpener& opener,
                        UserPrompts& prompts);

// The box's text for a report that no viewer shows, naming the report.
QString ScanReportNotShownText(const QString& reportPath);
