/*
 * Builds an HTML page from the scan grid and a template file, saves it and hands its path to a
 * viewer. WriteScanReport runs the whole path: it decodes the template, has the title, header row
 * and data rows built as HTML strings, puts them in place of the template's markers, then encodes
 * and saves the result. The opener is called only once the save has succeeded. The other functions
 * work on their arguments alone, apart from ScanReportNotShownText, which looks at the disk.
 */
#include "pages/scantool/scan_report.h"

#include "base/file_helpers.h"
#include "pages/scantool/scan_tool_window.h"
#include "base/line_reader.h"
#include "base/user_prompts.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

const QString TitleMarker = QStringLiteral("<!--tab_C0-->");
const QString HeaderMarker = QStringLiteral("<!--tab_C1-->");
const QString RowsMarker = QStringLiteral("<!--tab_C2-->");

struct ViewColumns {
    int header;
    int data;
};

// Header and data counts differ for Pid and Freeze: their header row gets two cells while each
// data row gets three. Views not named here, such as Selection and Vin, take two of both.
ViewColumns columnsOf(qint32 view)
{
    switch (view) {
    case ScanViewId::Pid:
    case ScanViewId::Freeze: return {2, 3};
    case ScanViewId::Errors:
    case ScanViewId::Hide: return {1, 1};
    default: return {2, 2};
    }
}

QString cells(const ScanGrid& grid, int row, int count, const char* tag)
{
    const QString open = QStringLiteral("<%1>").arg(QLatin1String(tag));
    const QString close = QStringLiteral("</%1>").arg(QLatin1String(tag));
    QString out;
    for (int c = 0; c < count; ++c)
        out += open + grid.text(row, c).toHtmlEscaped() + close;
    return out;
}

} // namespace

QString ScanReportTitle(const QString& viewCaption, const QDateTime& now, const QLocale& locale)
{
    QString when = locale.toString(now.date(), QLocale::ShortFormat);
    // A time of exactly midnight counts as no time, so the title then carries the date alone.
    if (now.time() != QTime(0, 0))
        when += QLatin1Char(' ') + locale.toString(now.time(), QLocale::LongFormat);
    return QStringLiteral("<b>") + viewCaption.toHtmlEscaped()
        + QStringLiteral("</b>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;") + when.toHtmlEscaped();
}

QString ScanReportHeaderRow(const ScanGrid& grid, qint32 view)
{
    return QStringLiteral("<tr>") + cells(grid, 0, columnsOf(view).header, "th") + QStringLiteral("</tr>");
}

QString ScanReportDataRows(const ScanGrid& grid, qint32 view)
{
    QString rows;
    // Row 0 holds the column headings, which ScanReportHeaderRow writes, so the data start at row
    // 1.
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (grid.rowShown(r))
            rows += QStringLiteral("<tr>") + cells(grid, r, columnsOf(view).data, "td") + QStringLiteral("</tr>");
    }
    return rows;
}

QString FillScanReport(const QString& templateText, const QString& title, const QString& headerRow,
                       const QString& dataRows)
{
    QString report = templateText;
    // Grid texts and the caption arrive with "<" already escaped, so they cannot contain a marker
    // that one of the later replacements would hit.
    report.replace(TitleMarker, title);
    report.replace(HeaderMarker, headerRow);
    report.replace(RowsMarker, dataRows);
    return report;
}

QString DecodeScanTemplate(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of a remainder
    // kept for a next call. Storing the result in a QString runs the conversion, so hasError must
    // be asked after that line.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    // A leading byte-order mark is dropped here because EncodeScanReport puts its own in front;
    // otherwise the report could carry two.
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return DecodeAnsiText(bytes);
}

QByteArray EncodeScanReport(const QString& report) { return QByteArray("\xEF\xBB\xBF") + report.toUtf8(); }

QString WriteScanReport(const ScanReportInput& input, const ScanGrid& grid, const ScanReportOpener& opener,
                        UserPrompts& prompts)
{
    const QDir folder(input.lngFolder);
    const QString reportPath = folder.filePath(QStringLiteral("ScanOut.html"));
    const QString templateText
        = DecodeScanTemplate(ReadWholeFile(folder.filePath(QStringLiteral("scan.html"))).value_or(QByteArray()));
    const QString report = FillScanReport(templateText, ScanReportTitle(input.viewCaption, input.now, input.locale),
                                          ScanReportHeaderRow(grid, input.view),
                                          ScanReportDataRows(grid, input.view));
    if (!SaveFileBytes(reportPath, EncodeScanReport(report))) {
        prompts.showMessage(input.programTitle, QStringLiteral("The report could not be written: ") + reportPath,
                            UserPrompts::Icon::Warning, UserPrompts::Buttons::Ok);
        return {};
    }
    // A report that was saved but not opened still returns its path; only a failed save returns an
    // empty one.
    if (!opener(reportPath))
        prompts.showMessage(input.programTitle, ScanReportNotShownText(reportPath), UserPrompts::Icon::None,
                            UserPrompts::Buttons::Ok);
    return reportPath;
}

QString ScanReportNotShownText(const QString& reportPath)
{
    // The file is looked up at the time of the call, so a report removed after it was written is
    // named as not found.
    const QString why = QFile::exists(reportPath) ? QStringLiteral("No association for file extension")
                                                  : QStringLiteral("File not found");
    return why + QStringLiteral(": ") + reportPath;
}
