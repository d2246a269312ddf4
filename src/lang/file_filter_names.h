#pragma once

#include "lang/cls_lingue.h"

#include <QString>

// A file dialog's filter with the names of its entries ("Config Files",
// "All Files" ...) in the dictionary's current language, from the entries
// after "[FileDialogs]"; the patterns stay as they are. A name the
// dictionary does not hold stays English.
QString FileFilterInCurrentLanguage(const ClsLingue& dictionary, const QString& filter);
