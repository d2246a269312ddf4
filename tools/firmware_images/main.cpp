// Writes the sample firmware images, region files and built-in images into
// the source tree:  torvin_firmware_images <source-dir>
#include "firmware_image_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: torvin_firmware_images <source-dir>\n");
        return 2;
    }
    // QDir::filePath returns an absolute argument unchanged, so the generated paths have to be
    // relative to land under this root.
    const QDir root(QString::fromLocal8Bit(argv[1]));
    for (const auto& file : firmware_images::generatedFiles()) {
        const QString path = root.filePath(file.path);
        QDir().mkpath(QFileInfo(path).path());
        // QSaveFile writes to a temporary file and takes the real name at commit, so a failed
        // write leaves an existing image as it was.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.content) != file.content.size() || !out.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
