#include "ui/pictures/svg_picture.h"

#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

// The resources sit in a static library, where nothing else would pull
// them in; registering them again is harmless.
static void registerPictures() { Q_INIT_RESOURCE(pictures); }

namespace {

QPixmap render(const QString& name)
{
    registerPictures();
    QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
    if (!renderer.isValid())
        return QPixmap();
    QPixmap picture(renderer.defaultSize());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    renderer.render(&painter);
    return picture;
}

}

QPixmap svgPicture(const QString& name)
{
    const QString key = QStringLiteral("svg:") + name;
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = render(name);
    if (!picture.isNull())
        QPixmapCache::insert(key, picture);
    return picture;
}
