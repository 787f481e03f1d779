#pragma once

#include <cstdint>

namespace render {

// Layout options carried by a text command.
struct TextStyle {
  float letterSpacing = 0.0f;  // added to every character's advance
  float maxWidth = 0.0f;       // wrap width; 0 or less = no wrapping
  int32_t align = 0;           // 0 left, 1 right, 2 centre, 3 justify
  char16_t breakChar = 10;     // forces a new line (a new paragraph)
  char16_t fallbackChar = 0;   // stands in for characters the font lacks; 0 = none
  float lineSpacing = 0.0f;    // added to every line advance
  float indent = 0.0f;         // offset of the first line of each paragraph
  uint8_t justifyLetters = 1;  // a justified line without spaces spreads its letters
  uint8_t fitWidthToText = 1;  // 1: block as wide as its widest line; 0: the maximum width
};

}  // namespace render
