// The OBD page over any bytes: as the "[init obd]" value line, and as the
// learned-correction table, the petrol samples and the block values behind
// the live data, the status lamp and the error-code lists; and its
// tool windows' rules over the same bytes as a table: the viewer's grid fill,
// the mini-window's sampled-cell marks and its learned-correction bars.
#include "fuzz_support.h"

#include "pages/obd/adaptive_map_viewer.h"
#include "pages/obd/obd_advanced.h"
#include "pages/obd/obd_dtc_lists.h"
#include "pages/obd/obd_live_view.h"
#include "pages/obd/obd_mobile_model.h"
#include "pages/obd/obd_page.h"

#include <cmath>

// One byte string is handed in turn to the page's parsers and calculations, and the results are
// held to limits such as list lengths, value ranges and bar widths, not to expected values. The
// type list parsed first is used again when the selections are planned. A block table built from
// the same bytes is shared by the live view, the lamp, the code lists, the option boxes and the
// selections. The charts and checkToolWindows read the bytes directly as a table.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

namespace {

// The table may have any length, even none: the grid must still give 120 cells, and each text must
// read as a signed byte.
void checkToolWindows(const QByteArray& table)
{
    const QStringList cells = ObdViewer::gridValueTexts(table);
    fuzz::require(cells.size() == 120, "the grid has 120 value cells");
    for (const QString& cell : cells) {
        const int v = cell.toInt();
        fuzz::require(v >= -128 && v <= 127, "a cell outside a signed byte");
    }

    ObdMobile::SampleMarks marks;
    const std::optional<int> sampled = ObdMobile::markSampledCells(table, marks);
    fuzz::require(!sampled || (*sampled >= 0 && *sampled <= 120), "more sampled cells than the table has");
    // Only a table shorter than 127 bytes may give no count; from 127 bytes on, a missing result
    // is a failure.
    fuzz::require(sampled || table.size() < 127, "a whole sample table was not read");

    // The first byte is taken as signed, so zero and negative limits reach the chart too. An empty
    // table uses 20.
    const int m = table.isEmpty() ? 20 : static_cast<qint8>(table[0]);
    for (int g = 0; g < ObdMobile::Groups; ++g) {
        ObdChartInput in = ObdMobile::groupChart(g);
        in.resultMap = table;
        in.maxCorrection = m;
        in.stripLeft = 660;
        in.stripWidth = 1155;
        // Half of 1155 is 577.5; the small margin allows for rounding.
        for (const ObdChartBar& bar : ComputeObdChart(in).bars)
            fuzz::require(std::isfinite(bar.width) && bar.width >= 0 && bar.width <= 1155 / 2.0 + 1e-3,
                          "a bar wider than half its reference");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);

    const QList<ObdTypeEntry> types = ReadObdTypeList({QStringLiteral("[init obd]"), QString::fromLatin1(bytes)});
    fuzz::require(!types.isEmpty(), "an empty type list");
    for (const ObdTypeEntry& e : types)
        fuzz::require(e.ProtocolCode >= 1 && e.ProtocolCode <= 11, "a protocol code outside 1..11");

    QList<EcuBlock> blocks(EcuBlockCount);
    for (int b = 0; b < EcuBlockCount; ++b) {
        blocks[b].Values = QList<qint32>(90, 0);
        // Block b starts at byte b * 90, so value 5 of block 2 comes from byte 185, and values
        // past the end of the input stay 0. The factor spreads a byte far beyond its own range,
        // 0xFF becoming -1000003, while even -128 gives -128000384, which still fits a qint32.
        for (int i = 0; i < 90 && b * 90 + i < bytes.size(); ++i)
            blocks[b].Values[i] = qint8(bytes[b * 90 + i]) * 1000003;
    }
    const ObdGaugeGeometry gauge {120, 1920, 120};
    const ObdLiveView v = ComputeObdLiveView(blocks, bytes.left(20), {}, gauge);
    if (v.markerTop)
        fuzz::require(*v.markerTop >= 120 && *v.markerTop <= 1920, "a marker beyond the scale");
    const ObdStatusLamp lamp = ComputeObdStatusLamp(blocks, true, {"a", "b", "c", "d", "e"});
    fuzz::require(lamp.text.count(QStringLiteral("\r\n")) <= 15, "more than fourteen codes");
    for (bool euro6 : {false, true}) {
        const QStringList selective = ObdSelectiveListEntries(blocks, euro6);
        fuzz::require(selective.size() <= (euro6 ? 12 : 25), "more selective codes than slots");
        for (const QString& code : selective)
            fuzz::require(code.size() == 5, "a code text that is not five characters");
        for (bool cancErrSel : {false, true}) {
            const ObdErrorOptionBoxes boxes = ComputeErrorOptionBoxes(blocks, euro6, cancErrSel);
            // Without euro6, switch-back must stay disabled whatever the blocks hold; with it,
            // either state is accepted.
            fuzz::require(euro6 || !boxes.switchBack.enabled, "switch-back offered without its feature");
        }
    }
    fuzz::require(ObdSwitchBackListEntries(blocks).size() <= 13, "more switch-back codes than slots");
    const ObdSuggestion suggestion = ComputeObdSuggestion(bytes);
    fuzz::require(suggestion.samples >= 0 && suggestion.samples <= 120, "more samples than cells");
    // The difference and the target are checked only when enough() holds; the sample count must be
    // in range either way.
    if (suggestion.enough())
        fuzz::require(suggestion.minDifference >= 1 && suggestion.target >= -128 && suggestion.target <= 127,
                      "a suggestion outside its field");
    const ObdSelections s = PlanObdSelections(blocks, types);
    fuzz::require(s.tipoIndex < types.size(), "a type beyond the list");

    // Here the first byte is unsigned: 0x80 gives a limit of 128, where checkToolWindows uses
    // -128.
    for (qint32 m : {0, 1, 30, qint32(quint8(bytes.isEmpty() ? 0 : bytes[0]))}) {
        // The three ranges adjoin, each end being the next first, and together run from 0 to 8.
        for (const auto& [range, first, end] : {std::tuple {ObdChartRange::Low, 0, 3},
                                                std::tuple {ObdChartRange::Middle, 3, 5},
                                                std::tuple {ObdChartRange::High, 5, 8}}) {
            ObdChartInput in;
            in.resultMap = bytes;
            in.range = range;
            in.first = first;
            in.end = end;
            in.maxCorrection = m;
            in.stripWidth = 1155;
            const ObdChart chart = ComputeObdChart(in);
            for (const ObdChartBar& bar : chart.bars)
                fuzz::require(bar.width >= 0 && bar.width <= 1155 / 2.0 + 1, "a bar beyond its strip");
        }
    }
    checkToolWindows(bytes);
    return 0;
}
