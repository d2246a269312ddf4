/*
 * Writes scan reports from the HTML template in install/lng and lets headless Chromium load them,
 * so the checks see what a browser makes of the markup and not only the text written. The fixture
 * copies the template into a scratch folder, builds a grid, writes the report and runs the browser
 * on the file. One test inspects the dumped DOM for text that looks like markup, the other
 * measures a screenshot. Both are skipped where no chromium executable is found.
 */
#include "pages/scantool/scan_report.h"
#include "support/test_paths.h"

#include "pages/scantool/scan_tool_window.h"
#include "support/recording_prompts.h"
#include "support/scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Pixels are compared with these values exactly, so a colour changed in the template must be
// changed here too.
const QRgb HeaderBack = qRgb(0xEC, 0xE9, 0xD8);
const QRgb CellBorder = qRgb(0x80, 0x80, 0x80);

// The horizontal cell borders met going down column x.
int bordersDown(const QImage& image, int x)
{
    // A border several pixels thick counts once, because a pixel counts only if the one above it
    // has another colour. With border pixels in rows 10 and 11, only row 10 adds to the total.
    int borders = 0;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) == CellBorder && (y == 0 || image.pixel(x, y - 1) != CellBorder))
            ++borders;
    return borders;
}

// The first pixel of a colour, row by row; (-1, -1) when there is none.
QPoint firstPixel(const QImage& image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return {x, y};
    return {-1, -1};
}

// Reports written from the shipped template and read back by a real browser.
class ScanReportInBrowser : public ::testing::Test {
protected:
    // Skipping here keeps the test body from running. The lng folder has to be made before the
    // copy, since QFile::copy creates no folders, and the browser gets a profile folder of its own
    // so that it neither uses nor changes the user's.
    void SetUp() override
    {
        browser = QStandardPaths::findExecutable(QStringLiteral("chromium"));
        if (browser.isEmpty())
            GTEST_SKIP() << "chromium is not installed";
        QDir(scratch.path()).mkpath(QStringLiteral("lng"));
        QDir(scratch.path()).mkpath(QStringLiteral("profile"));
        ASSERT_TRUE(QFile::copy(sourcePath("/install/lng/scan.html"),
                                scratch.filePath(QStringLiteral("lng/scan.html"))));
    }

    // Row 0 holds the headings and sets the number of columns, so no later row may be longer. The
    // opener passed in just reports success, which keeps the report from being opened on the
    // desktop. The result is the report's path, empty if it was not written.
    QString writeReport(const QList<QStringList>& rows, qint32 view, const QString& caption)
    {
        ScanGrid grid;
        grid.reset(QList<int>(rows.value(0).size(), 1000));
        grid.setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grid.setText(r, c, rows[r][c]);
        const ScanReportInput input {scratch.filePath(QStringLiteral("lng")), caption, view,
                                     QDateTime(QDate(2026, 12, 17), QTime(10, 0, 0)), QLocale::c(), "Scan"};
        RecordingPrompts prompts;
        return WriteScanReport(input, grid, [](const QString&) { return true; }, prompts);
    }

    // The browser's output; empty when it did not finish.
    QByteArray runBrowser(const QStringList& arguments)
    {
        QProcess process;
        // Chromium refuses to run as root with its sandbox on, as is common in containers, hence
        // the switch.
        QStringList all {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                         QStringLiteral("--user-data-dir=") + scratch.filePath(QStringLiteral("profile"))};
        all += arguments;
        process.start(browser, all);
        // A browser that hangs is killed after 90 seconds, and the second wait lets the process
        // end before its QProcess is destroyed. A browser that fails to start takes the same path
        // and also gives an empty result.
        if (!process.waitForFinished(90000)) {
            process.kill();
            process.waitForFinished(5000);
            return {};
        }
        return process.readAllStandardOutput();
    }

    ScratchFolder scratch;
    QString browser;
};

TEST_F(ScanReportInBrowser, AVehicleTextStaysTextAndNeverBecomesAnElement)
{
    // If the first text became an element, its image would fail to load and the handler would set
    // the title to x. The title check below therefore catches the script running, even if the tag
    // were written in another form.
    const QString path = writeReport({{"DTC"}, {"<img src=x onerror=\"document.title='x'\">"}, {"P0171 & more"}},
                                     ScanViewId::Errors, "ERRORS");
    ASSERT_FALSE(path.isEmpty());
    const QString dom = QString::fromUtf8(runBrowser({QStringLiteral("--dump-dom"), QUrl::fromLocalFile(path).toString()}));
    ASSERT_FALSE(dom.isEmpty());
    // The quotes are plain here although the report writes them as &quot;, because a browser
    // turning its DOM back into HTML escapes only the ampersand and angle brackets in such text.
    EXPECT_TRUE(dom.contains("&lt;img src=x onerror=\"document.title='x'\"&gt;")) << dom.toStdString();
    EXPECT_FALSE(dom.contains("<img")) << "no img element";
    EXPECT_TRUE(dom.contains("<title>Scan report</title>")) << "the title was not changed";
    EXPECT_TRUE(dom.contains("P0171 &amp; more"));
}

TEST_F(ScanReportInBrowser, TheErrorsViewAsTheBrowserShowsIt)
{
    const QString path = writeReport({{"DTC"}, {"P0171 System too lean (bank 1)"},
                                      {"P0300 Random/multiple cylinder misfire detected"}},
                                     ScanViewId::Errors, "ERRORS");
    ASSERT_TRUE(QDir().mkpath(picturesPath("/scantool")));
    const QString shot = picturesPath("/scantool/scan_report_errors.png");
    // A picture left by an earlier run would otherwise pass the checks when the browser writes
    // none. The browser's output is not looked at; loading the image is the test of success.
    QFile::remove(shot);
    runBrowser({QStringLiteral("--screenshot=") + shot, QStringLiteral("--window-size=640,240"),
                QUrl::fromLocalFile(path).toString()});
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << "no screenshot";
    EXPECT_EQ(image.size(), QSize(640, 240));
    // The heading cell on its template colour, the table's first border just
    // above it, and under it two error rows: four borders down its column.
    const QPoint header = firstPixel(image, HeaderBack);
    ASSERT_GE(header.x(), 0) << "no heading cell";
    EXPECT_EQ(image.pixel(header.x(), header.y() - 1), CellBorder);
    // Three rows that share their borders show four lines: the top, two between rows and the
    // bottom. Separate borders for each cell would give six. The two pixels added keep the column
    // inside the cells, clear of the left border.
    EXPECT_EQ(bordersDown(image, header.x() + 2), 4);
}

} // namespace
