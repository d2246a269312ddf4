/*
 * Tests the readers for the trouble code and info type texts, the file that stores which PIDs are
 * monitored, and the rules for which PIDs are fixed or may still be given a slot. The first tests
 * use short texts built in place and a scratch folder. The last ones run the same readers over the
 * files in install/lng, so an edit to those files can break them as well as a change in the code.
 * Expected columns, counts and names there must follow the files.
 */
#include "pages/scantool/scan_dictionaries.h"
#include "support/test_paths.h"

#include "link/ecu_block.h"
#include "support/scratch_folder.h"

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

QString crlf(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

// Lines are trimmed first and then kept if their sixth character is a space, which is what
// separates a five-character code from its text. A tab in that place does not count, a bare code
// is too short, and "Heading" has a letter there. When no line qualifies, the list still holds one
// null string, so it is not empty.
TEST(DtcDescriptionFile, KeepsLinesWhoseSixthCharacterIsABlank)
{
    const DtcDescriptions kept = ReadDtcDescriptionText(
        crlf({"  P0100 Mass air flow circuit  ", "P0101", "P0102\tTab", "", "Heading", "P01XX Air metering"}));
    EXPECT_EQ(kept, (QStringList {"P0100 Mass air flow circuit", "P01XX Air metering"}));
    EXPECT_EQ(ReadDtcDescriptionText(crlf({"P0101", "# codes"})), QStringList {QString()});
    EXPECT_EQ(ReadDtcDescriptionText(QString()), QStringList {QString()});
}

TEST(DtcDescriptionFile, StopsKeepingAtTheListLimit)
{
    // Each generated line has the kept form, so only the limit can shorten the list. The remainder
    // by 10000 holds the number at four digits; a fifth digit would push the blank out of the
    // sixth place and the line would be dropped.
    QStringList lines;
    for (int i = 0; i < ScanListLimit + 5; ++i)
        lines << QStringLiteral("P%1 x").arg(i % 10000, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(ReadDtcDescriptionText(crlf(lines)).size(), ScanListLimit);
}

TEST(InfoTypeFile, EntriesAndNames)
{
    // Name keys count only in capitals here, unlike in the PID dictionary, where nome_en is
    // accepted: nome_de and Nome_EN add nothing to entry 1. The name ahead of [1] is dropped and
    // opens no entry, and entry 3, which has no names, keeps one null name.
    const InfoTypeTable table = ReadInfoTypeText(crlf({"NOME_EN=before any entry", "[1]", "INFOTYPE=1",
                                                       "NOME_IT=", "NOME_EN=VIN count", "nome_de=x",
                                                       "Nome_EN=y", "[2]", "NOME_IT=VIN", "NOME_EN=VIN", "[3]"}));
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[0].Names, QStringList {"VIN count"}) << "an empty first name shifts the next one left";
    EXPECT_EQ(table[1].Names, (QStringList {"VIN", "VIN"}));
    EXPECT_EQ(table[2].Names, QStringList {QString()});
}

TEST(PidSelectionFile, WritesMonitoredAndSupportedReadsIndicesOnly)
{
    // Row 3 is monitored but not supported, so it is left out of the written text. Each index
    // stands between two blanks on its own line.
    PidTable table(10);
    for (int i : {0, 3, 7})
        table[i].Monitored = true;
    for (int i : {0, 7})
        table[i].Supported = true;
    EXPECT_EQ(PidSelectionText(table), " 0 \r\n 7 \r\n");

    PidTable fresh(10);
    // Indices are trimmed and rounded, so 4.5 selects row 4, the even neighbour. The table has ten
    // rows, so 99 and -1 fall outside and are skipped, as are words and blank lines.
    ApplyPidSelectionText(crlf({" 2 ", "x", "99", "-1", "", "4.5"}), fresh);
    QList<int> marked;
    for (int i = 0; i < fresh.size(); ++i)
        if (fresh[i].Monitored)
            marked << i;
    EXPECT_EQ(marked, (QList<int> {2, 4}));
}

TEST(PidSelectionFile, RoundTripsThroughTheFileAndIgnoresAMissingOne)
{
    ScratchFolder scratch;
    const QString path = scratch.filePath("SelPar.ini");
    PidTable table(4);
    table[1].Monitored = table[1].Supported = true;
    // The last argument picks the direction: 1 writes the table's selection to the file, 0 reads
    // the file into the table.
    ReadWritePidSelection(path, table, 1);
    PidTable back(4);
    ReadWritePidSelection(path, back, 0);
    EXPECT_TRUE(back[1].Monitored);
    EXPECT_FALSE(back[0].Monitored);
    PidTable untouched(2);
    // The folder does not exist, so neither the read nor the write can open the file. Both calls
    // return without touching the table.
    ReadWritePidSelection(scratch.filePath("missing/SelPar.ini"), untouched, 0);
    ReadWritePidSelection(scratch.filePath("missing/SelPar.ini"), untouched, 1);
    EXPECT_FALSE(untouched[0].Monitored);
}

PidEntry entryOf(int pid, qint32 groupMark = 0)
{
    PidEntry e;
    e.Pid = static_cast<quint8>(pid);
    e.GroupMark = groupMark;
    return e;
}

// PIDs 3, 4 and 9 are fixed whatever mark they carry here. PID 1 is fixed only with a head mark, 1
// or 2; its repeats, marked 3 or 4, and a PID 1 that occurs once are not.
TEST(PidRules, FixedEntries)
{
    struct Case {
        int pid;
        qint32 mark;
        bool fixed;
    } cases[] {{4, 0, true}, {4, 3, true}, {3, 0, true}, {9, 4, true}, {1, 1, true}, {1, 2, true},
               {1, 0, false}, {1, 3, false}, {1, 4, false}, {0x15, 0, false}, {5, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsFixedPid(entryOf(c.pid, c.mark)), c.fixed) << c.pid << " mark " << c.mark;
}

TEST(PidRules, FreeSlots)
{
    // Fields 8 to 15 get PIDs 0x28 to 0x2F, so all eight slots are taken, and 0x2A passes because
    // field 10 holds it. The zeros in fields 0 to 7 do not count as room, or the first check would
    // succeed. PID 4 passes because it is fixed. Clearing field 12 opens one slot for 0x0D.
    EcuBlock block;
    block.Values = QList<qint32>(62, 0);
    for (int s = 8; s < 16; ++s)
        block.Values[s] = 0x20 + s;
    EXPECT_FALSE(CanMonitorPid(block, entryOf(0x0D)));
    EXPECT_TRUE(CanMonitorPid(block, entryOf(0x2A))) << "its PID already holds a slot";
    EXPECT_TRUE(CanMonitorPid(block, entryOf(4)));
    EXPECT_FALSE(CanMonitorPid(block, entryOf(0x15)));
    block.Values[12] = 0;
    EXPECT_TRUE(CanMonitorPid(block, entryOf(0x0D)));
    EcuBlock shortBlock;
    shortBlock.Values = QList<qint32>(10, 0x30);
    EXPECT_TRUE(CanMonitorPid(shortBlock, entryOf(0x0D))) << "missing fields read 0, a free slot";
}

} // namespace

namespace {

// Latin-1 maps each byte to one character, which is enough for tests that compare plain ASCII
// texts. A file that cannot be opened fails the running test but still returns an empty string, as
// a fatal assertion is not possible in a function with a return value.
QString shipped(const char* name)
{
    QFile file(sourcePath("/install/lng/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromLatin1(file.readAll());
}

TEST(ShippedScanFiles, ReadWithoutFaultsAndHoldWhatTheToolNeeds)
{
    const PidDictionaryRead read = ReadPidDictionaryText(shipped("PIDs$01$02.ini"), QLocale::c());
    EXPECT_TRUE(read.faultLines.isEmpty()) << read.faultLines.value(0);
    // Repeated PIDs are collected once and then sorted, since the table follows the file's order.
    // PID 1 appears in the result only because the file repeats it, which marks its first entry as
    // a group head.
    QList<int> fixed;
    for (const PidEntry& e : read.table)
        if (IsFixedPid(e) && !fixed.contains(e.Pid))
            fixed << e.Pid;
    std::sort(fixed.begin(), fixed.end());
    EXPECT_EQ(fixed, (QList<int> {1, 3, 4, 6, 7, 8, 9}));
    EXPECT_EQ(ScanLanguageColumnFromText(shipped("PIDs$01$02.ini"), "EN"), 0);
    EXPECT_EQ(ScanLanguageColumnFromText(shipped("PIDs$01$02.ini"), "DE"), 1);

    const DtcDescriptions dtcs = ReadDtcDescriptionText(shipped("DTC_DESC.ini"));
    EXPECT_TRUE(dtcs.contains("PXXXX Powertrain code"));
    const InfoTypeTable infos = ReadInfoTypeText(shipped("INFO_DESC.OBD"));
    ASSERT_EQ(infos.size(), 6);
    EXPECT_EQ(infos[1].Names.value(0), "VIN");
}

// Read as the window reads them, the German names keep their umlauts.
TEST(ShippedScanFiles, GermanNamesAreWrittenWithTheirUmlauts)
{
    const std::optional<QString> pids = ReadScanTextFile(sourcePath("/install/lng/PIDs$01$02.ini"));
    ASSERT_TRUE(pids.has_value());
    const qint32 german = ScanLanguageColumnFromText(*pids, "DE");
    const PidDictionaryRead read = ReadPidDictionaryText(*pids, QLocale::c());
    // Takes the first entry with the PID. A missing entry or a missing German name both give a
    // null string, so the comparison fails instead of reading past a list.
    const auto germanName = [&](int pid) {
        for (const PidEntry& e : read.table)
            if (e.Pid == pid)
                return e.Names.value(german);
        return QString();
    };
    EXPECT_EQ(germanName(0x05), QStringLiteral(u"K\u00fchlmitteltemperatur"));
    EXPECT_EQ(germanName(0x0E), QStringLiteral(u"Z\u00fcndzeitpunkt"));
    EXPECT_EQ(germanName(0x31), QStringLiteral(u"Strecke seit L\u00f6schen"));
    EXPECT_EQ(germanName(0x42), QStringLiteral(u"Steuerger\u00e4tespannung"));

    const std::optional<QString> infoText = ReadScanTextFile(sourcePath("/install/lng/INFO_DESC.OBD"));
    ASSERT_TRUE(infoText.has_value());
    const InfoTypeTable infos = ReadInfoTypeText(*infoText);
    ASSERT_EQ(infos.size(), 6);
    // The column was found in the PID file and is used here for the info type names, so both files
    // must list their languages in the same order.
    EXPECT_EQ(infos[5].Names.value(german), QStringLiteral(u"Kalibrierungspr\u00fcfnummer (CVN)"));
}

} // namespace
