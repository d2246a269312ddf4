#pragma once

#include "base/twips_rect.h"

#include <QString>
#include <QtGlobal>

#include <array>
#include <optional>

// The three navigation bars are one family; these tell them apart.
enum class MenuBarKind {
    MainBar,         // FRM_VEPMenuTop2
    ParamBarFirst,   // FRM_VEPMenuTopEx, the first edition's parameters bar
    ParamBarSecond,  // FRM_VEPMenuTop, the second edition's
};

inline constexpr int MenuButtonCount = 8;
inline constexpr double MenuBarDesignWidth = 12000.0;
inline constexpr double MenuBarDesignHeight = 750.0;

// Design rectangle of button i of a bar, in the bar's own twips.
TwipsRect menuButtonDesignRect(MenuBarKind kind, int index);
// The dictionary marker whose following entries hold the bar's captions.
QString menuBarMarker(MenuBarKind kind);
// Main bar only: the entry offset after the marker of button i's caption.
int mainBarCaptionOffset(int index);
// The button that is selected when the bar is created, if any.
std::optional<int> initiallySelectedButton(MenuBarKind kind);
// Which buttons a parameters bar offers (VisualizzaIlGiusto).
bool paramButtonVisible(MenuBarKind kind, int index);

// The map page the parameters bar's map button opens, from byte 15 of the
// map descriptor: correction line before simplified map before full map.
qint32 mapPageFromDescriptor(quint8 descriptorFlags);

// Where a press leads: a page, or (main bar button 0) the parameters bar's
// button 0, or nowhere for an index outside 0..7.
struct MenuNavigation {
    enum class Kind { None, Page, ParamBarButton0 } kind = Kind::None;
    qint32 page = -1;
    bool operator==(const MenuNavigation&) const = default;
};
MenuNavigation menuNavigation(MenuBarKind kind, int index, quint8 descriptorFlags);

// The blink of the selected caption: black, red, light orange, one 100 ms
// tick each (Windows colour values &H00BBGGRR).
quint32 nextBlinkColour(quint32 colour);

// A bar's selection and blink. Exactly the pressed button ends selected; an
// index outside 0..7 unselects all.
class MenuBarModel {
public:
    explicit MenuBarModel(MenuBarKind kind);

    MenuBarKind kind() const { return kind_; }
    bool value(int index) const;
    const std::array<bool, MenuButtonCount>& values() const { return values_; }
    void select(int index);

    quint32 blinkColour() const { return blinkColour_; }
    // Advances the blink; the caption colour of button i is then foreColour(i).
    void blink() { blinkColour_ = nextBlinkColour(blinkColour_); }
    quint32 foreColour(int index) const { return value(index) ? blinkColour_ : 0u; }

private:
    MenuBarKind kind_;
    std::array<bool, MenuButtonCount> values_ {};
    quint32 blinkColour_ = 0;
};
