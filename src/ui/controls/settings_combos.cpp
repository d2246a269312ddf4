/*
 * Builds the list boxes of the settings pages and reads and refills their items, as plain
 * functions that the SettingsCombos template calls.
 */
#include "ui/controls/settings_combos.h"

#include "ui/controls/lazy_drop_down_combo.h"
#include "ui/looks/looks.h"

namespace {

constexpr double ComboPoints = 9.75;

} // namespace

QComboBox* makeSettingsCombo(QWidget* parent, DesignLayout& layout, double left, double top, double width,
                             const QString& fontFamily, bool editable)
{
    auto* box = new LazyDropDownCombo(parent);
    box->setEditable(editable);
    if (editable) {
        // Typed text is never added nor posted: only a chosen item counts.
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    giveLook(*box, Look::SettingsList);
    QFont f = box->font();
    if (!fontFamily.isEmpty())
        f.setFamily(fontFamily);
    f.setBold(true);
    f.setPointSizeF(ComboPoints);
    box->setFont(f);
    layout.add(box, {left, top, width, SettingsComboHeight}, ComboPoints);
    return box;
}

QString settingsComboItem(const QComboBox& box, int index)
{
    // Covers -1, Qt's index for no selection, as well as an index past the end.
    return index >= 0 && index < box.count() ? box.itemText(index) : QString();
}

void setSettingsComboItems(QComboBox& box, const QStringList& items)
{
    // Clearing and adding do not emit activated, so the handler SettingsCombos connects stays
    // quiet.
    box.clear();
    box.addItems(items);
}
