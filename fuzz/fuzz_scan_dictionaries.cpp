// The scan tool's dictionary readers and its PID selection over any text:
// the lists keep their invariants and the selection names only the table.
#include "fuzz_support.h"

#include "pages/scantool/pid_dictionary.h"
#include "pages/scantool/scan_dictionaries.h"
#include "base/line_reader.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One decoded text goes to every reader in turn, so each also meets text laid out for the
    // others.
    const QString text = DecodeAnsiText(fuzz::bytesOf(data, size));
    PidDictionaryRead read = ReadPidDictionaryText(text, QLocale::c());
    // Holds for an empty text as well, so code using the table can count on a first entry.
    fuzz::require(!read.table.isEmpty(), "a dictionary without an entry");
    for (const PidEntry& e : read.table) {
        fuzz::require(!e.Names.isEmpty() && !e.States.isEmpty(), "an entry lost its first slot");
        for (const PidState& s : e.States)
            fuzz::require(!s.Texts.isEmpty(), "a state lost its first text");
        fuzz::require(e.GroupMark == 0 || e.GroupMark == 1 || e.GroupMark == 3, "a group mark the loader never sets");
    }
    ScanLanguageColumnFromText(text, QStringLiteral("EN"));
    const DtcDescriptions dtcs = ReadDtcDescriptionText(text);
    // The descriptions have a lower bound too: they are never empty, whereas the information types
    // below may be.
    fuzz::require(!dtcs.isEmpty() && dtcs.size() <= ScanListLimit, "description list out of its bounds");
    const InfoTypeTable infos = ReadInfoTypeText(text);
    fuzz::require(infos.size() <= ScanListLimit, "too many information types");
    // The selection is applied to the table just read from the same text, then written back out of
    // that table, which is why the read result is not const.
    ApplyPidSelectionText(text, read.table);
    const QString written = PidSelectionText(read.table);
    // Allows at most one line end per entry: a table of 3 entries may give 3 line ends, and a
    // fourth would mean a line that stands for no entry.
    fuzz::require(written.count(QLatin1Char('\n')) <= read.table.size(), "the selection names more than the table");
    return 0;
}
