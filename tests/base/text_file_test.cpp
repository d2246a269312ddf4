/*
 * Checks the reading of data files in plain and scrambled form. A scrambled file starts with an
 * encoded marker line, and each later line holds four digits per character, stored in reverse.
 * ReadDataFileLines chooses the form by that first line, so the tests vary the header and damage
 * single lines to see which form is taken and which message appears. Both forms end up as the same
 * text in the Windows code page.
 */
#include "base/scrambled_form.h"
#include "base/text_file.h"

#include "scramble_writer.h"
#include "support/recording_prompts.h"
#include "support/scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TextFileTest : public ::testing::Test {
protected:
    QString write(const QByteArray& content, const QString& name = QStringLiteral("data.txt"))
    {
        return dir.writeBytes(name, content);
    }

    // Stored lines joined by CR LF, the first being the encoded marker.
    QString writeScrambled(const QStringList& storedBody)
    {
        ScrambleWriter writer;
        QStringList stored{*writer.encodeLine(ScrambledForm::MarkerWord)};
        stored += storedBody;
        return write(stored.join(QStringLiteral("\r\n")).toLatin1());
    }

    QString missing() const { return dir.filePath(QStringLiteral("missing.txt")); }

    ScratchFolder dir;
    FakeClock clock;
    RecordingPrompts prompts;
};

QString encoded(const QString& plain)
{
    ScrambleWriter writer(7);
    return *writer.encodeLine(plain);
}

} // namespace

TEST(ScrambledForm, DecodesGroupsOfTheReversedDigits)
{
    // 'A' = 65 -> 65 * 37 + 3 = 2408, 'b' = 98 -> 98 * 37 + 36 = 3662.
    EXPECT_EQ(ScrambledForm::decodeLine(QStringLiteral("26638042")), QStringLiteral("Ab"));
    EXPECT_EQ(ScrambledForm::decodeLine(QString()), QString());
    // Three digits left over after the reverse still give one character:
    // "240" / 37 = 6.
    EXPECT_EQ(ScrambledForm::decodeLine(QStringLiteral("04226638042")), QStringLiteral("Ab") + QChar(6));
}

TEST(ScrambledForm, RejectsGroupsThatAreNoCharacterCode)
{
    EXPECT_FALSE(ScrambledForm::decodeLine(QStringLiteral("2663x042")).has_value());
    // A blank is refused like any other character that is no digit, wherever it stands in a group.
    EXPECT_FALSE(ScrambledForm::decodeLine(QStringLiteral(" 2663804")).has_value());
    // 9472 / 37 = 256.
    EXPECT_FALSE(ScrambledForm::decodeLine(QStringLiteral("2749")).has_value());
    EXPECT_TRUE(ScrambledForm::decodeLine(QStringLiteral("1749")).has_value()); // 9471 -> 255
}

TEST(ScrambledForm, WriterRoundTripsEveryByte)
{
    QString all;
    for (int code = 0; code <= 255; ++code)
        all.append(QChar(code));
    ScrambleWriter writer(12345);
    const std::optional<QString> stored = writer.encodeLine(all);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->size(), 4 * 256);
    // Codes from 0x80 to 0x9F come back unchanged here. The code page is applied by the file
    // readers, not by decodeLine.
    EXPECT_EQ(ScrambledForm::decodeLine(*stored), all);
    // The euro sign's code is above 255, so the writer refuses it rather than cutting it down.
    EXPECT_FALSE(writer.encodeLine(QString(QChar(0x20AC))).has_value());
}

TEST_F(TextFileTest, PlainLinesSplitAtCrLfOnly)
{
    struct Case {
        QByteArray content;
        QStringList lines;
    };
    // A CR or LF alone stays inside its line. A final CR LF opens one more, empty line, so "\r\n"
    // gives two lines, while an empty file gives none.
    const Case cases[] = {
        {"a\r\nb", {"a", "b"}},
        {"a\nb", {"a\nb"}},
        {"a\rb\r\n", {"a\rb", ""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b", ""}},
        {"", {}},
        {"\r\n", {"", ""}},
        {"\xE4\xFF\x80", {QStringLiteral(u"\u00E4\u00FF\u20AC")}},
    };
    for (const Case& c : cases) {
        const QString path = write(c.content);
        EXPECT_EQ(ReadPlainTextFile(path), c.lines) << c.content.toHex().constData();
        EXPECT_FALSE(IsScrambledTextFile(path, clock)) << c.content.toHex().constData();
        EXPECT_EQ(ReadDataFileLines(path, clock, prompts), c.lines) << c.content.toHex().constData();
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(TextFileTest, BothFormsReadTheBytesInTheWindowsCodePage)
{
    // The literal is split after \x96 because the digits that follow would otherwise be taken into
    // the escape.
    const QByteArray plain = "[Tipo]\r\n0\x96" "90 \x80 \x92\xE4\x84\x93";
    const QStringList expected {QStringLiteral("[Tipo]"), QStringLiteral(u"0\u201390 \u20AC \u2019\u00E4\u201E\u201C")};
    ScrambleWriter writer(3);
    const QString paths[] {write(plain, QStringLiteral("plain.ini")),
                           write(*writer.encodeFile(plain), QStringLiteral("scrambled.ini"))};
    for (const QString& path : paths)
        EXPECT_EQ(ReadDataFileLines(path, clock, prompts), expected) << path.toStdString();
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(TextFileTest, MissingFileGivesNothingAndNoMessage)
{
    EXPECT_FALSE(IsScrambledTextFile(missing(), clock));
    EXPECT_TRUE(ReadScrambledTextFile(missing(), clock, prompts).isEmpty());
    EXPECT_TRUE(ReadPlainTextFile(missing()).isEmpty());
    // No value at all means that the file could not be read, which callers can tell from a file
    // that has no lines.
    EXPECT_FALSE(ReadDataFileLines(missing(), clock, prompts).has_value());
    EXPECT_FALSE(ReadDataFileLines(dir.path(), clock, prompts).has_value());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(TextFileTest, ScrambledFileGivesTheLinesAfterTheHeader)
{
    // The empty last entry puts a CR LF at the end of the file, and it comes back as an empty
    // line.
    const QString path = writeScrambled({encoded("[KEY]"), encoded("value 1"), QString()});
    EXPECT_TRUE(IsScrambledTextFile(path, clock));
    const QStringList expected{"[KEY]", "value 1", ""};
    EXPECT_EQ(ReadScrambledTextFile(path, clock, prompts), expected);
    EXPECT_EQ(ReadDataFileLines(path, clock, prompts), expected);
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(TextFileTest, ScrambledReadsLetEventsRunOnce)
{
    const QString path = writeScrambled({encoded("x")});
    IsScrambledTextFile(path, clock);
    // The count adds up over the calls: the header check and the scrambled read each add one, the
    // plain read none.
    EXPECT_EQ(clock.pumpCount(), 1);
    ReadScrambledTextFile(path, clock, prompts);
    EXPECT_EQ(clock.pumpCount(), 2);
    ReadPlainTextFile(path);
    EXPECT_EQ(clock.pumpCount(), 2);
}

TEST_F(TextFileTest, HeaderAloneGivesNoLines)
{
    const QString path = writeScrambled({});
    EXPECT_TRUE(IsScrambledTextFile(path, clock));
    // The result is present but empty, unlike that of a missing file.
    EXPECT_EQ(ReadDataFileLines(path, clock, prompts), QStringList());
    EXPECT_TRUE(prompts.shown.isEmpty());
}

TEST_F(TextFileTest, FirstLinesThatAreNoHeaderAreReadPlain)
{
    const QStringList firstLines{
        encoded("LINECODEd"),  // marker in other case
        encoded("LINECODE"),   // shorter word
        encoded("XLINECODED"), // longer word
        "12345678",            // digits only, decodes to other codes
        encoded("LINECODED").replace(5, 1, "x"),
        "9999" + encoded("LINECODED"), // a last group above 255
        "",
    };
    for (const QString& first : firstLines) {
        const QString path = write((first + "\r\n" + encoded("body")).toLatin1());
        EXPECT_FALSE(IsScrambledTextFile(path, clock)) << first.toStdString();
        // Read as plain, the stored digits come back as they are and no message appears.
        EXPECT_EQ(ReadDataFileLines(path, clock, prompts), (QStringList{first, encoded("body")}));
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

// Called directly, this reader does not fall back to the plain form: it shows a message and gives
// no lines.
TEST_F(TextFileTest, ScrambledReaderRefusesAWrongHeader)
{
    const QString path = write((encoded("LINECODEd") + "\r\n" + encoded("body")).toLatin1());
    EXPECT_TRUE(ReadScrambledTextFile(path, clock, prompts).isEmpty());
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, "FileExist");
    EXPECT_EQ(prompts.shown[0].text, "HEADER WRONG ");
    EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Information);
    EXPECT_EQ(prompts.shown[0].buttons, UserPrompts::Buttons::Ok);
}

TEST_F(TextFileTest, DamagedBodyLineEndsTheListWithAMessage)
{
    const QString path = writeScrambled({encoded("first"), encoded("second").replace(2, 1, "#"), encoded("third")});
    EXPECT_EQ(ReadDataFileLines(path, clock, prompts), QStringList{"first"});
    ASSERT_EQ(prompts.shown.size(), 1);
    EXPECT_EQ(prompts.shown[0].title, "FileExist");
    EXPECT_EQ(prompts.shown[0].text, "LINE WRONG 3");
}

TEST_F(TextFileTest, ShortLastGroupStillGivesACharacter)
{
    // Plain "AB" is 8 digits; dropping the first stored digit leaves the
    // reversed text with a last group of three.
    const QString stored = encoded("AB").mid(1);
    const QString path = writeScrambled({stored});
    const std::optional<QStringList> lines = ReadDataFileLines(path, clock, prompts);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 1);
    // The group for "B" lies between 2442 and 2478. Without its last digit it becomes 244 to 247,
    // which decodes to code 6, so there are still two characters.
    EXPECT_EQ(lines->at(0).size(), 2);
    EXPECT_EQ(lines->at(0).at(0), QLatin1Char('A'));
}
