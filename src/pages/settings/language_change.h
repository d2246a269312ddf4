#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct CoreContext;

// Where a language change starts: the language bar's flags (and its font
// button), or the settings page's language options.
enum class LanguageChangeOrigin { LanguageBar, SettingsPage };

// Re-runs the fixed list of text loaders in its order. Started from the
// settings page, that page's own loader runs first and the bar's takes its
// place further down.
void ReloadFormTexts(CoreContext& state, LanguageChangeOrigin origin);

// Stores the new language (it is the next start's as well), reloads every
// form's texts, selects the current page again and refilters the manuals.
void RunLanguageChange(CoreContext& state, qint16 language, LanguageChangeOrigin origin);

// The chosen face name and character set of the font dialog: stored in the
// font file and read back into the program font; then, chosen or cancelled,
// every form's texts are reloaded in the current language so the font holds.
struct ChosenFont {
    QString faceName;
    quint8 charset = 0;
};
void ApplyFontChoice(CoreContext& state, const std::optional<ChosenFont>& chosen);
