/*
 * Recolours a progress bar through a copy of its palette, so the colour roles not named here keep
 * their values.
 */
#include "ui/controls/progress_colors.h"

#include "ui/controls/windows_color.h"

#include <QPalette>
#include <QProgressBar>

void SetProgressBarColor(QProgressBar& bar, quint32 colour)
{
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Highlight, fromWindowsColor(colour));
    bar.setPalette(palette);
}

void SetProgressBackColor(QProgressBar& bar, quint32 colour)
{
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Base, fromWindowsColor(colour));
    // Both roles are set because styles differ in which one they paint.
    palette.setColor(QPalette::Window, fromWindowsColor(colour));
    bar.setPalette(palette);
}
