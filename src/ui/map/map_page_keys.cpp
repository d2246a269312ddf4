/*
 * Free functions that act on whatever keys, grid and program state the calling page passes in;
 * they keep no state of their own. A page typically filters an event with gridKeyRelease and hands
 * the result to handleGridKey, which copies by itself but calls back into the page to paste or
 * enter a value.
 */
#include "ui/map/map_page_keys.h"

#include "shell/page_table.h"
#include "startup/enter_value.h"
#include "program/program_state.h"
#include "ui/controls/grid_adapter.h"
#include "ui/controls/grid_selection.h"
#include "ui/controls/lv_button.h"
#include "ui/startup/frm_enter_value.h"
#include "forms/frm_compensa_ops.h"
#include "forms/mdi_frm_ops.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

void setEditKeysEnabled(const MapEditKeys& keys, bool enabled)
{
    // The braces need one common type, so the button pointers are cast to QWidget; the grid
    // already is one.
    for (QWidget* key : {static_cast<QWidget*>(keys.up), static_cast<QWidget*>(keys.down),
                         static_cast<QWidget*>(keys.undo), keys.grid})
        key->setEnabled(enabled);
}

void reenableEditKeys(const MapEditKeys& keys, bool undoValid, LvButton*& pressed)
{
    keys.up->setEnabled(true);
    keys.down->setEnabled(true);
    keys.grid->setEnabled(true);
    keys.undo->setEnabled(undoValid);
    // Focus comes after the enabling, because a disabled widget cannot take it. After an undo it
    // goes to the down key, since the undo key may just have been switched off.
    if (pressed) {
        (pressed == keys.undo ? keys.down : pressed)->setFocus();
        pressed = nullptr;
    }
}

void copyGridSelection(const GridAdapter& grid)
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    // The cells alone: a copy pasted back changes no cell with a heading.
    clipboard->setText(GridCellsToText([&grid](int r, int c) { return grid.TextMatrix(r, c); }, grid.Row(),
                                       grid.Col(), grid.RowSel(), grid.ColSel()));
}

bool handleGridKey(const QKeyEvent& key, const GridAdapter& grid, const std::function<void()>& paste,
                   const std::function<void()>& enter)
{
    // The match is exact, so Ctrl+Shift+C is not a copy, and Ctrl+Enter ends at the false below
    // instead of opening the value entry.
    if (key.modifiers() == Qt::ControlModifier) {
        if (key.key() == Qt::Key_C) {
            copyGridSelection(grid);
            return true;
        }
        if (key.key() == Qt::Key_V) {
            paste();
            return true;
        }
        return false;
    }
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        enter();
        return true;
    }
    return false;
}

const QKeyEvent* gridKeyRelease(const QObject* watched, const QObject* grid, const QEvent* event)
{
    if (watched != grid || event->type() != QEvent::KeyRelease)
        return nullptr;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // A held key sends repeated releases marked as auto-repeat; dropping them makes one long press
    // count once.
    return key->isAutoRepeat() ? nullptr : key;
}

void openCompensationPage(ProgramState& state, qint32 view)
{
    state.forms.FrmCompensa->SetVisualizza(view);
    // The page to come back to is read before the switch below, while CurrentPage still names the
    // caller's page.
    state.forms.FrmCompensa->SetParito(state.shell.CurrentPage);
    state.forms.MDIFrm->SelezioneScheda(Pages::Compensation);
}

bool escapeToStartMenu(ProgramState& state, const QKeyEvent& key)
{
    if (key.key() != Qt::Key_Escape)
        return false;
    state.forms.MDIFrm->SelezioneScheda(Pages::StartMenu);
    return true;
}
