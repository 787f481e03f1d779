/*
 * Answers keyboard queries from the state the windowing layer keeps, and maps SDL keys to
 * virtual-key codes. The queries read the shared GetState() record: its table of 256 key bytes,
 * and the last key with the text that came with it. The mapping functions are pure and touch no
 * state. VirtualKeyFromSdl yields side-specific modifiers, which GenericVirtualKey folds into the
 * common code.
 */
#include "platform/win32/Keys.h"

#include <SDL.h>

#include <cstring>

#include "platform/win32/WindowSystem.h"

namespace win32 {

using detail::GetState;

BOOL GetKeyboardState(BYTE state[256]) {
  if (state == nullptr) return FALSE;
  // Copies the whole table, so the caller's array doesn't follow later key messages.
  std::memcpy(state, GetState().keys, 256);
  return TRUE;
}

SHORT GetKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  const BYTE k = GetState().keys[virtualKey];
  // Moves the down bit from bit 7 to the sign bit and keeps the toggle bit: 0x81 becomes 0x8001. A
  // caller can therefore test for a held key with a negative result.
  return static_cast<SHORT>(((k & 0x80) != 0 ? 0x8000 : 0) | (k & 0x01));
}

// Works from the remembered key and its text alone; the scan code, key state and flags passed in
// are ignored.
int ToUnicode(UINT virtualKey, UINT, const BYTE*, char16_t* buffer, int bufferSize, UINT) {
  const auto& s = GetState();
  // The stored text belongs to the last key only, so asking about another key gives 0 rather than
  // the wrong characters.
  if (static_cast<int>(virtualKey) != s.lastKey || buffer == nullptr || bufferSize <= 0) return 0;
  std::u16string text = s.lastKeyText;
  // Text that came with the key wins; the control characters below stand in only when there was
  // none.
  if (text.empty()) {
    switch (virtualKey) {
      case VK_BACK:
        text = u"\b";
        break;
      case VK_TAB:
        text = u"\t";
        break;
      case VK_RETURN:
        text = u"\r";
        break;
      case VK_ESCAPE:
        text = u"\x1b";
        break;
      default:
        return 0;
    }
  }
  // Copies no more than the buffer holds and adds no terminator.
  const size_t n = text.size() < static_cast<size_t>(bufferSize) ? text.size() : static_cast<size_t>(bufferSize);
  for (size_t i = 0; i < n; ++i) buffer[i] = text[i];
  return static_cast<int>(text.size());
}

// Codes other than the six sided modifiers pass through unchanged, so a generic code may be passed
// in again.
int GenericVirtualKey(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

// The keycode, which follows the user's layout, is tried first, and the physical position only
// when the keycode has no mapping. On a German layout the key labelled Z thus gives 'Z', although
// it sits where a US keyboard has Y.
int VirtualKeyFromSdl(int keycode, int scancode) {
  // SDL keycodes for letters are lowercase ASCII while virtual keys are uppercase: 'c' is 2 past
  // 'a' and gives 'C'.
  if (keycode >= SDLK_a && keycode <= SDLK_z) return 'A' + (keycode - SDLK_a);
  if (keycode >= SDLK_0 && keycode <= SDLK_9) return '0' + (keycode - SDLK_0);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F12) return VK_F1 + (keycode - SDLK_F1);
  // SDL numbers F13 to F24 apart from F1 to F12, but the virtual keys run on without a gap: F13
  // gives 0x70 + 12 = 0x7C and F24 gives 0x87.
  if (keycode >= SDLK_F13 && keycode <= SDLK_F24) return VK_F1 + 12 + (keycode - SDLK_F13);
  // SDL places keypad 0 after keypad 9, so this range starts at 1 and 0 has its own case below.
  // Keypad 5 gives 0x60 + 1 + 4 = 0x65.
  if (keycode >= SDLK_KP_1 && keycode <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (keycode - SDLK_KP_1);
  switch (keycode) {
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_CLEAR:
      return VK_CLEAR;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    // Keypad Enter shares the code of the main Return key, so callers can't tell the two apart by
    // it.
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_KP_0:
      return VK_NUMPAD0;
    case SDLK_KP_PERIOD:
      return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
      return VK_DIVIDE;
    case SDLK_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDLK_KP_MINUS:
      return VK_SUBTRACT;
    case SDLK_KP_PLUS:
      return VK_ADD;
    case SDLK_UP:
      return VK_UP;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_END:
      return VK_END;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_NUMLOCKCLEAR:
      return VK_NUMLOCK;
    case SDLK_CAPSLOCK:
      return VK_CAPITAL;
    case SDLK_SCROLLLOCK:
      return VK_SCROLL;
    case SDLK_LSHIFT:
      return VK_LSHIFT;
    case SDLK_RSHIFT:
      return VK_RSHIFT;
    case SDLK_LCTRL:
      return VK_LCONTROL;
    case SDLK_RCTRL:
      return VK_RCONTROL;
    case SDLK_LALT:
      return VK_LMENU;
    case SDLK_RALT:
      return VK_RMENU;
    case SDLK_LGUI:
      return VK_LWIN;
    case SDLK_RGUI:
      return VK_RWIN;
    case SDLK_APPLICATION:
      return VK_APPS;
    case SDLK_HELP:
      return VK_HELP;
    case SDLK_PRINTSCREEN:
    case SDLK_SYSREQ:
      return VK_SNAPSHOT;
    case SDLK_SELECT:
      return VK_SELECT;
    case SDLK_EXECUTE:
      return VK_EXECUTE;
    // Not a failure yet: punctuation keycodes also come this way and are resolved by position
    // below.
    default:
      break;
  }
  // Letters, digits and punctuation of other layouts: by key position, as on a US keyboard.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return 'A' + (scancode - SDL_SCANCODE_A);
  // On a French layout the unshifted key at this position gives '&', which has no case above, and
  // becomes '1' here. SDL puts the scancode of 0 after 9, hence its separate case.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return '1' + (scancode - SDL_SCANCODE_1);
  switch (scancode) {
    case SDL_SCANCODE_0:
      return '0';
    // The character on the key no longer matters here: the German key for o with umlaut sits at
    // this position and gives VK_OEM_1.
    case SDL_SCANCODE_SEMICOLON:
      return VK_OEM_1;
    case SDL_SCANCODE_EQUALS:
      return VK_OEM_PLUS;
    case SDL_SCANCODE_COMMA:
      return VK_OEM_COMMA;
    case SDL_SCANCODE_MINUS:
      return VK_OEM_MINUS;
    case SDL_SCANCODE_PERIOD:
      return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
      return VK_OEM_2;
    case SDL_SCANCODE_GRAVE:
      return VK_OEM_3;
    case SDL_SCANCODE_LEFTBRACKET:
      return VK_OEM_4;
    case SDL_SCANCODE_BACKSLASH:
      return VK_OEM_5;
    case SDL_SCANCODE_RIGHTBRACKET:
      return VK_OEM_6;
    case SDL_SCANCODE_APOSTROPHE:
      return VK_OEM_7;
    // The extra key that ISO keyboards have beside the left Shift.
    case SDL_SCANCODE_NONUSBACKSLASH:
      return VK_OEM_102;
    default:
      return 0;
  }
}

}  // namespace win32
