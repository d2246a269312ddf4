/*
 * Checks how a font name and charset travel between font.con and LanguageData, and how a
 * language's icon entry becomes a picture path. The fixture's scratch folder holds the files, so a
 * test writes raw bytes, calls the loader or saver, and compares either the fields or the bytes
 * left on disk. Fields are preset to recognisable values where a test must tell "left alone" from
 * "read". Two tests also hold the folder immutable during a save, one of them with a file size
 * limit as well, and both guards must end before the next normal save. The icon tests set both
 * dictionary paths before LoadDizionario, which takes no arguments of its own.
 */
#include "lang/font_settings.h"

#include "lang_test_files.h"
#include "support/real_failures.h"

namespace {

using FontSettingsTest = LangFileTest;

// Builds a font source that reports a fixed answer. The lambda copies name, charset and the
// pointer, so it may outlive this call, but the counter behind calls must live as long as the
// lambda is used.
SystemMessageFont systemFont(const QString& name, quint8 charset, int* calls = nullptr)
{
    return [=](QString& n, quint8& c) {
        if (calls)
            ++*calls;
        n = name;
        c = charset;
        return true;
    };
}

TEST_F(FontSettingsTest, MissingFileTakesTheSystemFontAndWritesIt)
{
    LanguageData lang;
    const QString path = dir.filePath(QStringLiteral("font.con"));
    LoadFontSettings(path, lang, systemFont(QStringLiteral("DejaVu Sans"), 0));
    EXPECT_EQ(lang.FontName, QStringLiteral("DejaVu Sans"));
    // The file has two CRLF lines, and the charset line starts with a space.
    EXPECT_EQ(read(QStringLiteral("font.con")), QByteArray("DejaVu Sans\r\n 0\r\n"));

    LanguageData reread;
    // The empty source leaves the file as the one place the font can come from, so this proves
    // that what was written can be read back.
    LoadFontSettings(path, reread, {});
    EXPECT_EQ(reread.FontName, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(reread.FontCharset, 0);
}

// A font name already set wins over the system font: the source is not even called, and no file
// appears.
TEST_F(FontSettingsTest, MissingFileKeepsAFontInForce)
{
    LanguageData lang;
    lang.FontName = QStringLiteral("Kept");
    int calls = 0;
    LoadFontSettings(dir.filePath(QStringLiteral("font.con")), lang, systemFont(QStringLiteral("Other"), 1, &calls));
    EXPECT_EQ(lang.FontName, QStringLiteral("Kept"));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(read(QStringLiteral("font.con")), QByteArray("<missing>"));
}

// One file content with the fields expected after loading. An expected "Before" or 7 is the test's
// preset and means the file did not change that field.
struct FontFileCase {
    QByteArray content;
    QString name;
    quint8 charset;
};

class FontFileTest : public FontSettingsTest, public ::testing::WithParamInterface<FontFileCase> {};

TEST_P(FontFileTest, ReadsFields)
{
    LanguageData lang;
    lang.FontName = QStringLiteral("Before");
    lang.FontCharset = 7;
    LoadFontSettings(write(QStringLiteral("font.con"), GetParam().content), lang, {});
    EXPECT_EQ(lang.FontName, GetParam().name);
    EXPECT_EQ(lang.FontCharset, GetParam().charset);
}

// Each field stands or falls alone: a bad charset does not undo a good name, nor an empty name a
// good charset. 300 does not fit a quint8 and is refused rather than cut to 44. In the unquoted
// comma case the charset stays 7 although the second line holds 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, FontFileTest,
    ::testing::Values(FontFileCase {"Arial\r\n 161\r\n", "Arial", 161},
                      FontFileCase {"Arial, Bold\r\n 0\r\n", "Arial", 7},      // a comma ends the name
                      FontFileCase {"\"Arial, Bold\"\r\n 0\r\n", "Arial, Bold", 0},
                      FontFileCase {"\r\n 3\r\n", "Before", 3},              // empty name line
                      FontFileCase {"Tahoma\r\n 300\r\n", "Tahoma", 7},      // charset out of range
                      FontFileCase {"Tahoma\r\n", "Tahoma", 7},              // no second line
                      FontFileCase {"  Verdana  \r\n x\r\n", "Verdana", 7}));

TEST_F(FontSettingsTest, SavingAnEmptyNameDoesNothing)
{
    EXPECT_TRUE(SaveFontSettings(dir.filePath(QStringLiteral("font.con")), QString(), 0));
    EXPECT_EQ(read(QStringLiteral("font.con")), QByteArray("<missing>"));
}

TEST_F(FontSettingsTest, AFolderThatTakesNoNewFileStillTakesTheChoice)
{
    const QString path = write(QStringLiteral("font.con"), "MS Sans Serif\r\n 0\r\n");
    {
        const Immutable lngFolder(dir.path());
        EXPECT_TRUE(SaveFontSettings(path, QStringLiteral("Arial"), 161));
    }
    // Read after the guard's scope has ended. The old content is longer, 19 bytes against 13, so
    // leftover bytes at the end would show here.
    EXPECT_EQ(read(QStringLiteral("font.con")), QByteArray("Arial\r\n 161\r\n"));
}

// The rewrite in place broken off by a full disk after every byte count: the
// next start reads the earlier font or the new one, never a cut name.
TEST_F(FontSettingsTest, ARewriteInPlaceThatBreaksOffLeavesTheEarlierFontOrTheNewOne)
{
    using Font = std::pair<std::string, int>; // printed plainly where it fails
    const Font sansSerif {"MS Sans Serif", 0};
    const Font arial {"Arial", 161};
    const QString path = dir.filePath(QStringLiteral("font.con"));
    // Loads into fresh data with no system font source, so a damaged file cannot be masked by a
    // preset or a fallback.
    const auto fontOfANewStart = [&] {
        LanguageData lang;
        LoadFontSettings(path, lang, {});
        return Font {lang.FontName.toStdString(), lang.FontCharset};
    };
    // Both directions are run because the new content is once shorter than the old, 13 bytes over
    // 19, and once longer, 19 over 13.
    for (const auto& [earlier, chosen] : {std::pair {sansSerif, arial}, std::pair {arial, sansSerif}}) {
        const QByteArray chosenBytes = QByteArray::fromStdString(chosen.first) + "\r\n " + QByteArray::number(chosen.second) + "\r\n";
        // Goes one byte past the full size: for Arial the limits are 0 to 14, of which 13 and 14
        // let the save succeed.
        for (rlim_t limit = 0; limit <= rlim_t(chosenBytes.size() + 1); ++limit) {
            SCOPED_TRACE(testing::Message() << earlier.first << " -> " << chosen.first << ", limit " << limit);
            // Puts the earlier font back without restrictions, since the round before may have
            // left the chosen one.
            ASSERT_TRUE(SaveFontSettings(path, QString::fromStdString(earlier.first), quint8(earlier.second)));
            ASSERT_EQ(fontOfANewStart(), earlier);
            bool saved = false;
            {
                const Immutable lngFolder(dir.path());
                const FileSizeLimit fullDisk(limit);
                saved = SaveFontSettings(path, QString::fromStdString(chosen.first), quint8(chosen.second));
            }
            const bool whole = rlim_t(chosenBytes.size()) <= limit;
            EXPECT_EQ(saved, whole);
            EXPECT_EQ(fontOfANewStart(), whole ? chosen : earlier);
            if (whole) {
                EXPECT_EQ(read(QStringLiteral("font.con")), chosenBytes);
            }
        }
    }
}

TEST(FontSettings, ZeroTerminatedText)
{
    // The explicit length 10 keeps the bytes after the zero; without it QByteArray would stop at
    // the zero itself and there would be nothing to cut.
    EXPECT_EQ(ZeroTerminatedBytesToText(QByteArray("Arial\0junk", 10)), QStringLiteral("Arial"));
    EXPECT_EQ(ZeroTerminatedBytesToText(QByteArray("\0", 1)), QString());
}

TEST_F(FontSettingsTest, IconPathOfEachLanguage)
{
    ClsLingue d;
    // Two languages, each naming its picture on the line after [START_ICONA]. Only en.png is
    // created below, so language 1 has an entry but no file.
    d.setPathDizionario(write(QStringLiteral("dmx.diz"),
                              "###\r\n#A\r\nx\r\n[START_ICONA]\r\nen.png\r\n###\r\n#B\r\nx\r\n[START_ICONA]\r\nde.png\r\n"));
    d.setPathAttualeLingua(write(QStringLiteral("dmx.con"), "0\r\n"));
    d.LoadDizionario();
    QDir(dir.path()).mkdir(QStringLiteral("ico"));
    const QString icons = dir.filePath(QStringLiteral("ico"));
    write(QStringLiteral("ico/en.png"), "png");
    EXPECT_EQ(GetLanguageIconPath(d, 0, icons), QDir(icons).filePath(QStringLiteral("en.png")));
    EXPECT_EQ(GetLanguageIconPath(d, 1, icons), QString()); // file missing
    EXPECT_EQ(GetLanguageIconPath(d, 2, icons), QString()); // no such language
}

TEST_F(FontSettingsTest, AnIconNamedOutsideTheIconFolderShowsNoPicture)
{
    QDir(dir.path()).mkpath(QStringLiteral("lng/ico"));
    const QString icons = dir.filePath(QStringLiteral("lng/ico"));
    const QString outside = write(QStringLiteral("elsewhere.png"), "png");
    // Both entries lead to a file that exists: two steps up from lng/ico is the scratch folder
    // itself, and the second entry is the absolute path. The empty result therefore comes from the
    // location, not from a missing file.
    for (const QString& entry : {QStringLiteral("../../elsewhere.png"), outside}) {
        ClsLingue d;
        d.setPathDizionario(write(QStringLiteral("lng/dmx.diz"), "###\r\n#A\r\n[START_ICONA]\r\n" + entry.toLatin1() + "\r\n"));
        d.setPathAttualeLingua(write(QStringLiteral("lng/dmx.con"), "0\r\n"));
        d.LoadDizionario();
        EXPECT_EQ(GetLanguageIconPath(d, 0, icons), QString()) << entry.toStdString();
    }
}

} // namespace
