/*
 * Draws the sample manuals as small PDFs in memory and hands them out by path. sampleManuals holds
 * the texts, sampleManualPdf paints one of them into a buffer, and generateSampleManuals runs it
 * over the list. Painting must be over before the buffer is read, and the creation date is
 * overwritten last, on the finished bytes.
 */
#include "sample_manuals.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace sample_data {
namespace {

// At 72 dots an inch one drawing unit is one point, so Margin and the line steps are in points.
constexpr int Resolution = 72; // points
constexpr int Margin = 48;

// Keeps every object's offset: only a date of the same length is put in.
QByteArray withFixedCreationDate(QByteArray pdf)
{
    // Matches 33 characters, the length of the fixed entry, so the swap moves no byte behind it.
    static const QRegularExpression date(QStringLiteral("/CreationDate \\(D:[0-9]{14}Z\\)"));
    const QByteArray fixed = "/CreationDate (D:20230309000000Z)";
    // Latin-1 turns each byte into one character, so the match position is also the byte offset.
    // Only the first 1024 bytes are searched; without a match the PDF is returned unchanged.
    const QRegularExpressionMatch found = date.match(QString::fromLatin1(pdf.left(1024)));
    if (found.hasMatch() && found.capturedLength() == fixed.size())
        pdf.replace(found.capturedStart(), found.capturedLength(), fixed);
    return pdf;
}

} // namespace

QList<SampleManual> sampleManuals()
{
    return {
        {QStringLiteral("Manual_English.pdf"), QStringLiteral("TORVIN workshop tool - sample manual"),
         {QStringLiteral("This sample manual stands in for the installer's manual."),
          QStringLiteral("Connect the PC to the ECU, start the program and wait for the"),
          QStringLiteral("connection box to show the ECU online.")}},
        {QStringLiteral("Handbuch_Deutsch.pdf"), QStringLiteral("TORVIN Werkstattprogramm - Beispielhandbuch"),
         {QStringLiteral("Dieses Beispielhandbuch steht für das Handbuch des Einbauers."),
          QStringLiteral("Den PC mit dem Steuergerät verbinden, das Programm starten und"),
          QStringLiteral("warten, bis das Verbindungsfeld das Steuergerät online zeigt.")}},
    };
}

QByteArray sampleManualPdf(const SampleManual& manual)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // This inner scope ends the painter first and the writer after it, which completes the PDF
        // in the buffer before it is read below.
        QPdfWriter writer(&buffer);
        writer.setTitle(manual.title);
        writer.setCreator(QStringLiteral("torvin_sample_data"));
        writer.setPageSize(QPageSize(QPageSize::A5));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(Resolution);
        // One face only: each further font embedded would come in the
        // order of a hash, a different one on every run.
        QPainter painter(&writer);
        QFont font(QStringLiteral("Arial"), 16);
        painter.setFont(font);
        // y is the text's baseline: the title sits at 48, the lines at 84, 102 and 120.
        int y = Margin;
        painter.drawText(Margin, y, manual.title);
        font.setPointSize(11);
        painter.setFont(font);
        y += 36;
        for (const QString& line : manual.lines) {
            painter.drawText(Margin, y, line);
            y += 18;
        }
    }
    return withFixedCreationDate(buffer.data());
}

QMap<QString, QByteArray> generateSampleManuals()
{
    QMap<QString, QByteArray> files;
    for (const SampleManual& manual : sampleManuals())
        files.insert(QStringLiteral("pdf/") + manual.fileName, sampleManualPdf(manual));
    return files;
}

} // namespace sample_data
