#include "ui/dashboard/dashboard_pictures.h"
#include "forms/forms.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

void drawCloud(QPainter& p, QPointF centre, double size)
{
    QRadialGradient glow(centre, size);
    glow.setColorAt(0, QColor(255, 255, 255, 230));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    for (const QPointF& offset : {QPointF(0, 0), QPointF(size * 0.8, size * 0.15), QPointF(-size * 0.7, size * 0.2),
                                  QPointF(size * 0.3, -size * 0.35)})
        p.drawEllipse(centre + offset, size, size * 0.6);
}

QImage sky(QSize size, bool mirrored)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient down(0, 0, 0, size.height());
    down.setColorAt(0, QColor(150, 195, 235));
    down.setColorAt(1, QColor(215, 225, 235));
    p.fillRect(image.rect(), down);
    const double w = size.width();
    const double h = size.height();
    const double scale = std::min(h / 974.0 * 4, 1.0);
    for (const QPointF& at : {QPointF(0.08, 0.18), QPointF(0.22, 0.1), QPointF(0.15, 0.35), QPointF(0.33, 0.25)}) {
        drawCloud(p, QPointF(at.x() * w, at.y() * h * (mirrored ? 2.5 : 1)), 90 * scale);
        if (mirrored)
            drawCloud(p, QPointF((1 - at.x()) * w * 0.66, at.y() * h * 2.5), 90 * scale);
    }
    // Fades into the grey of the forms.
    QLinearGradient right(mirrored ? w * 0.66 : w * 0.3, 0, w, 0);
    right.setColorAt(0, QColor(221, 221, 221, 0));
    right.setColorAt(1, QColor(221, 221, 221, 255));
    p.fillRect(image.rect(), right);
    if (!mirrored) {
        QLinearGradient bottom(0, h * 0.35, 0, h);
        bottom.setColorAt(0, QColor(221, 221, 221, 0));
        bottom.setColorAt(1, QColor(221, 221, 221, 255));
        p.fillRect(image.rect(), bottom);
    }
    return image;
}

} // namespace

QImage homeBackgroundPicture()
{
    static const QImage picture = sky(QSize(1777, 974), false);
    return picture;
}

QImage stripBackgroundPicture()
{
    static const QImage picture = sky(QSize(1777, 175), true);
    return picture;
}

QImage switchPanelTexture()
{
    static const QImage picture = [] {
        QImage image(300, 150, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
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
