/*
 * Holds one QTranslator and swaps Qt's base catalogue in it: a change of language first takes the
 * old catalogue out of the application, then loads and installs the new one, and the destructor
 * takes out whatever is still installed.
 */
#include "lang/qt_translations.h"

#include "lang/cls_lingue.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTranslator>

QtTranslations::QtTranslations() : translator_(std::make_unique<QTranslator>()) {}

QtTranslations::~QtTranslations()
{
    if (installed_)
        QCoreApplication::removeTranslator(translator_.get());
}

bool QtTranslations::use(const QString& languageCode)
{
    if (installed_)
        QCoreApplication::removeTranslator(translator_.get());
    // Cleared before the early returns, so that after a failed load the destructor does not remove
    // the translator again.
    installed_ = false;
    const QString code = languageCode.trimmed().toLower();
    // A code is a plain name: it must not lead the file name elsewhere.
    static const QRegularExpression plainName(QStringLiteral("^[a-z_]+$"));
    if (!plainName.match(code).hasMatch())
        return false;
    if (!translator_->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed_ = QCoreApplication::installTranslator(translator_.get());
    return installed_;
}

bool QtTranslations::useCurrentLanguage(const ClsLingue& dictionary)
{
    return use(dictionary.Sigla(dictionary.IdLingua()));
}
