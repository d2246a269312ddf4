#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Writes the sample firmware images, their flash-region files and the
// built-in images from the sample identities, so the images can never
// disagree with the simulated ECU. The program only reads these files.
namespace firmware_images {

struct GeneratedFile {
    QString path; // relative to the source tree
    QByteArray content;
};

// Plain S-record text of the image of one hardware generation (0, 1, 2).
QByteArray plainImage(int generation);
// The one-region file both region files hold.
QByteArray flashRegionFile();
// The image in the built-in form: each line stored scrambled, CR LF after each.
QByteArray builtInImage(int generation);

// Every file the tool writes, with its place in the source tree.
QList<GeneratedFile> generatedFiles();

} // namespace firmware_images
