#pragma once

#include <QColor>
#include <QtGlobal>

// A colour given as the Windows value &H00BBGGRR (red in the low byte).
inline QColor fromWindowsColor(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

inline quint32 toWindowsColor(const QColor& colour)
{
    return quint32(colour.red()) | (quint32(colour.green()) << 8) | (quint32(colour.blue()) << 16);
}

// The shell forms' background and the border of their outline frame.
inline constexpr quint32 ShellFormBackColor = 0xDDDDDD;
inline constexpr quint32 ShellFormBorderColor = 0x999999;
