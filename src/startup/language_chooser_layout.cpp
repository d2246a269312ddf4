/*
 * Lays out the language options in two columns and ends the form 750 twips below the last one.
 */
#include "startup/language_chooser_layout.h"

LanguageChooserLayout layoutLanguageChooser(int languageCount, const QRect& option0)
{
    LanguageChooserLayout layout;
    for (int i = 0; i < languageCount; ++i) {
        QRect r = option0;
        // With the default rectangle, index 1 starts at left 240 + 3015 + 120 = 3375 and index 2
        // at top 360 + 420 + 120 = 900.
        if (i == 1)
            r.moveTo(option0.left() + option0.width() + 120, option0.top());
        else if (i >= 2 && i % 2 == 0)
            r.moveTo(option0.left(), layout.options.at(i - 2).top() + r.height() + 120);
        else if (i >= 3)
            r.moveTo(layout.options.at(1).left(), layout.options.at(i - 1).top());
        layout.options.append(r);
    }
    const QRect& last = layout.options.isEmpty() ? option0 : layout.options.last();
    layout.formHeight = last.top() + last.height() + 750;
    return layout;
}
