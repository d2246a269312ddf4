#pragma once

#include <QtGlobal>

#include <functional>

class GridAdapter;
class LvButton;
class PageKeyPresses;
class QEvent;
class QKeyEvent;
class QObject;
class QWidget;
class SeenPress;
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

// The grid's selection, as text, on the clipboard.
void copyGridSelection(const GridAdapter& grid);

// Ctrl+C copies, Ctrl+V and Return/Enter call the page's own paste and
// value entry. True when the key was one of them.
bool handleGridKey(const QKeyEvent& key, const GridAdapter& grid, const std::function<void()>& paste,
                   const std::function<void()>& enter);

// The key released on the grid whose press the grid saw (`seen` watches the
// grid's events), or null for any other event: the Enter that confirmed the
// value dialog or closed a message box opens nothing where it is let go.
const QKeyEvent* gridKeyRelease(const QObject* watched, const QObject* grid, const QEvent* event, SeenPress& seen);

// Opens the compensation tables on the given view, coming back to this page.
void openCompensationPage(ProgramState& state, qint32 view);

// An Esc pressed on the page goes back to the start menu; true for every Esc,
// that of a message box included, which does nothing here.
bool escapeToStartMenu(ProgramState& state, const QKeyEvent& key, PageKeyPresses& presses);
