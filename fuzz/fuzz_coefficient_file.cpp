// Coefficient-set files of the lng folder, alone and through the folder load.
#include "fuzz_support.h"

#include "config/coefficient_sets.h"

#include <QDir>

// Feeds each input to the coefficient reader directly and then through the folder load. The input
// is always written under the same name, so the folder load must give one record, even for a
// rejected file.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    QDir().mkpath(fuzz::scratchPath(QStringLiteral("lng")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeScratch(QStringLiteral("lng/set.coe"), fuzz::bytesOf(data, size));

    CoefficientSet set;
    // Marking the Id lets the comparison catch a reader that resets the record before rejecting
    // the file.
    set.Id = 12345;
    const CoefficientSet before = set;
    if (!ReadCoefficientFile(path, set))
        fuzz::require(set == before, "a rejected coefficient file changed the record");

    QList<CoefficientSet> sets;
    const bool any = LoadCoefficientSets(fuzz::scratchPath(QStringLiteral("lng")), sets);
    fuzz::require(sets.size() == 1, "one file gave other than one record");
    if (!any)
        fuzz::require(sets.first() == CoefficientSet {}, "no valid file, yet the record is not empty");
    return 0;
}
