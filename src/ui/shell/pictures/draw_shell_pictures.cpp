// Draws the main window's pictures (connection states, home and stop
// buttons) into PNG files; the build turns them into Qt resources.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <cstdio>

namespace {

constexpr int StateSide = 32; // 480 twips

QImage blank(int side)
{
    // A new QImage has undefined pixels, so the fill is needed to get a transparent background.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The inset leaves room for the outline: at side 32 the circle ends at 30.5 and half the pen adds
// 0.75, which stays inside the image. The pen and brush remain set on the painter afterwards.
void disc(QPainter& p, int side, const QColor& fill)
{
    p.setPen(QPen(fill.darker(150), 1.5));
    p.setBrush(fill);
    p.drawEllipse(QRectF(1.5, 1.5, side - 3.0, side - 3.0));
}

// Frame i of the connecting animation: a ring with one bright segment
// travelling round it.
QImage connectingFrame(int frame)
{
    QImage image = blank(StateSide);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ring(5, 5, StateSide - 10.0, StateSide - 10.0);
    // Segment s starts at 80 - 72 * s degrees and runs 52 degrees clockwise, as the negative span
    // says. Segment 0 covers 80 to 28 and segment 1 covers 8 to -44, with 20 degrees between them
    // that the round caps partly fill. A rising frame number therefore moves the bright segment
    // clockwise.
    for (int s = 0; s < 5; ++s) {
        const bool lit = s == frame;
        p.setPen(QPen(lit ? QColor(255, 170, 0) : QColor(120, 120, 120), lit ? 5.0 : 3.5, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in 1/16 degree, counter-clockwise from three o'clock.
        p.drawArc(ring, (90 - s * 72 - 10) * 16, -52 * 16);
    }
    return image;
}

QImage offlinePicture()
{
    QImage image = blank(StateSide);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    disc(p, StateSide, QColor(200, 40, 40));
    p.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(22, 22));
    p.drawLine(QPointF(22, 10), QPointF(10, 22));
    return image;
}

QImage connectedPicture()
{
    QImage image = blank(StateSide);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    disc(p, StateSide, QColor(40, 170, 60));
    p.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(9, 16.5), QPointF(14, 21.5), QPointF(23, 11)}));
    return image;
}

QImage homePicture()
{
    const int side = 40;
    QImage image = blank(side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(200, 60, 40));
    // Later shapes cover earlier ones, so the order is roof, walls, door. Walls and door both end
    // at y 35.
    p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(20, 5), QPointF(36, 20)}));
    p.setBrush(QColor(240, 230, 200));
    p.drawRect(QRectF(9, 20, 22, 15));
    p.setBrush(QColor(120, 80, 40));
    p.drawRect(QRectF(17, 25, 6, 10));
    return image;
}

QImage stopPicture()
{
    QImage image = blank(StateSide);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // The half-step offset of 22.5 degrees gives the octagon flat sides at top, bottom, left
        // and right instead of corners.
        const double a = qDegreesToRadians(22.5 + 45.0 * i);
        octagon << QPointF(16 + 14.5 * qCos(a), 16 + 14.5 * qSin(a));
    }
    p.setPen(QPen(Qt::white, 2.0));
    p.setBrush(QColor(210, 30, 30));
    p.drawPolygon(octagon);
    p.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 16), QPointF(22, 16));
    return image;
}

bool save(const QImage& image, const QDir& folder, const QString& name)
{
    if (image.save(folder.filePath(name), "PNG"))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(name)));
    return false;
}

}

int main(int argc, char** argv)
{
    // Must be set before QGuiApplication is constructed, because that is when the platform plugin
    // is chosen. The offscreen one needs no display; a value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself with any missing parents, and succeeds when it already exists.
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    bool ok = true;
    // The save stands left of the &&, so the remaining pictures are still written after a failure
    // while ok stays false.
    for (int i = 0; i < 5; ++i)
        ok = save(connectingFrame(i), folder, QStringLiteral("state_%1.png").arg(i)) && ok;
    ok = save(offlinePicture(), folder, QStringLiteral("state_5.png")) && ok;
    ok = save(connectedPicture(), folder, QStringLiteral("state_6.png")) && ok;
    ok = save(homePicture(), folder, QStringLiteral("home.png")) && ok;
    ok = save(stopPicture(), folder, QStringLiteral("stop.png")) && ok;
    return ok ? 0 : 1;
}
