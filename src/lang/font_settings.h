#pragma once

#include "lang/cls_lingue.h"
#include "lang/language_data.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// "font.con": line 1 the font name, line 2 a blank and the character set.
// Both are read as comma-delimited fields.

// The system's message-box font: face name and character set, or false.
// The user interface supplies it; the core knows no fonts.
using SystemMessageFont = std::function<bool(QString& name, quint8& charset)>;

// Sets FontName and FontCharset from the file; when it is missing and no font
// is in force yet, from the system's message font, then writes the file.
void LoadFontSettings(const QString& path, LanguageData& language, const SystemMessageFont& systemFont);
// Rewrites the file; nothing for an empty name. False when it cannot be written.
bool SaveFontSettings(const QString& path, const QString& name, quint8 charset);

// The characters up to the first zero byte.
QString ZeroTerminatedBytesToText(const QByteArray& bytes);

// Full path of the language's icon (the entry after "[START_ICONA]" in that
// language, in the icon folder), or "" when there is none or it is missing.
QString GetLanguageIconPath(const ClsLingue& dictionary, int language, const QString& iconFolder);

// The comma-delimited fields of a text: leading blanks skipped, a field ends
// at a comma or a line end, a field in double quotes may hold commas.
QStringList readDelimitedFields(const QString& text);
