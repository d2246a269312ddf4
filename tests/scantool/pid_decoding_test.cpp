/*
 * Checks how the four raw bytes of a PID, called A to D, become display text under a table entry:
 * as a scaled number, a state text chosen by a condition, or a trouble code. Each case builds its
 * own small table and calls the decoder directly, so no link or car is involved and the tests
 * share no state. Malformed masks, conditions and indices are covered as well, since the table
 * entries are plain text.
 */
#include "pages/scantool/pid_decoding.h"

#include <gtest/gtest.h>

namespace {

PidEntry numberEntry(const char* mask, float scale, float offset, const char* unit, qint32 kind = PidKind::Integer)
{
    PidEntry e;
    e.Mask = mask;
    e.Kind = kind;
    e.Scale = scale;
    e.Offset = offset;
    e.Unit = unit;
    return e;
}

// Puts the entry alone into a table and decodes it in language column 0; bytes left out are zero.
QString decode(const PidEntry& e, quint8 a, quint8 b = 0, quint8 c = 0, quint8 d = 0,
               const QLocale& locale = QLocale::c())
{
    return DecodePidValue(PidTable {e}, 0, PidRawValue(a, b, c, d), 0, locale);
}

// The mask has two hex digits for each byte, and the bytes it uses are joined with the first one
// highest: 0x1AF8 is 6904, and times 0.25 gives 1726. A partly used byte still takes a full 8
// bits, so 0xFFF0 on 01 AB gives 1 * 256 + 10 = 266. Bytes with a zero mask take no place. The
// digits after the comma and before the underscore in the unit give the most decimals shown, and
// halves round to the even neighbour.
TEST(PidDecoding, Numbers)
{
    struct Case {
        const char* what;
        PidEntry entry;
        quint8 a, b, c, d;
        const char* text;
    } cases[] {
        {"offset -40", numberEntry("0xFF000000", 1.0F, -40.0F, "0_C"), 90, 0, 0, 0, "50"},
        {"two bytes", numberEntry("0xFFFF0000", 0.25F, 0.0F, "0_rpm"), 0x1A, 0xF8, 0, 0, "1726"},
        {"two decimals", numberEntry("0xFF000000", 0.005F, 0.0F, "0,00_V"), 128, 0, 0, 0, "0.64"},
        {"no trailing zeros", numberEntry("0xFF000000", 0.005F, 0.0F, "0,00_V"), 0, 0, 0, 0, "0"},
        {"one decimal", numberEntry("0xFF000000", 0.5F, 0.0F, "0,0_%"), 24, 0, 0, 0, "12"},
        {"2.5 to even", numberEntry("0xFF000000", 0.5F, 0.0F, "0_x"), 5, 0, 0, 0, "2"},
        {"3.5 to even", numberEntry("0xFF000000", 0.5F, 0.0F, "0_x"), 7, 0, 0, 0, "4"},
        {"negative", numberEntry("0xFF000000", 1.0F, -128.0F, "0,0_%"), 0, 0, 0, 0, "-128"},
        {"high nibble", numberEntry("0xF0000000", 1.0F, 0.0F, ""), 0xAB, 0, 0, 0, "10"},
        {"lowest bit", numberEntry("0x01000000", 1.0F, 0.0F, ""), 0xAB, 0, 0, 0, "1"},
        {"each used byte adds 8 bits", numberEntry("0xFFF00000", 1.0F, 0.0F, ""), 1, 0xAB, 0, 0, "266"},
        {"C and D", numberEntry("0x0000FFFF", 1.0F, 0.0F, ""), 9, 9, 1, 2, "258"},
        {"four bytes", numberEntry("0xFFFFFFFF", 1.0F, 0.0F, ""), 0x7F, 0xFF, 0xFF, 0x00, "2147483392"},
        {"beyond 32 bits", numberEntry("0xFFFFFFFF", 1.0F, 0.0F, ""), 0xFF, 0xFF, 0xFF, 0xFF, ""},
        {"bad mask digits skip the byte", numberEntry("0xZZFF", 1.0F, 0.0F, ""), 7, 3, 0, 0, "3"},
        {"short mask", numberEntry("0x", 1.0F, 5.0F, ""), 7, 3, 0, 0, "5"},
        {"underscore before comma", numberEntry("0xFF000000", 1.0F, 0.0F, "_V,"), 7, 0, 0, 0, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode(c.entry, c.a, c.b, c.c, c.d), c.text);
    }
}

TEST(PidDecoding, TheLocalesDecimalSeparator)
{
    const PidEntry e = numberEntry("0xFF000000", 0.005F, 0.0F, "0,00_V");
    EXPECT_EQ(decode(e, 128, 0, 0, 0, QLocale(QLocale::German)), "0,64");
    EXPECT_EQ(decode(numberEntry("0xFFFF0000", 1.0F, 0.0F, "0_V"), 0x27, 0x10, 0, 0, QLocale(QLocale::German)),
              "10000")
        << "no thousands separator";
}

// The mask keeps only the top bit of A, so a condition sees 1 for 0x85 and 0 for 0x05.
PidEntry bitEntry(const QList<PidState>& states)
{
    PidEntry e;
    e.Mask = "0x80000000";
    e.Kind = PidKind::Bits;
    e.States = states;
    return e;
}

// The tested forms of comparison are == and <>, with numbers in decimal or after &H. Another
// operator, an unreadable mask number or a doubled space makes the condition fail, while one that
// breaks off early holds.
TEST(PidDecoding, StateConditions)
{
    struct Case {
        const char* condition;
        quint8 a;
        bool holds;
    } cases[] {
        {"A & 1 x == 1", 0x85, true},   {"A & 1 x == 1", 0x05, false},  {"A & 1 x <> 0", 0x85, true},
        {"A & 1 x <> 0", 0x05, false},  {"A & &H1 x == &H1", 0x80, true}, {"A | 1 x == 1", 0x80, false},
        {"A & 1 x >= 1", 0x80, false},  {"A & 1 x ==", 0x00, true},      {"A & 1 x == y", 0x00, true},
        {"A & 1", 0x00, true},          {"A", 0x00, true},               {"", 0x00, true},
        {"A & one x == 0", 0x00, false}, {"A  & 1 x == 1", 0x80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        // The second state can never hold, as the masked value is 0 or 1 and not 7. A first
        // condition that fails must therefore give empty text.
        const PidEntry e = bitEntry({PidState {c.condition, {"yes"}}, PidState {"A & 1 x == 7", {"no"}}});
        EXPECT_EQ(decode(e, c.a), c.holds ? "yes" : "");
    }
}

// The states are tried in order, and the empty condition of the last one holds for whatever is
// left, so it serves as the default.
TEST(PidDecoding, FirstMatchingStateInTheLanguageColumn)
{
    const PidEntry e = bitEntry({PidState {"A & 1 x == 1", {"on", "ein"}}, PidState {"", {"off", "aus"}}});
    const PidTable table {e};
    EXPECT_EQ(DecodePidValue(table, 0, PidRawValue(0x85, 0, 0, 0), 1, QLocale::c()), "ein");
    EXPECT_EQ(DecodePidValue(table, 0, PidRawValue(0x05, 0, 0, 0), 1, QLocale::c()), "aus");
    EXPECT_EQ(DecodePidValue(table, 0, PidRawValue(0x85, 0, 0, 0), 2, QLocale::c()), "")
        << "a matching state without the language's text ends the search";
    EXPECT_EQ(DecodePidValue(PidTable {bitEntry({})}, 0, PidRawValue(0, 0, 0, 0), 0, QLocale::c()), "");
}

// The top two bits choose the letter in the order P, C, B, U, and the other 14 bits are the
// digits. 0x4A starts with the bits 01, which is C, and leaves 0 and A; BC follows unchanged,
// giving C0ABC.
TEST(PidDecoding, TroubleCodes)
{
    PidEntry e;
    e.Kind = PidKind::TroubleCode;
    const std::tuple<quint8, quint8, const char*> codes[] {
        {0x01, 0x33, "P0133"}, {0x4A, 0xBC, "C0ABC"}, {0xC1, 0x00, "U0100"}, {0x80, 0x01, "B0001"}};
    for (const auto& [a, b, text] : codes)
        EXPECT_EQ(decode(e, a, b), text);
    EXPECT_EQ(FormatPidDtcText(QByteArray("\x01", 1), 1), "");
    EXPECT_EQ(FormatPidDtcText(PidRawValue(1, 2, 3, 4), 4), "");
}

// The unit is the part between the first underscore and the next one, and # stands for a blank
// unit. The display text joins value and unit with a space, so "3" and the blank unit end in two
// spaces, and an index outside the table leaves just the joining space.
TEST(PidDecoding, UnitsAndIndicesOutsideTheTable)
{
    const PidTable table {numberEntry("0xFF", 1, 0, "0_km/h_x"), numberEntry("0xFF", 1, 0, "0_#"),
                          numberEntry("0xFF", 1, 0, "km/h")};
    EXPECT_EQ(PidUnitText(table, 0), "km/h");
    EXPECT_EQ(PidUnitText(table, 1), " ");
    EXPECT_EQ(PidUnitText(table, 2), "");
    EXPECT_EQ(PidDisplayText(table, 1, PidRawValue(3, 0, 0, 0), 0, QLocale::c()), "3  ");
    for (qsizetype index : {qsizetype(-1), qsizetype(3)}) {
        EXPECT_EQ(DecodePidValue(table, index, PidRawValue(1, 1, 1, 1), 0, QLocale::c()), "");
        EXPECT_EQ(PidDisplayText(table, index, PidRawValue(1, 1, 1, 1), 0, QLocale::c()), " ");
    }
}

} // namespace
