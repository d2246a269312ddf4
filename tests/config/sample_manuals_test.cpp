/*
 * Checks the manuals in the install tree against the catalogue of sample manuals, by name and by
 * content, and then the PDF generator on its own. Titles are searched for as raw UTF-16 bytes, the
 * form in which they stand in the PDF.
 */
#include "sample_manuals.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace sample_data;

const QDir Manuals(sourcePath("/install/pdf"));

QByteArray utf16Title(const QString& title)
{
    QByteArray bytes;
    // Two bytes for each code unit, high byte first and without a byte order mark: 'A' becomes 00
    // 41.
    for (QChar c : title) {
        bytes.append(static_cast<char>(c.unicode() >> 8));
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return bytes;
}

// The fonts a PDF embeds are the machine's, so the shipped manuals are
// checked for their names and their content, not byte for byte.
TEST(SampleManuals, TheInstallTreeShipsExactlyTheGeneratedManuals)
{
    QStringList expected;
    for (const SampleManual& manual : sampleManuals())
        expected << manual.fileName;
    // Both lists are sorted the same way, so the order of the catalogue does not matter, while a
    // missing or an extra file does.
    expected.sort();
    QStringList shipped = Manuals.entryList(QDir::Files);
    shipped.sort();
    EXPECT_EQ(shipped, expected) << "run tools/sample_data's torvin_sample_data " << sourcePath().toStdString();

    for (const SampleManual& manual : sampleManuals()) {
        QFile file(Manuals.filePath(manual.fileName));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << manual.fileName.toStdString();
        const QByteArray pdf = file.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF-")) << manual.fileName.toStdString();
        // trimmed() drops the line end that may follow the end marker.
        EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF")) << manual.fileName.toStdString();
        EXPECT_TRUE(pdf.contains(utf16Title(manual.title))) << manual.fileName.toStdString();
        EXPECT_TRUE(pdf.contains("/CreationDate (D:20230309000000Z)")) << manual.fileName.toStdString();
    }
}

TEST(SampleManuals, OnePageWithTheTitleAndTheSameBytesOnTheSameFonts)
{
    const SampleManual manual = sampleManuals().first();
    const QByteArray pdf = sampleManualPdf(manual);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The line feed in the pattern keeps "/Type /Pages", the page tree node, out of the count.
    EXPECT_EQ(pdf.count("/Type /Page\n"), 1);
    EXPECT_TRUE(pdf.contains(utf16Title(manual.title)));
    // A second run must give the same bytes, so nothing that changes between runs, such as the
    // current time, may get into the PDF.
    EXPECT_EQ(sampleManualPdf(manual), pdf);
}

} // namespace
