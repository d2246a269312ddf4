// Any adaptive tables, lock text, target, tolerance and largest step through
// the unpacking of the lock bits, the lock marks, the grid fill and the
// software adaptation: each must end and leave whole numbers in every data
// cell, and the grid copied back is one 240-byte table.
#include "fuzz_support.h"

#include "pages/adaptive/adaptive_display.h"
#include "pages/adaptive/adaptive_page.h"
#include "pages/adaptive/map_adaptation.h"
#include "link/ecu_tables_data.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (bytes.size() < 3)
        return 0;
    const qint64 target = static_cast<qint8>(bytes[0]);
    const qint64 tolerance = static_cast<quint8>(bytes[1]);
    const qint64 step = static_cast<quint8>(bytes[2]) % 21; // 0 is taken as 1
    const QByteArray rest = bytes.mid(3);
    const qsizetype part = rest.size() / 4;
    QByteArray locks = rest.mid(3 * part);
    const AdaptiveSamples samples {rest.mid(0, part), rest.mid(part, part), rest.mid(2 * part, part)};

    CellLockFlags flags {};
    ConvertLockBits(locks, flags, -1);
    QByteArray packed = locks;
    ConvertLockBits(packed, flags, 0);
    fuzz::require(packed.size() >= AdaptiveLockBitsLength, "packing gave fewer than 30 lock bytes");

    GridModel grid(AdaptiveRows + 1, AdaptiveColumns + 1);
    ShowLockMarks(flags, grid, GridSelection {});
    for (int c = 0; c < AdaptiveCells; ++c)
        grid.setTextMatrix(c / AdaptiveColumns + 1, c % AdaptiveColumns + 1, QStringLiteral("0"));
    for (const QByteArray* table : {&samples.petrol, &samples.gas, &samples.result}) {
        QByteArray shown;
        AggiornaValoriMappettaMAP(shown, table->leftJustified(AdaptiveTableLength, '\0', true), grid, true);
        AggiornaValoriMappettaMAP(shown, *table, grid, false);
    }
    AdaptMapInSoftware(grid, samples, step, tolerance, target);
    for (int r = 1; r <= AdaptiveRows; ++r)
        for (int c = 1; c <= AdaptiveColumns; ++c) {
            bool ok = false;
            grid.TextMatrix(r, c).toLongLong(&ok);
            fuzz::require(ok, "a cell of the adapted grid holds no whole number");
        }
    fuzz::require(CopiaMappaInStringa(grid).size() == AdaptiveTableLength, "the copied table is not 240 bytes");
    return 0;
}
