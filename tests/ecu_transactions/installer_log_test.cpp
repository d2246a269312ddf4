/*
 * Tests how the eight 15-byte installer log records of block 17 are decoded, changed and encoded
 * again. Decoding turns a list of byte values into entries, and encoding turns entries into a
 * 120-byte block that becomes one patch per byte. The append and erase tests work on a bare
 * InstallerLogData and pass the time in, so the slot choice can be checked to the minute. The last
 * tests run the same steps through the transaction state, decoding first and then encoding,
 * appending and erasing.
 */
#include "link/installer_log.h"

#include "link/ecu_frame.h"
#include "transaction_fixture.h"

namespace {

const QString kThisPc = QStringLiteral("ABC12345");

QList<qint32> valuesOf(const QByteArray& bytes)
{
    QList<qint32> values;
    // The cast keeps byte 0xFF as 255; where char is signed, a plain conversion would give -1.
    for (char c : bytes)
        values.append(static_cast<quint8>(c));
    return values;
}

// Builds the raw bytes the tests compare with: 8 of PC code, 6 one-byte fields and a checksum over
// those 14. A shorter code is not padded, so callers must pass eight characters or the later
// fields shift.
QByteArray record(const QByteArray& pc, int year, int month, int day, int hour, int minute, int type)
{
    QByteArray r = pc.left(8);
    for (int v : {year, month, day, hour, minute, type})
        r.append(static_cast<char>(v));
    r.append(static_cast<char>(ComputeXorChecksum(r)));
    return r;
}

// The valid flag is taken as given and not computed, so a test can state the decoded result
// independently of the checksum code.
InstallerLogEntry entry(const QString& pc, int year, int month, int day, int hour, int minute, int type,
                        bool valid = true)
{
    return InstallerLogEntry {pc, year, month, day, hour, minute, type, valid};
}

// The append tests use this entry as a free slot: type 255, a blank code and no valid checksum.
InstallerLogEntry empty() { return entry(QStringLiteral("        "), 24, 1, 1, 0, 0, 255, false); }

QDateTime at(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

} // namespace

TEST(InstallerLogDecode, ErasedAndZeroBlocks)
{
    const auto erased = decodeInstallerLog(valuesOf(QByteArray(120, '\xFF')));
    for (const InstallerLogEntry& e : erased) {
        EXPECT_EQ(e.Type, 255);
        EXPECT_FALSE(e.ChecksumValid); // the XOR of 14 bytes 0xFF is 0
        // The raw month 255 is clamped to the upper limit.
        EXPECT_EQ(e.Month, 12);
    }

    const auto zero = decodeInstallerLog(valuesOf(QByteArray(120, '\0')));
    // The XOR of 14 zero bytes is 0 and matches the stored 0, so a zeroed block reads as valid
    // type-0 records. Only month and day change, from 0 to their minimum 1.
    for (const InstallerLogEntry& e : zero)
        EXPECT_EQ(e, entry(QString(8, QChar(0)), 0, 1, 1, 0, 0, 0, true));
}

TEST(InstallerLogDecode, DatesAreClampedWhileTheChecksumTakesTheRawBytes)
{
    // Each date field of the first record is one step out of range: month 13 becomes 12, day 0
    // becomes 1, hour 24 becomes 23 and minute 60 becomes 59. Its checksum was built over the raw
    // values, so checking it after clamping would fail.
    QByteArray block = record("ABC12345", 24, 13, 0, 24, 60, 0) + record("XYZ00001", 25, 6, 15, 10, 30, 7);
    QByteArray bad = record("QQQ00002", 23, 2, 3, 4, 5, 1);
    // Byte 14 is the checksum. One flipped bit makes the record invalid, and its type 1 is then
    // reported as 255 while the other fields are kept.
    bad[14] = static_cast<char>(bad[14] ^ 0x01);
    block += bad;
    // Three records take 45 bytes, so 75 more fill the block to 120.
    block += QByteArray(75, '\xFF');

    const auto log = decodeInstallerLog(valuesOf(block));

    EXPECT_EQ(log[0], entry(QStringLiteral("ABC12345"), 24, 12, 1, 23, 59, 0, true));
    EXPECT_EQ(log[1], entry(QStringLiteral("XYZ00001"), 25, 6, 15, 10, 30, 7, true)); // other types are kept
    EXPECT_EQ(log[2], entry(QStringLiteral("QQQ00002"), 23, 2, 3, 4, 5, 255, false));
}

TEST(InstallerLogDecode, AShortBlockReadsAsEmptyRecords)
{
    // Only 15 of the 120 values are present: record 0 must still decode, and the seven absent ones
    // must come out as type 255.
    const auto log = decodeInstallerLog(valuesOf(record("ABC12345", 24, 5, 6, 7, 8, 0)));
    EXPECT_EQ(log[0].Type, 0);
    EXPECT_TRUE(log[0].ChecksumValid);
    for (int r = 1; r < 8; ++r)
        EXPECT_EQ(log[r].Type, 255) << r;
}

TEST(InstallerLogEncode, EveryRecordLeavesWithItsChecksumAsPatchesOfEachByte)
{
    std::array<InstallerLogEntry, 8> log;
    // The flag is false on purpose: encoding ignores it and writes a fresh checksum, which is why
    // record 0 decodes as valid further down.
    log.fill(entry(QStringLiteral("AB"), 24, 5, 6, 7, 8, 255, false));
    log[3] = entry(QStringLiteral("ABC123456789"), 30, 12, 31, 23, 59, 1, true);

    const QByteArray block = encodeInstallerLog(log);

    ASSERT_EQ(block.size(), 120);
    EXPECT_EQ(block.mid(0, 15), record("AB      ", 24, 5, 6, 7, 8, 255)); // padded with blanks
    EXPECT_EQ(block.mid(45, 15), record("ABC12345", 30, 12, 31, 23, 59, 1)); // cut to eight
    const auto back = decodeInstallerLog(valuesOf(block));
    EXPECT_EQ(back[3], entry(QStringLiteral("ABC12345"), 30, 12, 31, 23, 59, 1, true));
    EXPECT_TRUE(back[0].ChecksumValid);

    const QList<ParamPatch> patches = installerLogPatches(block);
    ASSERT_EQ(patches.size(), 120);
    // A patch holds the byte value and its index in the block. The cast is needed because bytes
    // such as 255 may be negative as char.
    for (int k = 0; k < 120; ++k)
        EXPECT_EQ(patches[k], (ParamPatch {static_cast<quint8>(block[k]), k, 0}));
}

// Starts each test with eight free slots and a known PC code, without a link or transaction state.
class InstallerLogAppend : public ::testing::Test {
protected:
    InstallerLogAppend()
    {
        data.PcCode = kThisPc;
        data.InstallerLog.fill(empty());
    }
    InstallerLogData data;
};

// For type 0, the newest type-0 record is overwritten if it is valid, belongs to this PC and is at
// most 60 minutes older than now; otherwise the first empty slot is taken. Type 1 overwrites the
// first type-1 record, or takes the first empty slot if there is none.
TEST_F(InstallerLogAppend, SlotChoice)
{
    struct Case {
        const char* name;
        QList<std::pair<int, InstallerLogEntry>> log; // slot, entry
        int type;
        QDateTime now;
        int expectedSlot;
    };
    const QDateTime noon = at(2024, 5, 10, 12, 0);
    // In the month-end case 23:50 and 0:10 are only 20 minutes apart, yet the slot is not reused,
    // because the compared keys are not elapsed minutes.
    const Case cases[] = {
        {"newest type 0 of this PC exactly 60 minutes older is reused",
         {{4, entry(kThisPc, 24, 5, 10, 11, 0, 0)}}, 0, noon, 4},
        {"61 minutes older goes to the first empty slot", {{4, entry(kThisPc, 24, 5, 10, 10, 59, 0)}}, 0, noon, 0},
        {"across a month end the keys differ by more than 60",
         {{2, entry(kThisPc, 24, 1, 31, 23, 50, 0)}}, 0, at(2024, 2, 1, 0, 10), 0},
        {"another PC is not reused", {{2, entry(QStringLiteral("ZZZ99999"), 24, 5, 10, 11, 55, 0)}}, 0, noon, 0},
        {"an invalid newest record is not reused",
         {{2, entry(kThisPc, 24, 5, 10, 11, 55, 0, false)}}, 0, noon, 0},
        {"only the newest type 0 counts",
         {{1, entry(kThisPc, 24, 5, 10, 11, 50, 0)}, {2, entry(QStringLiteral("ZZZ99999"), 24, 5, 10, 11, 55, 0)}},
         0, noon, 0},
        {"a newer record of this PC is reused", {{5, entry(kThisPc, 24, 5, 10, 12, 30, 0)}}, 0, noon, 5},
        {"a calibration record of this PC does not take type 0",
         {{0, entry(kThisPc, 24, 5, 10, 11, 55, 1)}}, 0, noon, 1},
        {"type 1 replaces the first type-1 record, whatever PC and age",
         {{3, entry(QStringLiteral("ZZZ99999"), 10, 1, 1, 0, 0, 1)}, {6, entry(kThisPc, 24, 5, 10, 11, 0, 1)}}, 1,
         noon, 3},
        {"type 1 without one takes the first empty slot", {{0, entry(kThisPc, 24, 5, 10, 11, 0, 0)}}, 1, noon, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture object, so the previous case's records must be cleared
        // first.
        data.InstallerLog.fill(empty());
        for (const auto& [slot, e] : c.log)
            data.InstallerLog[slot] = e;
        const auto before = data.InstallerLog;

        appendInstallerLogRecordAt(data, c.type, c.now);

        const InstallerLogEntry expected = makeInstallerLogEntry(kThisPc, c.now, c.type, true);
        for (int slot = 0; slot < 8; ++slot)
            EXPECT_EQ(data.InstallerLog[slot], slot == c.expectedSlot ? expected : before[slot]) << slot;
        // The patch list must follow the log in the same call, or it would still describe the old
        // records.
        EXPECT_EQ(data.Block17Patches, installerLogPatches(encodeInstallerLog(data.InstallerLog)));
    }
}

TEST_F(InstallerLogAppend, AFullLogReplacesTheOldestLowerSlotFirst)
{
    for (int slot = 0; slot < 8; ++slot)
        data.InstallerLog[slot] = entry(QStringLiteral("ZZZ99999"), 24, 5, 9, 10 + slot, 0, 0);
    // Slots 2 and 6 tie as oldest, a year before the rest, and the lower one must go. Their type 7
    // shows that age decides here, not type.
    data.InstallerLog[2] = entry(QStringLiteral("ZZZ99999"), 23, 1, 1, 0, 0, 7);
    data.InstallerLog[6] = entry(QStringLiteral("ZZZ99999"), 23, 1, 1, 0, 0, 7);
    appendInstallerLogRecordAt(data, 0, at(2024, 5, 10, 12, 0));
    EXPECT_EQ(data.InstallerLog[2].PcCode, kThisPc);
    EXPECT_EQ(data.InstallerLog[6].PcCode, QStringLiteral("ZZZ99999"));
}

TEST_F(InstallerLogAppend, NewEntriesTakeTheLocalTime)
{
    data.PcCode = QStringLiteral("AB");
    // Only the year is limited: 1999 gives 0, while 31 December 23:59 stays as it is.
    const InstallerLogEntry e = makeInstallerLogEntry(data.PcCode, at(1999, 12, 31, 23, 59), 0, true);
    EXPECT_EQ(e, entry(QStringLiteral("AB      "), 0, 12, 31, 23, 59, 0, true)); // before 2000 counts as 2000
    // 2300 would be offset 300, which does not fit in a byte, so it stops at 255.
    EXPECT_EQ(makeInstallerLogEntry(kThisPc, at(2300, 1, 2, 3, 4), 0, true).Year, 255);
}

TEST_F(InstallerLogAppend, EraseOneSlotOrAll)
{
    for (int slot = 0; slot < 8; ++slot)
        data.InstallerLog[slot] = entry(QStringLiteral("ZZZ99999"), 24, 5, 9, slot, 0, 0);
    const auto before = data.InstallerLog;
    const QDateTime now = at(2024, 6, 1, 8, 30);

    eraseInstallerLogRecordAt(data, 7, now);
    // An erased slot is not blank: it records which PC erased it and when, with type 255.
    const InstallerLogEntry erased = entry(kThisPc, 24, 6, 1, 8, 30, 255, false);
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_EQ(data.InstallerLog[slot], before[slot]);
    EXPECT_EQ(data.InstallerLog[7], erased);

    // An index outside 0 to 7, on either side, erases all eight slots.
    for (int slot : {-1, 8}) {
        data.InstallerLog = before;
        eraseInstallerLogRecordAt(data, slot, now);
        for (const InstallerLogEntry& e : data.InstallerLog)
            EXPECT_EQ(e, erased);
        const QByteArray block = encodeInstallerLog(data.InstallerLog);
        // The entries are flagged invalid, but their encoded bytes still carry a correct checksum.
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(block.mid(15 * r, 15), record("ABC12345", 24, 6, 1, 8, 30, 255)) << r;
    }
}

class InstallerLogState : public TransactionTest {};

TEST_F(InstallerLogState, ConvertDecodesBlock17AndEncodesThePatchList)
{
    state.link.EcuBlocks.resize(EcuBlockCount);
    // One real record of 15 bytes plus 105 bytes of 0xFF make up the 120 values of the block.
    state.link.EcuBlocks[17].Values = valuesOf(record("ABC12345", 24, 5, 6, 7, 8, 0) + QByteArray(105, '\xFF'));
    ConvertInstallerLog(state, true);
    EXPECT_EQ(state.installerLog.InstallerLog[0], entry(kThisPc, 24, 5, 6, 7, 8, 0, true));
    EXPECT_EQ(state.installerLog.InstallerLog[1].Type, 255);
    // Decoding alone must not leave anything to write; the patches appear only after the encoding
    // call below.
    EXPECT_EQ(state.installerLog.Block17Patches, emptyPatchList());

    ConvertInstallerLog(state, false);
    ASSERT_EQ(state.installerLog.Block17Patches.size(), 120);
    // Offset 13 is the type byte within a record, so index 13 belongs to record 0 and 28 = 15 + 13
    // to record 1.
    EXPECT_EQ(state.installerLog.Block17Patches[13], (ParamPatch {0, 13, 0}));
    EXPECT_EQ(state.installerLog.Block17Patches[28], (ParamPatch {255, 28, 0}));

    state.installerLog.PcCode = kThisPc;
    // Slot 0 holds type 0 and no type-1 record exists, so the new record lands in slot 1, the
    // first empty one.
    EXPECT_TRUE(AppendInstallerLogRecord(state, 1));
    EXPECT_EQ(state.installerLog.InstallerLog[1].Type, 1);
    EXPECT_TRUE(EraseInstallerLogRecord(state, 0));
    EXPECT_EQ(state.installerLog.InstallerLog[0].Type, 255);
    EXPECT_EQ(state.installerLog.InstallerLog[0].PcCode, kThisPc);
}

TEST_F(InstallerLogState, WithoutBlock17EveryRecordIsEmpty)
{
    // No values are put into block 17 here, and decoding must still give eight empty entries.
    ConvertInstallerLog(state, true);
    for (const InstallerLogEntry& e : state.installerLog.InstallerLog)
        EXPECT_EQ(e.Type, 255);
}
