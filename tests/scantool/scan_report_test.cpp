/*
 * Checks the steps that turn a scan grid into an HTML report, first one by one and then together.
 * The heading and data rows are built from the grid for a given view, the title from caption and
 * time, and these replace the placeholders in a template. The final test runs the whole path in a
 * scratch folder, with a callback in place of opening the file and a recorder in place of message
 * boxes.
 */
#include "pages/scantool/scan_report.h"

#include "pages/scantool/scan_tool_window.h"
#include "support/recording_prompts.h"
#include "support/scratch_folder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// The first row is the heading and sets the column count. Indices in the hidden list count that
// row as 0, so {2} hides the second data row.
ScanGrid gridOf(const QList<QStringList>& rows, const QList<int>& hidden = {})
{
    ScanGrid grid;
    grid.reset(QList<int>(rows.value(0).size(), 100));
    grid.setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            grid.setText(r, c, rows[r][c]);
        grid.rows[r].hidden = hidden.contains(r);
    }
    return grid;
}

TEST(ScanReport, ColumnsByView)
{
    // The hidden row for PID 1 is missing from the result in all three views. The Pid view writes
    // three cells per data row under two headings, Selection writes two and Errors one, and the
    // fourth column is not written in any of them. Blanks inside the cells are kept as they are.
    const ScanGrid pids = gridOf({{"PID", "Name", "", ""}, {"12 ", " Rpm", "800 rpm", "4"}, {"1 ", " x", "", "2"},
                                  {"13 ", " Speed", "0 km/h", "5"}},
                                 {2});
    struct Case {
        qint32 view;
        const char* header;
        const char* rows;
    } cases[] {
        {ScanViewId::Pid, "<tr><th>PID</th><th>Name</th></tr>",
         "<tr><td>12 </td><td> Rpm</td><td>800 rpm</td></tr><tr><td>13 </td><td> Speed</td><td>0 km/h</td></tr>"},
        {ScanViewId::Selection, "<tr><th>PID</th><th>Name</th></tr>",
         "<tr><td>12 </td><td> Rpm</td></tr><tr><td>13 </td><td> Speed</td></tr>"},
        {ScanViewId::Errors, "<tr><th>PID</th></tr>", "<tr><td>12 </td></tr><tr><td>13 </td></tr>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        EXPECT_EQ(ScanReportHeaderRow(pids, c.view), c.header);
        EXPECT_EQ(ScanReportDataRows(pids, c.view), c.rows);
    }
    EXPECT_EQ(ScanReportDataRows(gridOf({{"DTC"}}), ScanViewId::Errors), "");
}

TEST(ScanReport, EveryInsertedTextIsEscaped)
{
    // The Vin view writes a heading cell even for an empty heading, whereas the Pid view leaves
    // its empty third one out. Double quotes are escaped too, single quotes are not.
    const ScanGrid grid = gridOf({{"VIN & <co>", ""}, {"VIN", "<img src=x onerror=\"document.title='x'\">"}});
    EXPECT_EQ(ScanReportDataRows(grid, ScanViewId::Vin),
              "<tr><td>VIN</td><td>&lt;img src=x onerror=&quot;document.title='x'&quot;&gt;</td></tr>");
    EXPECT_EQ(ScanReportHeaderRow(grid, ScanViewId::Vin), "<tr><th>VIN &amp; &lt;co&gt;</th><th></th></tr>");
    // A caption spelled like a placeholder must be escaped before the template is filled, or the
    // data rows would be inserted into the title.
    const QString title = ScanReportTitle("<!--tab_C2-->", QDateTime(QDate(2026, 3, 9), QTime(0, 0)), QLocale::c());
    EXPECT_EQ(title, "<b>&lt;!--tab_C2--&gt;</b>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                         + QLocale::c().toString(QDate(2026, 3, 9), QLocale::ShortFormat))
        << "midnight leaves the time out";
    // Each occurrence of a placeholder is replaced, so the doubled tab_C2 gives the rows twice.
    EXPECT_EQ(FillScanReport("<html><!--tab_C0-->|<!--tab_C1-->|<!--tab_C2--><!--tab_C2--></html>", title, "H", "R"),
              "<html>" + title + "|H|RR</html>");
}

TEST(ScanReport, TemplateDecodingAndReportEncoding)
{
    // The two bytes C3 A9 are valid UTF-8 for é. A lone E9 is not, so it is read as a single-byte
    // character and gives the same letter. A leading byte order mark is removed on reading, and
    // the report gets one on writing.
    EXPECT_EQ(DecodeScanTemplate(QByteArray("caf\xC3\xA9")), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(DecodeScanTemplate(QByteArray("caf\xE9")), QString::fromUtf8("caf\xC3\xA9"));
    EXPECT_EQ(DecodeScanTemplate(QByteArray("\xEF\xBB\xBFok")), "ok");
    EXPECT_EQ(EncodeScanReport(QString::fromUtf8("\xC3\xA9")), QByteArray("\xEF\xBB\xBF\xC3\xA9"));
}

TEST(ScanReport, WritesOpensAndReportsRefusals)
{
    ScratchFolder scratch;
    QDir(scratch.path()).mkdir("lng");
    const QString lng = scratch.filePath("lng");
    // This template has no tab_C0, so the title does not appear in the expected bytes. That keeps
    // them independent of the current time used in the input.
    scratch.writeBytes("lng/scan.html", "<table><!--tab_C1--><!--tab_C2--></table>");
    const ScanGrid grid = gridOf({{"DTC"}, {"P0171 Lean"}});
    ScanReportInput input {lng, "ERRORS", ScanViewId::Errors, QDateTime::currentDateTime(), QLocale::c(), "Title"};
    RecordingPrompts prompts;
    QStringList opened;
    const QString path = WriteScanReport(input, grid, [&](const QString& p) { opened << p; return true; }, prompts);
    EXPECT_EQ(opened, QStringList {path});
    EXPECT_EQ(ScratchFolder::readBytes(path),
              QByteArray("\xEF\xBB\xBF<table><tr><th>DTC</th></tr><tr><td>P0171 Lean</td></tr></table>"));
    EXPECT_TRUE(prompts.shown.isEmpty());

    // The opener's refusal comes after the file is written. The message names the path from the
    // first call, so a second report with the same input goes to the same file.
    WriteScanReport(input, grid, [](const QString&) { return false; }, prompts);
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].text, "No association for file extension: " + path);

    // Without the folder there is no template to read and no place to write. The call returns an
    // empty path and adds one message to the one already recorded.
    input.lngFolder = scratch.filePath("missing");
    EXPECT_EQ(WriteScanReport(input, grid, [](const QString&) { return true; }, prompts), "");
    EXPECT_EQ(prompts.shown.size(), 2) << "an unwritable report gets a message";
}

} // namespace
