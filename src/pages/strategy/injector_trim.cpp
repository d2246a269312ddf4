/*
 * Reads the injector values out of the ECU blocks for display, turns clicks into write requests
 * and computes where the controls go. A trim click runs from EditInjectorTrim through
 * steppedOffset to trimPatches, which spreads the new offset over the linked rows. The link mask
 * lives in the map descriptor: EditInjectorLink changes it and the trim path reads it, so a link
 * click affects later trim clicks. Both edits do nothing while a request is pending. The layout
 * and colour functions depend only on their arguments.
 */
#include "pages/strategy/injector_trim.h"

#include "link/ecu_block.h"
#include "link/map_data.h"
#include "link/operating_point.h"
#include "link/request_gate.h"
#include "session/request_codes.h"
#include "base/number_format.h"
#include "base/numbers.h"
#include "config/core_context.h"
#include "pages/map/adaptivity_warning.h"
#include "forms/forms.h"

#include <algorithm>

namespace {

using namespace EcuBlockIndex;

qint32 gasValue(const CoreContext& state, int index) { return tableValueOr(state.link.EcuBlocks, GasParameters, index); }

TrimRowPlaces rowPlaces(const std::array<TwipsRect, 4>& headers, double top, double height)
{
    TrimRowPlaces r;
    r.number = {headers[0].left, top, headers[0].width, height};
    r.petrol = {headers[1].left, top, headers[1].width, height};
    r.gas = {headers[2].left, top, headers[2].width, height};
    const double e = headers[3].width;
    const double g2 = roundHalfEven(e * 10 / 1000);
    r.offset = {headers[3].left, top, e * 190 / 1000, height};
    r.scroll = {r.offset.left + r.offset.width + g2, top, e * 600 / 1000, height};
    // The minus button starts at the scroll's left edge, so both use the same space. For an offset
    // header 3000 wide, minus takes 600, plus starts 675 from that edge with a width of 540, and
    // reset starts at 1290.
    r.minus = {r.scroll.left, top, e * 200 / 1000, height};
    r.plus = {r.scroll.left + r.minus.width + 75, top, r.minus.width - 60, height};
    r.reset = {r.plus.left + r.plus.width + 75, top, e * 120 / 1000, height};
    r.link = {r.reset.left + r.reset.width + 75, top, e * 60 / 1000, height};
    r.padlock = {r.link.left + r.link.width + 15, top, height, height};
    return r;
}

} // namespace

// The clamp keeps an odd count from the ECU within the eight rows that the arrays hold.
int injectorRowCount(const CoreContext& state) { return std::clamp(gasValue(state, 1), 0, InjectorRows); }

QString injectionTimeText(qint32 microseconds, qint32 injectorState, const QString& decimalSeparator)
{
    if (injectorState == 0)
        return QStringLiteral("0");
    return FormatThousandths(microseconds, 2, decimalSeparator);
}

InjectorRowTexts injectorRowTexts(const CoreContext& state, int row)
{
    const QList<EcuBlock>& blocks = state.link.EcuBlocks;
    const QString& separator = state.startup.DecimalSeparator;
    // Row 0 reads state 16, gas time 7 and petrol time 15; row 7 reads 9, 0 and 8.
    const qint32 injectorState = gasValue(state, 16 - row);
    InjectorRowTexts t;
    t.state = QString::number(injectorState);
    t.gas = injectionTimeText(tableValueOr(blocks, LiveData, 7 - row), injectorState, separator);
    t.petrol = injectionTimeText(tableValueOr(blocks, LiveData, 15 - row), injectorState, separator);
    t.offset = QString::number(injectorOffset(state, row));
    return t;
}

qint32 injectorOffset(const CoreContext& state, int row) { return gasValue(state, trimOffsetIndex(row)); }

quint8 injectorLinkMask(const QByteArray& descriptor)
{
    return descriptor.size() > MapDescriptorCylinderMaskByte
               ? static_cast<quint8>(descriptor[MapDescriptorCylinderMaskByte])
               : 0;
}

void setInjectorLink(QByteArray& descriptor, int row, bool linked)
{
    if (descriptor.size() <= MapDescriptorCylinderMaskByte || row < 0 || row >= InjectorRows)
        return;
    // The row's bit is cleared first and set again only when linked: linking row 1 in mask 0x05
    // gives 0x07, and unlinking it again gives 0x05.
    quint8 mask = injectorLinkMask(descriptor) & static_cast<quint8>(~(1u << row));
    if (linked)
        mask |= static_cast<quint8>(1u << row);
    descriptor[MapDescriptorCylinderMaskByte] = static_cast<char>(mask);
}

std::optional<qint32> steppedOffset(qint32 stored, TrimStep step)
{
    // Widened: a stored value from the ECU may be anything.
    const qint64 next = step == TrimStep::Reset ? 0 : qint64(stored) + (step == TrimStep::Plus ? 1 : -1);
    // Plus at 30 is refused. A stored 31 can step down to 30, but a stored 40 cannot reach 39 and
    // needs Reset.
    if (next < TrimMinimum || next > TrimMaximum)
        return std::nullopt;
    return static_cast<qint32>(next);
}

QList<ParamPatch> trimPatches(qint32 newOffset, int row, quint8 mask, int cylinders)
{
    // The edited row gets its record even when it is not linked or lies beyond the cylinder count.
    QList<ParamPatch> patches {{newOffset, trimOffsetIndex(row), 0}};
    if (mask == 0 || !injectorLinked(mask, row))
        return patches;
    // Linked rows receive the same offset, not the same step, so differences between them
    // disappear. With mask 0x0B, row 1 and four cylinders, the records go to indexes 23, 24 and
    // 21.
    for (int j = 0; j < std::min(cylinders, InjectorRows); ++j) {
        if (j != row && injectorLinked(mask, j))
            patches.append({newOffset, trimOffsetIndex(j), 0});
    }
    return patches;
}

TrimEditResult EditInjectorTrim(CoreContext& state, int row, TrimStep step, ConnectedEcu madeFrom)
{
    // Stopping here while a request is pending keeps Block3Patches as that request left it.
    if (row < 0 || row >= InjectorRows || state.link.PendingRequest != 0)
        return TrimEditResult::Ignored;
    if (CheckAdaptivityBeforeEdit(state) == -1)
        return TrimEditResult::Ignored;
    // The offset is read after the adaptivity check, because its question lets events run and the
    // stored value may have changed meanwhile.
    const std::optional<qint32> next = steppedOffset(injectorOffset(state, row), step);
    if (!next)
        return TrimEditResult::OutOfRange;
    // The patches are staged before the request is posted, so the list is in place once the
    // request is pending.
    state.requests.Block3Patches =
        trimPatches(*next, row, injectorLinkMask(state.map.MapDescriptor), injectorRowCount(state));
    PostRequest(state.link, *state.forms.FrmUpdate, REQ_WRITE_BLK3, true, madeFrom);
    return TrimEditResult::Posted;
}

bool EditInjectorLink(CoreContext& state, int row, bool checked, const ConnectedEcu& madeFrom)
{
    if (row < 0 || row >= InjectorRows || state.link.PendingRequest != 0)
        return false;
    setInjectorLink(state.map.MapDescriptor, row, checked);
    return PostRequest(state.link, *state.forms.FrmUpdate, REQ_WRITE_BANK_MASK, true, madeFrom);
}

std::array<RgbColor, InjectorRows> injectorNumberColours(int cylinders, qint32 productionValue6)
{
    using namespace Rgb;
    // In this case the colours start over at the fourth number: 4 and 5 get Blue and Red instead
    // of Yellow and Blue.
    if (cylinders == 5 && productionValue6 == 6)
        return {Blue, Red, Green, Blue, Red, Green, Green, Yellow};
    return {Blue, Red, Green, Yellow, Blue, Red, Green, Yellow};
}

std::optional<TwipsRect> bankMarkerPlace(int cylinders, const std::array<TrimRowPlaces, InjectorRows>& rows)
{
    const auto top = [&](int row) { return rows[std::size_t(row)].number.top; };
    double markerTop = 0;
    double height = 0;
    // The marker starts 60 above the first row of the second bank, which is row 3 for six
    // cylinders and row 4 for seven or eight. Its height is measured from one row earlier, to
    // cover the last row as well: at the pop-up's row spacing of 675, six cylinders give 3 * 675 +
    // 60 = 2085.
    switch (cylinders) {
    case 6:
        markerTop = top(3) - 60;
        height = top(5) - top(2) + 60;
        break;
    case 7:
        markerTop = top(4) - 60;
        height = top(6) - top(3) + 60;
        break;
    case 8:
        markerTop = top(4) - 60;
        height = top(7) - top(3) + 60;
        break;
    default:
        return std::nullopt;
    }
    // The width leaves 45 free on both sides between the window edge and the number column.
    return TwipsRect {45, markerTop, rows[0].number.left - 90, height};
}

TrimPopUpPlaces trimPopUpPlaces(double width, int shownRows, int cylinders)
{
    TrimPopUpPlaces p;
    // For a width of 10000 the gap is 80 and the headers start at 530, 1560, 3090 and 4620.
    const double gap = roundHalfEven(width * 8 / 1000);
    const double headerHeight = TrimDesignHeight * 100 / 1000;
    const double headerTop = TrimDesignHeight * 30 / 1000;
    const double widths[] {width * 95 / 1000, width * 145 / 1000, width * 145 / 1000, width * 515 / 1000};
    double left = gap + 450;
    for (std::size_t k = 0; k < p.headers.size(); ++k) {
        p.headers[k] = {left, headerTop, widths[k], headerHeight};
        left += widths[k] + gap;
    }
    // The header row starts at 180 and is 600 high, so the first injector row starts at 855 and
    // the next ones follow every 675.
    double top = headerTop + headerHeight + 75;
    for (TrimRowPlaces& row : p.rows) {
        row = rowPlaces(p.headers, top, headerHeight);
        top += headerHeight + 75;
    }
    p.hiddenFrame = {225, 225, 0, 0};
    // This needs the finished rows, since the marker's place is taken from their number cells.
    p.bankMarker = bankMarkerPlace(cylinders, p.rows);
    const int last = std::min(shownRows, InjectorRows) - 1;
    // All eight rows have places, but only the shown ones count for the height: four rows give
    // 2880 + 600 + 1050 = 4530. With no rows, last is -1 and must not be used as an index, so the
    // design height applies.
    p.height = last < 0 ? TrimDesignHeight : p.rows[std::size_t(last)].number.top + headerHeight + 1050;
    return p;
}
