#pragma once

namespace kelvo {

/// Virtual-key codes the editor looks at.
constexpr int vkDelete = 46;
constexpr int vkDigit1 = 49;
constexpr int vkDigit9 = 57;

/// The virtual-key code of a key press: the code of the physical key, so that a
/// main-keyboard digit is 48..57 whatever the modifiers and layout, and a keypad
/// digit is 96..105. qtKey is the toolkit's key code, scanCode the X keycode
/// (0 when unknown), keypad whether the key is on the numeric keypad.
int virtualKeyCode(int qtKey, unsigned scanCode, bool keypad);

} // namespace kelvo
