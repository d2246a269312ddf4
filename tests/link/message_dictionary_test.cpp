/*
 * Feeds the message dictionary reader with lists of lines and with files, and checks what ends up
 * in LinkData. A key line in square brackets gives meaning to the lines at fixed distances below
 * it, and an [MSG] entry describes one ECU block. applyMessageDictionaryLines stores what it can
 * read and reports separately whether the whole is usable, so many tests check the data and ignore
 * the result. LoadMessageDictionary does the same for a file, plain or scrambled.
 */
#include "link/message_dictionary.h"
#include "support/test_paths.h"

#include "support/recording_prompts.h"

#include "scramble_writer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A dictionary that passes the load checks: timings and `blocks` [MSG]
// entries with a one-byte field list each.
QStringList usableDictionary(int blocks = EcuBlockCount)
{
    QStringList lines{"[AttesaPipe_usec]", "1500000", "[AttesaGlobale_usec]", "100000", "[MolAttesaGlobale]", "30"};
    // Eight lines make an entry: the key, then id, name, request frame, cyclic line, two more
    // values and, seven lines below the key, the field list. UB,6,1 is one field with type,
    // position and scale.
    for (int i = 0; i < blocks; ++i)
        lines << "[MSG]" << QString::number(i) << QStringLiteral("BLOCK_%1").arg(i) << "4102032161" << "0" << "0" << "0"
              << "UB,6,1";
    return lines;
}

// One [MSG] entry with the given cyclic line and field list.
QStringList msgEntry(const QString& cyclic, const QString& fields, const QString& name = "NAME")
{
    return {"[MSG]", "7", name, "41020316 56", cyclic, "0", "0", fields};
}

TEST(MessageDictionary, ReadsBlocksTimingsAndIdentities)
{
    QStringList lines{"[AttesaPipe_usec]", "1500000", "[AttesaGlobale_usec]", "100000", "[MolAttesaGlobale]", "30",
                      "[TipoPort]", "0", "[FIRMWARE]", "42012A2100", "1", "[FIRMWARE]", "42012A2101", "2",
                      "[VersioneEcuFault]", " 420104210066 ", "0"};
    lines << msgEntry("1", "UB,5,1;UW,6,1;SB,8,10");
    LinkData link;
    applyMessageDictionaryLines(lines, link);

    EXPECT_EQ(link.PipeTimeout, 1500000);
    EXPECT_EQ(link.StoreWaitTime, 100000);
    EXPECT_EQ(link.StoreWaitFactor, 30);
    EXPECT_EQ(link.PortTypeSetting, 0);
    ASSERT_EQ(link.FirmwareIdList.size(), 2);
    EXPECT_EQ(link.FirmwareIdList[0], QByteArray::fromHex("42012A2100"));
    EXPECT_EQ(link.FirmwareIdList[1], QByteArray::fromHex("42012A2101"));
    EXPECT_EQ(link.FirmwareKinds, (QList<qint32>{1, 2}));
    ASSERT_EQ(link.FaultVersionList.size(), 1);
    EXPECT_EQ(link.FaultVersionList[0], QByteArray::fromHex("420104210066")) << "fault answers are trimmed";

    ASSERT_EQ(link.EcuBlocks.size(), 1);
    const EcuBlock& b = link.EcuBlocks[0];
    EXPECT_EQ(b.MessageId, 7);
    EXPECT_EQ(b.Name, "NAME");
    EXPECT_EQ(b.RequestFrame, "41020316 56") << "the request frame is kept as written";
    EXPECT_TRUE(b.CyclicRead);
    // The lists run in parallel: index 2 is SB at position 8 with scale 10. Values gets one zero
    // for each field.
    EXPECT_EQ(b.FieldTypes, (QStringList{"UB", "UW", "SB"}));
    EXPECT_EQ(b.FieldPositions, (QList<qint32>{5, 6, 8}));
    EXPECT_EQ(b.FieldScales, (QList<qint32>{1, 1, 10}));
    EXPECT_EQ(b.Values, (QList<qint32>{0, 0, 0}));
}

TEST(MessageDictionary, KeysMatchAnyCaseButNoBlanks)
{
    LinkData link;
    // The leading blank hides the first key, so its value lines are passed over and only the [msg]
    // entry makes a block.
    QStringList lines{" [MSG]", "1", "IGNORED", "", "0", "0", "0", "UB,6,1"};
    lines << QStringList{"[msg]", "3", "TAKEN", "", "0", "0", "0", "UB,6,1"};
    lines << QStringList{"[Attesapipe_Usec]", "200000", "[TipoPort] ", "1"};
    applyMessageDictionaryLines(lines, link);
    ASSERT_EQ(link.EcuBlocks.size(), 1);
    EXPECT_EQ(link.EcuBlocks[0].Name, "TAKEN");
    EXPECT_EQ(link.PipeTimeout, 200000);
    EXPECT_EQ(link.PortTypeSetting, 0) << "a key line with a trailing blank is no key";
}

TEST(MessageDictionary, ValueLineThatReadsLikeAKeyIsTakenAsThatKey)
{
    LinkData link;
    // Each line is checked for a key, even one already used as a value. The request frame and the
    // cyclic line stand three and four lines below [MSG], which is one and two lines below the
    // name. The 2 thus serves twice: as the firmware kind, and as a cyclic line that is not 1.
    QStringList lines = msgEntry("2", "UB,6,1", "[FIRMWARE]");
    applyMessageDictionaryLines(lines, link);
    EXPECT_EQ(link.EcuBlocks[0].Name, "[FIRMWARE]");
    // The name line started a [FIRMWARE] entry: its lines +1 and +2 are the
    // request frame and the cyclic line of the block.
    ASSERT_EQ(link.FirmwareIdList.size(), 1);
    EXPECT_EQ(link.FirmwareIdList[0], QByteArray()) << "\"41020316 56\" is no hex text";
    EXPECT_EQ(link.FirmwareKinds[0], 2);
    EXPECT_FALSE(link.EcuBlocks[0].CyclicRead);
}

struct CyclicCase {
    const char* line;
    bool cyclic;
};

class CyclicLineTest : public ::testing::TestWithParam<CyclicCase> {};

// The line is trimmed and compared as text, not read as a number, which is why 01 does not count.
TEST_P(CyclicLineTest, OnlyOneWithBlanksCounts)
{
    LinkData link;
    applyMessageDictionaryLines(msgEntry(GetParam().line, "UB,6,1"), link);
    EXPECT_EQ(link.EcuBlocks[0].CyclicRead, GetParam().cyclic);
}

INSTANTIATE_TEST_SUITE_P(Lines, CyclicLineTest,
                         ::testing::Values(CyclicCase{"1", true}, CyclicCase{" 1 ", true}, CyclicCase{"01", false},
                                           CyclicCase{"0", false}, CyclicCase{"", false}, CyclicCase{"True", false}));

struct FieldListCase {
    const char* list;
    QStringList types;
    QList<qint32> positions;
    QList<qint32> scales;
};

class FieldListTest : public ::testing::TestWithParam<FieldListCase> {};

TEST_P(FieldListTest, SplitsFieldsAndItems)
{
    LinkData link;
    applyMessageDictionaryLines(msgEntry("0", QString::fromLatin1(GetParam().list)), link);
    const EcuBlock& b = link.EcuBlocks[0];
    EXPECT_EQ(b.FieldTypes, GetParam().types);
    EXPECT_EQ(b.FieldPositions, GetParam().positions);
    EXPECT_EQ(b.FieldScales, GetParam().scales);
    EXPECT_EQ(b.Values.size(), GetParam().types.size());
}

// A trailing semicolon opens one more field, with an empty type and zeros. Blanks around items are
// dropped. A number that is absent or unreadable becomes 0 while its field stays, so the lists
// keep equal lengths.
INSTANTIATE_TEST_SUITE_P(
    Lists, FieldListTest,
    ::testing::Values(FieldListCase{"UB,6,1;", {"UB", ""}, {6, 0}, {1, 0}},
                      FieldListCase{" UW , 7 , 10 ", {"UW"}, {7}, {10}},
                      FieldListCase{"UB,6", {"UB"}, {6}, {0}},
                      FieldListCase{"SB,x,2;UW,8,y", {"SB", "UW"}, {0, 8}, {2, 0}},
                      FieldListCase{"", {}, {}, {}}));

struct PortTypeCase {
    const char* line;
    qint32 setting;
};

class PortTypeTest : public ::testing::TestWithParam<PortTypeCase> {};

// An unreadable line counts as 2 here, unlike the timings, where it leaves the old value. Without
// the key the setting stays 0.
TEST_P(PortTypeTest, AnythingButZeroOrOneIsTwo)
{
    LinkData link;
    applyMessageDictionaryLines({"[TipoPort]", GetParam().line}, link);
    EXPECT_EQ(link.PortTypeSetting, GetParam().setting);
}

INSTANTIATE_TEST_SUITE_P(Lines, PortTypeTest,
                         ::testing::Values(PortTypeCase{"0", 0}, PortTypeCase{" 1 ", 1}, PortTypeCase{"2", 2},
                                           PortTypeCase{"x", 2}, PortTypeCase{"", 2}));

TEST(MessageDictionary, BadOrMissingValuesLeaveWhatWasThere)
{
    LinkData link;
    // The second [AttesaPipe_usec] is found too, but its value is no number, so 1500000 from the
    // first stays. The last key has no line after it, and its factor remains 0.
    applyMessageDictionaryLines({"[AttesaPipe_usec]", "1500000", "[AttesaPipe_usec]", "fast", "[MolAttesaGlobale]"},
                                link);
    EXPECT_EQ(link.PipeTimeout, 1500000);
    EXPECT_EQ(link.StoreWaitFactor, 0);

    // An entry cut short by the end of the file keeps its defaults.
    applyMessageDictionaryLines({"[MSG]", "4", "SHORT"}, link);
    EXPECT_EQ(link.EcuBlocks[0].MessageId, 4);
    EXPECT_EQ(link.EcuBlocks[0].Name, "SHORT");
    EXPECT_EQ(link.EcuBlocks[0].Values.size(), 1) << "record 0 keeps its one-field arrays";
}

TEST(MessageDictionary, EmptyInputLeavesOneRecordAndOneIdentityEach)
{
    LinkData link;
    const MessageDictionaryResult r = applyMessageDictionaryLines({}, link);
    EXPECT_FALSE(r.ok);
    // One record and one identity are there even when no entry was read, so a size of 1 does not
    // show that the dictionary held any; ok tells whether it can be used.
    ASSERT_EQ(link.EcuBlocks.size(), 1);
    EXPECT_EQ(link.EcuBlocks[0].Values.size(), 1);
    EXPECT_EQ(link.FirmwareIdList, QList<QByteArray>{QByteArray()});
    EXPECT_EQ(link.FirmwareKinds, QList<qint32>{0});
    EXPECT_EQ(link.FaultVersionList, QList<QByteArray>{QByteArray()});
    EXPECT_EQ(link.FaultVersionKinds, QList<qint32>{0});
}

TEST(MessageDictionary, UsableDictionaryIsAccepted)
{
    LinkData link;
    const MessageDictionaryResult r = applyMessageDictionaryLines(usableDictionary(), link);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(link.EcuBlocks.size(), EcuBlockCount);
}

struct IncompleteCase {
    const char* what;
    QStringList lines;
    const char* errorMentions;
};

class IncompleteDictionaryTest : public ::testing::TestWithParam<IncompleteCase> {};

TEST_P(IncompleteDictionaryTest, IsReportedNotAccepted)
{
    LinkData link;
    const MessageDictionaryResult r = applyMessageDictionaryLines(GetParam().lines, link);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(QLatin1String(GetParam().errorMentions))) << r.error.toStdString();
}

QStringList withTiming(const char* key, const char* value)
{
    QStringList lines = usableDictionary();
    const qsizetype i = lines.indexOf(QLatin1String(key));
    lines[i + 1] = QLatin1String(value);
    return lines;
}

// Timings must be above 0, and an unreadable one is reported under its key just as 0 is. For
// blocks, the error gives the number found.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncompleteDictionaryTest,
    ::testing::Values(IncompleteCase{"21 blocks", usableDictionary(21), "21 ECU blocks"},
                      IncompleteCase{"no blocks", usableDictionary(0), "0 ECU blocks"},
                      IncompleteCase{"pipe window 0", withTiming("[AttesaPipe_usec]", "0"), "[AttesaPipe_usec]"},
                      IncompleteCase{"answer time 0", withTiming("[AttesaGlobale_usec]", "0"), "[AttesaGlobale_usec]"},
                      IncompleteCase{"factor negative", withTiming("[MolAttesaGlobale]", "-3"), "[MolAttesaGlobale]"},
                      IncompleteCase{"timing unreadable", withTiming("[MolAttesaGlobale]", "x"), "[MolAttesaGlobale]"}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so blanks are
        // replaced. The names must also differ from each other.
        QString name = QString::fromLatin1(info.param.what);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

TEST(LoadMessageDictionary, MissingFileIsAnErrorNamingThePath)
{
    QTemporaryDir dir;
    // No file is created at this path, so the link ends up as after empty input: one record, and
    // timings at 0.
    const QString path = dir.filePath("SetObd.ini");
    LinkData link;
    FakeClock clock;
    RecordingPrompts prompts;
    const MessageDictionaryResult r = LoadMessageDictionary(path, link, clock, prompts);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
    EXPECT_EQ(link.EcuBlocks.size(), 1);
    EXPECT_EQ(link.PipeTimeout, 0);
}

TEST(LoadMessageDictionary, ReadsAFileWithCrLfLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("SetObd.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A carriage return left on a line would keep a key from matching, just as a trailing blank
    // does, so it has to be dropped on reading.
    file.write(usableDictionary().join("\r\n").toLatin1() + "\r\n");
    // Closing writes out what QFile still buffers; the loader opens the file by its path and could
    // otherwise find it incomplete.
    file.close();

    LinkData link;
    FakeClock clock;
    RecordingPrompts prompts;
    const MessageDictionaryResult r = LoadMessageDictionary(path, link, clock, prompts);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(link.EcuBlocks.size(), EcuBlockCount);
    EXPECT_EQ(link.EcuBlocks[21].Name, "BLOCK_21");
    EXPECT_TRUE(prompts.shown.isEmpty());
}

} // namespace

namespace {

// Leaves out CyclicRead, Values, the port type and the two kinds lists. The sizes are compared
// first because the loop uses positions of a to index b.
bool sameTable(const LinkData& a, const LinkData& b)
{
    if (a.EcuBlocks.size() != b.EcuBlocks.size())
        return false;
    for (qsizetype i = 0; i < a.EcuBlocks.size(); ++i) {
        const EcuBlock& x = a.EcuBlocks[i];
        const EcuBlock& y = b.EcuBlocks[i];
        if (x.MessageId != y.MessageId || x.Name != y.Name || x.RequestFrame != y.RequestFrame
            || x.FieldTypes != y.FieldTypes || x.FieldPositions != y.FieldPositions || x.FieldScales != y.FieldScales)
            return false;
    }
    return a.FirmwareIdList == b.FirmwareIdList && a.FaultVersionList == b.FaultVersionList
           && a.PipeTimeout == b.PipeTimeout && a.StoreWaitTime == b.StoreWaitTime
           && a.StoreWaitFactor == b.StoreWaitFactor;
}

TEST(LoadMessageDictionary, ReadsTheScrambledFormLikeThePlainOne)
{
    QFile plainFile(sourcePath("/install/bin/SetObd.ini"));
    ASSERT_TRUE(plainFile.open(QIODevice::ReadOnly));
    const std::optional<QByteArray> scrambled = ScrambleWriter(7).encodeFile(plainFile.readAll());
    ASSERT_TRUE(scrambled.has_value());

    QTemporaryDir dir;
    const QString path = dir.filePath("SetObd.ini");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(*scrambled);
    out.close();

    FakeClock clock;
    RecordingPrompts prompts;
    LinkData fromScrambled;
    LinkData fromPlain;
    // Both files have the same name and no argument tells the form, so the loader must find it out
    // itself. Each load gets its own LinkData, so the second cannot inherit values from the first.
    ASSERT_TRUE(LoadMessageDictionary(path, fromScrambled, clock, prompts).ok);
    ASSERT_TRUE(LoadMessageDictionary(plainFile.fileName(), fromPlain, clock, prompts).ok);
    EXPECT_EQ(fromScrambled.EcuBlocks.size(), EcuBlockCount);
    EXPECT_TRUE(sameTable(fromScrambled, fromPlain));
    EXPECT_TRUE(prompts.shown.isEmpty());
}

} // namespace
