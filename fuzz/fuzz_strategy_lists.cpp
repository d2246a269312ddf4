// The strategy page's lists and defaults over any configuration lines, and
// the petrol dead-time default over any "[BLK_5]" line.
#include "fuzz_support.h"

#include "pages/strategy/strategy_page.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialise(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const QStringList lines = fuzz::linesOf(bytes);

    for (const char* sep : {".", ","}) {
        const StrategyListFill fill = RiempiCmbSwtch(lines, QString::fromLatin1(sep));
        fuzz::require(fill.errors >= 0, "a negative error count");
        StrategyLists lists;
        // A list the fill gave no value for stays as StrategyLists starts it, so the refresh also
        // meets lists the lines never filled.
        for (int k = 0; k < StrategyComboCount; ++k)
            if (fill.lists[k])
                lists[k] = *fill.lists[k];
        fillFixedStrategyLists(lists, QStringLiteral("off"), QStringLiteral("on"));
        StrategyRefreshInput input;
        // The input's first bytes double as the descriptor; an input of 5 bytes gives a descriptor
        // of 5, so short ones are tried too.
        input.descriptor = bytes.left(16);
        input.decimalSeparator = QString::fromLatin1(sep);
        // The plan itself is not examined: the call only has to return for any lists and
        // descriptor.
        planStrategyRefresh(lists, input);
    }

    const StrategyDefaults d = SettaDeffoInit(lines);
    for (qint32 v : d.MaxPowerDefaults)
        fuzz::require(v >= 0 && v <= 255, "a max-power default beyond a byte");
    for (qint32 v : d.ContribDefaults)
        fuzz::require(v >= 0 && v <= 255, "a contribution default beyond a byte");
    fuzz::require(d.TDeadBMin >= 0 && d.TDeadBMax <= 255, "a dead-time limit beyond a byte");

    // Latin-1 turns each byte into one character, so the length checked below equals the input's
    // size: 13 bytes must give no default, 14 may give one.
    const QString blk5 = QString::fromLatin1(bytes);
    const std::optional<quint8> byte = petrolDeadTimeFromBlk5(blk5);
    fuzz::require(!byte || blk5.size() >= 14, "a default byte from a short line");
    // The default may be absent here, and the edit must cope with that: it either names no target
    // or returns the descriptor at its full 16 bytes.
    const StrategyEdit edit = editTDeadB(QByteArray(16, '\0'), 2, d, byte);
    fuzz::require(edit.target == StrategyTarget::None || edit.descriptor.size() == 16, "a short descriptor");
    return 0;
}
