#pragma once

#include <QtGlobal>

#include <functional>

class GridAdapter;
class LvButton;
class QEvent;
class QKeyEvent;
class QObject;
class QWidget;
struct ProgramState;

// What the two map pages share around their grid: the clipboard and value
// keys, the value dialog, the compensation tables and the way back to the menu.

// The keys a write disables until the ECU has answered.
struct MapEditKeys {
    LvButton* up;
    LvButton* down;
    LvButton* undo;
    QWidget* grid;
};

void setEditKeysEnabled(const MapEditKeys& keys, bool enabled);

// The keys back on after a write; the key that started it (the down key
// after an undo) gets the focus back, and `pressed` is cleared.
void reenableEditKeys(const MapEditKeys& keys, bool undoValid, LvButton*& pressed);

// The grid's selected cells, as text, on the clipboard.
void copyGridSelection(const GridAdapter& grid);

// Ctrl+C copies, Ctrl+V and Return/Enter call the page's own paste and
// value entry. True when the key was one of them.
bool handleGridKey(const QKeyEvent& key, const GridAdapter& grid, const std::function<void()>& paste,
                   const std::function<void()>& enter);

// The key released on the grid (a held key's last release only), or null
// for any other event.
const QKeyEvent* gridKeyRelease(const QObject* watched, const QObject* grid, const QEvent* event);

// Opens the compensation tables on the given view, coming back to this page.
void openCompensationPage(ProgramState& state, qint32 view);

// Esc goes back to the start menu; true for Esc.
bool escapeToStartMenu(ProgramState& state, const QKeyEvent& key);
