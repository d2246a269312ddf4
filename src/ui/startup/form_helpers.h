#pragma once

#include <QString>
#include <QtGlobal>

class QWidget;
struct WindowsVersionRecord;

// Design sizes are in twips: 15 twips are one pixel at 96 dpi.
int twipsToPixels(int twips);

// Gives every control of the form the font name; nothing when the name is
// empty or the character set lies outside 0..255. Qt fonts carry no
// character set, so only the name changes. The texts fitted before are
// fitted again.
void ApplyFontToForm(QWidget& form, int charset, const QString& fontName);
// -1 keeps the window above all others, any other flag takes that away; the
// window keeps its place and size.
void SetTopmost(QWidget& window, qint16 flag);
// SetTopmost, except on the old systems.
void MakeTopmostOnNt(QWidget& form, qint16 flag, const WindowsVersionRecord& system);
