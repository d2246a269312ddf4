#pragma once

#include "ui/controls/lv_button.h"
#include "ui/controls/settings_combos.h"
#include "ui/controls/twips_geometry.h"
#include "ui/dashboard/dashboard_shape.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QColor>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QScrollBar>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class ClsLingue;

// A form declares its controls once, a row each: what the control is, where
// it sits in twips, its design font, the dictionary entry of its caption and
// what a click on it does. One builder makes the controls from the rows.
//
//   rows << label(slot(&Frm::LblTitle, "LblTitle"), {240, 120, 3000, 300}, 9.75, DesignFlags::Bold)
//               .captionFrom({"[Frm_Param]", 1});

namespace DesignFlags {
inline constexpr unsigned Hidden = 1;     // starts hidden
inline constexpr unsigned Bold = 2;       // a bold design font
inline constexpr unsigned Centre = 4;     // the text centred in its box
inline constexpr unsigned Wrap = 8;       // the text broken between words
inline constexpr unsigned Boxed = 16;     // a box drawn round the label
inline constexpr unsigned SeeThrough = 32; // no background of its own
inline constexpr unsigned Editable = 64;  // a list box that takes typed text
inline constexpr unsigned Opaque = 128;   // a panel that fills its background
inline constexpr unsigned LaidOutOnly = 256; // no place of its own until the form is laid out
inline constexpr unsigned FixedFont = 512; // the design font kept whatever the form's size
inline constexpr unsigned FixedPlace = 1024; // the design place and font kept whatever the form's size
} // namespace DesignFlags

enum class DesignKind { Label, Button, Check, Edit, Shape, Panel, List, ScrollBar, Other };

// The dictionary entry so many lines below a section's marker line.
struct DesignText {
    const char* marker = "";
    int offset = 0;
    // The marker is looked for in the current language's column, not the first.
    bool markerInCurrentLanguage = false;
    bool toolTip = false;
};

// How a control looks as it is made; the kinds read the fields they need.
struct DesignLook {
    DesignKind kind = DesignKind::Label;
    double points = 0.0; // design font size; none keeps the inherited font
    unsigned flags = 0;
    QString text;        // shown until a caption is loaded
    QString face;        // a font of that face alone, the control's own
    QString family;      // the inherited font in another family
    std::optional<Qt::Alignment> alignment;
    DashboardShape::Kind shape = DashboardShape::Kind::Rectangle;
    std::optional<QColor> fill;
    QColor outline = Qt::black;
    int outlinePixels = 1;
    Qt::Orientation orientation = Qt::Horizontal;
    LvButton::Mode mode = LvButton::Mode::Command;
    int pictureSize = 0; // 0 keeps the button's own
};

// The member, or the place in a member array, that a row's control fills.
template <class F, class W>
struct DesignSlot {
    std::function<void(F&, W*)> store;
    QString name;
};

template <class F, class W>
DesignSlot<F, W> slot(W* F::*member, const char* name)
{
    return {[member](F& form, W* w) { form.*member = w; }, QString::fromLatin1(name)};
}

// An array slot is named after the array and its index: "LABSXH_4".
template <class F, class W, std::size_t N>
DesignSlot<F, W> slot(std::array<W*, N> F::*member, int index, const char* name)
{
    return {[member, index](F& form, W* w) { (form.*member)[std::size_t(index)] = w; },
            QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index)};
}

// A slot in an array of arrays is named after both indices: "BARSHP_1_16".
template <class F, class W, std::size_t N, std::size_t M>
DesignSlot<F, W> slot(std::array<std::array<W*, M>, N> F::*member, int row, int index, const char* name)
{
    return {[member, row, index](F& form, W* w) { (form.*member)[std::size_t(row)][std::size_t(index)] = w; },
            QStringLiteral("%1_%2_%3").arg(QLatin1String(name)).arg(row).arg(index)};
}

// The slot, and also a list of the form's (controls shown and hidden together).
template <class F, class W, class L>
DesignSlot<F, W> alsoIn(DesignSlot<F, W> slot, QList<L*> F::*list)
{
    slot.store = [store = slot.store, list](F& form, W* w) {
        if (store)
            store(form, w);
        (form.*list) << w;
    };
    return slot;
}

// A control the form never reaches again: a frame line, a panel's background.
template <class F, class W>
DesignSlot<F, W> unnamed()
{
    return {};
}

template <class F>
struct DesignRow {
    DesignLook look;
    QString name;
    TwipsRect rect;
    QString parentName; // the row whose control holds this one; none: the form
    std::optional<DesignText> caption;
    std::function<void(F&, QWidget*)> store;
    // A kind the builder does not make itself; one that also places its
    // control (the lists) says so.
    std::function<QWidget*(F&, QWidget* parent)> make;
    bool placesItself = false;
    // A click on a button, a change of a scroll bar's value.
    std::function<void(F&)> handler;
    // The user's pick of a list item.
    std::function<void(F&, int index)> picked;

    DesignRow& in(const char* parent)
    {
        parentName = QString::fromLatin1(parent);
        return *this;
    }
    DesignRow& captionFrom(const DesignText& text)
    {
        caption = text;
        return *this;
    }
    DesignRow& showing(const QString& text)
    {
        look.text = text;
        return *this;
    }
    DesignRow& inFace(const QString& face)
    {
        look.face = face;
        return *this;
    }
    DesignRow& inFamily(const QString& family)
    {
        look.family = family;
        return *this;
    }
    DesignRow& aligned(Qt::Alignment alignment)
    {
        look.alignment = alignment;
        return *this;
    }
    DesignRow& flagged(unsigned flags)
    {
        look.flags |= flags;
        return *this;
    }
    DesignRow& onClick(std::function<void(F&)> h)
    {
        handler = std::move(h);
        return *this;
    }
    DesignRow& onChange(std::function<void(F&)> h) { return onClick(std::move(h)); }
    DesignRow& onPick(std::function<void(F&, int)> h)
    {
        picked = std::move(h);
        return *this;
    }
    // The form places the control itself, from what it shows; the row's
    // rectangle is not used and the layout leaves it alone.
    DesignRow& placedByForm()
    {
        placesItself = true;
        return *this;
    }
};

template <class F, class W>
DesignRow<F> designRow(const DesignSlot<F, W>& slot, const TwipsRect& rect, DesignLook look)
{
    DesignRow<F> row;
    row.look = std::move(look);
    row.name = slot.name;
    row.rect = rect;
    if (slot.store)
        row.store = [store = slot.store](F& form, QWidget* w) { store(form, static_cast<W*>(w)); };
    return row;
}

inline DesignLook designLook(DesignKind kind, double points = 0.0, unsigned flags = 0)
{
    DesignLook look;
    look.kind = kind;
    look.points = points;
    look.flags = flags;
    return look;
}

template <class F>
DesignRow<F> label(const DesignSlot<F, QLabel>& slot, const TwipsRect& rect, double points = 9.75,
                   unsigned flags = 0)
{
    return designRow(slot, rect, designLook(DesignKind::Label, points, flags));
}

// The owner-drawn button; a design font only where the row gives one.
template <class F>
DesignRow<F> button(const DesignSlot<F, LvButton>& slot, const TwipsRect& rect,
                    LvButton::Mode mode = LvButton::Mode::Command, int pictureSize = 0, double points = 0.0)
{
    DesignLook look = designLook(DesignKind::Button, points);
    look.mode = mode;
    look.pictureSize = pictureSize;
    return designRow(slot, rect, look);
}

template <class F>
DesignRow<F> check(const DesignSlot<F, QCheckBox>& slot, const TwipsRect& rect, double points = 0.0)
{
    return designRow(slot, rect, designLook(DesignKind::Check, points));
}

template <class F>
DesignRow<F> edit(const DesignSlot<F, QLineEdit>& slot, const TwipsRect& rect, double points = 9.75)
{
    return designRow(slot, rect, designLook(DesignKind::Edit, points));
}

template <class F>
DesignRow<F> shape(const DesignSlot<F, DashboardShape>& slot, const TwipsRect& rect, DashboardShape::Kind kind,
                   std::optional<QColor> fill, const QColor& outline, int outlinePixels)
{
    DesignLook look = designLook(DesignKind::Shape);
    look.shape = kind;
    look.fill = fill;
    look.outline = outline;
    look.outlinePixels = outlinePixels;
    return designRow(slot, rect, look);
}

// A plain container, filled with one colour where it has one.
template <class F>
DesignRow<F> panel(const DesignSlot<F, QWidget>& slot, const TwipsRect& rect, std::optional<QColor> fill)
{
    DesignLook look = designLook(DesignKind::Panel);
    look.fill = fill;
    return designRow(slot, rect, look);
}

// A control the form made before its table was built, placed as a row.
template <class F, class W>
DesignRow<F> adopted(const DesignSlot<F, W>& slot, W* F::*existing, const TwipsRect& rect)
{
    DesignRow<F> row = designRow(slot, rect, designLook(DesignKind::Other));
    row.make = [existing](F& form, QWidget* parent) -> QWidget* {
        (form.*existing)->setParent(parent);
        return form.*existing;
    };
    // It keeps the size the form set it up at until the layout places it.
    row.look.flags |= DesignFlags::LaidOutOnly;
    return row;
}

// A control the form makes itself, in the row's parent.
template <class F, class W>
DesignRow<F> made(const DesignSlot<F, W>& slot, const TwipsRect& rect, std::function<W*(F&, QWidget*)> maker)
{
    DesignRow<F> row = designRow(slot, rect, designLook(DesignKind::Other));
    row.make = [maker = std::move(maker)](F& form, QWidget* parent) -> QWidget* { return maker(form, parent); };
    return row;
}

// Any other control, made as a Made in its parent; the form sets it up once
// the table is built.
template <class Made, class F, class W>
DesignRow<F> control(const DesignSlot<F, W>& slot, const TwipsRect& rect, double points = 0.0)
{
    DesignRow<F> row = designRow(slot, rect, designLook(DesignKind::Other, points));
    row.make = [](F&, QWidget* parent) -> QWidget* { return new Made(parent); };
    return row;
}

template <class F>
DesignRow<F> scrollBar(const DesignSlot<F, QScrollBar>& slot, const TwipsRect& rect, Qt::Orientation orientation)
{
    DesignLook look = designLook(DesignKind::ScrollBar);
    look.orientation = orientation;
    return designRow(slot, rect, look);
}

// A settings list box, made by the form's list boxes (which place it at the
// list height and report the user's pick); named "Cmb" and the given name.
template <class F, class Combo, int Count>
DesignRow<F> list(SettingsCombos<Combo, Count> F::*combos, Combo c, const char* name, const TwipsRect& rect,
                  unsigned flags = 0)
{
    DesignRow<F> row;
    row.look.kind = DesignKind::List;
    row.look.flags = flags;
    row.name = QStringLiteral("Cmb") + QLatin1String(name);
    row.rect = rect;
    const bool editable = flags & DesignFlags::Editable;
    row.make = [combos, c, rect, editable](F& form, QWidget* parent) -> QWidget* {
        return (form.*combos).make(c, parent, rect.left, rect.top, rect.width, editable);
    };
    row.placesItself = true;
    return row;
}

// The design font a row's control takes from the layout at each size; none
// where the row keeps its font fixed.
inline std::optional<double> layoutFontPoints(const DesignLook& look)
{
    return look.points > 0.0 && !(look.flags & DesignFlags::FixedFont) ? std::optional(look.points) : std::nullopt;
}

// The controls whose captions come from the dictionary; loads them again on
// a change of language.
class DesignCaptions {
public:
    void add(QWidget* control, const DesignText& text) { captions_.append({control, text}); }
    void add(const DesignCaptions& more) { captions_ += more.captions_; }
    void load(const ClsLingue& dictionary) const;

private:
    struct Caption {
        QWidget* control;
        DesignText text;
    };
    QList<Caption> captions_;
};

// The common part of the builder: makes a control of the look, names it,
// places it and keeps its caption entry.
class DesignBuilder {
public:
    DesignBuilder(QWidget& root, DesignLayout& layout) : root_(root), layout_(layout) {}

    QWidget* parentFor(const QString& parentName) const;
    QWidget* make(const DesignLook& look, QWidget* parent) const;
    struct Placing {
        QString name;
        TwipsRect rect;
        std::optional<double> points;
        unsigned flags = 0;
        bool placedByMaker = false;
        bool presetGeometry = true;
        std::optional<DesignText> caption;
    };
    void place(QWidget* control, const Placing& placing);
    DesignCaptions takeCaptions() { return std::move(captions_); }

private:
    QWidget& root_;
    DesignLayout& layout_;
    QHash<QString, QWidget*> named_;
    DesignCaptions captions_;
};

// A control other than a label takes its design font where its row names a
// face or family.
void applyDesignFont(QWidget* control, const DesignLook& look);

// A button's click or a scroll bar's change runs the handler.
void connectDesignHandler(QWidget* control, QObject& form, std::function<void()> handler);
// A list box's activation (the user's pick) runs the handler.
void connectDesignPick(QWidget* control, QObject& form, std::function<void(int)> handler);

// Where a table's rows go: into the form, or into a panel of the form with a
// layout of its own; whether each control starts at its design place or has
// none until the layout first places it.
struct DesignBuild {
    QWidget* root = nullptr;
    bool placedAtOnce = true;
};

// Makes every row's control in the order of the rows, fills the members,
// connects the handlers; gives back the captions to load.
template <class F>
DesignCaptions buildDesign(F& form, DesignLayout& layout, const QList<DesignRow<F>>& rows,
                           const DesignBuild& options = {})
{
    DesignBuilder builder(options.root ? *options.root : form, layout);
    for (const DesignRow<F>& row : rows) {
        QWidget* parent = builder.parentFor(row.parentName);
        QWidget* control = row.make ? row.make(form, parent) : builder.make(row.look, parent);
        applyDesignFont(control, row.look);
        if (row.store)
            row.store(form, control);
        if (row.handler)
            connectDesignHandler(control, form, [&form, handler = row.handler] { handler(form); });
        if (row.picked)
            connectDesignPick(control, form, [&form, picked = row.picked](int index) { picked(form, index); });
        builder.place(control, {row.name, row.rect, layoutFontPoints(row.look), row.look.flags, row.placesItself,
                                options.placedAtOnce && !(row.look.flags & DesignFlags::LaidOutOnly), row.caption});
    }
    return builder.takeCaptions();
}

// A panel whose rows give their places in the form's twips, as some forms
// were drawn: once the form's layout has placed them at the form's pixels,
// each is taken back by the panel's own place, so every edge rounds where it
// would on the form. Run after each placing.
void takeOffPanelOrigin(QWidget& panel);

// Places the controls of a table already built anew, from its rows, into a
// fresh layout: for a window whose design follows texts it can only measure
// once they are loaded.
template <class F>
void placeDesignAgain(QWidget& root, DesignLayout& layout, const QList<DesignRow<F>>& rows)
{
    for (const DesignRow<F>& row : rows) {
        QWidget* control = row.name.isEmpty() || row.placesItself ? nullptr : root.findChild<QWidget*>(row.name);
        if (control)
            layout.add(control, row.rect, layoutFontPoints(row.look));
    }
}
