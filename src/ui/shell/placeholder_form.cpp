/*
 * Fills its area with the shell background and outlines it just inside the edge; the object name
 * tells the instances apart.
 */
#include "ui/shell/placeholder_form.h"

#include "ui/controls/windows_color.h"

#include <QPainter>

PlaceholderForm::PlaceholderForm(const QString& formName, QWidget* parent) : QWidget(parent)
{
    setObjectName(formName);
}

void PlaceholderForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), fromWindowsColor(ShellFormBackColor));
    p.setPen(QPen(fromWindowsColor(ShellFormBorderColor), 3));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
}
