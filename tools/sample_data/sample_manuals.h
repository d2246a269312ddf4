#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace sample_data {

// A sample manual of the install tree's pdf/ folder. Its file name holds the
// language's name, which the settings page's language filter looks for.
struct SampleManual {
    QString fileName;
    QString title;
    QStringList lines;
};

QList<SampleManual> sampleManuals();

// The manual as a one-page PDF written by QPdfWriter (a QGuiApplication must
// exist). The creation date is a fixed one, so that a run on the same fonts
// writes the same bytes.
QByteArray sampleManualPdf(const SampleManual& manual);

// Every sample manual by its path under install/.
QMap<QString, QByteArray> generateSampleManuals();

} // namespace sample_data
