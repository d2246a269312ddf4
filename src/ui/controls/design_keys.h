#pragma once

#include <Qt>

class QKeyEvent;

// What the platform's native key code of a key event is.
enum class NativeKeys {
    Unknown,            // only the character Qt reports tells the key
    WindowsVirtualKeys, // the key's virtual-key code, whatever the layout prints on it
};
NativeKeys platformNativeKeys();

// The key codes the table editors were designed around: 187 / 107 plus
// (main keyboard / keypad), 189 / 109 minus, 13 Enter, 16 Shift, 27 Esc;
// 0 for any other key. Plus and minus are the physical keys where the
// platform names them, so Shift on them steps on any keyboard layout.
int designKeyCode(const QKeyEvent& key, NativeKeys native);
int designKeyCode(const QKeyEvent& key);
// The keys that only change what another key means (Shift, Ctrl, Alt, Meta,
// AltGr, Super, Hyper): letting go of one is no key of its own.
bool isModifierKey(int qtKey);
// Shift alone counts as Shift; with Ctrl, Alt or Meta it does not.
bool onlyShift(Qt::KeyboardModifiers modifiers);
