#pragma once

#include "link/ecu_identity.h"

// The injector trim pop-up's rules, headless: what each row shows, the
// patch lists of an edit, the link mask, the bank marker, the layout and the
// colours of the injector numbers.

#include "base/rgb_color.h"
#include "link/param_patch.h"
#include "base/twips_rect.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <optional>

struct CoreContext;

inline constexpr int InjectorRows = 8;
// The trim range the pop-up keeps a stored offset within.
inline constexpr qint32 TrimMinimum = -30;
inline constexpr qint32 TrimMaximum = 30;

// The cylinder count (block 3 value 1) as a row count, 0..8.
int injectorRowCount(const CoreContext& state);

// What row `row` (0..7) shows; the per-injector values sit in reverse order.
struct InjectorRowTexts {
    QString petrol;
    QString gas;
    QString offset;
    QString state;
};
InjectorRowTexts injectorRowTexts(const CoreContext& state, int row);
// A live injection time in milliseconds, two decimals cut; "0" while the
// injector's state value is 0.
QString injectionTimeText(qint32 microseconds, qint32 injectorState, const QString& decimalSeparator);

// Block 3's index of the offset of row `row`.
constexpr int trimOffsetIndex(int row) { return 24 - row; }
qint32 injectorOffset(const CoreContext& state, int row);

// The link mask, byte 14 of the map descriptor; 0 when the descriptor is short.
quint8 injectorLinkMask(const QByteArray& descriptor);
constexpr bool injectorLinked(quint8 mask, int row) { return row >= 0 && row < InjectorRows && (mask >> row) & 1u; }
// Sets or clears bit `row` of the link mask; the other bits stay.
void setInjectorLink(QByteArray& descriptor, int row, bool linked);

enum class TrimStep { Minus, Plus, Reset };
// The offset after the step, counted from the stored one; nothing when that
// leaves the trim range.
std::optional<qint32> steppedOffset(qint32 stored, TrimStep step);
// The block 3 records of an edit of row `row`: the row itself, then every
// other linked row below the cylinder count, in increasing order, when the
// edited row is linked.
QList<ParamPatch> trimPatches(qint32 newOffset, int row, quint8 mask, int cylinders);

enum class TrimEditResult { Posted, Ignored, OutOfRange };
// A step button of row `row`: nothing while a request is pending or when the
// adaptivity check drops the edit; a step past the trim range posts nothing.
// Otherwise Block3Patches is staged and request 7 posted, made from the
// values of `madeFrom` (what the pop-up showed at the click: the check's
// question pumps events).
TrimEditResult EditInjectorTrim(CoreContext& state, int row, TrimStep step, ConnectedEcu madeFrom);
// The link box of row `row`, now `checked`: sets the bit in the descriptor
// and posts request 39; nothing while a request is pending.
bool EditInjectorLink(CoreContext& state, int row, bool checked, const ConnectedEcu& madeFrom);

// The colours of the injector numbers 1..8.
std::array<RgbColor, InjectorRows> injectorNumberColours(int cylinders, qint32 productionValue6);

// The pop-up's layout in twips for a window `width` wide.
struct TrimRowPlaces {
    TwipsRect number, petrol, gas, offset, scroll, minus, plus, reset, link, padlock;
};
struct TrimPopUpPlaces {
    std::array<TwipsRect, 4> headers; // number, petrol, gas, offset
    std::array<TrimRowPlaces, InjectorRows> rows;
    TwipsRect hiddenFrame;
    std::optional<TwipsRect> bankMarker;
    double height = 0;
};
inline constexpr double TrimDesignHeight = 6000;
// `shownRows`: rows 0..shownRows - 1 are shown.
TrimPopUpPlaces trimPopUpPlaces(double width, int shownRows, int cylinders);
// The marker over the second bank, for 6, 7 and 8 cylinders.
std::optional<TwipsRect> bankMarkerPlace(int cylinders, const std::array<TrimRowPlaces, InjectorRows>& rows);

inline constexpr RgbColor TrimLinkedBack {0, 192, 192};
inline constexpr RgbColor TrimBack {199, 213, 250};
