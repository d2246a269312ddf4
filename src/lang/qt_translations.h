#pragma once

#include <QString>

#include <memory>

class ClsLingue;
class QTranslator;

// Qt's own texts (the buttons and captions of its font and file dialogs) in
// the program's language. Installed in the application while this lives.
class QtTranslations {
public:
    QtTranslations();
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // Replaces what is installed by Qt's translation for the language code
    // (the dictionary's "EN", "DE", ...). An unknown code or a missing
    // translation leaves Qt's English texts; false then.
    bool use(const QString& languageCode);
    // The same for the dictionary's current language.
    bool useCurrentLanguage(const ClsLingue& dictionary);

private:
    std::unique_ptr<QTranslator> translator_;
    bool installed_ = false;
};
