/*
 * Maps the window's pictures to SVG names: 5 and 6 have fixed ones, while another index such as 2
 * gives connecting_2.
 */
#include "ui/shell/shell_pictures.h"

#include "ui/pictures/svg_picture.h"

QPixmap connectionStatePicture(int index)
{
    if (index == 5)
        return svgPicture(QStringLiteral("offline"));
    if (index == 6)
        return svgPicture(QStringLiteral("connected"));
    return svgPicture(QStringLiteral("connecting_%1").arg(index));
}

QPixmap homeButtonPicture()
{
    return svgPicture(QStringLiteral("home"));
}

QPixmap stopButtonPicture()
{
    return svgPicture(QStringLiteral("stop"));
}
