/*
 * Checks that QtTranslations switches Qt's own texts by language code and that the switch ends
 * with the object's life. The visible text of one known Qt string serves as the probe.
 */
#include "lang/qt_translations.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {
// Looks the text up anew on each call, so it shows the translation in force at that moment.
QString cancel() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }
}

TEST(QtTranslations, FollowTheLanguageCodeAndGoWithTheirHolder)
{
    {
        QtTranslations texts;
        EXPECT_TRUE(texts.use(QStringLiteral("DE")));
        EXPECT_EQ(cancel(), QStringLiteral("Abbrechen"));
        EXPECT_TRUE(texts.use(QStringLiteral("fr")));
        EXPECT_EQ(cancel(), QStringLiteral("Annuler"));
        // An unknown code puts Qt back to English.
        EXPECT_FALSE(texts.use(QStringLiteral("XX")));
        EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
        // Loads German again so that the end of the scope has a translation to take away; after
        // the failed "XX" the text was English anyway.
        EXPECT_TRUE(texts.use(QStringLiteral("DE")));
    }
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

TEST(QtTranslations, ACodeIsNeverAPath)
{
    QtTranslations texts;
    // Codes that would point at a file if they were pasted into a path must be refused, and the
    // text stays English.
    for (const char* code : {"", "../de", "/usr/share/qt6/translations/qtbase_de", "de.qm"})
        EXPECT_FALSE(texts.use(QString::fromLatin1(code))) << code;
    EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}
