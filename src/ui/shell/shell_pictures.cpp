#include "ui/shell/shell_pictures.h"

#include <QString>

QPixmap connectionStatePicture(int index)
{
    return QPixmap(QStringLiteral(":/shell/state_%1.png").arg(index));
}

QPixmap homeButtonPicture()
{
    return QPixmap(QStringLiteral(":/shell/home.png"));
}

QPixmap stopButtonPicture()
{
    return QPixmap(QStringLiteral(":/shell/stop.png"));
}
