/*
 * Maps the direction flag to a named picture loaded through svgPicture.
 */
#include "ui/controls/arrow_picture.h"

#include "ui/pictures/svg_picture.h"

QPixmap arrowPicture(bool pointsRight)
{
    return svgPicture(pointsRight ? QStringLiteral("arrow_right") : QStringLiteral("arrow_left"));
}
