#include "ui/menu/menu_pictures.h"

#include "ui/pictures/svg_picture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <array>

QPixmap menuButtonPixmap(int index)
{
    // Each section's normal and hover look, the alert looks after diagnosis
    // and ECU, the exit, the parameters' sensor-discrepancy look.
    constexpr std::array<const char*, 19> Names {
        "menu_parameters", "menu_parameters_hover", "menu_monitor", "menu_monitor_hover", "menu_autotuning",
        "menu_autotuning_hover", "menu_diagnosis", "menu_diagnosis_hover", "menu_diagnosis_alert", "menu_advanced",
        "menu_advanced_hover", "menu_configurations", "menu_configurations_hover", "menu_ecu", "menu_ecu_hover",
        "menu_ecu_alert", "menu_exit", "menu_exit_hover", "menu_parameters_discrepancy",
    };
    if (index < 0 || index >= int(Names.size()))
        return QPixmap();
    return svgPicture(QLatin1String(Names[std::size_t(index)]));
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
