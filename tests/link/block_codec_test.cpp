/*
 * Checks the conversion between the bytes of an ECU reply and the scaled values of an EcuBlock, in
 * both directions. The first half uses blocks with one field to pin down types, byte order,
 * scaling and rounding. The second half decodes live data through the sample dictionary, where
 * further steps turn raw readings into rpm, millivolts and smoothed values. Those steps read and
 * write shared LinkData: another block's values and RpmFactor steer the rpm, and FilteredLive
 * carries the smoothing from one decode to the next.
 */
#include "link/block_codec.h"

#include "link/sample_blocks.h"
#include "base/hex.h"

#include <gtest/gtest.h>

namespace {

// The four lists run in parallel, one entry per field, and positions count from 1 within the
// reply.
EcuBlock oneFieldBlock(const char* type, qint32 pos, qint32 scale, qint32 value = 0)
{
    EcuBlock b;
    b.MessageId = 40;
    b.FieldTypes = {QString::fromLatin1(type)};
    b.FieldPositions = {pos};
    b.FieldScales = {scale};
    b.Values = {value};
    return b;
}

// A reply whose bytes from position 5 on are the given hex (1-based).
QByteArray replyFromPosition5(const char* hex)
{
    // The four head bytes put the given hex at position 5. No checksum is added, and the third
    // byte stays 0F however long the hex is, so the short cases rest on the real byte count.
    return HexToBytes(QStringLiteral("42010F21") + QString::fromLatin1(hex));
}

// Counts what the decoder hands on for the logger; the logger's tests check the samples.
class CountingSamples final : public LiveSampleRecorder {
public:
    void recordSample(LoggerSampleKind, const EcuBlock*, const EcuBlock*) override { ++handed; }
    int handed = 0;
};

// Decodes with the full decoder and a fresh context around `link`.
struct Decoder {
    LinkData link;
    CountingSamples samples;
    LiveDecodeSettings settings;

    // The members outlive the call, so a second decode on the same Decoder sees the link state
    // that the first one left.
    void decode(const QByteArray& reply, EcuBlock& block)
    {
        BlockDecodeContext context{link, samples, settings};
        DecodeBlockReply(reply, block, context);
    }
};

// One field's type, scale and bytes with the value expected. A value of 99 is the preset and means
// the field was not written.
struct DecodeCase {
    const char* type;
    qint32 scale;
    const char* bytesFrom5;
    qint32 value;
};

class FieldDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(FieldDecodeTest, ReadsTheTypeAtItsPosition)
{
    const DecodeCase& c = GetParam();
    Decoder d;
    EcuBlock block = oneFieldBlock(c.type, 5, c.scale, 99);
    d.decode(replyFromPosition5(c.bytesFrom5), block);
    EXPECT_EQ(block.Values[0], c.value);
}

// Words come low byte first: 34 12 is 0x1234 = 4660. The scale multiplies: FF as a signed byte is
// -1, times 10 gives -10. SL skips one byte and takes the low word first, with the high byte first
// inside each word: 12 34 56 78 gives 0x56781234 = 1450709556. It therefore needs five bytes from
// its position, and four leave 99.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldDecodeTest,
    ::testing::Values(DecodeCase{"UB", 1, "FF", 255}, DecodeCase{"SB", 10, "FF", -10}, DecodeCase{"SB", 1, "80", -128},
                      DecodeCase{"UW", 1, "3412", 4660}, DecodeCase{"SW", 1, "FEFF", -2},
                      DecodeCase{"UW", 25, "FFFF", 1638375},
                      // Word-swapped, byte 5 unread.
                      DecodeCase{"SL", 1, "0012345678", 1450709556}, DecodeCase{"SL", 1, "FF12345678", 1450709556},
                      // A product beyond 32 bits stays unscaled.
                      DecodeCase{"UW", 100000, "FFFF", 65535},
                      // Fields the reply is too short for keep their previous value.
                      DecodeCase{"UW", 1, "34", 99}, DecodeCase{"SL", 1, "00123456", 99}, DecodeCase{"UB", 1, "", 99},
                      // An unknown type code is skipped.
                      DecodeCase{"XX", 1, "12", 99}, DecodeCase{"ub", 1, "12", 99}));

TEST(DecodeBlockReply, PositionsOutsideTheReplyAreNotRead)
{
    Decoder d;
    // The reply has four bytes and positions count from 1, so 0 is already outside, as are
    // negative positions.
    for (const qint32 pos : {0, -3, 7, 1000}) {
        EcuBlock block = oneFieldBlock("UB", pos, 1, 42);
        d.decode(HexToBytes("42010421"), block);
        EXPECT_EQ(block.Values[0], 42) << pos;
    }
}

TEST(DecodeBlockReply, IgnoresChecksumAndClearsSampleTime)
{
    Decoder d;
    EcuBlock good = oneFieldBlock("UW", 6, 1);
    EcuBlock bad = good;
    bad.SampleTime = 1234;
    // The two replies differ in their last byte alone, and both give 0x1234 from positions 6 and
    // 7.
    d.decode(HexToBytes("42010621003412" "15"), good);
    d.decode(HexToBytes("42010621003412" "00"), bad);
    EXPECT_EQ(good.Values, QList<qint32> {0x1234});
    EXPECT_EQ(bad.Values, QList<qint32> {0x1234});
    EXPECT_EQ(bad.SampleTime, 0);
}

struct EncodeCase {
    const char* type;
    qint32 value;
    qint32 scale;
    const char* bytes;
};

class FieldEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(FieldEncodeTest, WritesTheQuotientByType)
{
    const EncodeCase& c = GetParam();
    EXPECT_EQ(BytesToHex(EncodeBlockValues(oneFieldBlock(c.type, 5, c.scale, c.value))).toStdString(), c.bytes);
}

// The value is divided by the scale, and the type decides the rounding. For UB 2.5 becomes 2 and
// 3.5 becomes 4; for SB -3.5 becomes -4, which is FC. UW keeps the low 16 bits, so 70000 = 0x11170
// goes out as 70 11. SL is written here as plain low byte first, without the skipped byte and word
// order that decoding uses, so the two directions are not mirror images for that type.
INSTANTIATE_TEST_SUITE_P(
    Types, FieldEncodeTest,
    ::testing::Values(
        // Halves to even, low 8 bits, no clamp.
        EncodeCase{"UB", 5, 2, "02"}, EncodeCase{"UB", 7, 2, "04"}, EncodeCase{"UB", 256, 1, "00"},
        EncodeCase{"UB", -1, 1, "FF"}, EncodeCase{"UB", 2550, 10, "FF"},
        // Rounded down, clamped.
        EncodeCase{"SB", -7, 2, "FC"}, EncodeCase{"SB", 200, 1, "7F"}, EncodeCase{"SB", -300, 1, "80"},
        EncodeCase{"SB", 7, 2, "03"}, EncodeCase{"SB", -10, 10, "FF"},
        EncodeCase{"UW", 4660, 1, "3412"}, EncodeCase{"UW", 5, 2, "0200"}, EncodeCase{"UW", 1638375, 25, "FFFF"},
        EncodeCase{"UW", 70000, 1, "7011"}, EncodeCase{"SW", -2, 1, "FEFF"}, EncodeCase{"SW", -1250, 1, "1EFB"},
        EncodeCase{"SL", 1450709556, 1, "34127856"}, EncodeCase{"SL", -2, 1, "FEFFFFFF"},
        // No quotient without a scale: the field still takes its bytes.
        EncodeCase{"UW", 1234, 0, "0000"},
        // An unknown or empty type code writes nothing.
        EncodeCase{"", 12, 1, ""}, EncodeCase{"XX", 12, 1, ""}));

// Bytes follow the order of the list: 0x0102 gives 02 01, then 03, then FF for -1. The positions
// 40 and 6 leave no gaps, and the empty type adds nothing.
TEST(EncodeBlockValues, FollowsTheFieldListAndIgnoresPositions)
{
    EcuBlock b;
    b.FieldTypes = {"UW", "UB", "SB", ""};
    b.FieldPositions = {40, 6, 0, 0};
    b.FieldScales = {1, 1, 1, 0};
    b.Values = {0x0102, 3, -1, 9};
    EXPECT_EQ(BytesToHex(EncodeBlockValues(b)), "020103FF");
}

TEST(DecodeBlockReply, ProductionDataKeepsOnlyFourSixOrEightCylinders)
{
    const struct {
        qint32 raw, cylinders;
    } cases[] = {{4, 4}, {6, 6}, {8, 8}, {5, 8}, {0, 8}, {12, 8}};
    Decoder d;
    loadSampleDictionary(d.link);
    for (const auto& c : cases) {
        // Takes a new copy in each round, so no corrected value carries over.
        EcuBlock block = d.link.EcuBlocks[EcuBlockIndex::ProductionData];
        // Entry 7 gets an unrelated value to show that the correction touches entry 6 alone;
        // anything but 4, 6 or 8 becomes 8 there.
        d.decode(replyWithValues(block, {{6, c.raw}, {7, 0x15}}), block);
        EXPECT_EQ(block.Values[6], c.cylinders) << c.raw;
        EXPECT_EQ(block.Values[7], 0x15);
    }
}

// Live data decoded through the sample dictionary's layouts.
class LiveDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loadSampleDictionary(d.link);
        // Loading the dictionary leaves FilteredLive without values, so it takes the live block's
        // layout here to have entries for the smoothing to work on.
        d.link.FilteredLive = d.link.EcuBlocks[EcuBlockIndex::LiveData];
    }

    EcuBlock& live() { return d.link.EcuBlocks[EcuBlockIndex::LiveData]; }
    EcuBlock& block3() { return d.link.EcuBlocks[EcuBlockIndex::GasParameters]; }

    void decodeLive(const QMap<int, qint32>& raw)
    {
        const QByteArray reply = replyWithValues(live(), raw);
        // Stored before decoding, because the decode passes the block on to FilteredLive and a
        // later test compares LastReply in both.
        live().LastReply = reply;
        d.decode(reply, live());
    }

    Decoder d;
};

constexpr qint32 EngineRunning = 0x01;

// The numbers fit 15,000,000 / (3750 x 2) = 2000, with the 2 taken from entry 42 of block 3.
TEST_F(LiveDataTest, RpmFromTheInjectorSignal)
{
    block3().Values[33] = 0x01;
    block3().Values[42] = 2;
    decodeLive({{37, EngineRunning}, {32, 3750}});
    EXPECT_EQ(live().Values[32], 2000);
}

TEST_F(LiveDataTest, RpmFromTheRpmFactor)
{
    // Two coils on four cylinders give the factor 7,500,000, and 7,500,000 / 3750 = 2000.
    d.link.RpmFactor = ComputeRpmFactor(4, 2);
    decodeLive({{37, EngineRunning}, {32, 3750}});
    EXPECT_EQ(live().Values[32], 2000);
    // 15,000,001 / 7000 is 2142.86, so rounding to nearest would give 2143. The number is still
    // exact as a float, being below 2^24.
    d.link.RpmFactor = 15'000'001.0f;
    decodeLive({{37, EngineRunning}, {32, 7000}});
    EXPECT_EQ(live().Values[32], 2142) << "whole-number division truncates";
}

// Neither a zero period nor a zero in entry 42 may lead to a division; the raw value then stays as
// read.
TEST_F(LiveDataTest, ZeroDivisorLeavesTheRawPeriod)
{
    decodeLive({{37, EngineRunning}, {32, 0}});
    EXPECT_EQ(live().Values[32], 0);
    block3().Values[33] = 0x01;
    block3().Values[42] = 0;
    decodeLive({{37, EngineRunning}, {32, 3750}});
    EXPECT_EQ(live().Values[32], 3750);
}

// 0x08 lacks the EngineRunning bit. Entry 32 and the cell entries 50 and 51 are forced to 0, while
// their neighbour 49 keeps its reading.
TEST_F(LiveDataTest, EngineStoppedClearsRpmAndMapCell)
{
    decodeLive({{37, 0x08}, {32, 3750}, {50, 7}, {51, 9}, {49, 5}});
    EXPECT_EQ(live().Values[32], 0);
    EXPECT_EQ(live().Values[50], 0);
    EXPECT_EQ(live().Values[51], 0);
    EXPECT_EQ(live().Values[49], 5);
}

TEST_F(LiveDataTest, InjectionTimeOffsetOnlyOnRunningPetrolTimes)
{
    d.settings.InjectionTimeOffset = 0.5f;
    // The halves tell the rounding apart: rounding half up would turn 2.5 into 3. A raw 0 gets no
    // offset at all, since 0.5 would otherwise suggest an injector at work.
    decodeLive({{15, 3}, {14, 2}, {13, 0}, {8, 1}, {7, 3}, {16, 3}});
    EXPECT_EQ(live().Values[15], 4) << "3.5 to even";
    EXPECT_EQ(live().Values[14], 2) << "2.5 to even";
    EXPECT_EQ(live().Values[13], 0) << "a stopped injector stays 0";
    EXPECT_EQ(live().Values[8], 2);
    EXPECT_EQ(live().Values[7], 3) << "gas times get no offset";
    EXPECT_EQ(live().Values[16], 3);
}

TEST_F(LiveDataTest, ProbeVoltagesInMillivolts)
{
    // Entries 35 and 36 have a full scale of 1024, entries 38 and 39 of 255, both standing for
    // 5000 mV. 488.28 and 19.6 show rounding to nearest.
    decodeLive({{35, 1024}, {36, 100}, {38, 255}, {39, 1}});
    EXPECT_EQ(live().Values[35], 5000);
    EXPECT_EQ(live().Values[36], 488); // 488.28
    EXPECT_EQ(live().Values[38], 5000);
    EXPECT_EQ(live().Values[39], 20); // 19.6
}

// With the default settings the filtered block equals the live one, down to the stored reply.
TEST_F(LiveDataTest, FullWeightSmoothingFollowsTheReadings)
{
    decodeLive({{33, 1100}, {48, 350}, {35, 1024}, {34, 433}});
    const EcuBlock& f = d.link.FilteredLive;
    EXPECT_EQ(f.Values, live().Values);
    EXPECT_EQ(f.LastReply, live().LastReply);
}

TEST_F(LiveDataTest, HalfWeightSmoothingApproachesTheReadings)
{
    // A setting of 5 weighs old and new equally: (0 + 100) / 2 = 50, then (50 + 200) / 2 = 125.
    d.settings.PressureSmoothing = 5;
    decodeLive({{33, 100}, {48, 100}, {34, 100}});
    EXPECT_EQ(d.link.FilteredLive.Values[33], 50) << "from the start-up 0";
    EXPECT_EQ(d.link.FilteredLive.Values[48], 50);
    decodeLive({{33, 200}, {48, 200}, {34, 200}});
    EXPECT_EQ(d.link.FilteredLive.Values[33], 125);
    EXPECT_EQ(d.link.FilteredLive.Values[48], 125);
    EXPECT_EQ(d.link.FilteredLive.Values[34], 200) << "battery voltage is not smoothed";
    EXPECT_EQ(live().Values[33], 200) << "the block keeps the reading";

    // Changing FilteredLive by hand moves the next result to (100 + 200) / 2 = 150, so the
    // filter's memory is this block itself.
    d.link.FilteredLive.Values[33] = 100;
    decodeLive({{33, 200}});
    EXPECT_EQ(d.link.FilteredLive.Values[33], 150);
}

TEST_F(LiveDataTest, LambdaWeightSmoothsTheProbeValues)
{
    d.settings.LambdaSmoothing = 5;
    decodeLive({{35, 1024}, {36, 1024}, {38, 255}, {39, 255}, {33, 1000}});
    // Smoothing works on the converted millivolts: halfway from 0 to 5000 is 2500, whereas the raw
    // 1024 would give 512.
    for (const int i : {35, 36, 38, 39})
        EXPECT_EQ(d.link.FilteredLive.Values[i], 2500) << i;
    EXPECT_EQ(d.link.FilteredLive.Values[33], 1000);
}

TEST_F(LiveDataTest, ShortReplyKeepsTheFieldsBeyondItsEnd)
{
    decodeLive({{0, 1000}, {37, EngineRunning}, {48, 350}, {53, 1}});
    // Cut to 60 bytes, the reply still holds entry 0 but no longer entries 48 and 53, which keep
    // what the first decode gave them.
    QByteArray shortReply = replyWithValues(live(), {{0, 2000}, {48, 999}, {53, 0}}).left(60);
    d.decode(shortReply, live());
    EXPECT_EQ(live().Values[0], 2000);
    EXPECT_EQ(live().Values[48], 350);
    EXPECT_EQ(live().Values[53], 1);
}

// The copy gets the full conversion, 1024 to 5000 mV and rpm cleared with the engine stopped, yet
// FilteredLive stays empty because this path does not pass the block on.
TEST(DecodeBlockReplyQuietly, ConvertsButLeavesFilteredLiveAndTheLogger)
{
    Decoder d;
    loadSampleDictionary(d.link);
    const EcuBlock layout = d.link.EcuBlocks[EcuBlockIndex::LiveData];
    EcuBlock copy = layout;
    decodeBlockReplyQuietly(replyWithValues(layout, {{35, 1024}, {37, 0}, {32, 5}}), copy, d.link, 0.0f);
    EXPECT_EQ(copy.Values[35], 5000);
    EXPECT_EQ(copy.Values[32], 0);
    EXPECT_TRUE(d.link.FilteredLive.Values.isEmpty());
    EXPECT_EQ(d.samples.handed, 0);
}

// The factor is 15,000,000 x coils / cylinders, so 1 coil on 3 cylinders gives 5,000,000. A zero
// cylinder count, or a 9 on either side, gives 1 instead, which also avoids dividing by zero.
TEST(ComputeRpmFactor, CoilsOverCylindersUpToEight)
{
    const struct {
        qint32 cylinders, coils;
        float factor;
    } cases[] = {{4, 4, 15'000'000.0f}, {4, 2, 7'500'000.0f}, {8, 8, 15'000'000.0f}, {6, 3, 7'500'000.0f},
                 {3, 1, 5'000'000.0f},  {0, 4, 1.0f},         {9, 4, 1.0f},          {4, 9, 1.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeRpmFactor(c.cylinders, c.coils), c.factor) << c.cylinders << "/" << c.coils;
}

TEST(GetRpmPeriodConstant, HalfForSignalModeTwo)
{
    EXPECT_EQ(GetRpmPeriodConstant(2), 7'500'000);
    EXPECT_EQ(GetRpmPeriodConstant(1), 15'000'000);
    EXPECT_EQ(GetRpmPeriodConstant(0), 15'000'000);
}

} // namespace
