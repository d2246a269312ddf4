/*
 * Translates Qt key events into the fixed key codes the table editors compare against. On Windows
 * the native virtual key decides plus and minus; elsewhere, and for the remaining keys, the
 * character Qt reports does.
 */
#include "ui/controls/design_keys.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {

constexpr quint32 VkAdd = 107;
constexpr quint32 VkSubtract = 109;
constexpr quint32 VkOemPlus = 187;
constexpr quint32 VkOemMinus = 189;

// The characters that designKeyCodeOfCharacter would turn into a plus or minus code.
bool isStepCharacter(int qtKey)
{
    return qtKey == Qt::Key_Plus || qtKey == Qt::Key_Equal || qtKey == Qt::Key_Minus || qtKey == Qt::Key_Underscore;
}

int designKeyCodeOfCharacter(const QKeyEvent& key)
{
    const bool keypad = key.modifiers() & Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Plus: return keypad ? 107 : 187;
    // On a US keyboard "=" and "+" share a key, as do "-" and "_", so both characters of a pair
    // give the same code with or without Shift.
    case Qt::Key_Equal: return 187;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Escape: return 27;
    default: return 0;
    }
}

} // namespace

NativeKeys platformNativeKeys()
{
    return QGuiApplication::platformName() == QLatin1String("windows") ? NativeKeys::WindowsVirtualKeys
                                                                         : NativeKeys::Unknown;
}

int designKeyCode(const QKeyEvent& key, NativeKeys native)
{
    // The character of a shifted key depends on the layout ('*' over the
    // plus key, '=' over the 0); the virtual key does not. A synthesised
    // event without one is taken by its character.
    const quint32 vk = key.nativeVirtualKey();
    if (native == NativeKeys::WindowsVirtualKeys && vk != 0) {
        if (vk == VkAdd || vk == VkSubtract || vk == VkOemPlus || vk == VkOemMinus)
            return int(vk);
        // The virtual key has already ruled out a plus or minus key. A "=" typed with Shift and 0
        // (virtual key 48) must stop here, or its character would make it 187.
        if (isStepCharacter(key.key()))
            return 0;
    }
    return designKeyCodeOfCharacter(key);
}

int designKeyCode(const QKeyEvent& key) { return designKeyCode(key, platformNativeKeys()); }

bool onlyShift(Qt::KeyboardModifiers m)
{
    // The keypad flag is left out of the mask, so Shift with a keypad key still counts as Shift
    // alone.
    return (m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::ShiftModifier;
}

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}
