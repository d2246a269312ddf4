/*
 * Checks single calibration steps without a whole run: progress and indicator texts, the sample
 * line, correction arithmetic, the cylinder time check and log rotation. Tests that need program
 * state take it from CalibrationFixture, put values into blocks or the calibration record, then
 * look at the result or at what the recording page kept. The log tests work on real files in a
 * temporary directory.
 */
#include "calibration_test_support.h"

#include "pages/calibration/calibration_phases.h"
#include "pages/calibration/calibration_run.h"
#include "pages/calibration/calibration_steps.h"
#include "pages/calibration/cylinder_check.h"

namespace {

TEST_F(CalibrationFixture, ProgressOfEachPhaseRoundsASeventhOfTheWay)
{
    // The percentage is phase * 100 / 7 rounded to nearest: phase 2 gives 28.57 and so 29, phase 6
    // gives 85.71 and so 86.
    const int expected[] = {14, 29, 43, 57, 71, 86};
    for (int phase = 1; phase <= 6; ++phase)
        EXPECT_EQ(phaseProgressText(*state, phase), QStringLiteral("E44 %1 %").arg(expected[phase - 1]));
}

TEST(CalibrationIndicator, TextByCalibrationType)
{
    struct Case {
        qint32 type, offset, guard, reference;
        const char* text;
    };
    // Type 0 shows thousandths of the offset with one decimal; types 1 and 2 show a whole number
    // that stops at 0 and 255, or dashes when guard is 0 or reference is 0 or below.
    const Case cases[] = {
        {0, 1250, 0, 0, "1.2 (ms)   "},  // 1.25 to one decimal, halves to even
        {0, 1350, 0, 0, "1.4 (ms)   "},
        {0, -500, 0, 0, "-0.5 (ms)   "},
        {1, 500, 2400, 2000, "160"},
        {1, -3000, 2400, 2000, "0"},
        {2, 3000, 2400, 2000, "255"},
        {1, 500, 0, 2000, "---"},    // no idle time yet
        {1, 500, 2400, 0, "---"},    // no high-rpm time yet
        {2, 500, 2400, -10, "---"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ugelliText(c.type, c.offset, c.guard, c.reference, QStringLiteral(".")), QLatin1String(c.text))
            << c.type << " " << c.offset;
    EXPECT_EQ(ugelliText(0, 1250, 0, 0, QStringLiteral(",")), QStringLiteral("1,2 (ms)   "));
}

TEST_F(CalibrationFixture, IndicatorMovesToTheNegatedOffset)
{
    setBlockValue(*state, EcuBlockIndex::Settings, 6, 1250);
    state->calibration.CalibrationType = 0;
    showUgelli(*state, 0, 0);
    EXPECT_EQ(page.ugelliText, QStringLiteral("1.2 (ms)   "));
    EXPECT_EQ(page.ugelli, -1250);
}

TEST_F(CalibrationFixture, SampleLineCarriesTheEightFields)
{
    // OperatorClock adds readStep at each reading, so only 0 gives the line a known time: 987654
    // microseconds round to 988 milliseconds.
    clock.readStep = 0;
    clock.set(987654);
    state->calibration.IdlePetrolTime = 7350;
    EXPECT_EQ(calibrationSampleLine(*state, 3, 2450, 780, 0), QStringLiteral("#988#3#2450#7350#0#0#780#0"));
}

TEST(InjectorCorrection, StepLimitAndLineFloor)
{
    struct Case {
        qint32 measured, reference, step, max, offset;
        bool line;
        qint32 expected;
    };
    // The result is measured less reference, times step percent, held within plus or minus max.
    // With line set, a cut takes away no more than the offset already there: -200 on an offset of
    // 120 becomes -120.
    const Case cases[] = {
        {2300, 3000, 100, 300, 0, false, -300},  // -700 limited
        {3250, 3000, 100, 300, 0, false, 250},
        {2800, 3000, 100, 1000, 120, true, -120}, // the line's offset stops at 0
        {2800, 3000, 100, 1000, 120, false, -200},
        {3005, 3000, 50, 500, 0, false, 2},       // 2.5 halves to even
        {3007, 3000, 50, 500, 0, false, 4},       // 3.5
    };
    for (const Case& c : cases)
        EXPECT_EQ(injectorCorrection(c.measured, c.reference, c.step, c.max, c.offset, c.line), c.expected)
            << c.measured << " " << c.offset;
}

TEST_F(CalibrationFixture, StartingOffsetFromTheInjectorType)
{
    struct Case {
        qint32 type, high, expected;
    };
    // For type 1 the larger of base offset 300 and lowest gas time 2500 less the high-rpm time
    // counts: 500 at 2000, but 300 at 2400, where the difference is only 100. Indexes -1 and 5 lie
    // outside the fixture's two-entry list and give 0.
    const Case cases[] = {{1, 2000, 500}, {1, 2400, 300}, {-1, 2000, 0}, {5, 2000, 0}};
    for (const Case& c : cases) {
        state->calibration.SelectedInjectorType = c.type;
        state->calibration.HighRpmPetrolTime = c.high;
        EXPECT_EQ(injectorStartingOffset(*state), c.expected) << c.type << " " << c.high;
    }
    // Both candidates are now negative, -50 and 100 - 2000 = -1900, as the loop left the high-rpm
    // time at 2000; the result stops at 0.
    state->startup.config.InjectorTypes[1].Values[8] = -50;
    state->startup.config.InjectorTypes[1].Values[5] = 100;
    state->calibration.SelectedInjectorType = 1;
    EXPECT_EQ(injectorStartingOffset(*state), 0);
}

TEST_F(CalibrationFixture, CylinderCheckRefusesAnOffsetBelowTheMinimumTime)
{
    using namespace EcuBlockIndex;
    // Cylinder numbers run against the field numbers: cylinder 1 has flag 16 and time 15, cylinder
    // 2 has flag 15 and time 14. The first offset passes because 2200 + 100 - 250 = 2050 is still
    // above 2000.
    setBlockValue(*state, GasParameters, 1, 2);
    setBlockValue(*state, GasParameters, 36, 2000);
    setBlockValue(*state, GasParameters, 16, 1);
    setBlockValue(*state, GasParameters, 15, 1);
    setBlockValue(*state, LiveData, 15, 2500);
    setBlockValue(*state, LiveData, 14, 2200);
    setBlockValue(*state, LiveData, 30, 100);
    qint32 offset = -250;
    bool ok = false;
    CheckCylinderInjectionTimes(*state, offset, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(offset, -250);
    offset = -400; // cylinder 2: 2200 + 100 - 400 < 2000
    CheckCylinderInjectionTimes(*state, offset, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(offset, 0);
    setBlockValue(*state, GasParameters, 15, 0); // not in use: not checked
    offset = -400;
    CheckCylinderInjectionTimes(*state, offset, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(offset, -400);
}

class LogRotation : public ::testing::Test {
protected:
    std::array<QString, 5> paths() const
    {
        std::array<QString, 5> p;
        for (int i = 0; i < 5; ++i)
            p[i] = dir.filePath(i == 0 ? QStringLiteral("StatoTun.Txt") : QStringLiteral("StatoTun%1.Txt").arg(i));
        return p;
    }
    void write(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    }
    QTemporaryDir dir;
};

TEST_F(LogRotation, NoOlderLogsCopiesNothing)
{
    rotateCalibrationLogs(paths());
    for (const QString& p : paths())
        EXPECT_FALSE(QFile::exists(p)) << p.toStdString();
}

TEST_F(LogRotation, EveryGenerationMovesOneOnAndTheOldestGoes)
{
    const auto p = paths();
    const QByteArray texts[] = {"current", "one", "two", "three", "four"};
    for (int i = 0; i < 5; ++i)
        write(p[i], texts[i]);
    // The copies have to go from oldest to newest; starting with the current log would overwrite
    // each older text before it was passed on. The current log is copied, not moved, so p[0] and
    // p[1] end up equal.
    rotateCalibrationLogs(p);
    EXPECT_EQ(read(p[4]), "three");
    EXPECT_EQ(read(p[3]), "two");
    EXPECT_EQ(read(p[2]), "one");
    EXPECT_EQ(read(p[1]), "current");
    EXPECT_EQ(read(p[0]), "current");
}

TEST_F(LogRotation, AGapMovesOnlyWhatExists)
{
    const auto p = paths();
    write(p[0], "current");
    write(p[2], "two");
    rotateCalibrationLogs(p);
    EXPECT_EQ(read(p[3]), "two");
    EXPECT_EQ(read(p[1]), "current");
    EXPECT_EQ(read(p[2]), "two"); // no StatoTun1 to copy over it
    EXPECT_FALSE(QFile::exists(p[4]));
}

} // namespace
