#pragma once

#include <Qt>

class QKeyEvent;

// The key codes the table editors were designed around: 187 / 107 plus
// (main keyboard / keypad), 189 / 109 minus, 13 Enter, 16 Shift, 27 Esc;
// 0 for any other key.
int designKeyCode(const QKeyEvent& key);
// Shift alone counts as Shift; with Ctrl, Alt or Meta it does not.
bool onlyShift(Qt::KeyboardModifiers modifiers);
