#include "ui/looks/looks.h"

#include <QFile>
#include <QWidget>

// The resource sits in a static library, where nothing else would pull it
// in; registering it again is harmless.
static void registerLooks() { Q_INIT_RESOURCE(looks); }

namespace {

const char* lookName(Look look)
{
    switch (look) {
    case Look::SettingsList: return "settingsList";
    case Look::PlainList: return "plainList";
    case Look::WhiteBox: return "whiteBox";
    case Look::ClearBoldBox: return "clearBoldBox";
    }
    return "";
}

const QString& lookSheet()
{
    static const QString sheet = [] {
        registerLooks();
        QFile file(QStringLiteral(":/looks/looks.qss"));
        return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return sheet;
}

} // namespace

void giveLook(QWidget& control, Look look)
{
    control.setProperty("look", QLatin1String(lookName(look)));
    control.setStyleSheet(lookSheet());
}
