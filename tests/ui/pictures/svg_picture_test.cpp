/*
 * Checks the SVG pictures from both sides: each .svg file in the picture folder must be named in
 * pictures.qrc, and each name there must load as a pixmap of the size its file declares, with at
 * least one pixel that is not fully transparent. The names and sizes are read from the source tree
 * at run time, while svgPicture supplies the picture under test.
 */
#include "support/test_paths.h"
#include "ui/pictures/svg_picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

const QString PictureFolder = QStringLiteral("/src/ui/pictures");

QStringList resourceNames()
{
    QFile qrc(sourcePath(PictureFolder + QStringLiteral("/pictures.qrc")));
    if (!qrc.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    // The capture ends before the suffix, so an entry for gear.svg yields gear, the form
    // svgPicture takes.
    const QRegularExpression file(QStringLiteral("<file>([^<]+)\\.svg</file>"));
    for (auto m = file.globalMatch(QString::fromUtf8(qrc.readAll())); m.hasNext();)
        names.append(m.next().captured(1));
    return names;
}

// The size the file itself declares on its root element.
QSize declaredSize(const QString& name)
{
    QFile svg(sourcePath(PictureFolder + QLatin1Char('/') + name + QStringLiteral(".svg")));
    if (!svg.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&svg);
    xml.readNextStartElement();
    // toInt gives 0 for a missing width or one with a unit, such as 16px, so the size is empty and
    // the caller's isEmpty check fails.
    return QSize(xml.attributes().value(QStringLiteral("width")).toInt(),
                 xml.attributes().value(QStringLiteral("height")).toInt());
}

bool drawsSomething(const QPixmap& picture)
{
    const QImage image = picture.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

}

TEST(SvgPicture, EveryPictureFileIsCompiledIn)
{
    const QStringList listed = resourceNames();
    const QStringList files = QDir(sourcePath(PictureFolder)).entryList({QStringLiteral("*.svg")}, QDir::Files);
    // An empty listing would let the loop pass without checking one file.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files)
        EXPECT_TRUE(listed.contains(file.chopped(4))) << file.toStdString() << " is missing from pictures.qrc";
}

TEST(SvgPicture, EveryCompiledPictureDrawsAtItsOwnSize)
{
    const QStringList names = resourceNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const QPixmap picture = svgPicture(name);
        const QSize size = declaredSize(name);
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_FALSE(size.isEmpty()) << name.toStdString();
        EXPECT_EQ(picture.size(), size) << name.toStdString();
        EXPECT_TRUE(drawsSomething(picture)) << name.toStdString();
    }
    EXPECT_TRUE(svgPicture(QStringLiteral("no_such_picture")).isNull());
}
