#pragma once

#include "lang/cls_lingue.h"
#include "lang/qt_translations.h"

#include <QString>
#include <QtGlobal>

// The language dictionary and the font settings.
struct LanguageData {
    ClsLingue LanguageDictionary;
    // The font every form uses; nothing is applied while the name is empty.
    QString FontName;
    quint8 FontCharset = 0;
    // Qt's own texts in the current language.
    QtTranslations QtTexts;
};
