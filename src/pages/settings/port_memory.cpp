/*
 * Stores the tag as Latin-1 text and returns the save helper's result.
 */
#include "pages/settings/port_memory.h"

#include "base/file_helpers.h"

bool WritePortMemory(const QString& path, const QString& portTag, QString* error)
{
    return SaveFileBytes(path, portTag.toLatin1() + "\r\n", error);
}
