#include "ui/menu/menu_pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <array>

namespace {

constexpr int PictureSide = 48;

enum class Look { Normal, Hover, Alert, Discrepancy };

struct PictureSpec {
    const char* symbol;
    Look look;
};

// The nineteen pictures in their table order: each section's normal and hover
// look, the alert looks after diagnosis and ECU, the exit, the discrepancy.
constexpr std::array<PictureSpec, 19> Specs {{
    {"P", Look::Normal}, {"P", Look::Hover}, {"M", Look::Normal}, {"M", Look::Hover},
    {"A", Look::Normal}, {"A", Look::Hover}, {"D", Look::Normal}, {"D", Look::Hover},
    {"D", Look::Alert},  {"+", Look::Normal}, {"+", Look::Hover}, {"C", Look::Normal},
    {"C", Look::Hover},  {"E", Look::Normal}, {"E", Look::Hover}, {"E", Look::Alert},
    {"X", Look::Normal}, {"X", Look::Hover},  {"P", Look::Discrepancy},
}};

QColor faceColour(Look look)
{
    switch (look) {
    case Look::Hover: return QColor(90, 170, 250);
    case Look::Alert: return QColor(230, 40, 40);
    case Look::Discrepancy: return QColor(250, 170, 20);
    case Look::Normal: break;
    }
    return QColor(40, 90, 170);
}

QPixmap roundPicture(const QString& symbol, const QColor& face)
{
    QPixmap picture(PictureSide, PictureSide);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shade(PictureSide * 0.35, PictureSide * 0.3, PictureSide * 0.7);
    shade.setColorAt(0.0, face.lighter(160));
    shade.setColorAt(1.0, face.darker(130));
    p.setBrush(shade);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(QRectF(2, 2, PictureSide - 4, PictureSide - 4));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(PictureSide / 2);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(picture.rect(), Qt::AlignCenter, symbol);
    return picture;
}

}

QPixmap menuButtonPixmap(int index)
{
    static std::array<QPixmap, Specs.size()> cache;
    if (index < 0 || index >= int(Specs.size()))
        return QPixmap();
    QPixmap& picture = cache[std::size_t(index)];
    if (picture.isNull())
        picture = roundPicture(QString::fromLatin1(Specs[std::size_t(index)].symbol),
                               faceColour(Specs[std::size_t(index)].look));
    return picture;
}

QPixmap startMenuBackground(const QString& programTitle)
{
    // 12000 x 7005 twips at 15 twips a pixel.
    QPixmap background(800, 467);
    QPainter p(&background);
    QLinearGradient sky(0, 0, 0, background.height());
    sky.setColorAt(0.0, QColor(151, 165, 202));
    sky.setColorAt(1.0, QColor(230, 234, 244));
    p.fillRect(background.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(30, 50, 110));
    // The logo stands in the area the login gesture listens on.
    p.drawText(QRect(20, 20, 360, 110), Qt::AlignLeft | Qt::AlignVCenter, programTitle);
    return background;
}

QPixmap actionPicture(const QString& symbol)
{
    return roundPicture(symbol, QColor(60, 120, 60));
}
