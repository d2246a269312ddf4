// Writes the generated files of the sample install tree, the sample manuals
// among them, into <source>/install.
//   torvin_sample_data <source dir>
#include "sample_files.h"
#include "sample_manuals.h"

#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    // The manuals are drawn without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is picked while this object is constructed, so the variable has to be
    // set before it; a value already in the environment is kept.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: torvin_sample_data <source dir>\n");
        return 2;
    }
    const QString sourceDir = QString::fromLocal8Bit(argv[1]);
    QString error;
    // All contents are built in memory before the write loop starts, so an error here ends the run
    // before this loop has replaced any file.
    auto files = sample_data::generateSampleFiles(sourceDir, &error);
    if (!files) {
        std::fprintf(stderr, "torvin_sample_data: %s\n", qPrintable(error));
        return 1;
    }
    // The manuals join the same map, so one loop writes both kinds; if a path is in both, the
    // manual's bytes replace the earlier ones.
    files->insert(sample_data::generateSampleManuals());
    const QDir install(QDir(sourceDir).filePath(QStringLiteral("install")));
    for (auto it = files->cbegin(); it != files->cend(); ++it) {
        const QString path = install.filePath(it.key());
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size() || !file.commit()) {
            std::fprintf(stderr, "torvin_sample_data: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(it.key()));
    }
    return 0;
}
