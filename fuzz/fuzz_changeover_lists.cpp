// The changeover page's lists, its sensitivity list and a refresh over them,
// from any configuration lines and block values.
#include "fuzz_support.h"

#include "pages/changeover/changeover_page.h"

#include <cmath>

namespace {

// The items each combo holds when its selection is applied: the two
// sensitivity combos are filled from the sensitivity lists, the cylinder
// combo from the refresh's own items.
ChangeoverLists listsAsFilled(const ChangeoverLists& lists, const Sensitivity& s, const ChangeoverRefreshPlan& plan)
{
    // Works on a copy, so the caller's lists stay as the fill left them and can still drive the
    // edits after the bounds check.
    ChangeoverLists shown = lists;
    shown[comboSlot(ChangeoverCombo::SogliaTensRpm)] = s.items;
    shown[comboSlot(ChangeoverCombo::SogliaTensRpmOLD)] = s.oldItems;
    if (plan.cylinderItems)
        shown[comboSlot(ChangeoverCombo::NumCilindri)] = *plan.cylinderItems;
    return shown;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QStringList lines = fuzz::linesOf(bytes);

    // Block values from the input's bytes, so the selection rules meet any value.
    QList<EcuBlock> blocks(EcuBlockCount);
    // Value i of block b takes the four bytes from (b * 90 + i) * 4, so block 1, value 2 starts at
    // byte 368. The same bytes also serve as the text lines.
    for (int b = 0; b < EcuBlockCount; ++b) {
        blocks[b].Values = QList<qint32>(90, 0);
        for (int i = 0; i < 90; ++i) {
            const int at = (b * 90 + i) * 4;
            // A value without all four bytes stays 0. Each byte goes through quint8 first, so that
            // 0xFF isn't sign-extended over its neighbours; FE FF FF FF gives -2.
            if (at + 4 <= bytes.size())
                blocks[b].Values[i] = qint32(quint32(quint8(bytes[at])) | quint32(quint8(bytes[at + 1])) << 8
                                             | quint32(quint8(bytes[at + 2])) << 16
                                             | quint32(quint8(bytes[at + 3])) << 24);
        }
    }

    for (const char* sep : {".", ","}) {
        const QString separator = QString::fromLatin1(sep);
        for (qint32 level : {4369, 4420}) {
            ChangeoverListInput in;
            in.lines = lines;
            in.accessLevel = level;
            in.decimalSeparator = separator;
            const ChangeoverListFill fill = RiempiCmbSwtch(in);
            fuzz::require(fill.errors >= 0, "a negative error count");
            ChangeoverLists lists;
            // A combo the fill leaves unset keeps an empty list, which the plan and the edits then
            // meet.
            for (int k = 0; k < ChangeoverComboCount; ++k)
                if (fill.lists[k])
                    lists[k] = *fill.lists[k];

            const Sensitivity s = PredisponiSensibilita(lines, separator, QStringLiteral("h"), QStringLiteral("l"));
            fuzz::require(s.items.size() == s.raw.size(), "a sensitivity item without its raw value");
            // Both tests are needed: a NaN differs from 0 and would pass the first one alone.
            fuzz::require(s.step != 0.0f && std::isfinite(s.step), "a sensitivity step of 0");

            const ChangeoverRefreshPlan plan = planChangeoverRefresh({&blocks, &lists, separator, 2, &s});
            const ChangeoverLists shown = listsAsFilled(lists, s, plan);
            for (int k = 0; k < ChangeoverComboCount; ++k) {
                const std::optional<int> index = plan.combos[k].index;
                // No index and -1 both pass. The upper bound is the list's length but at least 8,
                // so 3 items allow up to 7 and 12 items up to 11.
                fuzz::require(!index || (*index >= -1 && *index < qMax<qsizetype>(shown[k].size(), 8)),
                              "a selection beyond its list");
            }
            ChangeoverEditInput edit {&blocks, separator, std::nullopt};
            // At most four items of each combo are tried, and the results are dropped: the edits
            // only have to end cleanly.
            for (int k = 0; k < ChangeoverComboCount; ++k)
                for (int i = 0; i < lists[k].size() && i < 4; ++i)
                    changeoverEdit(ChangeoverCombo(k), i, lists[k][i], edit, s);
        }
    }
    return 0;
}
