/*
 * Feeds small dictionary texts to the PID dictionary reader and checks the table and the fault
 * line numbers it returns. Two helpers carry most tests: one joins lines with CR LF and reads them
 * under the C locale, the other wraps key lines in a single entry and hands back that entry. Tests
 * that need another locale or odd line ends call the reader directly. Later tests cover group
 * marks, the conversion kinds, the lowest set bit and the lookup of a language's column in the
 * same text.
 */
#include "pages/scantool/pid_dictionary.h"

#include <gtest/gtest.h>

namespace {

PidDictionaryRead readLines(const QStringList& lines)
{
    return ReadPidDictionaryText(lines.join(QStringLiteral("\r\n")), QLocale::c());
}

PidEntry readEntry(const QStringList& keyLines)
{
    QStringList lines {QStringLiteral("[E]")};
    lines += keyLines;
    return readLines(lines).table.value(0);
}

TEST(PidDictionary, KeysAreMatchedByTheirOwnCaseRules)
{
    // Lower or mixed case is accepted for the name, state and text keys, while PID, MASK and
    // METRIC count only in exact capitals with no blank before the equals sign. Stato_1 is the
    // first state given, so it lands at index 0, and pos_0 then attaches its text to that state.
    const PidEntry e = readEntry({"nome_en=Speed", "pid=5", "Mask=0xFF000000", "metric=x_km/h",
                                  "Stato_1=b & 1 x == 1", "pos_0=zero", "PID =7"});
    EXPECT_EQ(e.Names, QStringList {"Speed"});
    EXPECT_EQ(e.Pid, 0) << "pid and \"PID \" are not the key PID";
    EXPECT_TRUE(e.Mask.isEmpty());
    EXPECT_TRUE(e.Unit.isEmpty());
    ASSERT_EQ(e.States.size(), 1);
    EXPECT_EQ(e.States[0].Condition, "b & 1 x == 1");
    EXPECT_EQ(e.States[0].Texts, QStringList {"zero"});
}

// Hexadecimal needs the &H prefix, which is why 0C alone is a fault. Fractions round to the
// nearest whole number with ties going to the even one: 12.5 gives 12, 13.5 gives 14. A value
// outside one byte, such as 300 or -1, leaves the PID at 0 and reports the line.
TEST(PidDictionary, PidValuesAcceptedAndReported)
{
    struct Case {
        const char* value;
        int pid;
        bool fault;
    } cases[] {
        {"12", 12, false}, {"&H0C", 12, false}, {"&h0c", 12, false}, {"12.5", 12, false}, {"13.5", 14, false},
        {"0C", 0, true},   {"300", 0, true},    {"-1", 0, true},     {"", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const PidDictionaryRead read = readLines({"[E]", QStringLiteral("PID=") + c.value});
        EXPECT_EQ(read.table[0].Pid, c.pid);
        EXPECT_EQ(read.faultLines.isEmpty(), !c.fault);
    }
}

// The value is split at commas into kind, offset and scale, and further elements are ignored. An
// unknown kind, including one with a leading blank, quietly becomes 0, but a missing element or an
// unreadable scale is a fault. Elements read before the fault stay in the entry: "RAP_INT,-40"
// keeps kind 2 and offset -40 with scale 0. A scale may be a quotient, so 100/255 is accepted and
// 1/0 is not.
TEST(PidDictionary, FunctionElements)
{
    struct Case {
        const char* value;
        qint32 kind;
        float offset;
        float scale;
        bool fault;
    } cases[] {
        {"RAP_INT,-40,1", 2, -40.0F, 1.0F, false},
        {"RAP_SNG,0,100/255", 3, 0.0F, 100.0F / 255.0F, false},
        {"RAP_BIT,0,x", 0, 0.0F, 1.0F, false},
        {"RAP_BIT", 0, 0.0F, 0.0F, true},
        {"RAP_INT,-40", 2, -40.0F, 0.0F, true},
        {"RAP_XYZ,0,1", 0, 0.0F, 1.0F, false},
        {" RAP_INT,0,1", 0, 0.0F, 1.0F, false},
        {"RAP_INT, 5 ,0.25,9", 2, 5.0F, 0.25F, false},
        {"RAP_INT,0,1/0", 2, 0.0F, 0.0F, true},
        {"RAP_INT,0,a/2", 2, 0.0F, 0.0F, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const PidDictionaryRead read = readLines({"[E]", QStringLiteral("FNCT=") + c.value});
        const PidEntry& e = read.table[0];
        EXPECT_EQ(e.Kind, c.kind);
        EXPECT_FLOAT_EQ(e.Offset, c.offset);
        EXPECT_FLOAT_EQ(e.Scale, c.scale);
        EXPECT_EQ(read.faultLines.isEmpty(), !c.fault);
    }
}

TEST(PidDictionary, ACommaLocaleReadsItsOwnDecimalsAndNeverTakesAPointAsGrouping)
{
    const QString text = QStringLiteral("[E]\r\nFNCT=RAP_INT,-0,5,0.25");
    const PidDictionaryRead read = ReadPidDictionaryText(text, QLocale(QLocale::German));
    // Elements split at "," first: "-0", "5", "0.25" is ignored as a fourth.
    EXPECT_FLOAT_EQ(read.table[0].Scale, 5.0F);
    // Under German rules a point groups thousands, so a plain locale conversion could reject 0.25
    // or misread it. The expected 0.25 shows that the point still works as a decimal mark there.
    const PidDictionaryRead fraction
        = ReadPidDictionaryText(QStringLiteral("[E]\r\nFNCT=RAP_INT,0,0.25"), QLocale(QLocale::German));
    EXPECT_FLOAT_EQ(fraction.table[0].Scale, 0.25F);
}

TEST(PidDictionary, FirstSlotRuleForNamesStatesAndTexts)
{
    // An empty first name leaves its slot open, so Load takes index 0 and Last is appended at 1.
    // State texts fill up in the same way. Only the first digit after POS_ selects the state, so
    // POS_12 and POS_1 both add to state 1, which exists because STATO_1 created it even without a
    // condition.
    const PidEntry e = readEntry({"NOME_IT=", "NOME_EN=Load", "NOME_DE=Last", "STATO_0=a & 1 x == 1",
                                  "STATO_1=", "POS_0=on", "POS_0=ein", "POS_12=rest", "POS_1=rest2"});
    EXPECT_EQ(e.Names, (QStringList {"Load", "Last"}));
    ASSERT_EQ(e.States.size(), 2);
    EXPECT_EQ(e.States[0].Texts, (QStringList {"on", "ein"}));
    EXPECT_EQ(e.States[1].Texts, (QStringList {"rest", "rest2"})) << "POS_12 names state 1";
}

TEST(PidDictionary, StateTextsNeedTheirStateAndADigit)
{
    for (const char* key : {"POS_3=x", "POS_A=x", "POS_=x"}) {
        SCOPED_TRACE(key);
        const PidDictionaryRead read = readLines({"[E]", key});
        EXPECT_EQ(read.faultLines, QList<int> {2});
        EXPECT_EQ(read.table[0].States.size(), 1);
    }
}

TEST(PidDictionary, LinesOutsideEntriesAndTheVersionLine)
{
    // The line after _____VERSIONE is swallowed whole, whatever it holds, so PID=9 has no effect
    // and PID=7 sets the value. Language lines are passed over both before the first header and
    // inside an entry.
    const PidDictionaryRead read
        = readLines({"________English=0=EN", "PID=4", "  ", "[A]", "_____VERSIONE", "PID=9", "PID=7", "________LANG=2=EN", "[B]", "PID=8"});
    EXPECT_EQ(read.faultLines, QList<int> {2}) << "a key before the first header, not the language line";
    ASSERT_EQ(read.table.size(), 2);
    EXPECT_EQ(read.table[0].Pid, 7) << "the line after the version line is its text";
    EXPECT_EQ(read.table[1].Pid, 8);

    // With nothing after it, the version line itself is reported, because the text line it calls
    // for is absent.
    EXPECT_EQ(readLines({"[A]", "_____VERSIONE"}).faultLines, QList<int> {2});
    // A text without any header still yields one default entry with a single null name, so code
    // that takes the first row finds one.
    const PidDictionaryRead none = readLines({"NOME_EN=x", "junk"});
    ASSERT_EQ(none.table.size(), 1);
    EXPECT_EQ(none.table[0].Pid, 0);
    EXPECT_EQ(none.table[0].Names, QStringList {QString()});
}

TEST(PidDictionary, LinesEndAtCrLfOnly)
{
    const PidDictionaryRead read
        = ReadPidDictionaryText(QStringLiteral("[A]\r\nPID=5\nMETRIC=x_rpm\r\nMASK=0xFF"), QLocale::c());
    ASSERT_EQ(read.table.size(), 1);
    EXPECT_EQ(read.table[0].Pid, 0) << "a lone LF stays inside the PID value";
    EXPECT_EQ(read.faultLines, QList<int> {2});
    EXPECT_EQ(read.table[0].Mask, "0xFF");
}

// A PID that occurs once gets mark 0, the first of several gets 1 and each repeat gets 3. Repeats
// need not be adjacent: PID 5 in the second entry becomes a head only because the eleventh entry
// repeats it.
TEST(PidDictionary, GroupMarks)
{
    QStringList lines;
    for (int pid : {4, 5, 1, 6, 7, 1, 12, 13, 14, 1})
        lines << "[E]" << QStringLiteral("PID=%1").arg(pid);
    lines << "[E]" << "PID=5";
    const PidTable table = readLines(lines).table;
    QList<qint32> marks;
    for (const PidEntry& e : table)
        marks.append(e.GroupMark);
    EXPECT_EQ(marks, (QList<qint32> {0, 1, 1, 0, 0, 3, 0, 0, 0, 3, 3}));
}

TEST(PidDictionary, RapKindsAndLowestSetBit)
{
    EXPECT_EQ(ParseRapKind("RAP_BIT"), 0);
    EXPECT_EQ(ParseRapKind("RAP_DTC"), 1);
    EXPECT_EQ(ParseRapKind("RAP_INT"), 2);
    EXPECT_EQ(ParseRapKind("RAP_SNG"), 3);
    EXPECT_EQ(ParseRapKind("rap_int"), 0);
    // Bits count from 0 at the low end, so 0x0C, binary 1100, gives 2. A zero byte has no set bit
    // and gives 8, one past the highest bit.
    const std::pair<quint8, qint16> bits[] {{0x01, 0}, {0x0C, 2}, {0x80, 7}, {0x00, 8}, {0xF0, 4}};
    for (const auto& [value, bit] : bits)
        EXPECT_EQ(LowestSetBit(value), bit) << int(value);
}

TEST(PidDictionary, LanguageColumn)
{
    // The Deutsch line has no column or code and the Francais line has a column that is no number,
    // so both end in the fallback column 4, just as PT does, which has no line at all.
    const QString file = QStringLiteral("[E]\r\n________Italiano=0=IT\r\n________English=2=EN\r\n"
                                        "________Deutsch\r\n________Francais=x=FR\r\n________Espanol=3.5=es ");
    struct Case {
        const char* code;
        qint32 column;
    } cases[] {{"it", 0}, {"EN", 2}, {"DE", 4}, {"FR", 4}, {"PT", 4}, {"", 0}, {"ES ", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ScanLanguageColumnFromText(file, c.code), c.column);
    }
    EXPECT_EQ(ScanLanguageColumnFromText(QStringLiteral("________Espanol=3.5=ES"), "es"), 4) << "3.5 rounds to 4";
    // Here the tie goes down to 2, so halves round to the even column and not simply upwards.
    EXPECT_EQ(ScanLanguageColumnFromText(QStringLiteral("________Espanol=2.5=ES"), "es"), 2);
}

} // namespace
