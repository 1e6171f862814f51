/*
 * Maps a key press to one virtual-key code by trying keypad digits, then the physical digit row,
 * then Qt's key code. The scan code goes before the key code because Shift or the layout can turn
 * a digit key into another character.
 */
#include "window/VirtualKey.h"

#include <Qt>

namespace kelvo {

namespace {

// X keycodes of the main keyboard's digit row (evdev: 1..9 are 10..18, 0 is 19).
constexpr unsigned xKeycodeDigit1 = 10;
constexpr unsigned xKeycodeDigit0 = 19;

} // namespace

int virtualKeyCode(int qtKey, unsigned scanCode, bool keypad)
{
    if (keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 96 + (qtKey - Qt::Key_0);
    // Shift+1 on a US keyboard arrives as an exclamation mark with scan code 10 and still gives
    // 49; scan code 14 gives 53.
    if (!keypad && scanCode >= xKeycodeDigit1 && scanCode < xKeycodeDigit0)
        return vkDigit1 + static_cast<int>(scanCode - xKeycodeDigit1);
    if (!keypad && scanCode == xKeycodeDigit0)
        return '0';
    // Reached by digits whose scan code is unknown or outside the digit row.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Backtab.
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return vkDelete;
    // Zero means no code is assigned.
    default:
        return 0;
    }
}

} // namespace kelvo
