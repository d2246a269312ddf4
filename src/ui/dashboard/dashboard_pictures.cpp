/*
 * Supplies the pictures of the dashboard forms, two from SVG pictures and two painted pixel by
 * pixel or with a painter. Each is built on the first call, kept in a function's static variable,
 * and handed out as a copy that shares its pixels. The first call needs a running QGuiApplication,
 * since pixmaps and text drawing depend on it.
 */
#include "ui/dashboard/dashboard_pictures.h"
#include "forms/forms.h"

#include "ui/pictures/svg_picture.h"

#include <QPainter>

// The two skies are large: each is drawn once and kept, whatever the pixmap
// cache lets go of.
QPixmap homeBackgroundPicture()
{
    static const QPixmap picture = svgPicture(QStringLiteral("home_sky"));
    return picture;
}

QPixmap stripBackgroundPicture()
{
    static const QPixmap picture = svgPicture(QStringLiteral("strip_sky"));
    return picture;
}

QImage switchPanelTexture()
{
    static const QImage picture = [] {
        QImage image(300, 150, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // The grain is 0 to 8, so no channel exceeds 228, and it depends on the position
                // only, which gives the same texture on every run. At x = 1, y = 1 it is (20 ^ 1)
                // % 9 = 21 % 9 = 3, hence the colour 199, 209, 223.
                const int grain = ((x * 7 + y * 13) ^ (x * y)) % 9;
                image.setPixel(x, y, qRgb(196 + grain, 206 + grain, 220 + grain));
            }
        return image;
    }();
    return picture;
}

QImage switchFacePicture()
{
    static const QImage picture = [] {
        QImage image(77, 73, QImage::Format_RGB32);
        image.fill(QColor(40, 40, 44));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(90, 90, 96), 2));
        p.setBrush(QColor(30, 30, 34));
        // Set in by one pixel, half the pen's width, so the outline ends exactly at the edges of
        // the 77 x 73 image.
        p.drawRoundedRect(QRectF(1, 1, 75, 71), 8, 8);
        const QColor symbol(200, 200, 200);
        p.setPen(QPen(symbol, 1.5));
        p.setBrush(Qt::NoBrush);
        // fuel pump, top left
        p.drawRect(QRectF(10, 10, 8, 12));
        p.drawLine(QPointF(18, 13), QPointF(22, 16));
        p.drawLine(QPointF(22, 16), QPointF(22, 22));
        // engine over CHECK, top right
        p.drawRect(QRectF(54, 9, 12, 8));
        QFont small(QStringLiteral("Arial"));
        // A size in pixels keeps the lettering in proportion to the image at any screen
        // resolution.
        small.setPixelSize(7);
        small.setBold(true);
        p.setFont(small);
        p.drawText(QRectF(47, 18, 26, 8), Qt::AlignCenter, QStringLiteral("CHECK"));
        // the push button
        p.setBrush(QColor(70, 70, 76));
        p.setPen(QPen(QColor(140, 140, 146), 1.5));
        p.drawRoundedRect(QRectF(26, 24, 25, 22), 3, 3);
        // R and four rising level bars along the bottom
        p.setPen(symbol);
        p.drawText(QRectF(9, 54, 10, 10), Qt::AlignCenter, QStringLiteral("R"));
        p.setPen(Qt::NoPen);
        p.setBrush(symbol);
        for (int k = 0; k < 4; ++k) {
            // Heights run 4, 7, 10, 13. Subtracting each from 64 puts all the bars on one base
            // line; the last one spans x 63 to 71 and y 51 to 64.
            const double barHeight = 4 + 3 * k;
            p.drawRect(QRectF(24 + 13 * k, 64 - barHeight, 8, barHeight));
        }
        // dots where the LEDs sit
        p.setBrush(QColor(110, 110, 110));
        for (const QPointF& dot : {QPointF(13, 6), QPointF(61, 6), QPointF(13, 68), QPointF(28, 68), QPointF(41, 68),
                                   QPointF(54, 68), QPointF(67, 68)})
            p.drawEllipse(dot, 1.2, 1.2);
        return image;
    }();
    return picture;
}
