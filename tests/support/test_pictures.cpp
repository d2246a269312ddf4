/*
 * Saves test images as PNG files, creating the area's folder on demand; the widget overload grabs
 * an image first. A failed folder or file gives false.
 */
#include "support/test_pictures.h"

#include "support/test_paths.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QWidget>

bool savePicture(const QImage& image, const QString& area, const QString& name)
{
    const QString folder = picturesPath(QLatin1Char('/') + area);
    return QDir().mkpath(folder) && image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool savePicture(QWidget& widget, const QString& area, const QString& name)
{
    return savePicture(widget.grab().toImage(), area, name);
}
