#pragma once

#include <QList>
#include <QRect>

// Places the language chooser's options in two columns, even indices left
// and odd right, each row 120 twips below the last; all in twips.
inline constexpr QRect LanguageOption0Twips {240, 360, 3015, 420};

struct LanguageChooserLayout {
    QList<QRect> options;
    int formHeight = 0;
};

LanguageChooserLayout layoutLanguageChooser(int languageCount, const QRect& option0 = LanguageOption0Twips);
