// The message dictionary each edition's staged install tree carries: the
// loader reads it into the whole block table, and its layouts let every
// block's values travel to the ECU and back unchanged.

#include "link/block_codec.h"
#include "support/test_paths.h"
#include "link/ecu_frame.h"
#include "link/message_dictionary.h"
#include "base/hex.h"
#include "base/text_file.h"
#include "support/recording_prompts.h"

#include "link/sample_blocks.h"
#include "sample_data/sample_identities.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own freshly loaded link. The parameter is a path inside the stage directory,
// and SetUp adds the slash in front of it.
class StagedDictionaryTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const MessageDictionaryResult r =
            LoadMessageDictionary(stagePath(QLatin1String("/") + QLatin1String(GetParam())), link, clock, prompts);
        // A fatal failure in SetUp makes googletest skip the test body. That is why the tests may
        // index link.EcuBlocks up to EcuBlockCount without checking its size again.
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(link.EcuBlocks.size(), EcuBlockCount);
    }

    LinkData link;
    FakeClock clock;
    RecordingPrompts prompts;
};

// Bytes a field takes in the reply. An unknown type gives 0, which the layout test treats as a
// failure.
int fieldWidth(const QString& type)
{
    return type == "UB" || type == "SB" ? 1 : type == "UW" || type == "SW" ? 2 : 0;
}

// Per block: reply length byte N and the fewest fields the program reads.
struct BlockShape {
    // N counts itself, the command, the 00 byte, the values and the checksum, so the values take N
    // - 4 bytes.
    int n;
    int fields;
};
// Indexed by block number. The first entry, 0x2A = 42, leaves 38 value bytes for 38 fields, so
// each is one byte wide. The second, 0x63 = 99, leaves 95 bytes for 54 fields, so 41 of them are
// words.
constexpr BlockShape Shapes[EcuBlockCount] = {
    {0x2A, 38}, {0x63, 54}, {0x15, 12}, {0x4F, 57}, {0x44, 64}, {0x14, 8},  {0x24, 16}, {0x24, 32},
    {0x24, 32}, {0x44, 32}, {0x16, 17}, {0x5C, 71}, {0x5C, 88}, {0x44, 32}, {0x34, 45}, {0x66, 88},
    {0x44, 32}, {0x7C, 120}, {0x47, 67}, {0x42, 62}, {0x38, 27}, {0x22, 16},
};

// The product is formed in 64 bits, so large numbers in the file cannot wrap and pass the
// comparison by accident.
TEST_P(StagedDictionaryTest, HasUsableLinkTimings)
{
    EXPECT_GT(link.PipeTimeout, 0);
    EXPECT_GT(link.StoreWaitTime, 0);
    EXPECT_GT(link.StoreWaitFactor, 0);
    // The long ECU time-out must stay below three silent pipe windows.
    EXPECT_LT(qint64(link.StoreWaitTime) * link.StoreWaitFactor, 3 * qint64(link.PipeTimeout));
    EXPECT_EQ(link.PortTypeSetting, 0);
}

TEST_P(StagedDictionaryTest, EveryBlockIsGapFreeFromByte6AndEncodesToItsReplyLength)
{
    for (int b = 0; b < EcuBlockCount; ++b) {
        SCOPED_TRACE(b);
        const EcuBlock& block = link.EcuBlocks[b];
        EXPECT_EQ(block.MessageId, b);
        EXPECT_FALSE(block.CyclicRead);
        EXPECT_EQ(block.Values.size(), Shapes[b].fields);
        // Positions count from 1: the five bytes 42 01 N cmd 00 come first, so the first value is
        // byte 6. Each field must start where the one before it ended.
        int pos = 6;
        for (qsizetype i = 0; i < block.FieldTypes.size(); ++i) {
            // Fatal, because a width of 0 would leave pos standing still and make the later fields
            // fail for the wrong reason.
            ASSERT_GT(fieldWidth(block.FieldTypes[i]), 0) << "field " << i << " " << block.FieldTypes[i].toStdString();
            EXPECT_EQ(block.FieldPositions[i], pos) << "field " << i;
            // A scale of 0 would turn every value of the round-trip test into 0.
            EXPECT_NE(block.FieldScales[i], 0) << "field " << i;
            pos += fieldWidth(block.FieldTypes[i]);
        }
        EXPECT_EQ(EncodeBlockValues(block).size(), Shapes[b].n - 4);

        const QByteArray request = HexToBytes(block.RequestFrame);
        ASSERT_EQ(request.size(), 5);
        // The expected frame is rebuilt from the command byte alone, so equality also checks the
        // header, the length and the checksum of the request in the file.
        EXPECT_EQ(request, buildEcuRequest(static_cast<quint8>(request[3])));
    }
}

TEST_P(StagedDictionaryTest, EveryBlockRoundTripsThroughItsReply)
{
    for (int b = 0; b < EcuBlockCount; ++b) {
        SCOPED_TRACE(b);
        if (b == EcuBlockIndex::LiveData || b == EcuBlockIndex::ProductionData)
            continue; // converted on decode, checked with the codec
        EcuBlock sent = link.EcuBlocks[b];
        for (qsizetype i = 0; i < sent.Values.size(); ++i) {
            const bool isSigned = sent.FieldTypes[i].startsWith('S');
            const int width = fieldWidth(sent.FieldTypes[i]);
            // Raw numbers that fit the field and differ between neighbours. Signed fields
            // alternate in sign: index 3 gives -4, index 4 gives 4. An unsigned field at index 7
            // gives 259, kept in a word but reduced to 3 in a byte.
            const qint32 raw = isSigned ? (i % 2 ? -1 - qint32(i) : qint32(i)) : qint32(i * 37 % (width == 1 ? 256 : 65536));
            // Whole multiples of the scale, so nothing is lost to rounding on the way through the
            // raw bytes.
            sent.Values[i] = raw * sent.FieldScales[i];
        }
        const QByteArray reply = replyOf(sent);
        EXPECT_EQ(static_cast<quint8>(reply[2]), Shapes[b].n);
        // Starts from the loaded table and not from sent, so the sent values can reach it only
        // through the reply bytes.
        EcuBlock received = link.EcuBlocks[b];
        decodeBlockReplyQuietly(reply, received, link, 0.0f);
        EXPECT_EQ(received.Values, sent.Values);
    }
}

TEST_P(StagedDictionaryTest, ValuesThePagesWriteSurviveTheRoundTrip)
{
    struct Case {
        int block, field;
        qint32 value;
    };
    // 180000 and 1638375 are above 65535, the most a two-byte field holds, so they survive only
    // through the scale of their field: 1638375 is 65535 * 25. The negative values check that the
    // sign is kept.
    const Case cases[] = {{EcuBlockIndex::ChangeoverDelays, 1, 2500},
                          {EcuBlockIndex::ChangeoverDelays, 15, 180000},
                          {EcuBlockIndex::GasParameters, 37, 1638375},
                          {EcuBlockIndex::GasParameters, 34, 2550},
                          {EcuBlockIndex::Settings, 6, -1250},
                          {EcuBlockIndex::ObdData, 32, -20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block * 1000 + c.field);
        EcuBlock sent = link.EcuBlocks[c.block];
        sent.Values[c.field] = c.value;
        EcuBlock received = link.EcuBlocks[c.block];
        decodeBlockReplyQuietly(replyOf(sent), received, link, 0.0f);
        EXPECT_EQ(received.Values[c.field], c.value);
    }
}

// Makes a deep copy, so the frame passed in may be a temporary.
QByteArray frameBytes(const sample_data::IdentityFrame& f)
{
    return QByteArray(reinterpret_cast<const char*>(f.data()), qsizetype(f.size()));
}

TEST_P(StagedDictionaryTest, AcceptsTheSampleIdentities)
{
    using namespace sample_data;
    // The lists are compared in order, and FirmwareKinds must run parallel to FirmwareIdList:
    // entry i of one belongs to entry i of the other.
    const QList<QByteArray> ids{frameBytes(identityFrame(S5)), frameBytes(identityFrame(S8)),
                                frameBytes(identityFrame(S3)), frameBytes(identityFrame(S5N))};
    EXPECT_EQ(link.FirmwareIdList, ids);
    EXPECT_EQ(link.FirmwareKinds, (QList<qint32>{S5.generation, S8.generation, S3.generation, S5N.generation}));
    QList<QByteArray> faults;
    for (const auto hex : BootLoaderFramesHex)
        faults << HexToBytes(QString::fromLatin1(hex.data(), qsizetype(hex.size())));
    EXPECT_EQ(link.FaultVersionList, faults);
    EXPECT_EQ(link.FaultVersionKinds, (QList<qint32>{GenerationHw3, GenerationHw5, Generation48P}));
}

TEST_P(StagedDictionaryTest, FeatureSectionsHoldTheSampleReferences)
{
    using namespace sample_data;
    const QStringList lines = ReadPlainTextFile(stagePath(QLatin1String("/") + QLatin1String(GetParam())));
    // Collects the line after each occurrence of the key, in file order. The bound i + 1 keeps a
    // key on the last line from reading past the end.
    const auto referencesOf = [&](const QString& key) {
        QList<QByteArray> refs;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] == key)
                refs << HexToBytes(lines[i + 1]);
        }
        return refs;
    };
    EXPECT_EQ(referencesOf("[TESTER]"), (QList<QByteArray>{frameBytes(identityFrame(TesterZn4)),
                                                            frameBytes(identityFrame(TesterTorv)),
                                                            frameBytes(identityFrame(TesterMarlix))}));
    EXPECT_EQ(referencesOf("[CANC_ERR_SEL]"), (QList<QByteArray>{frameBytes(identityFrame(CancZn4)),
                                                                  frameBytes(identityFrame(CancTorv)),
                                                                  frameBytes(identityFrame(CancMarlix))}));
    EXPECT_EQ(referencesOf("[EURO6]"),
              (QList<QByteArray>{frameBytes(identityFrame(Euro6Zn4)), frameBytes(identityFrame(Euro6Torv))}));
}

// Test names may hold only letters, digits and underscores, so the paths cannot serve as names. A
// third path would need a name of its own here, since names must be unique.
INSTANTIATE_TEST_SUITE_P(Editions, StagedDictionaryTest,
                         ::testing::Values("TorvinOBD/bin/SetObd.ini", "TorvinQMX/bin/SetZnA.ini"),
                         [](const auto& info) { return info.index == 0 ? std::string("First") : std::string("Second"); });

} // namespace
