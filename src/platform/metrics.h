// What the window system measures with: text in a font, and the sizes of
// the standard parts of controls.
#pragma once

#include <string_view>

#include "platform/types.h"

namespace orbuno::platform {

// Width and line height, in pixels, of one line of text drawn in the font.
int TextWidth(const Font& font, std::u16string_view text);
int TextHeight(const Font& font);

// The width of a drop-down list's button (the system's scroll-bar width).
int DropDownButtonWidth();
// The width of a menu's check mark.
int MenuCheckMarkWidth();

// A font's character height in pixels on the screen.
int FontPixelHeight(const Font& font);

}  // namespace orbuno::platform
