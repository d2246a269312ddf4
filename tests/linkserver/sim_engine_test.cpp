/*
 * Steps a simulated ECU through time that the tests supply themselves and checks what it leaves in
 * its parameter blocks, then checks the raw replies of the simulated car on its own. The engine
 * tests give orders by writing Settings and GasParam fields or changing the inputs, then advance
 * the time and read the effect back, so a check depends on the waits added up before it. The car
 * tests need no clock: they hand a request to SimCar and compare reply bytes by position.
 */
#include "sim_test_support.h"

#include "sim_blocks.h"

namespace {

using namespace simblk;

class SimEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ecu = makeStagedSimEcu();
        ASSERT_TRUE(ecu);
        advance(100);
    }
    void advance(qint64 ms)
    {
        // advanceTo takes an absolute time, so the steps are summed here; a test's waits come on
        // top of the 100 ms spent in SetUp.
        now += ms;
        ecu->advanceTo(now);
    }
    int live(int field) const { return ecu->blocks().intValue(Live, field); }
    void requestFuel(int fuel)
    {
        ecu->blocks().setValue(Settings, 0, fuel);
    }
    std::unique_ptr<SimEcu> ecu;
    qint64 now = 0;
};

TEST_F(SimEngineTest, IdleEngineShowsKeyRpmAndPetrolTimes)
{
    EXPECT_EQ(live(37) & 0x09, 0x09);
    // 15e6 x coils / (cylinders x rpm) at 800 rpm with 4 coils and 4 cylinders.
    EXPECT_NEAR(live(32), 18750, 1);
    const int tRef = 2500 + 6 * (350 - 300);
    // Cylinders are stored backwards: cylinder 1 has its petrol time in field 15 and its gas time
    // in field 7, cylinder 4 in fields 12 and 4. Fields 8 to 11 belong to cylinders 5 to 8, which
    // this engine lacks, and stay 0.
    for (int cyl = 1; cyl <= 4; ++cyl) {
        EXPECT_EQ(live(16 - cyl), tRef) << cyl;
        EXPECT_EQ(live(8 - cyl), 0) << cyl;
    }
    for (int cyl = 5; cyl <= 8; ++cyl)
        EXPECT_EQ(live(16 - cyl), 0) << cyl;
    EXPECT_EQ(live(34), 433); // 14.2 V running
    // One entry covers 64 rpm, so 800 rpm falls into entry 12, the whole-number division dropping
    // the half.
    EXPECT_EQ(live(50), static_cast<quint8>(ecu->rpmVector()[800 / 64]));
}

TEST_F(SimEngineTest, PetrolTimeRisesWithSpeedAboveIdle)
{
    ecu->inputs().rpmTarget = 2800;
    advance(3000);
    // A quarter of a microsecond per rpm above 800.
    EXPECT_EQ(live(15), 2500 + 6 * (350 - 300) + 500);
}

TEST_F(SimEngineTest, KeyOffStopsEverythingAndForcesPetrol)
{
    requestFuel(3);
    // Lets the changeover to gas happen first, so that the petrol state checked below comes from
    // the key and not from a request still pending.
    advance(1000);
    ecu->inputs().keyOn = false;
    advance(100);
    EXPECT_EQ(live(37), 0);
    EXPECT_EQ(live(32), 0);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 1), 0);
}

TEST_F(SimEngineTest, FuelFollowsTheSwitchAfterTheChangeoverDelay)
{
    requestFuel(3);
    // The waits bracket the changeover: still petrol 700 ms after the request, on gas by 900 ms.
    // The injectors follow as a second stage, still at 1 then and at 3 by 1600 ms.
    advance(700);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 1), 0);
    advance(200);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 1), 3);
    // Injector states 1 become 3 once on gas.
    EXPECT_EQ(ecu->blocks().intValue(GasParam, 16), 1);
    advance(700);
    for (int i = 13; i <= 16; ++i)
        EXPECT_EQ(ecu->blocks().intValue(GasParam, i), 3) << i;
    EXPECT_EQ(ecu->blocks().intValue(GasParam, 12), 0);
    EXPECT_GT(live(7), 0);
    EXPECT_EQ(live(49) & 0x0C00, 0x0C00);
    requestFuel(0);
    advance(300);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 1), 0);
    EXPECT_EQ(live(7), 0);
}

TEST_F(SimEngineTest, TheTemperatureConditionHoldsPetrolUntilTheReducerIsWarm)
{
    ecu->blocks().setValue(GasParam, 2, 40);
    // ORed in so that the other bits of field 33 survive; bit 0x04 makes the 40 in field 2 count
    // as a condition.
    ecu->blocks().setValue(GasParam, 33, ecu->blocks().intValue(GasParam, 33) | 0x04);
    requestFuel(3);
    advance(3000);
    EXPECT_LT(live(42), 40);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 1), 0);
    advance(180000);
    EXPECT_GE(live(42), 40);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 1), 3);
}

TEST_F(SimEngineTest, FaultSwitchesKeepFuelAndInjectorsWhereTheyAre)
{
    ecu->inputs().fuelNeverFollows = true;
    requestFuel(3);
    advance(3000);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 1), 0);
    // The request for 3 still stands, so lifting the first fault is enough to let the fuel change;
    // the second fault then holds the injectors at state 1.
    ecu->inputs().fuelNeverFollows = false;
    ecu->inputs().injectorsNeverReady = true;
    advance(3000);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 1), 3);
    EXPECT_EQ(ecu->blocks().intValue(GasParam, 16), 1);
}

TEST_F(SimEngineTest, PetrolTimesOnGasMatchPetrolOnlyAtTheIdealOffset)
{
    requestFuel(3);
    advance(2000);
    const int tRef = 2500 + 6 * (350 - 300);
    // An offset 400 away from the ideal lengthens the petrol time by 400 / 4000, a tenth: 2800
    // becomes 3080. Writing 400 to Settings field 6 closes the gap and brings 2800 back.
    EXPECT_NEAR(live(15), tRef * (1.0 + 400.0 / 4000.0), 21);
    ecu->blocks().setValue(Settings, 6, 400);
    advance(100);
    EXPECT_NEAR(live(15), tRef, 21);
}

TEST_F(SimEngineTest, ReducerWarmsWithinThreeMinutesAndLearningNeedsStableWarmGas)
{
    EXPECT_LE(live(42), 21);
    requestFuel(3);
    advance(180000);
    EXPECT_EQ(live(42), 80);
    EXPECT_EQ(live(52), 0x0F);
    ecu->inputs().rpmTarget = 3000;
    // A single 100 ms step after the new speed target is enough to drop all four bits.
    advance(100);
    EXPECT_EQ(live(52), 0);
}

TEST_F(SimEngineTest, ObdBlocksFillOnlyWhileObdManagementIsOn)
{
    advance(200);
    EXPECT_EQ(ecu->blocks().intValue(Obd, 0), 0);
    ecu->blocks().setValue(Settings, 2, 0x04);
    advance(200);
    EXPECT_EQ(ecu->blocks().intValue(Obd, 0), 1);
    EXPECT_EQ(live(53), 1);
    // Slot 5 holds PID 15: A at 46, C (copied from B) at 48.
    EXPECT_EQ(ecu->blocks().intValue(Obd, 46), 140);
    EXPECT_EQ(ecu->blocks().intValue(Obd, 48), 0x80);
    // Block 18 slot 9 holds PID 0C (rpm x 4).
    EXPECT_EQ(ecu->blocks().intValue(ObdPidValues, 4 * 9 + 3), 0x0C);
    // 800 rpm x 4 is 3200, or 0x0C80: high byte 0x0C in field 39, low byte 0x80 in field 40. That
    // the high byte equals the PID number is a coincidence of this speed.
    EXPECT_EQ(ecu->blocks().intValue(ObdPidValues, 4 * 9 + 4), 0x80);
}

TEST_F(SimEngineTest, TheWorkingCellLearnsFromTheShortTermTrim)
{
    QByteArray result(120, '\0');
    result[0] = char(-60);
    result[1] = char(-60); // mean -1
    // 350 / 64 is 5 in whole numbers, so this is cell (5 - 1) x 8 = 32: the load picks a row of
    // eight speed columns.
    const int cell = (350 / 64 - 1) * 8 + 0; // idle load, 800 rpm
    result[cell] = char(-3);
    ecu->seedObdTable(SimEcu::ObdTable::Result, result);
    ecu->blocks().setValue(Settings, 2, 0x04);
    advance(200);
    EXPECT_EQ(ecu->blocks().intValue(Obd, 30), 131);
    // The cells add up to -60 - 60 - 3 = -123; over 120 cells that is -1 as a whole number.
    EXPECT_EQ(ecu->blocks().intValue(Obd, 32), -1);

    // On petrol the sample takes the trim, 131 -> +2 %.
    advance(2100);
    EXPECT_EQ(static_cast<qint8>(ecu->obdTable(SimEcu::ObdTable::PetrolSamples)[cell]), 2);
    // The cast matters because plain char may be unsigned, and a stored -3 would then read as 253.
    EXPECT_EQ(static_cast<qint8>(ecu->obdTable(SimEcu::ObdTable::Result)[cell]), -3);

    // On gas the result cell moves one step toward it every 2 s.
    requestFuel(3);
    advance(1000);
    ASSERT_EQ(ecu->blocks().intValue(Settings, 1), 3);
    const int before = static_cast<qint8>(ecu->obdTable(SimEcu::ObdTable::Result)[cell]);
    advance(2000);
    EXPECT_EQ(static_cast<qint8>(ecu->obdTable(SimEcu::ObdTable::Result)[cell]), before + 1);

    // Without OBD nothing learns.
    ecu->blocks().setValue(Settings, 2, 0);
    const QByteArray kept = ecu->obdTable(SimEcu::ObdTable::Result);
    // Long enough for two learning steps, so an unchanged table shows that learning has stopped.
    advance(4000);
    EXPECT_EQ(ecu->obdTable(SimEcu::ObdTable::Result), kept);
}

TEST(SimControlLines, SeedTheObdTables)
{
    auto ecu = makeStagedSimEcu();
    ASSERT_TRUE(ecu);
    // The bytes are signed, 0A being 10 and F6 being -10; cells without a given byte are 0, and
    // blanks between bytes are accepted. A line whose value is not hex comes back whole as
    // unknown.
    const QStringList unknown = applyControlLines(QStringLiteral("obd_result = 0AF6\nobd_histogram = 01 02 03\n"
                                                                 "obd_gas_samples = XYZ\n"),
                                                  *ecu);
    EXPECT_EQ(unknown, QStringList {"obd_gas_samples = XYZ"});
    const QByteArray result = ecu->obdTable(SimEcu::ObdTable::Result);
    ASSERT_EQ(result.size(), 120);
    EXPECT_EQ(static_cast<qint8>(result[0]), 10);
    EXPECT_EQ(static_cast<qint8>(result[1]), -10);
    EXPECT_EQ(result[2], '\0');
    EXPECT_EQ(ecu->obdTable(SimEcu::ObdTable::Histogram).left(3), hex("010203"));
}

TEST_F(SimEngineTest, MilCommandClearsTheCarAndItsBit)
{
    ecu->blocks().setValue(Settings, 2, 0x40);
    advance(200);
    EXPECT_TRUE(ecu->car().storedDtcs().isEmpty());
    EXPECT_EQ(ecu->blocks().intValue(ObdInfoErrors, 1), 0);
    // The ECU takes the command bit back itself, within 1400 ms of its being written.
    advance(1200);
    EXPECT_EQ(ecu->blocks().intValue(Settings, 2) & 0x40, 0);
}

// Neither string holds a checksum; the test appends one to the expected reply. The third reply
// byte counts the bytes after the first, checksum left out: 0C is 12 for the 13 bytes of the init
// reply. The answer itself starts at byte 5.
struct ObdCase {
    const char* name;
    const char* requestData;
    const char* reply;
};

class SimCarTest : public ::testing::TestWithParam<ObdCase> {};

TEST_P(SimCarTest, AnswersInTheZeroBasedLayout)
{
    SimCar car;
    const ObdCase c = GetParam();
    const QByteArray reply = car.answer(hex(c.requestData), true);
    const QByteArray expected = hex(c.reply);
    EXPECT_EQ(reply.toHex(), (expected + QByteArray(1, static_cast<char>(ComputeXorChecksum(expected)))).toHex());
}

INSTANTIATE_TEST_SUITE_P(
    Services, SimCarTest,
    ::testing::Values(ObdCase{"init", "00040602", "42010C0B0000040601000007E8"},
                      ObdCase{"init with another code", "00010302", "4201080B0000FFFF00"},
                      ObdCase{"pids 00", "0100000007E8", "42010A0B004100BE3EB811"},
                      ObdCase{"coolant", "0105000007E8", "42010A0B00410582000000"},
                      ObdCase{"unsupported pid", "0102000007E8", "4201070B0000FFFF"},
                      ObdCase{"other address", "0105000007E0", "4201070B0000FFFF"},
                      ObdCase{"freeze frame dtc", "020200000007E8", "42010B0B0042020001710000"},
                      ObdCase{"stored dtcs", "03000007E8", "4201090B004301710300"},
                      ObdCase{"pending dtcs", "07000007E8", "4201070B00470420"},
                      ObdCase{"vin", "0902000007E8", "4201180B0049020154535456494E3053494D30303030303031"},
                      ObdCase{"unknown service", "05000007E8", "4201070B007F0512"}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs unique names, so
        // two cases must differ in more than punctuation. The cast keeps isalnum defined for
        // negative char values.
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(SimCarVariants, KeyOffNoBusAndClearing)
{
    SimCar car;
    EXPECT_EQ(car.answer(hex("00040602"), false).mid(5, 3), hex("00FFFF"));
    car.clearDtcs();
    EXPECT_EQ(car.answer(hex("03000007E8"), true).mid(5, 3), hex("430000"));
    EXPECT_EQ(car.answer(hex("0101000007E8"), true).mid(7, 1), hex("00"));
    car.setKind(SimCar::Kind::None);
    EXPECT_EQ(car.answer(hex("00040602"), true).mid(5, 3), hex("00FFFF"));
    car.setKind(SimCar::Kind::KLine);
    // The default car turns this same init code down with FFFF.
    const QByteArray init = car.answer(hex("00010302"), true);
    EXPECT_EQ(init.mid(6, 3), hex("010301"));
    EXPECT_EQ(car.answer(hex("0900000007E8"), true).mid(5, 7), hex("490001FC000000"));
    // Five header bytes, five messages of seven bytes and the checksum make 41.
    EXPECT_EQ(car.answer(hex("0902000007E8"), true).size(), 5 + 5 * 7 + 1);
    car.setKind(SimCar::Kind::TwoUnits);
    // Byte 8 counts the units, and a four-byte address follows for each.
    EXPECT_EQ(car.answer(hex("00040602"), true).mid(8, 9), hex("02000007E9000007E8"));
    EXPECT_EQ(car.answer(hex("0100000007E9"), true).mid(5, 3), hex("7F0112"));
    car.setKind(SimCar::Kind::NoPid06);
    EXPECT_EQ(car.answer(hex("0106000007E8"), true).mid(6, 2), hex("FFFF"));
}

TEST_F(SimEngineTest, LevelReadingRunsBetweenTheOuterThresholdsInEitherOrientation)
{
    auto& b = ecu->blocks();
    b.setValue(GasParam, 28, 200);
    b.setValue(GasParam, 31, 800);
    struct Case {
        bool inverted;
        double level;
        int reading;
    };
    // Upright, 50 % gives 200 + 0.5 x 600 = 500; inverted, 25 % gives 800 - 0.25 x 600 = 650.
    for (const Case c : {Case {false, 0, 200}, Case {false, 100, 800}, Case {false, 50, 500},
                         Case {true, 0, 800}, Case {true, 100, 200}, Case {true, 25, 650}}) {
        b.setValue(GasParam, 26, c.inverted ? 0x20 : 0);
        ecu->inputs().gasLevel = c.level;
        advance(100);
        EXPECT_EQ(live(41), c.reading) << c.inverted << " " << c.level;
    }
}

} // namespace
