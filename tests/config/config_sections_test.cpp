/*
 * Checks how single pieces are taken out of configuration and preset files: the line after a key,
 * one parameter of a block, and the axis vectors. Tests write small files of key lines and hex
 * frames, call a reader, and check both its result and what must stay untouched, such as the
 * blocks in memory. Repeated keys are treated differently: line and block reads take the first
 * occurrence, axis vectors the last.
 */
#include "config/config_file.h"
#include "config/config_sections.h"
#include "config/section_lines.h"

#include "link/block_codec.h"
#include "base/hex.h"

#include "config_test_support.h"
#include "support/real_failures.h"

#include <functional>

namespace {

class ConfigSectionsTest : public ConfigFileTest {
protected:
    // The reply frame of a block holding the given values.
    QString blockLine(int block, const QMap<int, qint32>& values)
    {
        // Works on a copy, so building a line never changes the blocks in link.
        EcuBlock b = link.EcuBlocks[block];
        std::fill(b.Values.begin(), b.Values.end(), 0);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            b.Values[it.key()] = it.value();
        // The command is the fourth byte of the block's request frame, and the reply built here
        // carries the same one.
        const quint8 command = static_cast<quint8>(HexToBytes(b.RequestFrame).at(3));
        return BytesToHex(BuildConfigFrame(command, EncodeBlockValues(b)));
    }

    LinkData link = sampleLink();
};

TEST_F(ConfigSectionsTest, LineAfterKeyTakesTheFirstOccurrence)
{
    const QString path = writeLines("p.xmx", {"[NOTE]", "note 1", "note 2", "[BLK_2]", "AA", "[BLK_2]", "BB", "[END]"});
    QString line = "stale";
    EXPECT_TRUE(ReadLineAfterKey(path, "[BLK_2]", line));
    EXPECT_EQ(line, "AA");
    EXPECT_TRUE(ReadLineAfterKey(path, "[NOTE]", line));
    EXPECT_EQ(line, "note 1"); // only the first note line
    EXPECT_FALSE(ReadLineAfterKey(path, "[END]", line)); // key on the last line
    EXPECT_EQ(line, QString());
    // Old text is put back to show that a failed lookup empties the variable instead of leaving
    // the previous result.
    line = "stale";
    EXPECT_FALSE(ReadLineAfterKey(path, "[BLK_3]", line));
    EXPECT_EQ(line, QString());
    EXPECT_FALSE(ReadLineAfterKey(dir.filePath("missing.xmx"), "[BLK_2]", line));
}

TEST_F(ConfigSectionsTest, BlockParameterComesFromTheFileNotFromMemory)
{
    link.EcuBlocks[3].Values[47] = 9;
    // Memory holds 9 and the two sections hold 2 and 5, so the value read tells which source was
    // used.
    const QString path = writeLines("p.xmx", {"[BLK_3]", blockLine(3, {{47, 2}, {33, 0x20}}), "[BLK_3]",
                                              blockLine(3, {{47, 5}})});
    qint32 value = -1;
    EXPECT_TRUE(ReadFileBlockParameter(link, 3, path, "[BLK_3]", 47, value));
    EXPECT_EQ(value, 2); // the first occurrence
    EXPECT_TRUE(ReadFileBlockParameter(link, 3, path, "[BLK_3]", 33, value));
    EXPECT_EQ(value, 0x20);
    EXPECT_EQ(link.EcuBlocks[3].Values[47], 9);
}

TEST_F(ConfigSectionsTest, BlockParameterFailures)
{
    const QString path = writeLines("p.xmx", {"[BLK_6]", "42015C6E00FF", "[BLK_3]", "nothex", "[BLK_2]", ""});
    const QList<EcuBlock> before = link.EcuBlocks;
    struct Case {
        int block;
        QString key;
        int parameter;
    };
    const Case cases[] = {
        {15, "[BLK_1]", 0},  // key absent
        {15, "[BLK_6]", 47}, // line too short for the parameter
        {3, "[BLK_3]", 0},   // not hex
        {2, "[BLK_2]", 0},   // empty value
        {15, "[BLK_6]", 88}, // no such parameter
        {22, "[BLK_6]", 0},  // no such block
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that the call itself writes 0 when it fails.
        qint32 value = -1;
        EXPECT_FALSE(ReadFileBlockParameter(link, c.block, path, c.key, c.parameter, value)) << c.key.toStdString();
        EXPECT_EQ(value, 0);
    }
    qint32 value = -1;
    EXPECT_FALSE(ReadFileBlockParameter(link, 15, dir.filePath("missing"), "[BLK_6]", 47, value));
    // A failed read must not leave partly decoded values or a new reply in any block.
    for (qsizetype b = 0; b < before.size(); ++b) {
        EXPECT_EQ(link.EcuBlocks[b].Values, before[b].Values);
        EXPECT_EQ(link.EcuBlocks[b].LastReply, before[b].LastReply);
    }
}

// One repeated fill byte per section lets a test see which section each part of a vector came
// from.
QString vectorLine(quint8 command, quint8 fill, int size)
{
    return BytesToHex(BuildConfigFrame(command, QByteArray(size, char(fill))));
}

TEST_F(ConfigSectionsTest, AxisVectorsFromTheLastOccurrences)
{
    // [VET_RPM_0] comes twice, with fills 1 and 5, and the later one must win. Sections 0 and 1
    // supply the two halves of a vector: 64 + 64 bytes for rpm, up to 90 + 90 for inj.
    const QString path = writeLines("p.xmx", {"[VET_RPM_0]", vectorLine(0x4B, 0x01, 64), "[VET_RPM_1]",
                                              vectorLine(0x4B, 0x02, 64), "[VET_TINJ_0]", vectorLine(0x4E, 0x03, 90),
                                              "[VET_TINJ_1]", vectorLine(0x4E, 0x04, 10), "[VET_RPM_0]",
                                              vectorLine(0x4B, 0x05, 64)});
    QByteArray rpm(128, '\x7F');
    // The 0x7F filler marks untouched bytes: 90 from the first section and 10 from the second
    // leave the last 80 as they were.
    QByteArray inj(180, '\x7F');
    ClsLingue dictionary;
    ReadAxisVectorsFromFile(rpm, inj, path, dictionary, prompts, "TORVIN OBD");
    EXPECT_TRUE(prompts.shown.isEmpty());
    EXPECT_EQ(rpm, QByteArray(64, '\x05') + QByteArray(64, '\x02'));
    // a short payload leaves the rest of the vector as it was
    EXPECT_EQ(inj, QByteArray(90, '\x03') + QByteArray(10, '\x04') + QByteArray(80, '\x7F'));
}

TEST_F(ConfigSectionsTest, MissingAxisVectorShowsEntry360AndChangesNothing)
{
    QByteArray dictionaryText = "###\r\n#English\r\n";
    // Fills entries 0 to 359 so that the message text lands at 360.
    for (int k = 0; k < 360; ++k)
        dictionaryText += "~\r\n";
    dictionaryText += "No axis vectors\r\n";
    ClsLingue dictionary;
    dictionary.setPathDizionario(writeBytes("dmx.diz", dictionaryText));
    dictionary.setPathAttualeLingua(writeBytes("dmx.con", "0\r\n"));
    dictionary.LoadDizionario();

    // The last line is a bare 5-byte header without payload, which counts as missing. The other
    // three vectors are complete, yet none of them may be copied.
    const QString path = writeLines("p.xmx", {"[VET_RPM_0]", vectorLine(0x4B, 0x01, 64), "[VET_RPM_1]",
                                              vectorLine(0x4B, 0x02, 64), "[VET_TINJ_0]", vectorLine(0x4E, 0x03, 90),
                                              "[VET_TINJ_1]", "42015E4E00"});
    QByteArray rpm(128, '\x7F');
    QByteArray inj(180, '\x7F');
    for (const QString& file : {path, dir.filePath("missing.xmx")}) {
        prompts.shown.clear();
        ReadAxisVectorsFromFile(rpm, inj, file, dictionary, prompts, "TORVIN OBD");
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, "No axis vectors");
        EXPECT_EQ(prompts.shown[0].title, "TORVIN OBD");
        EXPECT_EQ(rpm, QByteArray(128, '\x7F'));
        EXPECT_EQ(inj, QByteArray(180, '\x7F'));
    }
}

// A path a data file names may lead to a FIFO: opening it would hold the
// program until some writer comes.
TEST_F(ConfigSectionsTest, AFifoIsNoFileAndIsNeverOpened)
{
    // Holds the sections that the key, block and axis readers look for, so the content gives them
    // no reason to refuse.
    const QStringList lines = {"[BLK_2]", blockLine(2, {}), "[VET_RPM_0]", vectorLine(0x4B, 1, 64), "[VET_RPM_1]",
                               vectorLine(0x4B, 2, 64), "[VET_TINJ_0]", vectorLine(0x4E, 3, 90), "[VET_TINJ_1]",
                               vectorLine(0x4E, 4, 90)};
    const QByteArray content = (lines.join("\r\n") + "\r\n").toLatin1();
    ClsLingue dictionary;
    // Brings the readers' different ways of reporting down to one answer, true when the file was
    // accepted. For the damage check that means no damage reported, so a FIFO has to be reported
    // as damaged.
    const struct {
        const char* reader;
        std::function<bool(const QString& path)> finds;
    } readers[] = {
        {"line after a key", [](const QString& path) { QString line; return ReadLineAfterKey(path, "[BLK_2]", line); }},
        {"block parameter",
         [&](const QString& path) {
             qint32 value = 0;
             return ReadFileBlockParameter(link, 2, path, "[BLK_2]", 0, value);
         }},
        {"axis vectors",
         [&](const QString& path) {
             QByteArray rpm(128, 0);
             QByteArray inj(180, 0);
             // The reader returns nothing, so an empty prompt list stands for success; messages
             // from before must be cleared first.
             prompts.shown.clear();
             ReadAxisVectorsFromFile(rpm, inj, path, dictionary, prompts, "TORVIN OBD");
             return prompts.shown.isEmpty();
         }},
        {"damaged-file check", [](const QString& path) { return !DamagedConfigurationFile(path).has_value(); }},
    };
    // Without this control, wrong content could make the first reader fail on the FIFO for another
    // reason.
    ASSERT_TRUE(readers[0].finds(writeBytes("plain.xmx", content))) << "the content is found in a plain file";
    int n = 0;
    for (const auto& r : readers) {
        SCOPED_TRACE(r.reader);
        const QString path = dir.filePath(QStringLiteral("fifo%1").arg(++n));
        const FeedingFifo fifo(path, content);
        EXPECT_FALSE(r.finds(path));
        // Stricter than the check above: a reader could open the FIFO, take its content and still
        // reject it.
        EXPECT_FALSE(fifo.wasRead());
    }
}

} // namespace
