/*
 * Tests reading the fuel map and the axis vectors from a config file. The map goes from hex lines
 * into a 552-byte buffer, and the correction line table is then unpacked from that buffer through
 * a replaceable routine. The axis vectors are checked as a whole, written to the fake ECU in four
 * frames and read back in four more, and the axes in memory come from that read-back. The fixture
 * builds the config sections, and the fake ECU records the requests and injects faults by frame
 * number.
 */
#include "config/map_file_readers.h"

#include "config/config_file.h"
#include "link/fuel_map.h"
#include "base/hex.h"
#include "transaction_fixture.h"

namespace {

QByteArray mapBytes()
{
    QByteArray map(552, '\0');
    // Values run from 1 to 200 and are never 0, so a zero in a result marks a gap. The period of
    // 200 differs from the chunk step of 110, so chunks 0 and 1 start with 1 and 111 and a swap
    // would show.
    for (int k = 0; k < 552; ++k)
        map[k] = static_cast<char>(1 + k % 200);
    return map;
}

// Cuts the chunk out by the same FuelMapChunks table that gives its place in the map, and wraps it
// as a hex config frame.
QString mapLine(const QByteArray& map, int chunk)
{
    const FuelMapChunk& c = FuelMapChunks[chunk];
    return BytesToHex(BuildConfigFrame(CMD_READ_MAP, map.mid(c.first, c.length)));
}

// Value n starts at index n * width, and from steps * width on the value stays at steps. With
// steps 23 and width 5 the last rise is at index 115.
QByteArray staircase(int length, int steps, int width)
{
    QByteArray v(length, '\0');
    for (int x = 0; x < length; ++x)
        v[x] = static_cast<char>(std::min(x / width, steps));
    return v;
}

class MapFileReadersTest : public TransactionTest {
protected:
    // Each section is a key line followed by a value line. The order of the list is kept and keys
    // may repeat, which the test of repeated sections needs.
    QString writeConfig(const QList<std::pair<QString, QString>>& sections)
    {
        QByteArray text = "[INFO]\r\ntest\r\n";
        for (const auto& [key, value] : sections)
            text += key.toLatin1() + "\r\n" + value.toLatin1() + "\r\n";
        return writeFile(QStringLiteral("preset.xmx"), text);
    }

    QList<std::pair<QString, QString>> allMapSections(const QByteArray& map)
    {
        return {{ConfigKey::Map0, mapLine(map, 0)}, {ConfigKey::Map1, mapLine(map, 1)},
                {ConfigKey::Map2, mapLine(map, 2)}, {ConfigKey::Map3, mapLine(map, 3)},
                {ConfigKey::Map4, mapLine(map, 4)}};
    }

    // Splits the vectors in halves, 64 bytes each for a 128-byte rpm vector and 90 each for a
    // 180-byte injection time vector. The order of the four entries matters, since tests replace
    // them by index.
    QList<std::pair<QString, QString>> vectorSections(const QByteArray& rpm, const QByteArray& inj)
    {
        return {{ConfigKey::VetRpm0, BytesToHex(BuildConfigFrame(CMD_READ_RPM_AXIS, rpm.left(64)))},
                {ConfigKey::VetRpm1, BytesToHex(BuildConfigFrame(CMD_READ_RPM_AXIS, rpm.mid(64)))},
                {ConfigKey::VetTinj0, BytesToHex(BuildConfigFrame(CMD_READ_TINJ_AXIS, inj.left(90)))},
                {ConfigKey::VetTinj1, BytesToHex(BuildConfigFrame(CMD_READ_TINJ_AXIS, inj.mid(90)))}};
    }

    int unpacked = 0;
    QByteArray unpackedFrom;

    void installUnpack()
    {
        state.map.UnpackCorrectionLineFromMap = [this](const QByteArray& map, CorrectionLineTableArray& table) {
            ++unpacked;
            unpackedFrom = map;
            table[0] = 1234.0f;
        };
    }
};

} // namespace

TEST_F(MapFileReadersTest, MapChunksKeepTheirPlaces)
{
    installUnpack();
    const QByteArray source = mapBytes();
    QList<std::pair<QString, QString>> withoutChunk1 = allMapSections(source);
    withoutChunk1.removeAt(1);
    QList<std::pair<QString, QString>> emptyChunk1 = allMapSections(source);
    emptyChunk1[1].second.clear();
    QList<std::pair<QString, QString>> garbageChunk1 = allMapSections(source);
    garbageChunk1[1].second = QStringLiteral("4201ZZ");
    QList<std::pair<QString, QString>> shortChunk1 = allMapSections(source);
    // Only the first 50 of the 110 bytes of chunk 1 are given, so 110 to 159 are filled and the 60
    // bytes from 160 stay zero.
    shortChunk1[1].second = BytesToHex(BuildConfigFrame(CMD_READ_MAP, source.mid(110, 50)));
    QList<std::pair<QString, QString>> repeated = allMapSections(QByteArray(552, '\x07'));
    repeated += allMapSections(source); // the last occurrence counts

    QByteArray gap = source;
    gap.replace(110, 110, QByteArray(110, '\0'));
    QByteArray shortGap = source;
    shortGap.replace(160, 60, QByteArray(60, '\0'));

    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> sections;
        QByteArray expected;
    };
    const Case cases[] = {
        {"all five chunks", allMapSections(source), source},
        {"later occurrences", repeated, source},
        {"no [MAP_1]", withoutChunk1, gap},
        {"empty [MAP_1]", emptyChunk1, gap},
        {"[MAP_1] not hex", garbageChunk1, gap},
        {"short [MAP_1]", shortChunk1, shortGap},
        {"no map at all", {}, QByteArray(552, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeConfig(c.sections);
        // The 0x55 filling proves that gaps are set to zero by the reader and do not keep what the
        // buffer held before.
        QByteArray map(552, '\x55');
        CorrectionLineTableArray table {};
        // The counter lives in the fixture and must restart, since each case expects exactly one
        // call, even with no map section.
        unpacked = 0;

        ReadMapFromFile(state, path, map, table);

        EXPECT_EQ(map, c.expected);
        EXPECT_EQ(unpacked, 1);
        EXPECT_EQ(unpackedFrom, c.expected);
        EXPECT_EQ(table[0], 1234.0f);
    }
}

TEST_F(MapFileReadersTest, AMissingFileChangesNothing)
{
    installUnpack();
    // Unlike a file without map sections, which zeroes the buffer, a missing file must leave the
    // 0x55 bytes alone and skip the unpack routine.
    QByteArray map(552, '\x55');
    CorrectionLineTableArray table {};
    ReadMapFromFile(state, dir.filePath(QStringLiteral("none.xmx")), map, table);
    EXPECT_EQ(map, QByteArray(552, '\x55'));
    EXPECT_EQ(unpacked, 0);
    EXPECT_TRUE(SendAxisVectorsFromFile(state, dir.filePath(QStringLiteral("none.xmx"))) == false);
    EXPECT_TRUE(ecu->requests.isEmpty());
}

TEST_F(MapFileReadersTest, WithoutTheCorrectionLineRoutineTheMapIsStillRead)
{
    // installUnpack is not called here, so the reader has to finish the map without that routine.
    QByteArray map(552, '\x55');
    CorrectionLineTableArray table {};
    ReadMapFromFile(state, writeConfig(allMapSections(mapBytes())), map, table);
    EXPECT_EQ(map, mapBytes());
}

TEST_F(MapFileReadersTest, AxisVectorsGoToTheEcuAndComeBackAsAxes)
{
    const QByteArray rpm = staircase(128, 23, 5);
    const QByteArray inj = staircase(180, 22, 7);
    const QString path = writeConfig(vectorSections(rpm, inj));

    EXPECT_TRUE(SendAxisVectorsFromFile(state, path));

    const QList<QByteArray> frames = ecu->frames();
    ASSERT_EQ(frames.size(), 8);
    // The first header byte is the offset and the last the length: 0x40 is 64 for the rpm halves,
    // and 0x5A is 90 for the injection time halves.
    EXPECT_EQ(frames[0], buildEcuRequest(CMD_WRITE_RPM_AXIS, HexToBytes(QStringLiteral("000040")) + rpm.left(64)));
    EXPECT_EQ(frames[1], buildEcuRequest(CMD_WRITE_RPM_AXIS, HexToBytes(QStringLiteral("400040")) + rpm.mid(64)));
    EXPECT_EQ(frames[2], buildEcuRequest(CMD_WRITE_TINJ_AXIS, HexToBytes(QStringLiteral("00005A")) + inj.left(90)));
    EXPECT_EQ(frames[3], buildEcuRequest(CMD_WRITE_TINJ_AXIS, HexToBytes(QStringLiteral("5A005A")) + inj.mid(90)));
    // The first four frames are the writes; the rest read back two rpm halves and then two
    // injection time halves.
    EXPECT_EQ(ecu->frameCommands().mid(4), (QList<int> {0x4B, 0x4B, 0x4E, 0x4E}));
    // The writes go in the mode the link is in; only the read-back switches.
    EXPECT_EQ(ecu->requests[0].command, LINK_SEND_FRAME);
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));

    EXPECT_EQ(state.map.RpmAxisVector, rpm);
    EXPECT_EQ(state.map.InjTimeAxisVector, inj);
    // An axis entry is the index at which the vector reaches that value: step 1 starts at 1 * 5
    // and step 23 at 23 * 5 = 115.
    EXPECT_EQ(static_cast<quint8>(state.map.RpmAxis[1]), 5);
    EXPECT_EQ(static_cast<quint8>(state.map.RpmAxis[23]), 115);
    // 22 * 7 = 154 is above 127, so the cast is needed to compare it as an unsigned byte.
    EXPECT_EQ(static_cast<quint8>(state.map.InjTimeAxis[22]), 154);
}

// All four sections must have exactly the right length before the first frame goes out. Some cases
// break only the last section, so checking each one just before its own write would leave the ECU
// with part of the new vectors.
TEST_F(MapFileReadersTest, IncompleteVectorsAreNotSent)
{
    const QByteArray rpm = staircase(128, 23, 5);
    const QByteArray inj = staircase(180, 22, 7);
    auto sections = vectorSections(rpm, inj);
    auto onlyRpm0 = sections.mid(0, 1);
    auto shortRpm1 = sections;
    shortRpm1[1].second = BytesToHex(BuildConfigFrame(CMD_READ_RPM_AXIS, rpm.mid(64, 63)));
    auto longTinj0 = sections;
    longTinj0[2].second = BytesToHex(BuildConfigFrame(CMD_READ_TINJ_AXIS, inj.left(91)));
    auto emptyTinj1 = sections;
    emptyTinj1[3].second.clear();
    auto addressOnly = sections;
    addressOnly[0].second = QStringLiteral("4201044B00");
    auto notHex = sections;
    notHex[3].second = QStringLiteral("4201QQ");

    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> sections;
    };
    const Case cases[] = {{"only [VET_RPM_0]", onlyRpm0},     {"63-byte [VET_RPM_1]", shortRpm1},
                          {"91-byte [VET_TINJ_0]", longTinj0}, {"empty [VET_TINJ_1]", emptyTinj1},
                          {"frame without payload", addressOnly}, {"not hex", notHex}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ecu->requests.clear();
        // Joining the three arrays lets one comparison show that neither the vectors nor the rpm
        // axis changed.
        const QByteArray before = state.map.RpmAxisVector + state.map.InjTimeAxisVector + state.map.RpmAxis;

        EXPECT_FALSE(SendAxisVectorsFromFile(state, writeConfig(c.sections)));

        EXPECT_TRUE(ecu->requests.isEmpty());
        EXPECT_EQ(state.map.RpmAxisVector + state.map.InjTimeAxisVector + state.map.RpmAxis, before);
    }
}

TEST_F(MapFileReadersTest, AFailedWriteStillReadsBackButIsNotASuccess)
{
    // These steps differ in width from those in the file, 4 against 5 and 6 against 7, so old ECU
    // data can be told from new.
    const QByteArray ecuRpm = staircase(128, 23, 4);
    const QByteArray ecuInj = staircase(180, 22, 6);
    ecu->rpmVector = ecuRpm;
    ecu->injVector = ecuInj;
    // Frames count from 0, so this silences the second rpm write.
    ecu->frameFaults.insert(1, FakeEcuLink::Fault::EcuSilent);

    EXPECT_FALSE(SendAxisVectorsFromFile(state, writeConfig(vectorSections(staircase(128, 23, 5), staircase(180, 22, 7)))));

    // One write landed, the second failed and no further write was sent.
    EXPECT_EQ(ecu->frameCommands(), (QList<int> {0x4C, 0x4C, 0x4B, 0x4B, 0x4E, 0x4E}));
    // Compared with the fake's current vector and not with ecuRpm, because the first write has
    // already changed its first half. Memory must show what the ECU really holds after a partial
    // write.
    EXPECT_EQ(state.map.RpmAxisVector, ecu->rpmVector);
    EXPECT_EQ(state.map.InjTimeAxisVector, ecuInj);
}

TEST_F(MapFileReadersTest, AFailedReadBackLeavesMemory)
{
    // Frames 0 to 3 are the writes, and 4 and 5 read the rpm vector, so the fault hits the first
    // injection time read. The rpm halves have arrived by then, yet memory must stay unchanged:
    // results are stored only once the whole read-back has succeeded.
    ecu->frameFaults.insert(6, FakeEcuLink::Fault::WrongCommand);
    const QByteArray before = state.map.RpmAxisVector + state.map.InjTimeAxisVector + state.map.RpmAxis;
    EXPECT_FALSE(SendAxisVectorsFromFile(state, writeConfig(vectorSections(staircase(128, 23, 5), staircase(180, 22, 7)))));
    EXPECT_EQ(state.map.RpmAxisVector + state.map.InjTimeAxisVector + state.map.RpmAxis, before);
    // The switch back to mode 1 must follow even when the read-back fails, or the link would stay
    // in mode 2.
    EXPECT_EQ(ecu->setModes(), (QList<int> {2, 1}));
}
