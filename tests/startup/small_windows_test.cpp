/*
 * Checks the logic behind several small windows without opening one. CheckEnteredValue judges
 * typed text against an option, a set of limits and a locale, and EnterValueMessage words a
 * refusal. The busy banner and the splash fade advance only through tick(), whose result tells
 * what to do next, so the tests supply the time themselves and never wait. The language chooser's
 * layout is computed as plain rectangles.
 */
#include "startup/busy_banner.h"
#include "startup/enter_value.h"
#include "startup/language_chooser_layout.h"
#include "startup/splash_fade.h"

#include <gtest/gtest.h>

namespace {

// One typed text with its expected outcome. Fields that do not apply to the outcome hold 0 and are
// not compared.
struct EntryCase {
    const char* text;
    EnterValueOption option;
    bool passed;
    int entry;       // when refused
    int limit;       // shown after the entry, when shown
    double value;    // when passed
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << '"' << c.text << "\" option " << int(c.option); }

class FuelMapEntry : public ::testing::TestWithParam<EntryCase> {};

// The full-map limits, with a comma decimal separator.
TEST_P(FuelMapEntry, IsCheckedAgainstTheOptionsLimits)
{
    const EntryCase& c = GetParam();
    const EnterValueCheck check = CheckEnteredValue(QString::fromLatin1(c.text), c.option, FuelMapGridLimits,
                                                    QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(check.passed, c.passed);
    if (c.passed) {
        EXPECT_DOUBLE_EQ(check.value, c.value);
        // The message fields have a meaning only for a refusal, so a passed entry ends here.
        return;
    }
    EXPECT_EQ(check.messageEntry, c.entry);
    // Entry 2 is the one for text that is no number; it has no limit to show.
    EXPECT_EQ(check.showsLimit, c.entry != 2);
    if (check.showsLimit) {
        EXPECT_EQ(check.limit, c.limit);
    }
}

// Limits are inclusive: 50 passes as a percentage, while "50,5" (50.5) is refused with entry 5 and
// limit 50. Each option has its own pair of entries, odd for too high and even for too low: 3 and
// 4 for Add, 5 and 6 for Percent, 7 and 8 for Absolute.
INSTANTIATE_TEST_SUITE_P(
    Cases, FuelMapEntry,
    ::testing::Values(EntryCase {"50", EnterValueOption::Percent, true, 0, 0, 50},
                      EntryCase {"-50", EnterValueOption::Percent, true, 0, 0, -50},
                      EntryCase {"50,5", EnterValueOption::Percent, false, 5, 50, 0},
                      EntryCase {"-50,5", EnterValueOption::Percent, false, 6, -50, 0},
                      EntryCase {"100", EnterValueOption::Add, true, 0, 0, 100},
                      EntryCase {"101", EnterValueOption::Add, false, 3, 100, 0},
                      EntryCase {"-101", EnterValueOption::Add, false, 4, -100, 0},
                      EntryCase {"254", EnterValueOption::Absolute, true, 0, 0, 254},
                      EntryCase {"255", EnterValueOption::Absolute, false, 7, 254, 0},
                      EntryCase {"-1", EnterValueOption::Absolute, false, 8, 0, 0},
                      EntryCase {"0", EnterValueOption::Absolute, true, 0, 0, 0},
                      EntryCase {"12,25", EnterValueOption::Absolute, true, 0, 0, 12.25},
                      EntryCase {"-", EnterValueOption::Add, false, 2, 0, 0},
                      EntryCase {"1-2", EnterValueOption::Add, false, 2, 0, 0},
                      EntryCase {"", EnterValueOption::Add, false, 2, 0, 0},
                      EntryCase {",", EnterValueOption::Add, false, 2, 0, 0}));

TEST(EnterValue, RegionalFormatDecidesTheSeparator)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    EXPECT_TRUE(CheckEnteredValue(QStringLiteral("12.5"), EnterValueOption::Percent, FuelMapGridLimits, english).passed);
    // In the German format the point is the grouping sign, so "12.5" is not read as twelve and a
    // half.
    EXPECT_FALSE(
        CheckEnteredValue(QStringLiteral("12.5"), EnterValueOption::Percent, FuelMapGridLimits,
                          QLocale(QLocale::German, QLocale::Germany))
            .passed);
}

TEST(EnterValue, MessageJoinsEntryBlankAndLimit)
{
    const EnterValueCheck above =
        CheckEnteredValue(QStringLiteral("300"), EnterValueOption::Add, CompensationGridLimits, QLocale::c());
    // 300 exceeds the 127 allowed for Add, and the limit follows the caller's text after one
    // blank. The invalid entry below has no limit, so its text stays without a trailing blank.
    EXPECT_EQ(EnterValueMessage(above, QStringLiteral("Too high:")), "Too high: 127");
    const EnterValueCheck invalid =
        CheckEnteredValue(QStringLiteral("x"), EnterValueOption::Add, CompensationGridLimits, QLocale::c());
    EXPECT_EQ(EnterValueMessage(invalid, QStringLiteral("Invalid number")), "Invalid number");
}

TEST(EnterValue, CallersLimits)
{
    const QLocale c = QLocale::c();
    // The same -255 passes with one set of limits and fails with the next, so the range comes from
    // the argument. Within one set the options differ too: for the changeover delay, Add takes 255
    // but Absolute refuses 128.
    EXPECT_TRUE(CheckEnteredValue(QStringLiteral("-255"), EnterValueOption::Add, LambdaEmulationGridLimits, c).passed);
    EXPECT_FALSE(CheckEnteredValue(QStringLiteral("-255"), EnterValueOption::Add, CompensationGridLimits, c).passed);
    EXPECT_TRUE(CheckEnteredValue(QStringLiteral("255"), EnterValueOption::Add, ChangeoverDelayGridLimits, c).passed);
    EXPECT_FALSE(
        CheckEnteredValue(QStringLiteral("128"), EnterValueOption::Absolute, ChangeoverDelayGridLimits, c).passed);
}

TEST(EnterValue, AcceptedCharacters)
{
    // The filter sees one character at a time and knows no locale, so both separators get through;
    // text such as "1-2" is refused later by CheckEnteredValue.
    for (QChar ch : QStringLiteral("0123456789,-."))
        EXPECT_TRUE(IsAcceptedEnterValueCharacter(ch)) << ch.toLatin1();
    // Character 8 is the backspace, which must pass so that typed text can be deleted.
    EXPECT_TRUE(IsAcceptedEnterValueCharacter(QChar(8)));
    for (QChar ch : QStringLiteral("aZ +e/"))
        EXPECT_FALSE(IsAcceptedEnterValueCharacter(ch)) << ch.toLatin1();
    EXPECT_EQ(EnterValueModeFor(EnterValueOption::Add), 1);
    EXPECT_EQ(EnterValueModeFor(EnterValueOption::Absolute), 3);
}

TEST(BusyBanner, ServedRequestHidesInTheFirstTick)
{
    BusyBannerTimer banner;
    // A request of 0 means that nothing is pending. The hide time of a new timer is 0, which is
    // long past at 1,000,000 µs, so the first tick hides the banner.
    const auto t = banner.tick(0, 1'000'000.0);
    EXPECT_TRUE(t.hide);
    EXPECT_EQ(banner.hideTimeUs(), 0.0);
}

TEST(BusyBanner, BlinksUntil250msAfterTheRequestWasLastSeen)
{
    BusyBannerTimer banner;
    double now = 1'000'000.0;
    bool opaque = banner.labelOpaque();
    for (int i = 0; i < 5; ++i, now += 30'000.0) {
        // A non-zero request keeps the banner up and moves the hide time on; the label switches
        // between opaque and not at each of these ticks.
        const auto t = banner.tick(7, now);
        EXPECT_FALSE(t.hide);
        EXPECT_NE(t.labelOpaque, opaque);
        opaque = t.labelOpaque;
    }
    // The loop has already moved the time one step beyond its last tick, so that step is taken off
    // again.
    const double lastSeen = now - 30'000.0;
    int ticksAfter = 0;
    for (;; now += 30'000.0, ++ticksAfter) {
        if (banner.tick(0, now).hide)
            break;
        // Makes a banner that never hides fail the test instead of looping forever.
        ASSERT_LT(ticksAfter, 20);
    }
    // The last request was seen at 1,120,000, so hiding is due after 1,370,000. With ticks 30,000
    // apart, the one at 1,360,000 is too early and the one at 1,390,000 hides; the upper bound
    // allows for one tick of delay.
    EXPECT_GT(now, lastSeen + 250'000.0);
    EXPECT_LE(now, lastSeen + 280'000.0);
}

TEST(SplashFade, StepsDownAndClosesTwoTicksAfterTheLast)
{
    SplashFade fade;
    EXPECT_FALSE(fade.tick().close); // nothing before FADEME
    fade.setFadeMe(true);
    QList<int> applied;
    int ticks = 0;
    bool droppedOnFirst = false;
    for (;; ++ticks) {
        const SplashFade::Tick t = fade.tick();
        if (ticks == 0)
            droppedOnFirst = t.dropTopmost;
        else
            EXPECT_FALSE(t.dropTopmost);
        if (t.opacity)
            applied.append(*t.opacity);
        if (t.close)
            break;
        ASSERT_LT(ticks, 20);
    }
    EXPECT_TRUE(droppedOnFirst);
    // Steps of 25 from 200 down to 25 make eight values; two more ticks without a value bring the
    // total to ten.
    EXPECT_EQ(applied, (QList<int> {200, 175, 150, 125, 100, 75, 50, 25}));
    // The closing tick leaves the loop before the counter goes up, hence the + 1.
    EXPECT_EQ(ticks + 1, 10); // about 100 ms at 10 ms a tick
}

TEST(SplashFade, ClickClosesAtOnce)
{
    SplashFade fade;
    fade.click();
    // The click works without setFadeMe, but it is the next tick that reports the closing.
    EXPECT_TRUE(fade.tick().close);
}

TEST(LanguageChooserLayout, ThreeLanguagesFillTwoRows)
{
    const LanguageChooserLayout l = layoutLanguageChooser(3);
    ASSERT_EQ(l.options.size(), 3);
    // Options fill two columns row by row. The second column starts one width and a gap of 120
    // further right, the second row one height and the same gap further down, at 360 + 420 + 120 =
    // 900.
    EXPECT_EQ(l.options[0], QRect(240, 360, 3015, 420));
    EXPECT_EQ(l.options[1], QRect(240 + 3015 + 120, 360, 3015, 420));
    EXPECT_EQ(l.options[2], QRect(240, 360 + 420 + 120, 3015, 420));
    // The height follows from the last row: its top, its height and 750 below it.
    EXPECT_EQ(l.formHeight, 900 + 420 + 750);
}

TEST(LanguageChooserLayout, OddIndicesSitBesideTheirEvenNeighbour)
{
    const LanguageChooserLayout l = layoutLanguageChooser(5);
    EXPECT_EQ(l.options[3].topLeft(), QPoint(l.options[1].left(), l.options[2].top()));
    // 540 is the distance between rows, 420 + 120, so the fifth option starts a third row.
    EXPECT_EQ(l.options[4].top(), l.options[2].top() + 540);
    const LanguageChooserLayout one = layoutLanguageChooser(1);
    ASSERT_EQ(one.options.size(), 1);
    // A single option leaves just the first row, so the form shrinks to 1530.
    EXPECT_EQ(one.formHeight, 360 + 420 + 750);
}

} // namespace
