// The OBD tool windows' rules over any table bytes: the viewer's grid fill,
// the mini-window's sampled-cell marks and its learned-correction bars. No
// text may be read past its end, and every figure stays in its range.
#include "fuzz_support.h"

#include "obd/adaptive_map_viewer.h"
#include "obd/obd_mobile_model.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray table = fuzz::bytesOf(data, size);
    const QStringList cells = ObdViewer::gridValueTexts(table);
    fuzz::require(cells.size() == 120, "the grid has 120 value cells");
    for (const QString& cell : cells) {
        const int v = cell.toInt();
        fuzz::require(v >= -128 && v <= 127, "a cell outside a signed byte");
    }

    ObdMobile::SampleMarks marks;
    const std::optional<int> sampled = ObdMobile::markSampledCells(table, marks);
    fuzz::require(!sampled || (*sampled >= 0 && *sampled <= 120), "more sampled cells than the table has");
    fuzz::require(sampled || size < 127, "a whole sample table was not read");

    const int m = size > 0 ? static_cast<qint8>(data[0]) : 20;
    for (int g = 0; g < ObdMobile::Groups; ++g)
        for (int b = 0; b < ObdMobile::Bands; ++b) {
            const ObdMobile::CorrectionBar bar = ObdMobile::correctionBar(table, b, g, m, 660, 1155, QStringLiteral("."));
            fuzz::require(std::isfinite(bar.width) && bar.width >= 0 && bar.width <= 1155 / 2.0 + 1e-6,
                          "a bar wider than half its reference");
        }
    return 0;
}
