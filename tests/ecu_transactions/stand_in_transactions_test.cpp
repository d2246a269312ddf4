/*
 * Runs the fuel-map, axis, OBD and adaptive-table transactions one after another in a single open
 * session against a simulated ECU. Each step uses the state the earlier ones left: the map and
 * descriptor that the first read fills are the ones edited, written and read again. The session
 * has to be opened before the first transaction, and the link mode it set must still be there at
 * the end.
 */
#include "integration/stand_in_fixture.h"
#include "link/adaptive_tables.h"
#include "link/fuel_map.h"
#include "link/obd_tables.h"

namespace {

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

class StandInTransactions : public StandInFixture {};

} // namespace

// The transactions against the simulated ECU of the real stand-in: what it
// answers must be what they expect, byte for byte.
TEST_F(StandInTransactions, MapAxesAndTablesAgreeWithTheSimulatedEcu)
{
    startStandIn("");
    openSession();
    ProgramState& s = *state;

    ASSERT_EQ(ReadFuelMap(s, s.map.FuelMap, s.map.MapDescriptor), LINK_RESULT_OK);
    // 552 is 24 x 23, the lengths of the two axes checked further down.
    EXPECT_EQ(s.map.FuelMap, QByteArray(552, char(100)));
    EXPECT_EQ(static_cast<quint8>(s.map.MapDescriptor[0]), 55);

    // An edit in chunk 3 and a descriptor change reach the ECU and come back.
    s.map.FuelMap[400] = char(120);
    s.map.MapDescriptor[14] = 0x0F;
    ASSERT_TRUE(WriteFuelMap(s, s.map.FuelMap, s.map.MapDescriptor, s.map.MapDescriptorUndo, 0));
    // Zeroed buffers take the second read, so 120 and 0x0F can have come only from the ECU, not
    // from the edit in memory.
    QByteArray map(552, '\0');
    QByteArray descriptor(16, '\0');
    ASSERT_EQ(ReadFuelMap(s, map, descriptor), LINK_RESULT_OK);
    EXPECT_EQ(static_cast<quint8>(map[400]), 120);
    EXPECT_EQ(static_cast<quint8>(descriptor[14]), 0x0F);

    ASSERT_EQ(WriteMapAxes(s, s.map.RpmAxisVector, s.map.InjTimeAxisVector, 0), LINK_RESULT_OK);
    ASSERT_TRUE(ConvertAxisVectors(s, s.map.RpmAxisVector, s.map.InjTimeAxisVector, s.map.RpmAxis, s.map.InjTimeAxis, -1));
    EXPECT_EQ(s.map.RpmAxis, bytesOf({0, 8, 11, 13, 16, 19, 22, 25, 28, 31, 35, 39, 43, 47, 52, 57, 62, 68, 74, 80, 87,
                                      94, 102, 110}));
    EXPECT_EQ(s.map.InjTimeAxis, bytesOf({0, 8, 12, 16, 20, 24, 28, 32, 36, 40, 45, 50, 56, 62, 69, 77, 86, 96, 107, 119,
                                          132, 147, 163}));

    EcuTablesData& t = s.tables;
    ASSERT_EQ(ReadObdTables(s, t.ObdPetrolSamples, t.ObdGasSamples, t.ObdResultMap, t.ObdHistogram), LINK_RESULT_OK);
    for (const QByteArray* table : {&t.ObdPetrolSamples, &t.ObdGasSamples, &t.ObdResultMap, &t.ObdHistogram})
        EXPECT_EQ(table->size(), 127);

    ASSERT_EQ(ReadAdaptiveGasSamples(s, t.AdaptiveGasSamples), LINK_RESULT_OK);
    EXPECT_EQ(t.AdaptiveGasSamples.size(), 240);
    QByteArray result(240, '\0');
    result[7] = 9;
    ASSERT_EQ(TransferAdaptiveResultMap(s, result, -1, 0), LINK_RESULT_OK);
    EXPECT_EQ(result[7], 9);
    ASSERT_EQ(TransferAdaptiveLockBits(s, t.AdaptiveLockBits, 0), LINK_RESULT_OK);
    EXPECT_EQ(t.AdaptiveLockBits.size(), 30);

    EXPECT_EQ(s.link.server.LinkMode, 2); // openSession left the link in mode 2
    EXPECT_TRUE(prompts.shown.isEmpty());
}
