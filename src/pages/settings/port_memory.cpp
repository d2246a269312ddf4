#include "pages/settings/port_memory.h"

#include <QSaveFile>

bool WritePortMemory(const QString& path, const QString& portTag, QString* error)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(portTag.toLatin1() + "\r\n") >= 0 && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    return false;
}
