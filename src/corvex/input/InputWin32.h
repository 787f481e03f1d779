#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "corvex/foundation/NoCopy.h"
#include "corvex/input/InputListener.h"

namespace input {

// Turns the window's mouse and key messages into engine input events for one listener:
// points through the converter, virtual keys into engine key codes, key presses once per
// press, characters from the key-down messages.
class InputWin32 : public app::WindowInputSink, public base::NoCopy {
 public:
  static constexpr int kKeyCodes = 324;
  // Key states between two polls.
  enum KeyState { kUp = 0, kPressed = 1, kHeld = 2, kReleased = 3 };

  InputWin32(InputListener* listener, CoordConverter* converter);
  virtual ~InputWin32() = default;

  // The keyboard poll: once per frame and at every key-down message.
  CXResultEnum Update();

  // The window procedure's entries (window points).
  CXResultEnum OnKeyDown(int virtualKey, intptr_t keyData) override;
  CXResultEnum OnKeyUp(int virtualKey, intptr_t keyData) override;
  CXResultEnum OnButtonDown(const MousePoint& window, int button) override;
  CXResultEnum OnButtonUp(const MousePoint& window, int button) override;
  CXResultEnum OnDoubleClick(const MousePoint& window, int button) override;
  CXResultEnum OnMouseMove(const MousePoint& window) override;
  CXResultEnum OnMouseWheel(const MousePoint& window, uint16_t amount) override;
  CXResultEnum OnMouseLeave(const MousePoint& window) override;

  int GetKeyState(int virtualKey) const;
  int GetButtonState(int button) const { return mButtons.at(static_cast<size_t>(button)); }
  // Engine code of a virtual key, virtual key of an engine code (0 when none).
  int EngineCode(int virtualKey) const;
  int VirtualKey(int engineCode) const;
  const MousePoint& GetLastPoint() const { return mLastPoint; }

 private:
  void BuildKeyMap();
  void Convert(const MousePoint& window);
  int& Button(int button);

  InputListener* mListener;
  CoordConverter* mConverter;
  MousePoint mLastPoint;
  std::array<int, 4> mButtons{};
  int mKeyStates[256] = {};
  uint8_t mKeyboard[256] = {};
  int mKeyMap[kKeyCodes] = {};
  int mReverseKeyMap[kKeyCodes] = {};
};

}  // namespace input
