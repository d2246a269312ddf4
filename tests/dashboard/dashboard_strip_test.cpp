/*
 * Checks what the dashboard strip shows for a given program state: texts, colours, captions and
 * which frames are visible. A test sets block values in the shared state, calls view() and
 * compares the StripView it gets back, often several times in a row with one value changed. Values
 * stay set until the test ends, so the order of the steps inside a test matters. Decimal commas
 * and points both occur, because the separator comes from the state.
 */
#include "pages/dashboard/dashboard_strip.h"
#include "dashboard_fixture.h"
#include "forms/adaptive_correction_ops.h"
#include "forms/forms.h"

namespace B = EcuBlockIndex;

namespace {

const QString Dash = QStringLiteral(" - - ");

// Returns a set value and counts how often it is asked for, so a test can tell a correction that
// was not shown from one that was not even requested.
class FixedCorrection final : public AdaptiveCorrectionOps {
public:
    qint32 GetCurrentAdaptiveCorrection() override
    {
        ++calls;
        return value;
    }
    qint32 value = 0;
    int calls = 0;
};

class StripTest : public DashboardTest {
protected:
    StripTest()
    {
        texts.StateTextPetrol = QStringLiteral("petrol");
        texts.StateTextGas = QStringLiteral("gas");
        texts.StateTextContribution = QStringLiteral("contribution");
        texts.StateTextBit3 = QStringLiteral("bit3");
        texts.StateTextKeyOff = QStringLiteral("key off");
        texts.ObdSourceSuffix = QStringLiteral("(OBD)");
        texts.Lambda1Tag = QStringLiteral("Lam.#1 (V)");
        texts.Lambda2Tag = QStringLiteral("Lam.#2 (V)");
        // The captions start out as the plain tags, so a view with no other lambda source reports
        // no caption change.
        shown = {texts.Lambda1Tag, texts.Lambda2Tag};
    }

    StripView view(qint32 adaptive = 0)
    {
        correction.value = adaptive;
        // The state holds only a pointer to the fixture's object, and it has to be set before the
        // view is built.
        state.forms.AdaptiveCorrection = &correction;
        return dashboardStripView(state, texts, shown);
    }
    // Bit 0 of this value means key on. It is added with |= so that bits set earlier in the test
    // remain.
    void keyOn() { b(B::LiveData, 37) |= 0x01; }
    // OBD counts as working with both the bit in Settings and a value other than 0 at the head of
    // ObdData; clearing the latter is how a test takes the answer away again.
    void obdWorking()
    {
        b(B::Settings, 2) |= 0x04;
        b(B::ObdData, 0) = 1;
    }

    StripTexts texts;
    StripCaptions shown;
    FixedCorrection correction;
};

TEST_F(StripTest, NothingReadYet)
{
    const StripView v = view();
    // The coolant and gas temperature pair shows a plain 0 even with the key off, while the other
    // places checked show the dash.
    EXPECT_EQ(v.LABDXH[1], QStringLiteral("0"));
    EXPECT_EQ(v.LABDXL[1], QStringLiteral("0"));
    for (int i : {0, 2, 3, 5, 6, 7})
        EXPECT_EQ(v.LABDXH[i], Dash) << i;
    for (int i : {0, 2, 3, 4, 5, 6, 7, 8})
        EXPECT_EQ(v.LABDXL[i], Dash) << i;
    EXPECT_EQ(v.colourDXH5, (RgbColor {153, 153, 153}));
    EXPECT_EQ(v.stateWord, QStringLiteral("KEY OFF"));
    EXPECT_FALSE(v.captionSXH3.has_value());
    EXPECT_TRUE(v.frame5Visible);
    EXPECT_FALSE(v.frame6Visible);
}

TEST_F(StripTest, KeyOffPressureOnlyOnTheErrorsPage)
{
    filtered(33) = 1234;
    EXPECT_EQ(view().LABDXH[2], Dash);
    // The pressure is held in thousandths and shown with two decimals: 1234 becomes 1.23.
    state.shell.CurrentPage = 11;
    EXPECT_EQ(view().LABDXH[2], QStringLiteral("1.23"));
}

TEST_F(StripTest, GasTemperatureHiddenAtTheSensorFloorBelowTheFullLevel)
{
    struct Case {
        qint32 temperature, level;
        const char* text;
    };
    // The key-off round has to come first, because nothing here clears the key bit again.
    for (bool on : {false, true}) {
        if (on)
            keyOn();
        // The dash needs both conditions, -55 and a level below 4420: one degree more shows at
        // 4369, and -55 itself shows at 4420.
        for (const Case& c : {Case {-55, 4369, " - - "}, Case {-55, 4386, " - - "}, Case {-54, 4369, "-54"},
                              Case {-55, 4420, "-55"}}) {
            b(B::LiveData, 43) = c.temperature;
            state.shell.AccessLevel = c.level;
            EXPECT_EQ(view().LABDXL[1], QString::fromLatin1(c.text)) << c.temperature << " " << c.level << " " << on;
        }
    }
}

TEST_F(StripTest, KeyOnPlainValuesAndStateWord)
{
    keyOn();
    state.startup.DecimalSeparator = QStringLiteral(",");
    b(B::LiveData, 32) = 800;
    b(B::LiveData, 15) = 3250;
    b(B::LiveData, 7) = 3100;
    filtered(35) = 450;
    // With this value at 1, lambda 1 comes from the filtered live value: 450 is shown as 0,450,
    // with three decimals.
    b(B::LambdaEmulation, 69) = 1;
    StripView v = view();
    EXPECT_EQ(v.LABDXL[4], QStringLiteral("800"));
    EXPECT_EQ(v.LABDXH[0], QStringLiteral("3,25"));
    // Value 7 already holds 3100 but is not shown on petrol; it appears as 3,10 once the state is
    // gas.
    EXPECT_EQ(v.LABDXL[0], Dash);
    EXPECT_EQ(v.LABDXH[3], QStringLiteral("0,450"));
    EXPECT_EQ(v.LABDXL[8], QString());
    // The state word is the configured text in capitals.
    EXPECT_EQ(v.stateWord, QStringLiteral("PETROL"));

    b(B::LiveData, 44) = 0x40;
    EXPECT_EQ(view().stateWord, QStringLiteral("CONTRIBUTION"));
    b(B::LiveData, 44) = 0;
    b(B::Settings, 1) = 3;
    v = view();
    EXPECT_EQ(v.stateWord, QStringLiteral("GAS"));
    EXPECT_EQ(v.LABDXL[0], QStringLiteral("3,10"));
    // This bit decides the word only while value 32 is not 0; with 0 below, the word goes back to
    // gas.
    b(B::LiveData, 37) |= 0x08;
    EXPECT_EQ(view().stateWord, QStringLiteral("BIT3"));
    b(B::LiveData, 32) = 0;
    EXPECT_EQ(view().stateWord, QStringLiteral("GAS"));
}

TEST_F(StripTest, FuelTrimsUnderACommaLocale)
{
    keyOn();
    obdWorking();
    state.startup.DecimalSeparator = QStringLiteral(",");
    b(B::ObdData, 18) = 3;
    b(B::ObdData, 26) = 2;  // closed loop: black
    b(B::ObdData, 27) = 4;  // open loop: red
    for (int slot : {19, 20, 21, 22})
        b(B::ObdData, slot) = 6;
    struct Case {
        qint32 a;
        const char* text;
    };
    // A trim is (a - 128) * 100 / 128 with one decimal: 125 gives -2.34 and shows -2,3, 133 gives
    // 3.91 and shows 3,9. A zero decimal is dropped, so 0 shows -100.
    for (const Case& c : {Case {128, "0"}, Case {125, "-2,3"}, Case {133, "3,9"}, Case {0, "-100"},
                          Case {255, "99,2"}}) {
        b(B::ObdData, 30) = c.a;
        EXPECT_EQ(view().LABDXH[5], QString::fromLatin1(c.text)) << c.a;
    }
    StripView v = view();
    EXPECT_EQ(v.colourDXH5, Rgb::Black);
    EXPECT_EQ(v.colourDXL5, Rgb::Red);

    // With this value at 0 the closed loop in value 26 no longer gives black.
    b(B::ObdData, 18) = 0;
    v = view();
    EXPECT_EQ(v.colourDXH5, Rgb::Red);
    // Slot 20 belongs to LABDXH[6] alone: that field turns to a grey dash and the colour of its
    // neighbour stays.
    b(B::ObdData, 20) = 0;
    v = view();
    EXPECT_EQ(v.LABDXH[6], Dash);
    EXPECT_EQ(v.colourDXH6, (RgbColor {153, 153, 153}));
    EXPECT_EQ(v.colourDXH5, Rgb::Red);

    b(B::ObdData, 0) = 0; // nobody answering
    v = view();
    for (const auto& t : {v.LABDXH[5], v.LABDXH[6], v.LABDXL[5], v.LABDXL[6], v.LABDXH[3]})
        EXPECT_EQ(t, Dash);
    EXPECT_EQ(v.LABDXL[8], QString());
}

TEST_F(StripTest, EngineLoadFromObd)
{
    keyOn();
    obdWorking();
    b(B::ObdData, 24) = 4;
    // The byte is a share of 255: 128 gives 50.2, shown as 50, and 255 gives 100.
    b(B::ObdData, 50) = 128;
    EXPECT_EQ(view().LABDXL[8], QStringLiteral(" (50%)"));
    b(B::ObdData, 50) = 255;
    EXPECT_EQ(view().LABDXL[8], QStringLiteral(" (100%)"));
    // The load byte is still 255, but with this slot at 0 nothing is shown.
    b(B::ObdData, 24) = 0;
    EXPECT_EQ(view().LABDXL[8], QString());
}

TEST_F(StripTest, ObdLambdaAddsTheSuffixOnce)
{
    keyOn();
    obdWorking();
    state.startup.DecimalSeparator = QStringLiteral(",");
    b(B::ObdData, 23) = 0x15;
    // One count is 0.005 V, so 90 gives 0,45.
    b(B::ObdData, 46) = 90;
    StripView v = view();
    EXPECT_EQ(v.LABDXH[3], QStringLiteral("0,45"));
    EXPECT_EQ(v.captionSXH3, QStringLiteral("Lam.#1 (V) (OBD)"));
    // Feeds the new caption back as the one on screen. The view then reports no change, so the
    // suffix is not added a second time.
    shown.SXH3 = *v.captionSXH3;
    EXPECT_FALSE(view().captionSXH3.has_value());
    EXPECT_EQ(view().LABDXL[3], Dash); // lambda 2 has no fixed slot

    // Lambda 1 no longer comes from OBD, so the plain tag is reported to replace the caption with
    // the suffix.
    b(B::LambdaEmulation, 69) = 1;
    EXPECT_EQ(view().captionSXH3, texts.Lambda1Tag);
}

TEST_F(StripTest, FreeSlotsOnlyWithTheFeature)
{
    keyOn();
    obdWorking();
    // The value of free slot n is at 4 * n + 3: slot 10 at 43, slot 12 at 51 and slot 9 at 39.
    b(B::ObdSettings3, 10) = 0x15;
    b(B::ObdSettings3, 12) = 0x15;
    b(B::ObdSettings3, 9) = 0x19;
    b(B::ObdPidValues, 43) = 100; // slot 10
    b(B::ObdPidValues, 51) = 20;  // slot 12
    b(B::ObdPidValues, 39) = 60;  // slot 9, lambda 2
    b(B::ObdData, 23) = 1;
    b(B::ObdData, 46) = 10;
    StripView v = view();
    // Without the feature the free slots are ignored and the fixed slot counts: 10 * 0.005 = 0.05.
    EXPECT_EQ(v.LABDXH[3], QStringLiteral("0.05"));
    EXPECT_EQ(v.LABDXL[3], Dash);

    state.tables.FirmwareFeatures[FirmwareFeatureCancErrSel] = true;
    v = view();
    // Slot 10 now comes before the fixed slot, and also before slot 12, which holds the same id
    // and would give 0.1.
    EXPECT_EQ(v.LABDXH[3], QStringLiteral("0.5"));
    EXPECT_EQ(v.LABDXL[3], QStringLiteral("0.3"));
}

TEST_F(StripTest, FramesFiveAndSix)
{
    EXPECT_TRUE(view().frame5Visible);
    b(B::Settings, 5) = 0x04;
    StripView v = view();
    EXPECT_FALSE(v.frame5Visible);
    EXPECT_TRUE(v.frame6Visible);
    // The bit in value 2 outweighs the one in value 5, which is still set.
    b(B::Settings, 2) = 0x04;
    v = view();
    EXPECT_TRUE(v.frame5Visible);
    EXPECT_FALSE(v.frame6Visible);
}

TEST_F(StripTest, AdaptiveAndMapCorrections)
{
    keyOn();
    EXPECT_EQ(view(-7).LABDXH[7], Dash);
    // Without the bit in value 5 the correction is not even requested, although the state already
    // points to it.
    EXPECT_EQ(correction.calls, 0);
    b(B::Settings, 5) = 0x04;
    EXPECT_EQ(view(-7).LABDXH[7], QStringLiteral("-7"));

    struct Case {
        qint32 column, row;
        int mapColumn, mapRow;
    };
    // Positions outside the map are moved to its edge: column 30 and row 40 read column 23 and row
    // 22, and negative ones read 0.
    for (const Case& c : {Case {30, 40, 23, 22}, Case {-3, -1, 0, 0}, Case {5, -200, 5, 0}, Case {7, 9, 7, 9}}) {
        state.map.FuelMap.fill('\0');
        // Only the expected cell differs from 0, so the text shows which cell was read. 200 also
        // shows that the byte is taken as unsigned; as a signed one it would be -56.
        state.map.FuelMap[fuelMapIndex(c.mapRow, c.mapColumn)] = static_cast<char>(200);
        b(B::LiveData, 50) = c.column;
        b(B::LiveData, 51) = c.row;
        EXPECT_EQ(view().LABDXL[7], QStringLiteral("200")) << c.column << "," << c.row;
    }

    // On a map with this flag the row is hidden and the field is left without a text, which is not
    // the same as a dash.
    setMapFlags(MapFlagCorrectionLine);
    const StripView v = view();
    EXPECT_FALSE(v.mapCorrectionRowVisible);
    EXPECT_FALSE(v.LABDXL[7].has_value());
}

class SecondEditionStripTest : public DashboardTest {
protected:
    SecondEditionStripTest() : DashboardTest(makeSecondEdition()) {}
};

TEST_F(SecondEditionStripTest, AlwaysShowsTheInstantCorrections)
{
    const StripView v = dashboardStripView(state, StripTexts {}, StripCaptions {});
    // The Settings values are all 0 here, where the first edition shows frame 5.
    EXPECT_FALSE(v.frame5Visible);
    EXPECT_TRUE(v.frame6Visible);
    b(B::LiveData, 37) = 1;
    EXPECT_EQ(dashboardStripView(state, StripTexts {}, StripCaptions {}).LABDXH[7], QStringLiteral(" - - "));
}

TEST_F(StripTest, TextsFromTheDashboardSection)
{
    // The marker is entry 1, so "dN" is the text at offset N from it and the expected values below
    // can be read as offsets.
    QStringList entries {QStringLiteral("TORVIN OBD"), QStringLiteral("[Start_VEP_DASHBOARD]")};
    for (int n = 1; n <= 22; ++n)
        entries << QStringLiteral("d%1").arg(n);
    loadDictionary(entries);
    const StripTexts t = dashboardStripTexts(state.language.LanguageDictionary);
    EXPECT_EQ(t.LABSXH[4], QStringLiteral("d1"));
    EXPECT_EQ(t.LABSXL[1], QStringLiteral("d9"));
    EXPECT_EQ(t.LABSXH[3], QStringLiteral("d12"));
    EXPECT_EQ(t.Lambda2Tag, QStringLiteral("d13"));
    EXPECT_EQ(t.LABSXL[6], QStringLiteral("d22"));
    // Two entries are joined with " - ", which is why the separator remains below when the marker
    // is absent.
    EXPECT_EQ(t.LABDIDA, QStringLiteral("d16 - d17"));
    EXPECT_EQ(t.StateTextKeyOff, QStringLiteral("d19"));
    EXPECT_EQ(t.ObdSourceSuffix, QStringLiteral("d20"));

    // Overwrites both files of the first dictionary and loads again, this time without the section
    // marker.
    loadDictionary({QStringLiteral("no marker")});
    const StripTexts empty = dashboardStripTexts(state.language.LanguageDictionary);
    EXPECT_EQ(empty.LABSXH[4], QString());
    EXPECT_EQ(empty.LABDIDA, QStringLiteral(" - "));
}

} // namespace
