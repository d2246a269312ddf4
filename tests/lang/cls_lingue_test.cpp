/*
 * Checks how ClsLingue reads a dictionary of parallel language blocks and keeps the chosen
 * language in a second, small file. Tests write both files into the fixture's folder, set the two
 * paths, call LoadDizionario and then query entries, names and the current index. The later tests
 * change the choice while the folder or the disk refuses writes, and load a second object from the
 * same files to see what the next start would find.
 */
#include "lang/cls_lingue.h"

#include "lang_test_files.h"
#include "support/real_failures.h"

namespace {

class ClsLingueTest : public LangFileTest {
protected:
    // Both paths must be set before LoadDizionario runs. With no current content the path is still
    // set but no file is written, so loading meets a missing current-language file.
    ClsLingue load(const QByteArray& dictionary, const QByteArray* current = nullptr)
    {
        ClsLingue d;
        d.setPathDizionario(write(QStringLiteral("dmx.diz"), dictionary));
        d.setPathAttualeLingua(current ? write(QStringLiteral("dmx.con"), *current) : dir.filePath(QStringLiteral("dmx.con")));
        d.LoadDizionario();
        return d;
    }
    // The language a new start of the program finds in the files.
    qint16 languageOfANewStart()
    {
        ClsLingue d;
        d.setPathDizionario(dir.filePath(QStringLiteral("dmx.diz")));
        d.setPathAttualeLingua(dir.filePath(QStringLiteral("dmx.con")));
        d.LoadDizionario();
        return d.IdLingua();
    }
};

// A "###" line opens a block and the next line is its header: name after "#", then number and
// short code, separated by "&". The empty line after Title exists only in the first block, so the
// entries line up only if it is skipped.
const QByteArray TwoLanguages = "###\r\n#English&1&EN\r\nTitle\r\n\r\n[Frm_X]\r\nOne\r\n \r\n"
                                "###\r\n#Deutsch&0&DE\r\nTitel\r\n[Frm_X]\r\nEins\r\n \r\n###\r\n";

TEST_F(ClsLingueTest, ReadsParallelBlocksSkippingEmptyLines)
{
    const QByteArray con = "0\r\n";
    const ClsLingue d = load(TwoLanguages, &con);
    // The Ubound values are last indexes, not counts: 1 means two languages and 3 means four
    // entries.
    EXPECT_EQ(d.UboundLingue(), 1); // the final "###" adds nothing
    EXPECT_EQ(d.UboundVoci(), 3);
    EXPECT_EQ(d.VoceDizionario(0, 0), QStringLiteral("Title"));
    EXPECT_EQ(d.VoceDizionario(0, 1), QStringLiteral("[Frm_X]"));
    EXPECT_EQ(d.VoceDizionario(1, 2), QStringLiteral("Eins"));
    EXPECT_EQ(d.VoceDizionario(1, 3), QStringLiteral(" ")); // a blank line is an entry
    EXPECT_EQ(d.NomeLingua(0), QStringLiteral("English"));
    EXPECT_EQ(d.Sigla(1), QStringLiteral("DE"));
    EXPECT_EQ(d.languages()[1].Number, 1); // 0 counts as 1
    EXPECT_EQ(d.findEntry(QStringLiteral("[Frm_X]")), 1);
    EXPECT_EQ(d.findEntry(QStringLiteral("[Frm_Y]")), -1);
}

TEST_F(ClsLingueTest, OutOfRangeReadsAreEmpty)
{
    const ClsLingue d = load("###\r\n#A\r\nx\r\ny\r\n###\r\n#B\r\nz\r\n");
    EXPECT_EQ(d.VoceDizionario(1, 1), QString()); // past language 1's end, while language 0 has it
    EXPECT_EQ(d.VoceDizionario(0, 1), QStringLiteral("y"));
    EXPECT_EQ(d.VoceDizionario(-1, 0), QString());
    EXPECT_EQ(d.VoceDizionario(0, -1), QString());
    EXPECT_EQ(d.VoceDizionario(2, 0), QString());
    EXPECT_EQ(d.NomeLingua(2), QString());
    EXPECT_EQ(d.Sigla(-1), QString());
}

TEST_F(ClsLingueTest, HeaderFields)
{
    // Four blocks: a name alone, a header without "#" but with number and code, a bare "#" with no
    // entries, and an empty header line. A missing number counts as 1.
    const ClsLingue d = load("###\r\n#Solo\r\na\r\n###\r\nNoHash&3&XX&extra\r\nb\r\n###\r\n#\r\n###\r\n\r\nc\r\n");
    ASSERT_EQ(d.UboundLingue(), 3);
    EXPECT_EQ(d.languages()[0].Number, 1);
    EXPECT_EQ(d.Sigla(0), QString());
    EXPECT_EQ(d.NomeLingua(1), QString()); // no "#"
    EXPECT_EQ(d.languages()[1].Number, 3);
    EXPECT_EQ(d.Sigla(1), QStringLiteral("XX"));
    EXPECT_EQ(d.NomeLingua(2), QString()); // "#" alone
    EXPECT_EQ(d.VoceDizionario(2, 0), QString()); // a block without entries holds one empty entry
    // Empty lines are skipped among entries but not directly after "###", where the line is taken
    // as the header whatever it holds.
    EXPECT_EQ(d.languages()[3].Name, QString()); // the empty line after "###" is the header
    EXPECT_EQ(d.VoceDizionario(3, 0), QStringLiteral("c"));
}

TEST_F(ClsLingueTest, LineEndsAreCrLfOrLoneCr)
{
    // A line feed without a carriage return before it does not end a line, so "a\nb" stays one
    // entry.
    const ClsLingue d = load("###\r#A\ra\nb\rc\r\n");
    EXPECT_EQ(d.VoceDizionario(0, 0), QStringLiteral("a\nb"));
    EXPECT_EQ(d.VoceDizionario(0, 1), QStringLiteral("c"));
}

TEST_F(ClsLingueTest, MissingDictionaryLeavesOneEmptyLanguage)
{
    ClsLingue d;
    d.setPathDizionario(dir.filePath(QStringLiteral("dmx.diz")));
    // This name differs from the default on purpose, to show that loading replaces the path when
    // the file is missing.
    d.setPathAttualeLingua(dir.filePath(QStringLiteral("other.con")));
    d.LoadDizionario();
    EXPECT_EQ(d.UboundLingue(), 0);
    EXPECT_EQ(d.UboundVoci(), 0);
    EXPECT_EQ(d.VoceDizionario(0, 0), QString());
    // The missing current-language file is made beside the dictionary, holding -1.
    EXPECT_EQ(d.PathAttualeLingua(), dir.filePath(QStringLiteral("dmx.con")));
    EXPECT_EQ(read(QStringLiteral("dmx.con")), QByteArray("-1\r\n"));
    EXPECT_EQ(d.IdLingua(), -1);
}

TEST_F(ClsLingueTest, FileWithoutBlockMarkHasNoLanguage)
{
    const ClsLingue d = load("stray\r\nlines\r\n");
    // A file without any block gives -1, while a missing file gives 0, one empty language.
    EXPECT_EQ(d.UboundLingue(), -1);
    EXPECT_EQ(d.VoceDizionario(0, 0), QString());
}

struct CurrentLanguageCase {
    QByteArray content;
    qint16 afterLoad;
};

class CurrentLanguageTest : public ClsLingueTest, public ::testing::WithParamInterface<CurrentLanguageCase> {};

TEST_P(CurrentLanguageTest, IndexAfterLoad)
{
    const QByteArray threeLanguages = "###\r\n#A\r\na\r\n###\r\n#B\r\nb\r\n###\r\n#C\r\nc\r\n";
    const ClsLingue d = load(threeLanguages, &GetParam().content);
    EXPECT_EQ(d.IdLingua(), GetParam().afterLoad);
}

// With three languages, 7 lies past the end and falls back to 0, while negative values give -1,
// meaning none chosen. A line that is not a number is passed over for the next one, and 1.5 is
// rounded to 2. Wrapped to 16 bits, -40000 would be 25536 and end up as 0 like the 7, so the -1
// shows that it is not wrapped.
INSTANTIATE_TEST_SUITE_P(Cases, CurrentLanguageTest,
                         ::testing::Values(CurrentLanguageCase {"7\r\n", 0}, CurrentLanguageCase {"-1\r\n", -1},
                                           CurrentLanguageCase {"2\r\n", 2},
                                           CurrentLanguageCase {"English\r\n2\r\n", 2},
                                           CurrentLanguageCase {"1.5\r\n", 2}, CurrentLanguageCase {"none\r\n", -1},
                                           CurrentLanguageCase {"", -1}, CurrentLanguageCase {"-2\r\n", -1},
                                           CurrentLanguageCase {"-40000\r\n", -1}));

TEST_F(ClsLingueTest, SettingTheLanguageRewritesOnlyAnExistingFile)
{
    const QByteArray con = "1\r\n";
    ClsLingue d = load(TwoLanguages, &con);
    d.setIdLingua(0);
    EXPECT_EQ(read(QStringLiteral("dmx.con")), QByteArray("0\r\n"));
    EXPECT_EQ(d.IdLingua(), 0);

    // Without the file the choice still holds, for this session only.
    d.setPathAttualeLingua(dir.filePath(QStringLiteral("nothing.con")));
    d.setIdLingua(1);
    EXPECT_EQ(read(QStringLiteral("nothing.con")), QByteArray("<missing>"));
    EXPECT_EQ(d.IdLingua(), 1);
}

TEST_F(ClsLingueTest, AFolderThatTakesNoNewFileStillTakesTheChoice)
{
    const QByteArray con = "0\r\n";
    ClsLingue d = load(TwoLanguages, &con);
    {
        // No file can be created in the folder while this object lives, so the choice has to go
        // into the existing file. The block ends before the file is read back.
        const Immutable lngFolder(dir.path());
        d.setIdLingua(1);
    }
    EXPECT_EQ(read(QStringLiteral("dmx.con")), QByteArray("1\r\n"));
    EXPECT_EQ(languageOfANewStart(), 1);
}

// The rewrite in place broken off by a full disk after every byte count: the
// next start finds the earlier choice or the new one, never none or another.
TEST_F(ClsLingueTest, ARewriteInPlaceThatBreaksOffLeavesTheEarlierChoiceOrTheNewOne)
{
    // Fourteen languages make 12 and 13 valid indexes, and also 1, which a half-written "12" or
    // "13" would select.
    QByteArray fourteenLanguages;
    for (int k = 0; k < 14; ++k)
        fourteenLanguages += "###\r\n#L" + QByteArray::number(k) + "&1&L\r\nTitle\r\n";
    // The pairs cover a new number of the same length, a shorter one and a longer one.
    const std::pair<qint16, qint16> choices[] {{12, 13}, {12, 3}, {3, 12}};
    for (const auto& [earlier, chosen] : choices) {
        const QByteArray con = QByteArray::number(earlier) + "\r\n";
        // The digits plus the line end: 4 bytes for 13 and 3 bytes for 3.
        const qsizetype chosenBytes = QByteArray::number(chosen).size() + 2;
        for (rlim_t limit = 0; limit <= rlim_t(chosenBytes + 1); ++limit) {
            SCOPED_TRACE(testing::Message() << earlier << " -> " << chosen << ", limit " << limit);
            // Loading again writes the earlier choice back to the file, so no pass depends on what
            // the one before left behind.
            ClsLingue d = load(fourteenLanguages, &con);
            ASSERT_EQ(languageOfANewStart(), earlier);
            {
                const Immutable lngFolder(dir.path());
                const FileSizeLimit fullDisk(limit);
                d.setIdLingua(chosen);
            }
            EXPECT_EQ(d.IdLingua(), chosen);
            // The new choice counts only once all its bytes fit. Going from 12 to 3, limits 0 to 2
            // still give 12, while 3 and 4 give 3. The running object holds the new choice in
            // either case.
            EXPECT_EQ(languageOfANewStart(), rlim_t(chosenBytes) <= limit ? chosen : earlier);
        }
    }
}

TEST_F(ClsLingueTest, WithoutACurrentLanguageFileTheChoiceHoldsForTheSession)
{
    ClsLingue d;
    d.setPathDizionario(write(QStringLiteral("dmx.diz"), TwoLanguages));
    d.setPathAttualeLingua(dir.filePath(QStringLiteral("dmx.con")));
    // Locked before loading, so LoadDizionario cannot create the missing current-language file as
    // it otherwise does.
    const Immutable lngFolder(dir.path());
    d.LoadDizionario();
    ASSERT_EQ(read(QStringLiteral("dmx.con")), QByteArray("<missing>"));
    EXPECT_EQ(d.IdLingua(), -1) << "not chosen yet";
    d.setIdLingua(1);
    EXPECT_EQ(d.IdLingua(), 1);
    EXPECT_EQ(d.currentText(0), QStringLiteral("Titel"));
}

TEST_F(ClsLingueTest, LastMatchSearch)
{
    const ClsLingue d = load("###\r\n#A\r\n[M]\r\nx\r\n[M]\r\n");
    EXPECT_EQ(d.findEntry(QStringLiteral("[M]"), 0), 0);
    EXPECT_EQ(d.findLastEntry(QStringLiteral("[M]"), 0), 2);
}

TEST_F(ClsLingueTest, TextIsWindows1252)
{
    // The literal is split after \xdf because the "e" that follows is a hex digit and would be
    // read as part of the escape. Byte 0x80 is the euro sign in Windows-1252 but not in Latin-1,
    // so it tells the two apart.
    const ClsLingue d = load("###\r\n#Deutsch\r\nSchlie\xdf" "en \x80\r\n");
    EXPECT_EQ(d.VoceDizionario(0, 0), QString::fromUtf8("Schlie\u00dfen \u20ac"));
}

} // namespace
