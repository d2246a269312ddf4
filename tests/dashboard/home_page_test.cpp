/*
 * Checks the logic behind the dashboard home page without building any widgets: key presses,
 * captions, gauges, injection bars, lambda bars, the OBD panel and correction lamps. The live
 * tests write raw block parameters into the fixture's shared state, call a pure-looking query such
 * as homeGauges or homeObdPanel, and compare the returned values. Within one test the state
 * accumulates, so later steps depend on what earlier ones left in place. An empty optional means
 * there is nothing to show for that control, which differs from a zero or an empty text.
 */
#include "pages/dashboard/home_live.h"
#include "pages/dashboard/home_page.h"
#include "pages/dashboard/number_text.h"
#include "dashboard_fixture.h"

namespace B = EcuBlockIndex;

namespace {

TEST(HomeKeys, HiddenKeysNeverRaiseTheAccessLevel)
{
    // An empty level means that the key leaves the access level untouched, while 4369 is the one
    // level that appears in these cases. The modifier has to match in full: key 88 acts with 7 but
    // does nothing with 6. Key 27 goes to the start menu either way, and with 7 it also sets the
    // level and relays out the page.
    struct Case {
        int key, shift;
        bool expert;
        std::optional<qint32> level;
        bool relayout, startMenu;
    };
    for (const Case& c : {Case {88, 7, true, 4369, true, false}, Case {50, 7, false, std::nullopt, true, false},
                          Case {51, 7, false, std::nullopt, true, false}, Case {98, 7, false, 4369, true, false},
                          Case {65, 7, false, 4369, true, false}, Case {27, 7, false, 4369, true, true},
                          Case {27, 0, false, std::nullopt, false, true}, Case {50, 3, false, std::nullopt, false, false},
                          Case {88, 6, false, std::nullopt, false, false}}) {
        const HomeKeyAction a = homeKeyUp(c.key, c.shift);
        EXPECT_EQ(a.openExpertWindow, c.expert) << c.key << "/" << c.shift;
        EXPECT_EQ(a.accessLevel, c.level) << c.key << "/" << c.shift;
        EXPECT_EQ(a.relayoutAndReloadTexts, c.relayout) << c.key << "/" << c.shift;
        EXPECT_EQ(a.goToStartMenu, c.startMenu) << c.key << "/" << c.shift;
    }
}

// Four types whose codes differ from their list positions: code 7 sits at index 3, so a lookup by
// code and a lookup by position give different results. The last record runs from 5000 down to 0,
// which makes it the inverted sensor.
QList<TypeRecord> lambdaTypes()
{
    const auto type = [](qint32 code, qint32 a, qint32 b) {
        TypeRecord r;
        r.Values[1] = code;
        r.Values[2] = a;
        r.Values[3] = b;
        return r;
    };
    return {type(0, 0, 1000), type(1, 200, 800), type(2, 0, 5000), type(7, 5000, 0)};
}

TEST(HomeLambdaScale, EndsRangeAndStartValue)
{
    struct Case {
        std::optional<qint32> id;
        const char *left, *right;
        qint32 valMin, valMax;
        float start;
    };
    // The end texts are thousandths turned into units, so 200 and 800 become 0,2 and 0,8, while
    // the bar ends are whole numbers in ascending order, here 0 and 1. The start value is half the
    // width of the range, not its middle: (0.8 - 0.2) / 2 = 0.3. For the inverted type the texts
    // keep their order, 5 then 0, but the bar still runs 0 to 5. An unknown or absent id gives an
    // all-zero scale.
    for (const Case& c : {Case {0, "0", "1", 0, 1, 0.5f}, Case {1, "0,2", "0,8", 0, 1, 0.3f},
                          Case {7, "5", "0", 0, 5, 2.5f}, Case {2, "0", "5", 0, 5, 2.5f},
                          Case {42, "0", "0", 0, 0, 0.0f}, Case {std::nullopt, "0", "0", 0, 0, 0.0f}}) {
        const LambdaScale s = homeLambdaScale(lambdaTypes(), c.id, QStringLiteral(","));
        EXPECT_EQ(s.leftText, QString::fromLatin1(c.left));
        EXPECT_EQ(s.rightText, QString::fromLatin1(c.right));
        EXPECT_EQ(s.valMin, c.valMin);
        EXPECT_EQ(s.valMax, c.valMax);
        EXPECT_FLOAT_EQ(s.valOre, c.start);
    }
}

class HomeTextsTest : public DashboardTest {};

TEST_F(HomeTextsTest, TextsComeFromTheirMarkers)
{
    QStringList entries;
    for (int i = 0; i < 60; ++i)
        entries << QStringLiteral("abs%1").arg(i);
    // The 60 entries before the marker shift everything, so a lookup that ignored the marker would
    // return an abs text. The base is the index just after the marker, 60 + 1 = 61, which makes
    // gen31 the entry at base + 30.
    entries << QStringLiteral("[Frm_Generale]"); // 60
    for (int n = 1; n <= 40; ++n)
        entries << QStringLiteral("gen%1").arg(n);
    entries << QStringLiteral("[Frm_Param]") << QStringLiteral("high") << QStringLiteral("low") << QStringLiteral("p3")
            << QStringLiteral("rpm") << QStringLiteral("contribution");
    entries << QStringLiteral("[Start_VEP_DASHBOARD]");
    for (int n = 1; n <= 22; ++n)
        entries << QStringLiteral("dash%1").arg(n);
    loadDictionary(entries);

    HomeTextBases bases;
    const HomeTexts t = homePageTexts(state.language.LanguageDictionary, bases);
    EXPECT_EQ(bases.GeneralTextBase, 61);
    // The OBD status marker is not in this dictionary, and its base stays 0 to say so.
    EXPECT_EQ(bases.ObdStatusTextBase, 0);
    EXPECT_EQ(t.LBL_TitoloCorrezioni, QStringLiteral("gen31"));
    // Both lambda titles share a dictionary text, and the probe number is appended in code.
    EXPECT_EQ(t.SLD_Lambda2_Title, QStringLiteral("gen33 #2"));
    EXPECT_EQ(t.TK_RPM_Dida2, QStringLiteral("gen39"));
    EXPECT_EQ(t.LBL_AdattitivoOBD, QStringLiteral("gen40"));
    // Composed from two entries of the same section: the first one after its marker and, in
    // brackets, the fourth, which serves as the unit for the low limit as well.
    EXPECT_EQ(t.LBL_MassimoBenz, QStringLiteral("high (rpm)"));
    EXPECT_EQ(t.LBL_MinimoBenz, QStringLiteral("low (rpm)"));
    EXPECT_EQ(t.LBL_ContributoBenz, QStringLiteral("contribution"));
    EXPECT_EQ(t.LBL_Fast_2, QStringLiteral("dash16"));
    EXPECT_EQ(t.LBL_Slow_1, QStringLiteral("dash17"));
    EXPECT_EQ(t.LBL_CompensaGas, QString());
}

TEST_F(HomeTextsTest, MissingMarkersGiveEmptyTexts)
{
    QStringList entries;
    for (int i = 0; i < 60; ++i)
        entries << QStringLiteral("abs%1").arg(i);
    loadDictionary(entries);
    HomeTextBases bases;
    const HomeTexts t = homePageTexts(state.language.LanguageDictionary, bases);
    EXPECT_EQ(bases.GeneralTextBase, 0);
    // Not the absolute entries 30..39 through the base of 0.
    EXPECT_EQ(t.LBL_TitoloCorrezioni, QString());
    EXPECT_EQ(t.TK_RPM_Dida1, QString());
    // The fixed parts of composed captions remain when the dictionary parts are empty, so these
    // two texts are not blank.
    EXPECT_EQ(t.SLD_Lambda1_Title, QStringLiteral(" #1"));
    EXPECT_EQ(t.LBL_MassimoBenz, QStringLiteral(" ()"));
    EXPECT_EQ(t.LBL_ContributoBenz, QString());
}

class HomeLiveTest : public DashboardTest {};

TEST_F(HomeLiveTest, GaugesShowTheFullValueAsText)
{
    b(B::LiveData, 32) = 3550;
    b(B::LiveData, 33) = 1254;
    b(B::LiveData, 42) = 85;
    const HomeGauges g = homeGauges(state);
    // The needle uses hundreds, 3550 / 100 = 35.5, while the text keeps the raw number.
    EXPECT_FLOAT_EQ(g.rpm->needle, 35.5f);
    EXPECT_EQ(g.rpm->text, QStringLiteral("3550"));
    // 1254 stands for 1.254: the text shows two decimals, 1.25, and the needle runs on a scale ten
    // times larger and rounded to a whole number, 12.54 to 13.
    EXPECT_FLOAT_EQ(g.pressure->needle, 13);
    EXPECT_EQ(g.pressure->text, QStringLiteral("1.25"));
    EXPECT_FLOAT_EQ(g.waterTemperature->needle, 85);

    b(B::LiveData, 32) = 6500;
    EXPECT_EQ(homeGauges(state).rpm->text, QStringLiteral("6500"));
    state.startup.DecimalSeparator = QStringLiteral(",");
    b(B::LiveData, 33) = 1000;
    // Trailing zeros go, and the separator goes with them, so 1.000 reads as 1 whatever separator
    // is set.
    EXPECT_EQ(homeGauges(state).pressure->text, QStringLiteral("1"));
}

TEST_F(HomeLiveTest, InjectionBarsFollowTheCylinderCountAndClampToTheBar)
{
    // The cylinder count decides how many bars get a value. Cylinders are stored in descending
    // order: petrol cylinder 1 is parameter 15 and cylinder 4 is parameter 12, gas cylinder 1 is
    // parameter 7.
    b(B::GasParameters, 1) = 4;
    b(B::Settings, 1) = 3;
    b(B::LiveData, 15) = 12345; // petrol, cylinder 1
    b(B::LiveData, 14) = 25050;
    b(B::LiveData, 13) = 25051;
    b(B::LiveData, 12) = 99999;
    b(B::LiveData, 7) = 4049;   // gas, cylinder 1
    b(B::LiveData, 6) = -300;
    InjectionBarValues bars = homeInjectionBars(state);
    // Each raw value is divided by 100 and held within 0 to 250: 12345 gives 123, 99999 would give
    // about 1000 and stops at 250, and -300 stops at 0.
    EXPECT_EQ(bars.petrol[0], 123);
    EXPECT_EQ(bars.petrol[1], 250);
    EXPECT_EQ(bars.petrol[2], 250);
    EXPECT_EQ(bars.petrol[3], 250);
    EXPECT_EQ(bars.gas[0], 40);
    EXPECT_EQ(bars.gas[1], 0);
    // Bars beyond the fourth cylinder carry no value at all, which is not the same as an empty bar
    // at 0.
    for (int i = 4; i < 8; ++i) {
        EXPECT_FALSE(bars.petrol[i].has_value()) << i;
        EXPECT_FALSE(bars.gas[i].has_value()) << i;
    }

    b(B::Settings, 1) = 0; // on petrol: every gas bar empty
    bars = homeInjectionBars(state);
    EXPECT_EQ(bars.gas[0], 0);
    EXPECT_EQ(bars.petrol[0], 123);

    // There are eight bars per fuel, so the count read from the ECU must be capped before it is
    // used as an index.
    b(B::GasParameters, 1) = 12; // more cylinders than bars
    bars = homeInjectionBars(state);
    EXPECT_TRUE(bars.petrol[7].has_value());
}

TEST_F(HomeLiveTest, LambdaFromTheEcuItselfOrFromObd)
{
    state.startup.config.LambdaSensorTypes = lambdaTypes();
    // The setting holds the type's code rather than its position in the list.
    b(B::GasParameters, 38) = 7; // index 3: inverted
    b(B::LambdaEmulation, 69) = 1;
    filtered(35) = 1200;
    auto r = homeLambdaBar(state, 0, 5);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->visible);
    // For an inverted sensor the bar shows the distance from the top, 5 - 1.2 = 3.8, but the text
    // still gives the measured 1.200 V.
    EXPECT_FLOAT_EQ(r->value, 3.8f);
    EXPECT_EQ(r->text, QStringLiteral("1.200 V"));

    // The emulation flag is cleared so that the reading now has to come from OBD, which needs the
    // setting bit, the working flag, the firmware feature and a slot holding the probe's PID.
    b(B::LambdaEmulation, 69) = 0;
    b(B::Settings, 2) = 0x04;
    b(B::ObdData, 0) = 1;
    state.tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = true;
    b(B::ObdSettings3, 10) = 21; // slot 2
    b(B::ObdPidValues, 43) = 91;
    b(B::ObdPidValues, 45) = 124;
    r = homeLambdaBar(state, 0, 5);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->visible);
    // The OBD voltage is 91 * 0.005 = 0.455 and is not inverted, although the inverted type is
    // still configured. The trim in brackets is (124 - 128) * 100 / 128 = -3.125, shown as -3.1.
    EXPECT_FLOAT_EQ(r->value, 0.455f);
    EXPECT_EQ(r->text, QStringLiteral("0.455 V (-3.1 %)"));

    // Probe 2 without its PID in the free slots stays hidden with OBD working.
    r = homeLambdaBar(state, 1, 5);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->visible);

    // OBD off: hidden unless emulated.
    b(B::Settings, 2) = 0;
    EXPECT_FALSE(homeLambdaBar(state, 0, 5)->visible);
    // The emulation parameter need not be exactly 1. The second probe uses the parameters one
    // above those of the first: 70 instead of 69, and filtered value 36 instead of 35.
    b(B::LambdaEmulation, 70) = 0x12;
    filtered(36) = 455;
    r = homeLambdaBar(state, 1, 5);
    EXPECT_TRUE(r->visible);
    EXPECT_EQ(r->text, QStringLiteral("0.455 V"));
}

TEST_F(HomeLiveTest, ObdPanel)
{
    QStringList entries {QStringLiteral("x"), QStringLiteral("[Frm_MapObd]"), QStringLiteral("m1")};
    for (int a = 1; a <= 6; ++a)
        entries << QStringLiteral("status%1").arg(a);
    loadDictionary(entries);
    const qint32 base = 2; // just after the marker at 1

    // With OBD off, all labels show dashes and the tooltip is absent, as opposed to present but
    // empty.
    HomeObdPanel panel = homeObdPanel(state, base);
    for (const auto& label : panel) {
        EXPECT_EQ(label->text, QStringLiteral(" - - "));
        EXPECT_FALSE(label->toolTip.has_value());
    }

    b(B::Settings, 2) = 0x04;
    b(B::ObdData, 0) = 1;
    b(B::ObdData, 18) = 3;
    // A status is turned into a text by the position of its lowest set bit: 2 has bit 1 set and
    // picks status2. A value of 0 has no set bit and picks the sixth text, status6.
    b(B::ObdData, 26) = 2; // closed loop: entry 3 after the marker
    b(B::ObdData, 27) = 0; // none: entry 7
    for (int slot = 19; slot <= 22; ++slot)
        b(B::ObdData, slot) = 6;
    // Only the low byte counts as the trim, so the extra 0x100 must not change the result: 124
    // gives -3,1.
    b(B::ObdData, 30) = 0x100 | 124;
    b(B::ObdData, 34) = 128;
    b(B::ObdData, 38) = 0;
    b(B::ObdData, 42) = 125;
    state.startup.DecimalSeparator = QStringLiteral(",");
    panel = homeObdPanel(state, base);
    EXPECT_EQ(panel[MainB1]->text, QStringLiteral("status2"));
    EXPECT_EQ(panel[MainB1]->toolTip, QStringLiteral("status2"));
    EXPECT_EQ(panel[MainB2]->text, QStringLiteral("status6"));
    EXPECT_EQ(panel[Fast1]->text, QStringLiteral("-3,1"));
    EXPECT_EQ(panel[Slow1]->text, QStringLiteral("0"));
    // A raw 0 is the lowest trim, (0 - 128) * 100 / 128 = -100, and must not be taken for a
    // missing value.
    EXPECT_EQ(panel[Fast2]->text, QStringLiteral("-100"));
    EXPECT_EQ(panel[Slow2]->text, QStringLiteral("-2,3"));
    EXPECT_FALSE(panel[Slow2]->toolTip.has_value());

    b(B::ObdData, 26) = 3; // the lowest set bit wins
    // Clearing this slot withdraws the second fast trim alone: its text returns to dashes and its
    // tooltip becomes an empty string, which replaces an earlier tip.
    b(B::ObdData, 21) = 0;
    panel = homeObdPanel(state, base);
    EXPECT_EQ(panel[MainB1]->text, QStringLiteral("status1"));
    EXPECT_EQ(panel[Fast2]->text, QStringLiteral(" - - "));
    EXPECT_EQ(panel[Fast2]->toolTip, QString());

    // A negative value here blanks both status labels, while the trims depend on their own slots
    // and stay.
    b(B::ObdData, 18) = -1;
    panel = homeObdPanel(state, base);
    EXPECT_EQ(panel[MainB1]->text, QStringLiteral(" - - "));
    EXPECT_EQ(panel[MainB2]->toolTip, QString());
    EXPECT_EQ(panel[Slow1]->text, QStringLiteral("0"));
}

TEST_F(HomeLiveTest, CorrectionLamps)
{
    HomeLamps lamps = homeCorrectionLamps(state);
    for (const auto& lamp : lamps)
        EXPECT_EQ(lamp, LampState::Off);

    // Waiting marks a correction that is enabled but whose live flag is not yet set. The pressure
    // and extra lamps have no such middle state in this step and go straight to On.
    b(B::PressureCompensation, 30) = 1;
    b(B::LeanOutCompensation, 30) = 1;
    b(B::GasParameters, 48) = 5;
    b(B::Settings, 2) = 0x04;
    setMapFlags(16 | 2);
    lamps = homeCorrectionLamps(state);
    EXPECT_EQ(lamps[PGas], LampState::On);
    EXPECT_EQ(lamps[SmagAcc], LampState::Waiting);
    EXPECT_EQ(lamps[Extra], LampState::On);
    EXPECT_EQ(lamps[MinBenz], LampState::Waiting);
    EXPECT_EQ(lamps[MaxBenz], LampState::Waiting);
    EXPECT_EQ(lamps[Contributo], LampState::Off);
    EXPECT_EQ(lamps[OBDAd], LampState::Waiting);

    // The live flags now arrive, which turns the waiting lamps on.
    b(B::LiveData, 44) = 0x41;
    b(B::LiveData, 37) = 0x60;
    b(B::ObdData, 0) = 1;
    setMapFlags(0x80 | 0x20 | 0x40);
    lamps = homeCorrectionLamps(state);
    EXPECT_EQ(lamps[SmagAcc], LampState::On);
    EXPECT_EQ(lamps[MinBenz], LampState::On);
    EXPECT_EQ(lamps[MaxBenz], LampState::On);
    EXPECT_EQ(lamps[Contributo], LampState::On);
    EXPECT_EQ(lamps[OBDAd], LampState::On);
    EXPECT_EQ(lampColour(LampState::On), (RgbColor {128, 255, 128}));

    setMapFlags(0); // the petrol lamps off whatever the live flags say
    lamps = homeCorrectionLamps(state);
    EXPECT_EQ(lamps[MinBenz], LampState::Off);
    EXPECT_EQ(lamps[MaxBenz], LampState::Off);
    EXPECT_EQ(lamps[Contributo], LampState::Off);
}

TEST_F(HomeLiveTest, ShortBlocksLeaveTheirControlsAlone)
{
    // Only parameters 0 to 19 remain, so the engine speed at 32 is out of reach and its gauge gets
    // no value instead of a zero. The petrol time of the fifth cylinder, at 15 - 4 = 11, can still
    // be read.
    state.link.EcuBlocks[B::LiveData].Values.resize(20);
    state.link.EcuBlocks[B::PressureCompensation].Values.clear();
    b(B::GasParameters, 1) = 8;
    EXPECT_FALSE(homeGauges(state).rpm.has_value());
    EXPECT_FALSE(homeCorrectionLamps(state)[PGas].has_value());
    const InjectionBarValues bars = homeInjectionBars(state);
    EXPECT_TRUE(bars.petrol[4].has_value()); // parameter 11 is there
}

TEST(NumberTexts, ShortestFormWithTheSeparator)
{
    EXPECT_EQ(NumberText(-2.3, QStringLiteral(",")), QStringLiteral("-2,3"));
    EXPECT_EQ(NumberText(10, QStringLiteral(",")), QStringLiteral("10"));
    // A float must be formatted with single precision, since 0.1f widened to double would print as
    // 0.10000000149. Negative zero loses its sign.
    EXPECT_EQ(SingleText(0.1f, QStringLiteral(".")), QStringLiteral("0.1"));
    EXPECT_EQ(SingleText(-0.0f, QStringLiteral(".")), QStringLiteral("0"));
    EXPECT_EQ(obdTrimText(125, QStringLiteral(",")), QStringLiteral("-2,3"));
    // The largest raw byte gives (255 - 128) * 100 / 128 = 99.21875, so a trim never reaches +100.
    EXPECT_EQ(obdTrimText(255, QStringLiteral(".")), QStringLiteral("99.2"));
}

} // namespace
