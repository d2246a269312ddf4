/*
 * Paints the program's picture from the edition's title and version text, and scales that same
 * picture down for the icon, so the two match.
 */
#include "ui/startup/frm_bivalente.h"

#include "editions/edition.h"
#include "ui/startup/form_helpers.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

QPixmap FrmBivalentePicture(const Edition& edition)
{
    // The splash window's design size.
    QPixmap picture(twipsToPixels(5745), twipsToPixels(2370));
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, picture.height());
    sky.setColorAt(0.0, QColor(0x1E, 0x3C, 0x78));
    sky.setColorAt(1.0, QColor(0x77, 0x85, 0xAA));
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::white);
    QFont title(QStringLiteral("Sans Serif"), 26, QFont::Bold);
    p.setFont(title);
    // At a height of 158 pixels the title is centred in the top 119 and the version in the bottom
    // 79.
    p.drawText(picture.rect().adjusted(0, 0, 0, -picture.height() / 4), Qt::AlignCenter, edition.windowTitle);
    QFont small(QStringLiteral("Sans Serif"), 10);
    p.setFont(small);
    p.drawText(picture.rect().adjusted(0, picture.height() / 2, 0, 0), Qt::AlignCenter,
               edition.versionText.trimmed());
    return picture;
}

QIcon FrmBivalenteIcon(const Edition& edition)
{
    // Keeping the proportions makes the 383 by 158 picture about 64 by 26, not square.
    return QIcon(FrmBivalentePicture(edition).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
