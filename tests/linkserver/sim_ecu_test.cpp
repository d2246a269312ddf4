/*
 * Sends request frames straight to the simulated ECU and checks the answers and the state they
 * leave behind, with no link server in between. Time is a plain number that the tests move forward
 * themselves, so delays and sampling run without waiting. Requests go through handle(), while the
 * block store, the fault switches and the engine inputs are also set directly to prepare a case.
 * The tests cover block reads and writes, maps and axes, the boot loader, procedures, and the OBD
 * and error data.
 */
#include "sim_test_support.h"

#include "sim_blocks.h"

#include "sample_data/sample_identities.h"

namespace {

using namespace simblk;

// One ECU and one clock per test. The helpers advance the clock before they use it, and a test
// that calls handle() itself must do the same.
class SimEcuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ecu = makeStagedSimEcu();
        ASSERT_TRUE(ecu);
    }
    SimAnswer send(quint8 command, const QByteArray& data = {})
    {
        now += 10;
        return ecu->handle(request(command, data), now);
    }
    // Sends the read frame from the layout of the block. A missing answer is reported but does not
    // stop the test, and the frame is returned either way.
    QByteArray readBlock(int block)
    {
        now += 10;
        const SimAnswer a = ecu->handle(ecu->blocks().layout(block).readFrame, now);
        EXPECT_TRUE(a.answered) << block;
        return a.frame;
    }
    // Lets the ECU run without sending it a request.
    void advance(qint64 ms)
    {
        now += ms;
        ecu->advanceTo(now);
    }

    std::unique_ptr<SimEcu> ecu;
    qint64 now = 0;
};

// Length byte N of each block's read reply, as the dictionary lays it out.
constexpr int kReplyN[kSimBlockCount] = {0x2A, 0x63, 0x15, 0x4F, 0x44, 0x14, 0x24, 0x24, 0x24, 0x44, 0x16,
                                         0x5C, 0x5C, 0x44, 0x34, 0x66, 0x44, 0x7C, 0x47, 0x42, 0x38, 0x22};

TEST_F(SimEcuTest, EveryBlockReplyHasItsLengthCommandAndChecksum)
{
    for (int b = 0; b < kSimBlockCount; ++b) {
        const QByteArray f = readBlock(b);
        // The length byte counts itself and what follows, so the whole frame is 2 bytes longer.
        // Fatal, because the checks below index into the frame.
        ASSERT_EQ(f.size(), kReplyN[b] + 2) << "block " << b;
        EXPECT_EQ(static_cast<quint8>(f[2]), kReplyN[b]) << "block " << b;
        EXPECT_EQ(static_cast<quint8>(f[3]), ecu->blocks().layout(b).readCommand()) << "block " << b;
        EXPECT_EQ(f[4], '\0') << "block " << b;
        // Includes the checksum byte, so an intact frame gives 0.
        EXPECT_EQ(ComputeXorChecksum(f), 0) << "block " << b;
    }
}

TEST_F(SimEcuTest, HeadsTheTraceReaderAndReplayRecognise)
{
    EXPECT_TRUE(readBlock(Live).startsWith(hex("4201630C00")));
    EXPECT_TRUE(readBlock(Obd).startsWith(hex("42015C4400")));
    EXPECT_TRUE(readBlock(GasParam).startsWith(hex("42014F0E")));
}

TEST_F(SimEcuTest, IdentificationIsTheSampleIdentityAndTheBootLoaderAnswersItsGeneration)
{
    const auto s5 = sample_data::identityFrame(sample_data::S5);
    EXPECT_EQ(send(CMD_READ_MEM1).frame, QByteArray(reinterpret_cast<const char*>(s5.data()), int(s5.size())));
    EXPECT_EQ(readBlock(Id).toHex(), send(CMD_READ_MEM1).frame.toHex());

    // In the boot loader the answer carries one data byte that follows the identity: 00 for S3 and
    // 02 for S8. The change to S8 takes effect without leaving the boot loader.
    ASSERT_TRUE(ecu->setSampleIdentity(QStringLiteral("S3")));
    EXPECT_TRUE(send(CMD_ENTER_BOOT).answered);
    EXPECT_EQ(send(CMD_READ_MEM1).frame, hex("420104210066"));
    ASSERT_TRUE(ecu->setSampleIdentity(QStringLiteral("S8")));
    EXPECT_EQ(send(CMD_READ_MEM1).frame, hex("420104210264"));
}

TEST_F(SimEcuTest, WrittenBlocksReadBackAsWritten)
{
    for (int b = 0; b < kSimBlockCount; ++b) {
        const int cmd = simWriteCommandOfBlock(b);
        // A negative number means that the block has no write command.
        if (cmd < 0)
            continue;
        QByteArray pattern(ecu->blocks().data(b).size(), '\0');
        // The pattern shifts with the block number, so data stored under the wrong block would
        // show. For b = 3 and i = 20 it is 143 & 0x7F = 15.
        for (int i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<char>((i * 7 + b) & 0x7F);
        const SimAnswer ack = send(static_cast<quint8>(cmd), pattern);
        ASSERT_TRUE(ack.answered) << "block " << b;
        EXPECT_EQ(ack.frame, BuildEcuFrame(0x42, 0x01, static_cast<quint8>(cmd), QByteArray(1, '\0'))) << b;
        const QByteArray back = readBlock(b);
        if (b == Obd || b == ObdSettings3)
            continue; // the two share their PID slots; checked below
        EXPECT_EQ(back.mid(5, pattern.size()).toHex(), pattern.toHex()) << "block " << b;
    }
}

TEST_F(SimEcuTest, PidSlotsOfBlocks12And19AreOneList)
{
    QByteArray b12 = ecu->blocks().data(Obd);
    // Slot 0 of block 19 is field 18 of block 12, so slot 7 below is field 18 + 7 = 25.
    b12[18] = 0x0C;
    send(CMD_WRITE_OBD_DATA, b12);
    EXPECT_EQ(ecu->blocks().intValue(ObdSettings3, 0), 0x0C);

    QByteArray b19 = ecu->blocks().data(ObdSettings3);
    b19[7] = 0x05;
    send(CMD_WRITE_BLK19, b19);
    EXPECT_EQ(ecu->blocks().intValue(Obd, 25), 0x05);
}

TEST_F(SimEcuTest, CountersResetAndServiceRestartOnBlock2Write)
{
    SimBlockStore& b = ecu->blocks();
    // The write acts on these two values: 65535 in field 3 comes back as 0, and field 9 loses its
    // top bit, so 0x80FA becomes 250. They must be stored before the block data is taken for the
    // request.
    b.setValue(Settings, 3, 65535);
    b.setValue(Settings, 9, 0x8000 + 250);
    send(CMD_WRITE_BLK2, b.data(Settings));
    EXPECT_EQ(b.intValue(Settings, 3), 0);
    EXPECT_EQ(b.intValue(Settings, 4), 3);
    EXPECT_EQ(b.intValue(Settings, 9), 250);
    EXPECT_EQ(b.intValue(Settings, 7), 0);
}

struct ChunkCase {
    quint8 read;
    quint8 write;
    int offset;
    int length;
};

TEST_F(SimEcuTest, MapAndAxisChunksReadAndWriteBack)
{
    for (const ChunkCase c : {ChunkCase{CMD_READ_MAP, CMD_WRITE_MAP, 0, 110}, ChunkCase{CMD_READ_MAP, CMD_WRITE_MAP, 440, 112},
                              ChunkCase{CMD_READ_RPM_AXIS, CMD_WRITE_RPM_AXIS, 64, 64},
                              ChunkCase{CMD_READ_TINJ_AXIS, CMD_WRITE_TINJ_AXIS, 90, 90}}) {
        // Offset with the low byte first, then the length. Offset 440 with length 112 gives B8 01
        // 70 and ends exactly at the last of the 552 map cells.
        QByteArray where;
        where.append(static_cast<char>(c.offset & 0xFF));
        where.append(static_cast<char>(c.offset >> 8));
        where.append(static_cast<char>(c.length));
        QByteArray chunk(c.length, '\0');
        for (int i = 0; i < c.length; ++i)
            chunk[i] = static_cast<char>(i + 1);
        EXPECT_EQ(send(c.write, where + chunk).frame, BuildEcuFrame(0x42, 0x01, c.write, QByteArray(1, '\0')));
        const QByteArray reply = send(c.read, where).frame;
        ASSERT_EQ(reply.size(), c.length + 6) << int(c.read);
        EXPECT_EQ(static_cast<quint8>(reply[2]), c.length + 4);
        EXPECT_EQ(reply.mid(5, c.length), chunk) << int(c.read);
    }
    // Past the end of the map: refused, nothing read.
    const QByteArray refusal = hex("42010412FF") + QByteArray(1, char(0x42 ^ 0x01 ^ 0x04 ^ 0x12 ^ 0xFF));
    // Offset 440 with length 0x71 = 113 reaches one cell too far. The refusal carries FF where a
    // good answer has 00.
    EXPECT_EQ(send(CMD_READ_MAP, hex("B80171")).frame, refusal);
    // The longest chunk one answer carries, and one byte more, which is refused.
    EXPECT_EQ(send(CMD_READ_MAP, hex("0000FB")).frame.size(), 0xFB + 6);
    // The length byte of the answer is the data length plus 4: 0xFB gives 255, the most one byte
    // can hold, and 0xFC would need 256.
    EXPECT_EQ(send(CMD_READ_MAP, hex("0000FC")).frame, refusal);
}

TEST_F(SimEcuTest, DefaultVectorsFollowTheAxes)
{
    // Segment e of the rpm axis starts at breakpoint e.
    EXPECT_EQ(static_cast<quint8>(ecu->rpmVector()[7]), 0);
    EXPECT_EQ(static_cast<quint8>(ecu->rpmVector()[8]), 1);
    EXPECT_EQ(static_cast<quint8>(ecu->rpmVector()[127]), 23);
    EXPECT_EQ(static_cast<quint8>(ecu->injVector()[163]), 22);
    EXPECT_EQ(static_cast<quint8>(ecu->injVector()[162]), 21);
    EXPECT_EQ(send(CMD_READ_MAP_DESC).frame.size(), 22);
}

TEST_F(SimEcuTest, UnknownCommandIsRefusedInApplicationAndSilentInBootLoader)
{
    EXPECT_EQ(send(0x99).frame, hex("42010499FF21"));
    // The flash can be written only from the boot loader, so the application refuses even a
    // request of full size: 4 address bytes and 128 data bytes.
    EXPECT_EQ(send(CMD_WRITE_FLASH, QByteArray(132, '\0')).frame, BuildEcuFrame(0x42, 0x01, CMD_WRITE_FLASH, hex("FF")));
    send(CMD_ENTER_BOOT);
    EXPECT_FALSE(send(0x99).answered);
    // Some block reads still work in the boot loader. The live data block, two lines below, does
    // not.
    EXPECT_FALSE(readBlock(Production).isEmpty());
    EXPECT_FALSE(send(CMD_READ_MAP_DESC).answered);
    EXPECT_FALSE(ecu->handle(ecu->blocks().layout(Live).readFrame, now += 10).answered);
}

TEST_F(SimEcuTest, BrokenRequestFramesGetNoAnswer)
{
    QByteArray badChecksum = request(0x0C);
    // Flips one bit of the checksum and leaves the rest of the request intact.
    badChecksum[4] = static_cast<char>(badChecksum[4] ^ 1);
    for (const QByteArray& f : {badChecksum, hex("41020C"), QByteArray(), hex("4202030C4D")})
        EXPECT_FALSE(ecu->handle(f, now += 10).answered) << f.toHex().toStdString();
}

TEST_F(SimEcuTest, FirmwareUpdateWritesTheFlashAndRestartsWithItsIdentity)
{
    // Starts from a different identity, so the one read at the end must have come from the written
    // page.
    ASSERT_TRUE(ecu->setSampleIdentity(QStringLiteral("S5old")));
    send(CMD_ENTER_BOOT);
    const SimAnswer erase = send(CMD_ERASE_FLASH);
    EXPECT_TRUE(erase.answered);
    EXPECT_EQ(erase.delayMs, 1000);
    // Restarting with an erased flash stays in the boot loader.
    send(CMD_RESTART);
    EXPECT_TRUE(ecu->inBootLoader());

    const auto s5 = sample_data::identityBytes(sample_data::S5);
    // An erased page with the identity bytes laid over its start.
    QByteArray page(128, char(0xFF));
    page.replace(0, int(s5.size()), QByteArray(reinterpret_cast<const char*>(s5.data()), int(s5.size())));
    EXPECT_EQ(send(CMD_WRITE_FLASH, hex("00FFE000") + page).frame, BuildEcuFrame(0x42, 0x01, CMD_WRITE_FLASH, QByteArray(1, '\0')));
    // Outside the flash: refused.
    EXPECT_EQ(static_cast<quint8>(send(CMD_WRITE_FLASH, hex("00FEFF80") + page).frame[4]), 0xFF);
    send(CMD_RESTART);
    EXPECT_FALSE(ecu->inBootLoader());
    EXPECT_EQ(send(CMD_READ_MEM1).frame.mid(5, 38), QByteArray(reinterpret_cast<const char*>(s5.data()), int(s5.size())));
}

TEST_F(SimEcuTest, BootLoaderFaultsSilenceEraseAndTheNthWrite)
{
    ecu->faults().eraseSilent = true;
    // Counts from 0, so the first write is answered and the second is not.
    ecu->faults().flashWriteSilentAt = 1;
    send(CMD_ENTER_BOOT);
    EXPECT_FALSE(send(CMD_ERASE_FLASH).answered);
    const QByteArray page(128, '\0');
    EXPECT_TRUE(send(CMD_WRITE_FLASH, hex("00FF0000") + page).answered);
    EXPECT_FALSE(send(CMD_WRITE_FLASH, hex("00FF0080") + page).answered);
}

struct ProcedureCase {
    int cylinders;
    const char* order;
};

TEST_F(SimEcuTest, SequenceAcquisitionReportsTheFiringOrder)
{
    for (const ProcedureCase c : {ProcedureCase{4, "00020301"}, ProcedureCase{6, "000402050103"},
                                  ProcedureCase{8, "0007030206050401"}}) {
        // The procedure takes the number of cylinders from this field, so it must be set before
        // the request.
        ecu->blocks().setValue(GasParam, 1, c.cylinders);
        const SimAnswer a = send(CMD_RUN_PROCEDURE, hex("04"));
        ASSERT_EQ(a.frame.size(), 14);
        EXPECT_EQ(a.frame[4], '\0');
        // Field 77 holds the result and the fields from 78 on hold the order, one per cylinder.
        EXPECT_EQ(ecu->blocks().intValue(ExtSettings, 77), 0);
        QByteArray order;
        for (int i = 0; i < c.cylinders; ++i)
            order.append(static_cast<char>(ecu->blocks().intValue(ExtSettings, 78 + i)));
        EXPECT_EQ(order.toHex(), QByteArray(c.order).toLower());
    }
}

TEST_F(SimEcuTest, ProcedureResultsCanBeScripted)
{
    // Keyed by procedure number. The result travels as a signed byte in the place of the 00, so -6
    // is sent as FA.
    ecu->faults().procedureResult[2] = -6;
    ecu->faults().procedureDetails[3] = hex("0001");
    const SimAnswer test6 = send(CMD_RUN_PROCEDURE, hex("02"));
    EXPECT_EQ(static_cast<qint8>(test6.frame[4]), -6);
    EXPECT_EQ(test6.delayMs, 2000);
    const SimAnswer test4 = send(CMD_RUN_PROCEDURE, hex("03"));
    // Details shorter than the eight data bytes are filled up with zeros. The unknown procedure 9
    // below is answered with FF.
    EXPECT_EQ(test4.frame.mid(5, 8), hex("0001000000000000"));
    EXPECT_EQ(static_cast<quint8>(send(CMD_RUN_PROCEDURE, hex("09")).frame[4]), 0xFF);
}

TEST_F(SimEcuTest, TablesComeWhole127BytesAndShortOnlyWhenAsked)
{
    for (quint8 cmd : {CMD_READ_OBD_PETROL, CMD_READ_OBD_GAS, CMD_READ_OBD_RESULT, CMD_READ_OBD_HISTO})
        EXPECT_EQ(send(cmd).frame.size(), 127) << int(cmd);
    const QByteArray half1 = send(CMD_READ_ADAPT_GAS, hex("01")).frame;
    // Five header bytes, the number of the half, 120 cells and the checksum make 127.
    ASSERT_EQ(half1.size(), 127);
    EXPECT_EQ(half1.left(6), hex("42017D640001"));

    QByteArray cells(120, '\0');
    cells[5] = char(0xF6);
    send(CMD_WRITE_ADAPT_RESULT, hex("01") + cells);
    EXPECT_EQ(send(CMD_READ_ADAPT_RESULT, hex("01")).frame.mid(6, 120), cells);
    send(CMD_WRITE_ADAPT_LOCK, QByteArray(30, char(0x81)));
    EXPECT_EQ(send(CMD_READ_ADAPT_LOCK).frame, BuildEcuFrame(0x42, 0x01, CMD_READ_ADAPT_LOCK, QByteArray(1, '\0') + QByteArray(30, char(0x81))));

    ecu->faults().shortTables = true;
    // The fault takes one byte off the answer.
    EXPECT_EQ(send(CMD_READ_ADAPT_GAS, hex("00")).frame.size(), 126);
}

TEST_F(SimEcuTest, WhileTheCarAnswersTheOperatingCellCollectsPetrolSamples)
{
    advance(3000);
    EXPECT_EQ(send(CMD_READ_OBD_PETROL).frame.mid(6, 120), QByteArray(120, '\0')); // OBD off
    // Collecting needs this bit and, in fields 14 to 17, the address the car answers to.
    ecu->blocks().setValue(Settings, 2, ecu->blocks().intValue(Settings, 2) | 0x04);
    const QByteArray address = ecu->car().answeringAddress();
    for (int i = 0; i < 4; ++i)
        ecu->blocks().setValue(Obd, 14 + i, static_cast<quint8>(address[i]));
    ecu->inputs().load = 350; // band 4
    advance(5000);
    const QByteArray petrol = send(CMD_READ_OBD_PETROL).frame.mid(6, 120);
    if (ecu->blocks().intValue(Obd, 0) >= 1) {
        int band4 = 0;
        int elsewhere = 0;
        for (int i = 0; i < 120; ++i)
            (i / 8 == 4 ? band4 : elsewhere) += static_cast<quint8>(petrol[i]);
        EXPECT_GT(band4, 0);
        EXPECT_EQ(elsewhere, 0);
        send(CMD_RESET_OBD_PETROL);
        EXPECT_EQ(send(CMD_READ_OBD_PETROL).frame.mid(6, 120), QByteArray(120, '\0'));
    } else {
        ADD_FAILURE() << "the car did not answer";
    }
}

TEST_F(SimEcuTest, ClearErrorsEmptiesTheErrorList)
{
    ecu->raiseSampleErrors();
    // Time has to pass before the flag in the live data follows the error list, both here and
    // after the clear command.
    advance(100);
    EXPECT_TRUE(ecu->blocks().intValue(Live, 37) & 0x10);
    send(CMD_CLEAR_ERRORS);
    advance(100);
    EXPECT_EQ(ecu->blocks().data(Errors), QByteArray(64, '\0'));
    EXPECT_FALSE(ecu->blocks().intValue(Live, 37) & 0x10);
}

} // namespace
