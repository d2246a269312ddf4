/*
 * Runs the fuel map, descriptor and axis transfers against an ECU in memory and checks the frames
 * sent, the modes set and what program and ECU hold afterwards. The map's 552 bytes travel in
 * chunks at 0, 110, 220, 330 and 440, the last one 112 bytes long, with offsets sent low byte
 * first. Map and axis transfers switch the link to mode 2 and back to 1. LastEcuMap, the program's
 * record of the ECU's map, decides which chunks an unforced write sends.
 */
#include "link/fuel_map.h"

#include "link/link_client.h"
#include "base/hex.h"
#include "session/request_codes.h"
#include "session/request_executor.h"
#include "transaction_fixture.h"

namespace {

// Blanks are dropped first, so the expected frames can be written in groups of two digits.
QByteArray hex(const char* text) { return HexToBytes(QString::fromLatin1(text).remove(QLatin1Char(' '))); }

// Values from 128 to 255 wrap to negative chars but keep their bit pattern: 132 is stored as 0x84.
// Comparisons with numbers therefore cast back to quint8.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// The sample axes of the presets.
const QByteArray kRpmAxis = bytesOf({0, 8, 11, 13, 16, 19, 22, 25, 28, 31, 35, 39, 43, 47, 52, 57, 62, 68, 74, 80, 87, 94,
                                     102, 110});
const QByteArray kInjTimeAxis = bytesOf({0, 8, 12, 16, 20, 24, 28, 32, 36, 40, 45, 50, 56, 62, 69, 77, 86, 96, 107, 119,
                                         132, 147, 163});

// The chunk read requests, in order.
const QList<QByteArray> kChunkReads = {
    buildEcuRequest(CMD_READ_MAP, hex("00 00 6E")), buildEcuRequest(CMD_READ_MAP, hex("6E 00 6E")),
    buildEcuRequest(CMD_READ_MAP, hex("DC 00 6E")), buildEcuRequest(CMD_READ_MAP, hex("4A 01 6E")),
    buildEcuRequest(CMD_READ_MAP, hex("B8 01 70"))};

class FuelMapTest : public TransactionTest {
protected:
    // The program's copy equal to the ECU's, as after a connection.
    void connectMap()
    {
        // Reads straight into the state's own copies, which also sets LastEcuMap. This uses up six
        // frames; clearing the requests does not reset the fake's frame counter, so a fault
        // planned afterwards must be placed at framesSoFar() or later.
        ASSERT_EQ(ReadFuelMap(state, state.map.FuelMap, state.map.MapDescriptor), LINK_RESULT_OK);
        ecu->requests.clear();
    }

    // A new ECU whose fault numbers count from the next transaction.
    void freshEcu()
    {
        auto link = std::make_unique<FakeEcuLink>();
        // The raw pointer is taken before the move empties the unique_ptr. The state owns the link
        // from then on, and ecu has to follow each replacement because it would otherwise still
        // point at the previous link.
        ecu = link.get();
        state.link.server.channel = std::move(link);
    }

    void setCylinders(int cylinders)
    {
        // ClipCylinderMask finds the cylinder count as the second value of block 3, so the list
        // must be long enough before that block is filled.
        state.link.EcuBlocks.resize(EcuBlockCount);
        state.link.EcuBlocks[3].Values = {4, cylinders};
    }
};

} // namespace

TEST_F(FuelMapTest, ReadTakesFiveChunksAndTheDescriptorInMode2)
{
    ecu->map[0] = 0x34;
    ecu->map[1] = 0x12; // line table entry 0 = 0x1234
    ecu->map[2] = 0x05;
    ecu->map[3] = static_cast<char>(0x80); // entry 1 does not fit 16 signed bits: kept
    // A marker: bytes 2 and 3 give 0x8005 = 32773, above 32767, so the read must skip this entry
    // and leave -7 standing.
    state.map.CorrectionLineTable[1] = -7.0f;
    QByteArray map(552, '\x01');
    QByteArray descriptor(16, '\x02');

    EXPECT_EQ(ReadFuelMap(state, map, descriptor), LINK_RESULT_OK);

    EXPECT_EQ(map, ecu->map);
    EXPECT_EQ(descriptor, ecu->descriptor);
    EXPECT_EQ(state.map.LastEcuMap, ecu->map);
    EXPECT_EQ(state.map.CorrectionLineTable[0], 0x1234);
    EXPECT_EQ(state.map.CorrectionLineTable[1], -7.0f);
    QList<QByteArray> expected = kChunkReads;
    // The third byte counts itself and all that follows, here 3, and the last byte is the XOR of
    // those before it: 41 ^ 02 ^ 03 ^ 31 = 71.
    expected.append(hex("41 02 03 31 71"));
    // Spells out one request byte by byte, since the others are made with buildEcuRequest and
    // would not show a change in that function.
    EXPECT_EQ(kChunkReads[0], hex("41 02 06 12 00 00 6E 39"));
    EXPECT_EQ(ecu->frames(), expected);
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
}

TEST_F(FuelMapTest, FailedReadLeavesEverythingAndRestoresTheMode)
{
    using Fault = FakeEcuLink::Fault;
    // Faults where the link itself still replies, so the mode can be set back. A link time-out
    // ends differently and has its own test.
    for (Fault fault : {Fault::EcuSilent, Fault::WrongCommand, Fault::Short}) {
        // Frames 0 to 4 are the map chunks and frame 5 is the descriptor. A fault in the last one
        // must still discard the five chunks that arrived correctly.
        for (int frame = 0; frame < 6; ++frame) {
            SCOPED_TRACE(frame);
            SCOPED_TRACE(static_cast<int>(fault));
            QByteArray map(552, '\x01');
            QByteArray descriptor(16, '\x02');
            // The frame counter starts again at 0, so the loop's number is the number of the frame
            // hit.
            freshEcu();
            ecu->frameFaults.insert(frame, fault);
            // Marks the record of the ECU's map, to show that a partial read does not touch it
            // either.
            state.map.LastEcuMap.fill('\x09');

            EXPECT_EQ(ReadFuelMap(state, map, descriptor), LINK_RESULT_FAILED);

            EXPECT_EQ(map, QByteArray(552, '\x01'));
            EXPECT_EQ(descriptor, QByteArray(16, '\x02'));
            EXPECT_EQ(state.map.LastEcuMap, QByteArray(552, '\x09'));
            EXPECT_EQ(ecu->frames().size(), frame + 1); // nothing after the failure
            EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
            EXPECT_EQ(state.link.server.LinkMode, 1);
        }
    }
}

TEST_F(FuelMapTest, AfterALinkTimeOutTheModeIsNotSentAgain)
{
    // Two chunks have arrived by then, yet the caller's map must stay as it was.
    ecu->frameFaults.insert(2, FakeEcuLink::Fault::Silent);
    QByteArray map(552, '\x01');
    QByteArray descriptor(16, '\x02');

    EXPECT_EQ(ReadFuelMap(state, map, descriptor), LINK_RESULT_FAILED);

    EXPECT_EQ(state.session.ExitRequested, 1);
    // Only the switch to mode 2 went out. After the time-out the program asks to exit and sends
    // nothing more, not even the return to mode 1.
    EXPECT_EQ(ecu->setModes(), (QList<int> {2}));
    EXPECT_EQ(map, QByteArray(552, '\x01'));
    EXPECT_EQ(shownTexts(), (QStringList {QStringLiteral("Error 007 - Time Out")}));
}

TEST_F(FuelMapTest, AnEditOfBytes120To130WritesAndReadsBackOnlyChunk1)
{
    connectMap();
    // Bytes 120 to 130 lie within chunk 1, which covers 110 to 219.
    for (int k = 120; k <= 130; ++k)
        state.map.FuelMap[k] = static_cast<char>(200);
    // Kept apart because the write puts the ECU's read-back into state.map.FuelMap.
    const QByteArray edited = state.map.FuelMap;

    struct Case {
        const char* name;
        QByteArray undoDescriptor;
        bool descriptorSent;
    };
    const QByteArray sameAsEcu = ecu->descriptor;
    QByteArray undoBytes0To3(16, '\0');
    // Agrees with the current descriptor in bytes 0 to 3 only. The descriptor must still be sent,
    // so the comparison has to reach beyond those four bytes.
    undoBytes0To3.replace(0, 4, sameAsEcu.left(4));
    const Case cases[] = {
        {"descriptor equal to the undo copy", sameAsEcu, false},
        {"undo copy with bytes 4..15 zero", undoBytes0To3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecu->requests.clear();
        state.map.FuelMap = edited;
        state.map.LastEcuMap = ecu->map;
        // The record and the ECU both get the old bytes, so exactly one chunk differs from the
        // edited map. Without this the second case would start with the edit already in the ECU
        // and send no chunk.
        state.map.LastEcuMap.replace(120, 11, QByteArray(11, '\x11')); // the ECU before the edit
        ecu->map.replace(120, 11, QByteArray(11, '\x11'));
        const QByteArray descriptorBefore = state.map.MapDescriptor;

        ASSERT_TRUE(WriteFuelMap(state, state.map.FuelMap, state.map.MapDescriptor, c.undoDescriptor, 0));

        // All writes go out before the first read-back, and the descriptor follows the map in both
        // halves.
        QList<int> expected = {CMD_WRITE_MAP};
        if (c.descriptorSent)
            expected.append(CMD_WRITE_MAP_DESC);
        expected.append(CMD_READ_MAP);
        if (c.descriptorSent)
            expected.append(CMD_READ_MAP_DESC);
        EXPECT_EQ(ecu->frameCommands(), expected);
        // Length 0x74 = 116: the length byte, the command, offset and count (3), 110 cells and the
        // checksum. 6E 00 is offset 110 and the last 6E the count.
        EXPECT_EQ(ecu->frames()[0].mid(0, 7), hex("41 02 74 13 6E 00 6E"));
        EXPECT_EQ(ecu->frames()[0].mid(7, 110), edited.mid(110, 110));
        // The chunk's read-back is the second frame, or the third when the descriptor write comes
        // in between.
        EXPECT_EQ(ecu->frames()[c.descriptorSent ? 2 : 1], kChunkReads[1]);
        EXPECT_EQ(state.map.FuelMap, edited);
        EXPECT_EQ(ecu->map, edited);
        EXPECT_EQ(state.map.LastEcuMap, edited);
        EXPECT_EQ(state.map.MapDescriptor, descriptorBefore);
        EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
    }
}

TEST_F(FuelMapTest, TheMapKeepsWhatTheEcuReadsBack)
{
    connectMap();
    // The other cells of chunk 0 are at most 109, so cell 5 is the only one that the limit
    // changes: 220 is sent, 150 is stored and 150 comes back.
    ecu->mapCellLimit = 150; // this ECU stores no cell above 150
    state.map.FuelMap[5] = static_cast<char>(220);
    ASSERT_TRUE(WriteFuelMap(state, state.map.FuelMap, state.map.MapDescriptor, state.map.MapDescriptor, 0));
    EXPECT_EQ(static_cast<quint8>(state.map.FuelMap[5]), 150);
    EXPECT_EQ(state.map.FuelMap, ecu->map);
    // Map and record agree on the stored value, so the cell does not count as changed at the next
    // write.
    EXPECT_EQ(state.map.LastEcuMap, ecu->map);
    EXPECT_EQ(ecu->frameCommands(), (QList<int> {CMD_WRITE_MAP, CMD_READ_MAP}));
}

TEST_F(FuelMapTest, ForcedWriteSendsAndReadsBackEverything)
{
    connectMap();
    const QByteArray before = state.map.FuelMap;
    // The last argument -1 forces the write: nothing differs from the ECU, yet five chunks and the
    // descriptor go out and are read back, twelve frames in all.
    ASSERT_TRUE(WriteFuelMap(state, state.map.FuelMap, state.map.MapDescriptor, state.map.MapDescriptorUndo, -1));

    const QList<int> expected = {CMD_WRITE_MAP, CMD_WRITE_MAP, CMD_WRITE_MAP, CMD_WRITE_MAP, CMD_WRITE_MAP,
                                 CMD_WRITE_MAP_DESC, CMD_READ_MAP, CMD_READ_MAP, CMD_READ_MAP, CMD_READ_MAP,
                                 CMD_READ_MAP, CMD_READ_MAP_DESC};
    EXPECT_EQ(ecu->frameCommands(), expected);
    EXPECT_EQ(ecu->frames()[4].size(), 5 + 3 + 112); // 41 02 N 13 B8 01 70 + 112 bytes + checksum
    EXPECT_EQ(ecu->frames()[4].mid(0, 7), hex("41 02 76 13 B8 01 70"));
    EXPECT_EQ(state.map.FuelMap, before);
}

TEST_F(FuelMapTest, NothingChangedAndUnforcedSendsNothingButTheModes)
{
    connectMap();
    const QByteArray descriptor = state.map.MapDescriptor;
    ASSERT_TRUE(WriteFuelMap(state, state.map.FuelMap, state.map.MapDescriptor, descriptor, 0));
    EXPECT_TRUE(ecu->frames().isEmpty());
    EXPECT_EQ(state.map.MapDescriptor, descriptor);
    // The mode is switched even when no frame follows.
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
}

TEST_F(FuelMapTest, AChunkLeftUnsentByAFailedWriteGoesWithTheNextOne)
{
    connectMap();
    const QByteArray ecuBefore = ecu->map;
    state.map.FuelMapUndo = state.map.FuelMap; // the page's undo copy before the edit
    state.map.FuelMap[300] = static_cast<char>(0xEE); // chunk 2
    // The connection took frames 0 to 5, so this hits the first frame of the coming write. The
    // fake does not store a frame it leaves unanswered, so the ECU really lacks chunk 2.
    ecu->frameFaults.insert(ecu->framesSoFar(), FakeEcuLink::Fault::EcuSilent);
    const QByteArray edited = state.map.FuelMap;

    EXPECT_FALSE(WriteFuelMap(state, state.map.FuelMap, state.map.MapDescriptor, state.map.MapDescriptor, 0));
    EXPECT_EQ(state.map.FuelMap, edited); // unchanged on failure
    EXPECT_EQ(ecu->map, ecuBefore);
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));

    // The next edit makes the page copy the map into the undo copy first, so
    // the undo copy no longer shows chunk 2 as changed; the ECU still lacks it.
    state.map.FuelMapUndo = state.map.FuelMap;
    state.map.FuelMap[10] = 0x42; // chunk 0
    ecu->requests.clear();
    ASSERT_TRUE(WriteFuelMap(state, state.map.FuelMap, state.map.MapDescriptor, state.map.MapDescriptor, 0));
    // Chunks 0 and 2 both go, then both are read back. This works only if the choice rests on what
    // the ECU is known to hold and not on the page's undo copy.
    EXPECT_EQ(ecu->frameCommands(), (QList<int> {CMD_WRITE_MAP, CMD_WRITE_MAP, CMD_READ_MAP, CMD_READ_MAP}));
    EXPECT_EQ(ecu->map, state.map.FuelMap);
    EXPECT_EQ(static_cast<quint8>(ecu->map[300]), 0xEE);
}

// The ECU takes each frame but answers one with another command byte. The
// program's map stays, and the next normal write of it, as Undo makes, leaves
// the ECU holding exactly that map again.
TEST_F(FuelMapTest, FailedWritesLeaveMapAndDescriptorAndRestoreTheMode)
{
    // Forced: frames 0..4 chunks, 5 descriptor, 6..10 read-backs, 11 descriptor read.
    for (int frame = 0; frame < 12; ++frame) {
        SCOPED_TRACE(frame);
        freshEcu();
        connectMap();
        const QByteArray shown = state.map.FuelMap;
        // The six frames of the connection come first, so the number within the forced write is
        // added to them.
        ecu->frameFaults.insert(ecu->framesSoFar() + frame, FakeEcuLink::Fault::WrongCommand);
        // Local buffers with other contents than the state's map, so that each chunk the ECU takes
        // really changes it.
        QByteArray map(552, '\x03');
        QByteArray descriptor(16, '\x04');

        EXPECT_FALSE(WriteFuelMap(state, map, descriptor, descriptor, -1));

        EXPECT_EQ(map, QByteArray(552, '\x03'));
        EXPECT_EQ(descriptor, QByteArray(16, '\x04'));
        EXPECT_EQ(ecu->frames().size(), frame + 1);
        EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));

        ecu->requests.clear();
        ASSERT_TRUE(WriteFuelMap(state, state.map.FuelMap, state.map.MapDescriptor, state.map.MapDescriptor, 0));
        // A chunk whose reply was wrong may have been stored and must be sent again with those
        // before it: a fault at frame 0 gives 1 write, at frame 4 gives 5. From frame 5 on all
        // five chunks had gone out, so the number stays 5.
        EXPECT_EQ(ecu->frameCommands().count(CMD_WRITE_MAP), std::min(frame + 1, 5));
        EXPECT_EQ(ecu->map, shown);
        EXPECT_EQ(state.map.FuelMap, shown);
    }
}

TEST_F(FuelMapTest, FailedModeSwitchSendsNoFrame)
{
    // The very first set-mode command, the switch to mode 2, gets no reply. Map frames must not be
    // sent when the link's mode is not confirmed.
    ecu->silentSetMode = 0;
    QByteArray map(552, '\x03');
    QByteArray descriptor(16, '\x04');
    EXPECT_FALSE(WriteFuelMap(state, map, descriptor, descriptor, -1));
    EXPECT_TRUE(ecu->frames().isEmpty());
}

TEST_F(FuelMapTest, DescriptorWriteReadsBackIntoSourceAndTarget)
{
    QByteArray source = bytesOf({55, 2, 5, 15, 0, 0, 16, 30, 40, 40, 0, 0, 3, 0, 0x0F, 0x04});
    QByteArray target(16, '\0');
    ASSERT_TRUE(WriteMapDescriptor(state, source, target));
    // Length 0x13 = 19: the length byte, the command, 16 descriptor bytes and the checksum.
    EXPECT_EQ(ecu->frames()[0].mid(0, 4), hex("41 02 13 32"));
    EXPECT_EQ(ecu->frameCommands(), (QList<int> {CMD_WRITE_MAP_DESC, CMD_READ_MAP_DESC}));
    EXPECT_EQ(source, ecu->descriptor);
    EXPECT_EQ(target, ecu->descriptor);
    // Unlike the map and axis transfers this one leaves the mode alone, so a caller that needs
    // another mode has to set it.
    EXPECT_TRUE(ecu->setModes().isEmpty());

    // The next frame is the write itself; one further is its read-back, which loses two bytes.
    ecu->frameFaults.insert(ecu->framesSoFar() + 1, FakeEcuLink::Fault::Short); // the next read-back
    QByteArray changed = source;
    changed[0] = 60;
    QByteArray target2 = target;
    // The ECU has taken the new descriptor by now, but without a good read-back the call reports
    // failure and changes neither buffer.
    EXPECT_FALSE(WriteMapDescriptor(state, changed, target2));
    EXPECT_EQ(changed[0], 60);
    EXPECT_EQ(target2, target);
}

TEST_F(FuelMapTest, CylinderMaskKeepsTheBitsOfPresentCylinders)
{
    struct Case {
        int byte14;
        int cylinders;
        int expected;
    };
    // With n cylinders the low n bits stay: for 3 the mask is 0x07, and 0xA5 & 0x07 = 0x05. Counts
    // of 0, 8 and 9 leave 0xFF whole, so an unknown count does not clear the mask.
    const Case cases[] = {{0xFF, 4, 0x0F}, {0xFF, 8, 0xFF}, {0xFF, 0, 0xFF}, {0xFF, 1, 0x01},
                          {0xFF, 7, 0x7F}, {0xA5, 3, 0x05}, {0x00, 4, 0x00}, {0xFF, 9, 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cylinders);
        setCylinders(c.cylinders);
        state.map.MapDescriptor[14] = static_cast<char>(c.byte14);
        ClipCylinderMask(state);
        EXPECT_EQ(static_cast<quint8>(state.map.MapDescriptor[14]), c.expected);
    }
}

TEST_F(FuelMapTest, AxesReadModeNeverWrites)
{
    // Rising contents differ between the two halves, so halves swapped or read twice would show in
    // the comparison.
    for (int x = 0; x < 128; ++x)
        ecu->rpmVector[x] = static_cast<char>(x / 6);
    for (int x = 0; x < 180; ++x)
        ecu->injVector[x] = static_cast<char>(x / 8);
    QByteArray rpm(128, '\0');
    QByteArray inj(180, '\0');

    // Last argument 0 means read only. The 128 rpm bytes come in two halves of 64 (0x40) and the
    // 180 injection-time bytes in two of 90 (0x5A).
    EXPECT_EQ(WriteMapAxes(state, rpm, inj, 0), LINK_RESULT_OK);

    EXPECT_EQ(ecu->frames(),
              (QList<QByteArray> {buildEcuRequest(CMD_READ_RPM_AXIS, hex("00 00 40")),
                                  buildEcuRequest(CMD_READ_RPM_AXIS, hex("40 00 40")),
                                  buildEcuRequest(CMD_READ_TINJ_AXIS, hex("00 00 5A")),
                                  buildEcuRequest(CMD_READ_TINJ_AXIS, hex("5A 00 5A"))}));
    EXPECT_EQ(rpm, ecu->rpmVector);
    EXPECT_EQ(inj, ecu->injVector);
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
}

TEST_F(FuelMapTest, AxesWriteSendsBothVectorsThenReadsThemBack)
{
    QByteArray rpm(128, '\0');
    QByteArray inj(180, '\0');
    QByteArray rpmAxis = kRpmAxis;
    QByteArray injAxis = kInjTimeAxis;
    // Direction 0 turns breakpoints into the vectors that travel to the ECU; the transfer itself
    // never sees the axes.
    ASSERT_TRUE(ConvertAxisVectors(state, rpm, inj, rpmAxis, injAxis, 0));

    EXPECT_EQ(WriteMapAxes(state, rpm, inj, -1), LINK_RESULT_OK);

    const QList<QByteArray> frames = ecu->frames();
    ASSERT_EQ(frames.size(), 8);
    // Length 0x46 = 70: the length byte, the command, 3 for offset and count, 64 data bytes and
    // the checksum. For the 90-byte halves the same sum gives 96 = 0x60.
    EXPECT_EQ(frames[0].mid(0, 7), hex("41 02 46 4C 00 00 40"));
    EXPECT_EQ(frames[1].mid(0, 7), hex("41 02 46 4C 40 00 40"));
    EXPECT_EQ(frames[2].mid(0, 7), hex("41 02 60 4F 00 00 5A"));
    EXPECT_EQ(frames[3].mid(0, 7), hex("41 02 60 4F 5A 00 5A"));
    EXPECT_EQ(frames[3].mid(7, 90), inj.mid(90));
    // Reading back starts after all four halves are written, rpm first.
    EXPECT_EQ(ecu->frameCommands().mid(4), (QList<int> {0x4B, 0x4B, 0x4E, 0x4E}));
    EXPECT_EQ(ecu->rpmVector, rpm);
    EXPECT_EQ(ecu->injVector, inj);
}

TEST_F(FuelMapTest, FailedAxesTransferLeavesTheVectors)
{
    // Frames 0 to 3 are writes and 4 to 7 the read-backs. The caller's vectors must survive a
    // failure in either half, although the ECU may hold new data by then.
    for (int frame = 0; frame < 8; ++frame) {
        SCOPED_TRACE(frame);
        freshEcu();
        ecu->frameFaults.insert(frame, FakeEcuLink::Fault::Short);
        QByteArray rpm(128, '\x01');
        QByteArray inj(180, '\x02');

        EXPECT_EQ(WriteMapAxes(state, rpm, inj, -1), LINK_RESULT_FAILED);

        EXPECT_EQ(rpm, QByteArray(128, '\x01'));
        EXPECT_EQ(inj, QByteArray(180, '\x02'));
        EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
    }
}

// The link times out at the first injection-time half, after both rpm halves
// went in: nothing more is sent, and after the time-out's box one says that
// the axes may be half written.
TEST_F(FuelMapTest, AnAxesWriteCutByALinkTimeOutSendsNothingMoreAndSaysTheAxesMayBeHalfWritten)
{
    MapData& map = state.map;
    map.RpmAxis = kRpmAxis;
    map.InjTimeAxis = kInjTimeAxis;
    ASSERT_TRUE(ConvertAxisVectors(state, map.RpmAxisVector, map.InjTimeAxisVector, map.RpmAxis, map.InjTimeAxis, 0));
    // ECU and program start out equal, so a difference at the end comes from the interrupted
    // write.
    ecu->rpmVector = map.RpmAxisVector;
    ecu->injVector = map.InjTimeAxisVector;
    // Must come before the edit: these are the axes the program returns to when the write fails.
    keepAxesEditOrigin(map, map.RpmAxis, map.InjTimeAxis);
    // Moves this breakpoint from 87 to 90, still below the next one at 94, so the axis remains
    // valid and the request gets as far as sending.
    map.RpmAxis[20] = static_cast<char>(static_cast<quint8>(map.RpmAxis[20]) + 3);
    ecu->frameFaults.insert(2, FakeEcuLink::Fault::Silent);

    // Goes through the request executor, since restoring the axes and showing the second box are
    // part of handling the request. The vectors in the state still belong to the unedited axes
    // here.
    state.link.PendingRequest = REQ_WRITE_MAP_AXES;
    ExecuteRequest(state);

    EXPECT_EQ(ecu->frameCommands(), (QList<int> {CMD_WRITE_RPM_AXIS, CMD_WRITE_RPM_AXIS, CMD_WRITE_TINJ_AXIS}));
    EXPECT_EQ(ecu->setModes(), QList<int> {2});
    EXPECT_EQ(shownTexts(), (QStringList {QStringLiteral("Error 007 - Time Out"), QStringLiteral("Axes 17")}));
    // The ECU took both rpm halves of the edit, while the program has gone back to the old axes.
    // This is the mismatch that the second box warns of.
    EXPECT_NE(ecu->rpmVector, map.RpmAxisVector);
    EXPECT_EQ(map.RpmAxis, kRpmAxis);
    EXPECT_EQ(state.link.PendingRequest, 0);
    EXPECT_EQ(state.session.ConnectRequested, 0);
}

TEST_F(FuelMapTest, AxesToVectorsFillsEachColumnRange)
{
    QByteArray rpmAxis;
    for (int e = 0; e < 24; ++e)
        rpmAxis.append(static_cast<char>(5 * e));
    QByteArray injAxis = kInjTimeAxis;
    QByteArray rpm(128, '\x77');
    QByteArray inj(180, '\x77');

    ASSERT_TRUE(ConvertAxisVectors(state, rpm, inj, rpmAxis, injAxis, 0));

    // Each position holds the index of the last breakpoint not above it. With breakpoints 5 apart,
    // position 114 gives 22, and from the last one at 115 up to 127 the index stays 23.
    for (int x = 0; x < 128; ++x)
        EXPECT_EQ(static_cast<quint8>(rpm[x]), x < 115 ? x / 5 : 23) << x;
    EXPECT_EQ(static_cast<quint8>(inj[0]), 0);
    EXPECT_EQ(static_cast<quint8>(inj[7]), 0);
    EXPECT_EQ(static_cast<quint8>(inj[8]), 1);
    // Breakpoint 21 is 147 and breakpoint 22 is 163, so the index changes between positions 162
    // and 163 and then holds to the end.
    EXPECT_EQ(static_cast<quint8>(inj[162]), 21);
    EXPECT_EQ(static_cast<quint8>(inj[163]), 22);
    EXPECT_EQ(static_cast<quint8>(inj[179]), 22);
    EXPECT_TRUE(prompts.shown.isEmpty());

    // And back: the same breakpoints.
    QByteArray rpmBack(24, '\0');
    QByteArray injBack(23, '\0');
    // Direction -1 goes the other way: a breakpoint is the position where its index first appears.
    ASSERT_TRUE(ConvertAxisVectors(state, rpm, inj, rpmBack, injBack, -1));
    EXPECT_EQ(rpmBack, rpmAxis);
    EXPECT_EQ(injBack, injAxis);
}

TEST_F(FuelMapTest, BadAxesOrVectorsShowTheirEntryAndChangeNothing)
{
    // Builds a valid vector that starts at 0 and rises by one every five positions up to the given
    // last index. The faulty vectors below are made from it.
    auto staircase = [](int length, int steps) {
        QByteArray v(length, '\0');
        for (int x = 0; x < length; ++x)
            v[x] = static_cast<char>(std::min(x / 5, steps));
        return v;
    };
    QByteArray rpmAxis8;
    for (int e = 0; e < 24; ++e)
        rpmAxis8.append(static_cast<char>(8 * e)); // breakpoint 16 is 128
    QByteArray injFalling = kInjTimeAxis;
    // Entry 4 is 20, so 19 makes the axis fall at entry 5.
    injFalling[5] = 19;
    QByteArray injNotZero = kInjTimeAxis;
    injNotZero[0] = 1;
    QByteArray injAbove = kInjTimeAxis;
    injAbove[22] = static_cast<char>(180);
    QByteArray rpmJump = staircase(128, 23);
    rpmJump.replace(20, 5, QByteArray(5, '\x05')); // 3 then 5
    QByteArray injJump = staircase(180, 22);
    injJump[40] = 9; // 7 then 9
    QByteArray rpmTooMany(128, '\0');
    // Each step is one, as required, but the index passes 23, the last one an rpm axis of 24
    // breakpoints can have.
    for (int x = 0; x < 128; ++x)
        rpmTooMany[x] = static_cast<char>(x / 2); // 63 steps

    struct Case {
        const char* name;
        int direction;
        QByteArray rpmVector, injVector, rpmAxis, injAxis;
        int entry;
    };
    // Each kind of fault has its own message: 66 and 67 for the contents of the rpm and time
    // vectors, 68 and 69 for those of the two axes, and 70 for a wrong length, whichever the
    // direction.
    const Case cases[] = {
        {"rpm breakpoint above 127", 0, {}, {}, rpmAxis8, kInjTimeAxis, 68},
        {"time axis not rising", 0, {}, {}, kRpmAxis, injFalling, 69},
        {"time axis not from 0", 0, {}, {}, kRpmAxis, injNotZero, 69},
        {"time breakpoint above 179", 0, {}, {}, kRpmAxis, injAbove, 69},
        {"short rpm axis", 0, {}, {}, kRpmAxis.left(23), kInjTimeAxis, 70},
        {"rpm vector jumps", -1, rpmJump, staircase(180, 22), {}, {}, 66},
        {"rpm vector with too many steps", -1, rpmTooMany, staircase(180, 22), {}, {}, 66},
        {"time vector jumps", -1, staircase(128, 23), injJump, {}, {}, 67},
        {"rpm vector not from 0", -1, QByteArray(128, '\x01'), staircase(180, 22), {}, {}, 66},
        {"short time vector", -1, staircase(128, 23), staircase(179, 22), {}, {}, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        // The side that would be written gets marker bytes at its full length, so a partial
        // conversion before the error would show.
        QByteArray rpmVector = c.direction == 0 ? QByteArray(128, '\x33') : c.rpmVector;
        QByteArray injVector = c.direction == 0 ? QByteArray(180, '\x33') : c.injVector;
        QByteArray rpmAxis = c.direction == 0 ? c.rpmAxis : QByteArray(24, '\x44');
        QByteArray injAxis = c.direction == 0 ? c.injAxis : QByteArray(23, '\x44');
        const QByteArray before = rpmVector + injVector + rpmAxis + injAxis;

        EXPECT_FALSE(ConvertAxisVectors(state, rpmVector, injVector, rpmAxis, injAxis, c.direction));

        EXPECT_EQ(rpmVector + injVector + rpmAxis + injAxis, before);
        // Stops the test here if there is no box, because the checks below index the list.
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].text, QStringLiteral("E%1").arg(c.entry));
        EXPECT_EQ(prompts.shown[0].icon, UserPrompts::Icon::Critical);
        EXPECT_EQ(prompts.shown[0].title, QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023"));
    }
}

TEST_F(FuelMapTest, AVectorThatStopsRisingLeavesTheLastBreakpointsZero)
{
    QByteArray rpm(128, '\0');
    for (int x = 0; x < 128; ++x)
        rpm[x] = static_cast<char>(std::min(x / 5, 20));
    QByteArray inj(180, '\0');
    for (int x = 0; x < 180; ++x)
        inj[x] = static_cast<char>(std::min(x / 7, 22));
    QByteArray rpmAxis(24, '\x55');
    QByteArray injAxis(23, '\x55');

    // Running out of steps early is not an error. The rpm vector reaches index 20 at position 100
    // and stays there, so breakpoints 21 to 23 are cleared to 0 instead of keeping the old 0x55.
    ASSERT_TRUE(ConvertAxisVectors(state, rpm, inj, rpmAxis, injAxis, -1));

    EXPECT_EQ(static_cast<quint8>(rpmAxis[20]), 100);
    EXPECT_EQ(rpmAxis.mid(21), QByteArray(3, '\0'));
    // Index 22 first appears at 22 * 7 = 154, so the time axis is complete.
    EXPECT_EQ(static_cast<quint8>(injAxis[22]), 154);
}

TEST_F(FuelMapTest, TheBoxIsTitledWithTheMainWindowsCaption)
{
    struct Case {
        int sessionState;
        QString suffix, title;
    };
    // In state 4 the caption gains a part that ends in a blank, and the suffix starts with one,
    // hence the two blanks in the second title. State 3 shows the suffix alone.
    const Case cases[] = {
        {4, {}, QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023 - [E47] ")},
        {4, QStringLiteral(" - [CLIENT.xmx]"), QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023 - [E47]  - [CLIENT.xmx]")},
        {3, QStringLiteral(" - [CLIENT.xmx]"), QStringLiteral("TORVIN OBD 6.05.02 - 09/03/2023 - [CLIENT.xmx]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        prompts.shown.clear();
        state.session.SessionState = c.sessionState;
        state.session.CaptionSuffix = c.suffix;
        // An rpm vector that does not start at 0 is the quickest way to get an error box.
        QByteArray rpm(128, '\x01');
        QByteArray inj(180, '\0');
        QByteArray rpmAxis(24, '\0');
        QByteArray injAxis(23, '\0');
        EXPECT_FALSE(ConvertAxisVectors(state, rpm, inj, rpmAxis, injAxis, -1));
        ASSERT_EQ(prompts.shown.size(), 1);
        EXPECT_EQ(prompts.shown[0].title, c.title);
    }
}

TEST_F(FuelMapTest, CopyTakesAllCells)
{
    QByteArray target(552, '\0');
    // The fake fills its map with k % 251, so a copy that is cut short or shifted by a few cells
    // would not compare equal.
    CopyFuelMap(ecu->map, target);
    EXPECT_EQ(target, ecu->map);
}
