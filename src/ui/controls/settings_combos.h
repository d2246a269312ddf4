#pragma once

#include "ui/controls/twips_geometry.h"

#include <QComboBox>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// The design height of a settings list box, twips: the box keeps it at every size.
inline constexpr double SettingsComboHeight = 360;

// A settings page's list box: bold on the light blue of these pages, one
// list-box height high; editable ones take typed text without adding it.
QComboBox* makeSettingsCombo(QWidget* parent, DesignLayout& layout, double left, double top, double width,
                             const QString& fontFamily, bool editable);
// The item's text; empty for an index the box does not hold.
QString settingsComboItem(const QComboBox& box, int index);
// Replaces the box's items.
void setSettingsComboItems(QComboBox& box, const QStringList& items);

// The list boxes of a settings page, one per value of the page's list enum,
// with the lists the page's rules read. A box reports only the user's pick
// (its activation: picking the shown item again reports again), never an
// index the page sets.
template <class Combo, int Count>
class SettingsCombos {
public:
    using Lists = std::array<QStringList, Count>;
    using Chosen = std::function<void(Combo, int)>;

    SettingsCombos(DesignLayout& layout, Chosen chosen, QString fontFamily = {})
        : layout_(layout), chosen_(std::move(chosen)), fontFamily_(std::move(fontFamily))
    {
    }

    QComboBox* make(Combo c, QWidget* parent, double left, double top, double width, bool editable = false)
    {
        QComboBox* box = makeSettingsCombo(parent, layout_, left, top, width, fontFamily_, editable);
        boxes_[slot(c)] = box;
        QObject::connect(box, &QComboBox::activated, box, [this, c](int index) { chosen_(c, index); });
        return box;
    }

    QComboBox* box(Combo c) const { return boxes_[slot(c)]; }
    const std::array<QComboBox*, Count>& boxes() const { return boxes_; }
    QString item(Combo c, int index) const { return settingsComboItem(*box(c), index); }
    // The box shows the picked item; gives its text.
    QString pick(Combo c, int index) const
    {
        if (box(c)->currentIndex() != index)
            box(c)->setCurrentIndex(index);
        return item(c, index);
    }

    Lists& lists() { return lists_; }
    const Lists& lists() const { return lists_; }
    const QStringList& list(Combo c) const { return lists_[slot(c)]; }

    // The list and the box's items; the box selects as Qt leaves it.
    void setItems(Combo c, const QStringList& items)
    {
        lists_[slot(c)] = items;
        setSettingsComboItems(*box(c), items);
    }
    // The same with nothing selected.
    void setList(Combo c, const QStringList& items)
    {
        setItems(c, items);
        box(c)->setCurrentIndex(-1);
    }
    // The box shows its stored list again, nothing selected.
    void showList(Combo c) { setList(c, list(c)); }

    // Every box as high as the given pixels, or as its scaled font needs.
    void keepHeight(int pixels) const
    {
        for (QComboBox* b : boxes_)
            b->resize(b->width(), pixels);
    }
    void fitHeightsToFont() const
    {
        for (QComboBox* b : boxes_)
            b->resize(b->width(), b->sizeHint().height());
    }

private:
    static int slot(Combo c) { return static_cast<int>(c); }

    DesignLayout& layout_;
    Chosen chosen_;
    QString fontFamily_;
    std::array<QComboBox*, Count> boxes_ {};
    Lists lists_;
};
