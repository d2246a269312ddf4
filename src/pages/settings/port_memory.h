#pragma once

#include <QString>

// Rewrites the port memory ("PortCom.ini") with one CR LF line: the chosen
// port's number, or an empty line to search all ports. Written through a
// temporary file so a cut-short write never leaves half a number behind.
bool WritePortMemory(const QString& path, const QString& portTag, QString* error = nullptr);
