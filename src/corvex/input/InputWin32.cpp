/*
 * Turns window mouse and key messages into listener calls, translating virtual keys to engine
 * codes and window points to design points on the way. Two lookup arrays are filled once at
 * construction and only read afterwards. Key-down messages first poll the whole keyboard, so press
 * detection and character translation both work from that fresh snapshot. Mouse handlers store the
 * converted point first, then update the button state if they have one to change, and call the
 * listener last. A null listener still leaves points, buttons and polled key states up to date.
 */
#include "corvex/input/InputWin32.h"

#include <stdexcept>

#include "platform/win32/Keys.h"
#include "platform/win32/Message.h"

namespace input {

namespace {

// Both ends are inclusive, and the last code must stay below kKeyCodes because the map is written
// without a bounds check.
struct KeyRange {
  int firstCode;
  int lastCode;
  int firstVirtualKey;  // the range maps in order
};

// Engine codes (the key symbols of the old SDL) to virtual keys.
constexpr KeyRange kKeyTable[] = {
    {8, 8, win32::VK_BACK},
    {9, 9, win32::VK_TAB},
    {12, 12, win32::VK_CLEAR},
    {13, 13, win32::VK_RETURN},
    {19, 19, win32::VK_PAUSE},
    {27, 27, win32::VK_ESCAPE},
    {32, 32, win32::VK_SPACE},
    {48, 57, '0'},
    {58, 58, win32::VK_OEM_1},
    {59, 59, win32::VK_OEM_1},
    {97, 122, 'A'},
    {127, 127, win32::VK_DELETE},
    {256, 265, win32::VK_NUMPAD0},
    {266, 266, win32::VK_DECIMAL},
    {267, 267, win32::VK_DIVIDE},
    {268, 268, win32::VK_MULTIPLY},
    {269, 269, win32::VK_SUBTRACT},
    {270, 270, win32::VK_ADD},
    {271, 271, win32::VK_RETURN},
    {273, 273, win32::VK_UP},
    {274, 274, win32::VK_DOWN},
    {275, 275, win32::VK_RIGHT},
    {276, 276, win32::VK_LEFT},
    {277, 277, win32::VK_INSERT},
    {278, 278, win32::VK_HOME},
    {279, 279, win32::VK_END},
    {280, 280, win32::VK_PRIOR},
    {281, 281, win32::VK_NEXT},
    {282, 296, win32::VK_F1},
    {300, 300, win32::VK_NUMLOCK},
    {301, 301, win32::VK_CAPITAL},
    {302, 302, win32::VK_SCROLL},
    {303, 303, win32::VK_RSHIFT},
    {304, 304, win32::VK_LSHIFT},
    {305, 305, win32::VK_RCONTROL},
    {306, 306, win32::VK_LCONTROL},
    {307, 307, win32::VK_RMENU},
    {308, 308, win32::VK_LMENU},
    {311, 311, win32::VK_LWIN},
    {312, 312, win32::VK_RWIN},
    {315, 315, win32::VK_HELP},
    {316, 316, win32::VK_PRINT},
    {317, 317, win32::VK_SNAPSHOT},
};

}  // namespace

// Both pointers may be null and are not deleted here, so a non-null one must outlive this object.
InputWin32::InputWin32(InputListener* listener, CoordConverter* converter)
    : mListener(listener), mConverter(converter) {
  BuildKeyMap();
}

void InputWin32::BuildKeyMap() {
  for (int i = 0; i < kKeyCodes; ++i) mKeyMap[i] = mReverseKeyMap[i] = 0;
  for (const KeyRange& r : kKeyTable) {
    // Code 99 in the range 97 to 122 becomes 'A' + 2, which is 'C'.
    for (int code = r.firstCode; code <= r.lastCode; ++code) mKeyMap[code] = r.firstVirtualKey + (code - r.firstCode);
  }
  // Later codes win: VK_RETURN reports 271 (keypad enter), VK_OEM_1 reports 59.
  for (int code = 0; code < kKeyCodes; ++code) mReverseKeyMap[mKeyMap[code]] = code;
  // Code 0 names no key, so the entry of virtual key 0 is meaningless; keep it 0.
  mReverseKeyMap[0] = 0;
}

int InputWin32::EngineCode(int virtualKey) const {
  return virtualKey >= 0 && virtualKey < 256 ? mReverseKeyMap[virtualKey] : 0;
}

// Not an exact inverse of EngineCode: 13 gives VK_RETURN, but EngineCode turns that back into 271.
int InputWin32::VirtualKey(int engineCode) const {
  return engineCode >= 0 && engineCode < kKeyCodes ? mKeyMap[engineCode] : 0;
}

int InputWin32::GetKeyState(int virtualKey) const {
  return virtualKey >= 0 && virtualKey < 256 ? mKeyStates[virtualKey] : kUp;
}

// Advances every key by one step, so the states count polls, not time. A key that stays down goes
// kPressed, then kHeld; only a key seen as held passes through kReleased. If the snapshot fails,
// all states stay as they were.
CXResultEnum InputWin32::Update() {
  if (!win32::GetKeyboardState(mKeyboard)) return CX_FAIL;
  for (int vk = 0; vk < 256; ++vk) {
    const bool down = (mKeyboard[vk] & 0x80) != 0;
    int& s = mKeyStates[vk];
    if (!down) {
      s = s == kHeld ? kReleased : kUp;
    } else {
      s = (s == kPressed || s == kHeld) ? kHeld : kPressed;
    }
  }
  return CX_OK;
}

CXResultEnum InputWin32::OnKeyDown(int virtualKey, intptr_t keyData) {
  // A key message outside the virtual-key range names no key.
  if (virtualKey < 0 || virtualKey > 255) return CX_OK;
  // Must come before the state test and ToUnicode, which read mKeyStates and mKeyboard.
  Update();
  // A fresh press whose release came in since the last poll finds the key held again; the
  // message itself says the key was up before it, so the press is reported all the same.
  if ((keyData & win32::KF_REPEAT_BIT) == 0 && mKeyStates[virtualKey] == kHeld) mKeyStates[virtualKey] = kPressed;
  CXResultEnum r = CX_OK;
  if (mKeyStates[virtualKey] == kPressed && mListener != nullptr) r = mListener->OnKeyDown(EngineCode(virtualKey));
  // A non-zero result from the key event suppresses the character event.
  if (r != CX_OK) return r;
  // Characters come with every key-down message, auto-repeat included.
  char16_t c = 0;
  const int n =
      win32::ToUnicode(static_cast<unsigned>(virtualKey), static_cast<unsigned>(keyData), mKeyboard, &c, 1, 0);
  // ToUnicode returns 0 for keys without a character and a negative value for dead keys, so
  // neither reaches OnChar.
  if (n == 1 && mListener != nullptr) r = mListener->OnChar(c);
  return r;
}

// Does not poll; the key's state changes at the next Update. A key missing from the table is
// reported as code 0.
CXResultEnum InputWin32::OnKeyUp(int virtualKey, intptr_t) {
  if (mListener == nullptr) return CX_OK;
  return mListener->OnKeyUp(EngineCode(virtualKey));
}

// Valid indices are 0 to 3. Callers convert the point first, so mLastPoint has already moved when
// this throws.
int& InputWin32::Button(int button) {
  if (button < 0 || button >= static_cast<int>(mButtons.size())) throw std::out_of_range("array<>: index out of range");
  return mButtons[static_cast<size_t>(button)];
}

// Without a converter the listener receives raw window pixels.
void InputWin32::Convert(const MousePoint& window) {
  mLastPoint = mConverter != nullptr ? mConverter->ScreenToLogical(window) : window;
}

CXResultEnum InputWin32::OnButtonDown(const MousePoint& window, int button) {
  Convert(window);
  Button(button) = 1;
  return mListener != nullptr ? mListener->OnMouseDown(mLastPoint, button) : CX_OK;
}

CXResultEnum InputWin32::OnButtonUp(const MousePoint& window, int button) {
  Convert(window);
  Button(button) = 0;
  return mListener != nullptr ? mListener->OnMouseUp(mLastPoint, button) : CX_OK;
}

CXResultEnum InputWin32::OnDoubleClick(const MousePoint& window, int button) {
  Convert(window);
  // Stays 4 until the button-up message resets it to 0, so moves in between arrive as OnMouseMove
  // unless another button is dragging.
  Button(button) = 4;
  return mListener != nullptr ? mListener->OnDoubleClick(mLastPoint, button) : CX_OK;
}

CXResultEnum InputWin32::OnMouseMove(const MousePoint& window) {
  Convert(window);
  if (mListener == nullptr) return CX_OK;
  // A button of a double click (state 4) does not drag.
  for (int b : mButtons) {
    if (b == 1 || b == 2) return mListener->OnMouseDrag(mLastPoint);
  }
  return mListener->OnMouseMove(mLastPoint);
}

CXResultEnum InputWin32::OnMouseWheel(const MousePoint& window, uint16_t amount) {
  Convert(window);
  return mListener != nullptr ? mListener->OnMouseWheel(mLastPoint, amount) : CX_OK;
}

// Button states are kept, so a button still marked down continues as a drag on the next move.
CXResultEnum InputWin32::OnMouseLeave(const MousePoint& window) {
  Convert(window);
  return mListener != nullptr ? mListener->OnMouseLeave(mLastPoint) : CX_OK;
}

}  // namespace input
