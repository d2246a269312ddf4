/*
 * Checks the OBD and adaptive table transactions against a fake ECU that records requests and can
 * be told to fail a chosen frame. A typical case primes the fake, calls a transaction on the
 * shared program state, then compares the frames sent, the caller's table, the ECU's own copy and
 * the mode changes. Tables that fail to arrive must leave the caller's data as it was, while a
 * partly failed write must leave it equal to what the ECU holds. Loops over several cases swap in
 * a new fake each time, because recorded requests and planned faults would otherwise carry over.
 */
#include "link/adaptive_tables.h"
#include "link/obd_tables.h"

#include "link/link_client.h"
#include "base/hex.h"
#include "transaction_fixture.h"

namespace {

using Fault = FakeEcuLink::Fault;

class TablesTest : public TransactionTest {
protected:
    // Replaces the link with a new fake that has no recorded requests or planned faults, while the
    // rest of the program state carries on. The channel owns the fake and ecu only points to it,
    // so ecu is taken before the move empties link, and a pointer to the earlier fake must not be
    // used afterwards.
    void freshEcu()
    {
        auto link = std::make_unique<FakeEcuLink>();
        ecu = link.get();
        state.link.server.channel = std::move(link);
    }

    // What the ECU answers a table read with.
    QByteArray obdFrame(int table, quint8 command) const
    {
        // A zero byte stands between the command and the table. The OBD reads hand back this whole
        // frame, not just the table cut out of it.
        return FakeEcuLink::replyFrame(command, QByteArray(1, '\0') + ecu->obdTables[table]);
    }
};

} // namespace

TEST_F(TablesTest, ObdTablesAreReadWholeInMode2)
{
    QByteArray petrol, gas, result, histogram;
    EXPECT_EQ(ReadObdTables(state, petrol, gas, result, histogram), LINK_RESULT_OK);

    // The last byte is the XOR of those before it: 41 ^ 02 ^ 03 ^ 1B = 5B. The result table (20)
    // is asked for before the histogram (1F), so the order is not that of the command numbers.
    EXPECT_EQ(ecu->frames(), (QList<QByteArray> {HexToBytes(QStringLiteral("4102031B5B")),
                                                 HexToBytes(QStringLiteral("4102031C5C")),
                                                 HexToBytes(QStringLiteral("4102032060")),
                                                 HexToBytes(QStringLiteral("4102031F5F"))}));
    EXPECT_EQ(petrol, obdFrame(0, 0x1B));
    EXPECT_EQ(petrol.size(), 127);
    EXPECT_EQ(gas, obdFrame(1, 0x1C));
    EXPECT_EQ(result, obdFrame(2, 0x20));
    EXPECT_EQ(histogram, obdFrame(3, 0x1F));
    // The read switches to mode 2 and then back to mode 1, which the fixture had set beforehand.
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
}

TEST_F(TablesTest, AFailedObdTableLeavesAllFourAndRestoresTheMode)
{
    const QByteArray old[4] = {"p", "g", "r", "h"};
    for (Fault fault : {Fault::EcuSilent, Fault::WrongCommand, Fault::Short}) {
        SCOPED_TRACE(static_cast<int>(fault));
        freshEcu();
        ecu->frameFaults.insert(2, fault); // the result table, after petrol and gas came back
        QByteArray t[4] = {old[0], old[1], old[2], old[3]};

        // Petrol and gas have already arrived when the result table fails, so they must be held
        // back until all four reads have worked.
        EXPECT_EQ(ReadObdTables(state, t[0], t[1], t[2], t[3]), LINK_RESULT_FAILED);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(t[i], old[i]) << i;
        // The read stops at the failure: the histogram is never requested, yet the mode is still
        // given back.
        EXPECT_EQ(ecu->frames().size(), 3);
        EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
    }
}

TEST_F(TablesTest, ObdResetsSendOneFrameAndEmptyTheirTableOnSuccess)
{
    struct Case {
        const char* name;
        int (*reset)(LinkContext&);
        // A pointer to member lets the loop reach the table of each case in whichever state it is
        // given.
        QByteArray EcuTablesData::*table;
        QByteArray frame;
    };
    // The result map has no short reset command here: it is emptied by writing 120 zeros. Zeros do
    // not change an XOR, so the checksum depends on the four header bytes alone and comes to 0x78.
    // The frame is 4 + 120 + 1 = 125 bytes long.
    QByteArray resultZeroWrite = HexToBytes(QStringLiteral("41027B40")) + QByteArray(120, '\0');
    resultZeroWrite.append(static_cast<char>(0x41 ^ 0x02 ^ 0x7B ^ 0x40));
    const Case cases[] = {
        {"histogram", ResetObdHistogram, &EcuTablesData::ObdHistogram, HexToBytes(QStringLiteral("4102033F7F"))},
        {"petrol", ResetObdPetrolSamples, &EcuTablesData::ObdPetrolSamples, HexToBytes(QStringLiteral("4102031D5D"))},
        {"gas", ResetObdGasSamples, &EcuTablesData::ObdGasSamples, HexToBytes(QStringLiteral("4102031E5E"))},
        {"result", ResetObdResultMap, &EcuTablesData::ObdResultMap, resultZeroWrite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshEcu();
        state.tables.*c.table = "old";
        // The fault is tied to frame 0, so the first call fails and the second, which sends frame
        // 1 to the same fake, succeeds.
        ecu->frameFaults.insert(0, Fault::EcuSilent);
        EXPECT_EQ(c.reset(state), LINK_RESULT_FAILED);
        EXPECT_EQ(state.tables.*c.table, QByteArray("old"));

        EXPECT_EQ(c.reset(state), LINK_RESULT_OK);
        EXPECT_TRUE((state.tables.*c.table).isEmpty());
        EXPECT_EQ(ecu->frames(), (QList<QByteArray> {c.frame, c.frame}));
        // Unlike the reads, these resets run in whatever mode the link is already in.
        EXPECT_TRUE(ecu->setModes().isEmpty());
    }
    EXPECT_EQ(resultZeroWrite.size(), 125);
}

// The callback must follow a successful reset: the first call gets a wrong answer and leaves the
// count at 0, the second works and raises it to 1.
TEST_F(TablesTest, PetrolResetBlanksTheMiniWindowOnlyWhenItWorked)
{
    int blanked = 0;
    state.tables.SbiancanteObdMobile = [&] { ++blanked; };
    ecu->frameFaults.insert(0, Fault::WrongCommand);
    ResetObdPetrolSamples(state);
    EXPECT_EQ(blanked, 0);
    ResetObdPetrolSamples(state);
    EXPECT_EQ(blanked, 1);
}

TEST_F(TablesTest, AdaptiveHalfReadsJoinBothHalves)
{
    struct Case {
        int (*read)(LinkContext&, QByteArray&);
        int ecuTable;
        quint8 command;
    };
    const Case cases[] = {{ReadAdaptiveGasSamples, 0, 0x64}, {ReadAdaptiveHistogram, 2, 0x66}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        freshEcu();
        // The values 0 to 239 are all different, so halves that were swapped or read twice would
        // show up in the comparison.
        for (int k = 0; k < 240; ++k)
            ecu->adaptive[c.ecuTable][k] = static_cast<char>(k);
        QByteArray table;

        EXPECT_EQ(c.read(state, table), LINK_RESULT_OK);

        EXPECT_EQ(table, ecu->adaptive[c.ecuTable]);
        // The single data byte selects the half: 0 for the first 120 bytes, 1 for the rest.
        EXPECT_EQ(ecu->frames(), (QList<QByteArray> {buildEcuRequest(c.command, QByteArray(1, '\0')),
                                                     buildEcuRequest(c.command, QByteArray(1, '\1'))}));
        EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
    }
}

// LINK_RESULT_OK from a half read does not prove that the table was refreshed: with a reply of
// unexpected length the call still succeeds and the old contents stay.
TEST_F(TablesTest, AHalfOfAnotherLengthIsIgnoredWithoutAnError)
{
    ecu->replyLength.insert(0x64, 126);
    QByteArray table = "kept";
    EXPECT_EQ(ReadAdaptiveGasSamples(state, table), LINK_RESULT_OK);
    EXPECT_EQ(table, QByteArray("kept"));
}

TEST_F(TablesTest, AFailedHalfLeavesTheTableAndRestoresTheMode)
{
    for (Fault fault : {Fault::EcuSilent, Fault::WrongCommand}) {
        freshEcu();
        // Frame 1 is the second half, so the first has already arrived. It must not reach the
        // caller's table on its own.
        ecu->frameFaults.insert(1, fault);
        QByteArray table = "kept";
        EXPECT_NE(ReadAdaptiveGasSamples(state, table), LINK_RESULT_OK);
        EXPECT_EQ(table, QByteArray("kept"));
        EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
    }
}

// The two integers are flags, with -1 for yes: the first asks for a write before the read-back,
// the second for the table to be zeroed first. With both at 0 the call only reads.
TEST_F(TablesTest, AdaptiveTransfersWriteHalvesAndKeepTheReadBack)
{
    struct Case {
        const char* name;
        int (*transfer)(LinkContext&, QByteArray&, int, int);
        int ecuTable;
        quint8 read;
        quint8 write;
    };
    const Case cases[] = {{"petrol", TransferAdaptivePetrolSamples, 1, 0x65, 0x89},
                          {"result", TransferAdaptiveResultMap, 3, 0x67, 0x68}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshEcu();
        QByteArray table(240, '\0');
        // Descending values from 255 to 16 give the two halves different contents, so a mix-up of
        // halves would be noticed.
        for (int k = 0; k < 240; ++k)
            table[k] = static_cast<char>(255 - k);

        EXPECT_EQ(c.transfer(state, table, -1, 0), LINK_RESULT_OK);

        const QList<QByteArray> frames = ecu->frames();
        ASSERT_EQ(frames.size(), 4);
        // The third byte grows with the data: 0x03 in a request without any, 0x7C here for a half
        // number and 120 table bytes. The zero is added as a char, because a zero inside the
        // string literal would end it.
        EXPECT_EQ(frames[0].mid(0, 5), QByteArray("\x41\x02\x7C") + char(c.write) + '\0');
        EXPECT_EQ(frames[0].mid(5, 120), table.left(120));
        EXPECT_EQ(frames[1].mid(0, 5), QByteArray("\x41\x02\x7C") + char(c.write) + '\1');
        EXPECT_EQ(ecu->frameCommands().mid(2), (QList<int> {c.read, c.read}));
        EXPECT_EQ(ecu->adaptive[c.ecuTable], table);
        EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));

        // Read only.
        ecu->requests.clear();
        // Changing the ECU's copy behind the caller's back makes the comparison below fail unless
        // the table was really read again.
        ecu->adaptive[c.ecuTable][7] = 1;
        EXPECT_EQ(c.transfer(state, table, 0, 0), LINK_RESULT_OK);
        EXPECT_EQ(ecu->frameCommands(), (QList<int> {c.read, c.read}));
        EXPECT_EQ(table, ecu->adaptive[c.ecuTable]);
    }
}

// The ECU takes the first half and then fails the second: it never got it,
// or its answer came wrong. The table then holds what the ECU holds.
TEST_F(TablesTest, AWriteWhoseSecondHalfFailsLeavesTheTableAsTheEcuHoldsIt)
{
    struct Case {
        const char* name;
        int (*transfer)(LinkContext&, QByteArray&, int, int);
        int ecuTable;
    };
    const Case cases[] = {{"petrol", TransferAdaptivePetrolSamples, 1}, {"result", TransferAdaptiveResultMap, 3}};
    for (const Case& c : cases) {
        for (Fault fault : {Fault::EcuSilent, Fault::WrongCommand}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(static_cast<int>(fault));
            freshEcu();
            const QByteArray ecuBefore = ecu->adaptive[c.ecuTable];
            QByteArray table(240, '\x33');
            // Frame 1 is the write of the second half. A silent ECU never stores it, so its old
            // bytes 120 to 239 remain; with a wrong answer it has stored them and all 240 bytes
            // are 0x33. The caller's table must match in both cases, so it has to be read back
            // even though the write failed.
            ecu->frameFaults.insert(1, fault);

            EXPECT_EQ(c.transfer(state, table, -1, 0), LINK_RESULT_FAILED);

            EXPECT_EQ(ecu->adaptive[c.ecuTable].left(120), QByteArray(120, '\x33'));
            EXPECT_EQ(ecu->adaptive[c.ecuTable].mid(120),
                      fault == Fault::EcuSilent ? ecuBefore.mid(120) : QByteArray(120, '\x33'));
            EXPECT_EQ(table, ecu->adaptive[c.ecuTable]);
            EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
        }
    }
}

// Zeroing happens in the caller's table before anything is sent. When the very first frame fails
// the caller is left with zeros while the ECU keeps its old map, so the two may differ after this
// failure.
TEST_F(TablesTest, ZeroWriteZeroesMemoryFirstEvenWhenTheEcuIsSilent)
{
    ecu->frameFaults.insert(0, Fault::EcuSilent);
    const QByteArray ecuBefore = ecu->adaptive[3];
    QByteArray table(240, '\x09');

    EXPECT_EQ(TransferAdaptiveResultMap(state, table, -1, -1), LINK_RESULT_FAILED);

    EXPECT_EQ(table, QByteArray(240, '\0'));
    EXPECT_EQ(ecu->adaptive[3], ecuBefore);
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
}

// The length is checked before the link is touched: anything but 240 bytes is refused without a
// single request, not even a mode change. This matters after a reset, which leaves the table
// empty.
TEST_F(TablesTest, TablesOfTheWrongLengthAreNeverSent)
{
    struct Case {
        const char* name;
        QByteArray table;
    };
    const Case cases[] = {{"empty after a reset", {}}, {"one byte short", QByteArray(239, '\1')},
                          {"one byte long", QByteArray(241, '\1')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshEcu();
        QByteArray petrol = c.table;
        QByteArray result = c.table;
        EXPECT_NE(TransferAdaptivePetrolSamples(state, petrol, -1, 0), LINK_RESULT_OK);
        EXPECT_NE(TransferAdaptiveResultMap(state, result, -1, 0), LINK_RESULT_OK);
        EXPECT_EQ(petrol, c.table);
        EXPECT_EQ(result, c.table);
        EXPECT_TRUE(ecu->requests.isEmpty());
    }
}

TEST_F(TablesTest, LockBitsTravelWhole)
{
    QByteArray lock;
    EXPECT_EQ(TransferAdaptiveLockBits(state, lock, 0), LINK_RESULT_OK);
    EXPECT_EQ(lock, ecu->lockBits);
    EXPECT_EQ(ecu->frames(), (QList<QByteArray> {HexToBytes(QStringLiteral("41020385C5"))}));

    // The recorded mode changes come from the request list too, so clearing it keeps the read
    // above out of the checks on the write.
    ecu->requests.clear();
    QByteArray mine(30, '\x0F');
    EXPECT_EQ(TransferAdaptiveLockBits(state, mine, -1), LINK_RESULT_OK);
    EXPECT_EQ(ecu->frames()[0], buildEcuRequest(0x84, QByteArray(30, '\x0F')));
    EXPECT_EQ(ecu->lockBits, QByteArray(30, '\x0F'));
    EXPECT_EQ(mine, QByteArray(30, '\x0F'));
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
}

// A write takes exactly 30 bytes and refuses 29 or 31 before sending anything. A read whose reply
// has an unexpected length fails here, whereas the half reads of the adaptive tables pass over it
// and report success.
TEST_F(TablesTest, LockBitsOfTheWrongLengthOrAShortReplyFail)
{
    for (int length : {0, 29, 31}) {
        SCOPED_TRACE(length);
        freshEcu();
        QByteArray lock(length, '\1');
        EXPECT_NE(TransferAdaptiveLockBits(state, lock, -1), LINK_RESULT_OK);
        EXPECT_EQ(lock, QByteArray(length, '\1'));
        EXPECT_TRUE(ecu->requests.isEmpty());
    }
    freshEcu();
    ecu->replyLength.insert(0x85, 35);
    QByteArray lock = "kept";
    EXPECT_EQ(TransferAdaptiveLockBits(state, lock, 0), LINK_RESULT_FAILED);
    EXPECT_EQ(lock, QByteArray("kept"));
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
}

TEST_F(TablesTest, AdaptiveResetsEmptyTheProgramWideTable)
{
    struct Case {
        int (*reset)(LinkContext&);
        QByteArray EcuTablesData::*table;
        quint8 command;
    };
    const Case cases[] = {{ResetAdaptivePetrolSamples, &EcuTablesData::AdaptivePetrolSamples, 0x87},
                          {ResetAdaptiveGasSamples, &EcuTablesData::AdaptiveGasSamples, 0x86},
                          {ResetAdaptiveHistogram, &EcuTablesData::AdaptiveHistogram, 0x88}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        freshEcu();
        state.tables.*c.table = QByteArray(240, '\1');
        // The short answer hits the first reset only. The table must keep its 240 bytes then, and
        // be emptied once the second reset is confirmed.
        ecu->frameFaults.insert(0, Fault::Short);
        EXPECT_NE(c.reset(state), LINK_RESULT_OK);
        EXPECT_EQ((state.tables.*c.table).size(), 240);
        EXPECT_EQ(c.reset(state), LINK_RESULT_OK);
        EXPECT_TRUE((state.tables.*c.table).isEmpty());
        EXPECT_EQ(ecu->frames().last(), buildEcuRequest(c.command));
        EXPECT_TRUE(ecu->setModes().isEmpty());
    }
}
