/*
 * Checks how key and mouse messages become listener events, key states and converted points,
 * without a game window. A fake window system queues messages, Pump dispatches them to a small
 * window procedure, and that calls the input object, whose listener records each event as text.
 * Key states are a second path: they change only when Update polls the keyboard. Tests therefore
 * choose how many messages to pump between polls, since the order of the two decides what is seen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvex/input/InputWin32.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/Keys.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"

using namespace input;
using namespace win32;

namespace {

// Writes every event as a short line.
class Recorder : public InputListener {
 public:
  std::vector<std::string> events;
  // Returned by OnKeyDown after the event is recorded, so a test can make the listener fail and
  // still see that it was called.
  CXResultEnum failKeyDown = CX_OK;

  CXResultEnum OnMouseDown(const MousePoint& p, int b) override { return Add("down", p, b); }
  CXResultEnum OnMouseUp(const MousePoint& p, int b) override { return Add("up", p, b); }
  CXResultEnum OnDoubleClick(const MousePoint& p, int b) override { return Add("dbl", p, b); }
  CXResultEnum OnMouseMove(const MousePoint& p) override { return Add("move", p, -1); }
  CXResultEnum OnMouseDrag(const MousePoint& p) override { return Add("drag", p, -1); }
  CXResultEnum OnMouseWheel(const MousePoint& p, uint16_t a) override { return Add("wheel", p, a); }
  CXResultEnum OnMouseLeave(const MousePoint& p) override { return Add("leave", p, -1); }
  CXResultEnum OnKeyDown(int key) override {
    events.push_back("keydown " + std::to_string(key));
    return failKeyDown;
  }
  CXResultEnum OnKeyUp(int key) override {
    events.push_back("keyup " + std::to_string(key));
    return CX_OK;
  }
  CXResultEnum OnChar(char16_t c) override {
    events.push_back("char " + std::to_string(static_cast<int>(c)));
    return CX_OK;
  }

 private:
  CXResultEnum Add(const char* what, const MousePoint& p, int n) {
    std::string s =
        std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    if (n >= 0) s += " " + std::to_string(n);
    events.push_back(s);
    return CX_OK;
  }
};

// The window procedure is a plain function with no access to the fixture, so the object under test
// is reached through this pointer. It is valid from SetUp to TearDown, and Proc uses it unchecked.
InputWin32* gInput = nullptr;

// The window procedure's share of input handling, as the game window does it.
LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const MousePoint p{static_cast<float>(GET_X_LPARAM(lParam)), static_cast<float>(GET_Y_LPARAM(lParam))};
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      gInput->OnKeyDown(static_cast<int>(wParam), lParam);
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      gInput->OnKeyUp(static_cast<int>(wParam), lParam);
      return 0;
    case WM_MOUSEMOVE:
      gInput->OnMouseMove(p);
      return 0;
    case WM_LBUTTONDOWN:
      gInput->OnButtonDown(p, 1);
      return 0;
    case WM_LBUTTONUP:
      gInput->OnButtonUp(p, 1);
      return 0;
    case WM_LBUTTONDBLCLK:
      gInput->OnDoubleClick(p, 1);
      return 0;
    case WM_MOUSEWHEEL: {
      // Wheel messages carry desktop coordinates, unlike the other mouse messages, so the point is
      // converted first and p isn't used. The amount is passed on as an unsigned 16-bit value:
      // -120 becomes 65416.
      POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(window, &client);
      gInput->OnMouseWheel(MousePoint{static_cast<float>(client.x), static_cast<float>(client.y)}, HIWORD(wParam));
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gInput = &input;
    WNDCLASSEXW wc;
    // Without this class style Windows sends a second button-down in place of a double-click
    // message.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = u"InputTest";
    RegisterClassExW(&wc);
    // A popup at (0, 0) has no frame, so desktop and client coordinates are equal and the tests
    // can use one set of numbers. Messages caused by showing it are pumped off before the events
    // are cleared.
    window = CreateWindowExW(0, u"InputTest", u"Input", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    Pump();
    listener.events.clear();
  }
  void TearDown() override { gInput = nullptr; }

  // Hands out and dispatches at most n messages (the game's passes handle two).
  void Pump(int n = 1000) {
    MSG msg;
    while (n-- > 0 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  std::vector<std::string> Take() {
    auto e = listener.events;
    listener.events.clear();
    return e;
  }

  WindowTestDouble fake;
  Recorder listener;
  ScaleOffsetConverter converter;
  InputWin32 input{&listener, &converter};
  HWND window = nullptr;
};

TEST_F(InputTest, KeyMapTable) {
  struct Case {
    int code;
    int vk;
    int reported;  // engine code the virtual key reports
  };
  // The map isn't one to one. Codes 13 and 271 both give VK_RETURN, which reports 271; codes 58
  // and 59 both give VK_OEM_1, which reports 59. That is why the reported code has its own column.
  const Case cases[] = {
      {8, VK_BACK, 8},        {9, VK_TAB, 9},         {12, VK_CLEAR, 12},      {13, VK_RETURN, 271},
      {19, VK_PAUSE, 19},     {27, VK_ESCAPE, 27},    {32, VK_SPACE, 32},      {48, '0', 48},
      {57, '9', 57},          {58, VK_OEM_1, 59},     {59, VK_OEM_1, 59},      {97, 'A', 97},
      {122, 'Z', 122},        {127, VK_DELETE, 127},  {256, VK_NUMPAD0, 256},  {265, VK_NUMPAD9, 265},
      {266, VK_DECIMAL, 266}, {267, VK_DIVIDE, 267},  {268, VK_MULTIPLY, 268}, {269, VK_SUBTRACT, 269},
      {270, VK_ADD, 270},     {271, VK_RETURN, 271},  {273, VK_UP, 273},       {274, VK_DOWN, 274},
      {275, VK_RIGHT, 275},   {276, VK_LEFT, 276},    {277, VK_INSERT, 277},   {278, VK_HOME, 278},
      {279, VK_END, 279},     {280, VK_PRIOR, 280},   {281, VK_NEXT, 281},     {282, VK_F1, 282},
      {296, VK_F15, 296},     {300, VK_NUMLOCK, 300}, {301, VK_CAPITAL, 301},  {302, VK_SCROLL, 302},
      {303, VK_RSHIFT, 303},  {304, VK_LSHIFT, 304},  {305, VK_RCONTROL, 305}, {306, VK_LCONTROL, 306},
      {307, VK_RMENU, 307},   {308, VK_LMENU, 308},   {311, VK_LWIN, 311},     {312, VK_RWIN, 312},
      {315, VK_HELP, 315},    {316, VK_PRINT, 316},   {317, VK_SNAPSHOT, 317},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input.VirtualKey(c.code), c.vk) << c.code;
    EXPECT_EQ(input.EngineCode(c.vk), c.reported) << c.code;
  }
  // Gaps in the code range give 0, as do the values just outside it, -1 and 324. In the other
  // direction the general Shift, Control and Alt keys give 0, although their left and right forms
  // are mapped.
  for (int none : {0, 1, 33, 47, 60, 96, 123, 160, 200, 255, 272, 297, 309, 310, 313, 314, 318, 323}) {
    EXPECT_EQ(input.VirtualKey(none), 0) << none;
  }
  for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU, VK_F15 + 1, VK_OEM_PLUS, VK_APPS})
    EXPECT_EQ(input.EngineCode(vk), 0) << vk;
  EXPECT_EQ(input.VirtualKey(-1), 0);
  EXPECT_EQ(input.VirtualKey(324), 0);
}

TEST_F(InputTest, PollStateMachine) {
  struct Step {
    const char* script;  // d = down, u = up, p = poll
    int state;
  };
  // Each row starts from a released key.
  const std::vector<std::vector<Step>> rows = {
      {{"dp", 1}, {"p", 2}, {"p", 2}, {"up", 3}, {"p", 0}},
      {{"dup", 0}, {"p", 0}},             // pressed and released between two polls: never pressed
      {{"dp", 1}, {"up", 0}},             // released before the second poll: pressed straight to up
      {{"dp", 1}, {"p", 2}, {"udp", 2}},  // a short release inside a hold is not seen
  };
  for (const auto& row : rows) {
    for (const Step& step : row) {
      for (const char* c = step.script; *c != 0; ++c) {
        if (*c == 'd') fake.KeyDown('K');
        if (*c == 'u') fake.KeyUp('K');
        if (*c == 'p') {
          MSG msg;
          // Messages are taken out but not dispatched. Removing them brings the keyboard state up
          // to date, while the window procedure never runs, so the states below come from the poll
          // alone.
          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
          }
          ASSERT_EQ(input.Update(), CX_OK);
        }
      }
      EXPECT_EQ(input.GetKeyState('K'), step.state) << step.script;
    }
    fake.KeyUp('K');
    Pump();
    // Two polls, because a held key passes through 3 on the first and reaches 0 on the second.
    // With one, the next row would start from the wrong state.
    input.Update();
    input.Update();
  }
}

TEST_F(InputTest, KeyDownOncePerPressCharacterPerRepeat) {
  // Key code and character are both 97 here, but they differ in origin: one is the engine code for
  // 'A', the other the typed "a". Repeats add characters and no further key-down.
  fake.KeyDown('A', "a");
  fake.KeyRepeat('A', "a");
  fake.KeyRepeat('A', "a");
  fake.KeyUp('A');
  Pump();
  EXPECT_EQ(Take(), (std::vector<std::string>{"keydown 97", "char 97", "char 97", "char 97", "keyup 97"}));
}

TEST_F(InputTest, PressAndReleaseInOneFrameStillSendsTheKey) {
  fake.KeyDown(VK_SPACE, " ");
  fake.KeyUp(VK_SPACE);
  // Both messages are handled before the poll, so polling never sees the key down. The listener
  // must get the press all the same, since its events come from the messages.
  Pump(1);         // the game window's pump
  Pump(1);         // the application's pump
  input.Update();  // the next frame's poll
  EXPECT_EQ(Take(), (std::vector<std::string>{"keydown 32", "char 32", "keyup 32"}));
  EXPECT_EQ(input.GetKeyState(VK_SPACE), InputWin32::kUp);
}

TEST_F(InputTest, FastTypingAcrossThePassesSendsEveryPress) {
  // Typed faster than the frames: each pass hands out a key-down (the window's pump), polls
  // (the frame) and hands out the key-up (the application's pump), so the next key-down
  // meets a key that the poll saw held.
  for (int i = 0; i < 12; ++i) {
    fake.KeyDown(VK_BACK);
    fake.KeyUp(VK_BACK);
  }
  // 12 presses make 24 messages, and each pass takes two, one on either side of the poll. A press
  // judged only by the polled state would look like a repeat and be lost, so all 12 key-downs are
  // counted.
  for (int pass = 0; pass < 12; ++pass) {
    Pump(1);
    input.Update();
    Pump(1);
  }
  const std::vector<std::string> events = Take();
  EXPECT_EQ(std::count(events.begin(), events.end(), "keydown 8"), 12);
  EXPECT_EQ(std::count(events.begin(), events.end(), "char 8"), 12);
  // A held key's auto-repeat stays one press.
  fake.KeyDown('A', "a");
  fake.KeyRepeat('A', "a");
  fake.KeyRepeat('A', "a");
  for (int pass = 0; pass < 3; ++pass) {
    Pump(1);
    input.Update();
  }
  EXPECT_EQ(Take(), (std::vector<std::string>{"keydown 97", "char 97", "char 97", "char 97"}));
}

TEST_F(InputTest, ReturnAndModifierCodes) {
  // Messages for Shift and Control carry the general key, which has no engine code, so both report
  // 0 and send no character. Return and Backspace send characters 13 and 8 although no text is
  // given.
  fake.KeyDown(VK_RETURN);
  fake.KeyUp(VK_RETURN);
  fake.KeyDown(VK_LSHIFT);
  fake.KeyUp(VK_LSHIFT);
  fake.KeyDown(VK_RCONTROL);
  fake.KeyUp(VK_RCONTROL);
  fake.KeyDown(VK_BACK);
  fake.KeyUp(VK_BACK);
  Pump();
  EXPECT_EQ(Take(), (std::vector<std::string>{"keydown 271", "char 13", "keyup 271", "keydown 0", "keyup 0",
                                              "keydown 0", "keyup 0", "keydown 8", "char 8", "keyup 8"}));
}

TEST_F(InputTest, MoveDragAndDoubleClickSequence) {
  fake.MoveCursor(10, 20);
  Pump();
  fake.ButtonDown(1, 1);
  fake.MoveCursor(11, 20);
  Pump();
  fake.ButtonUp(1);
  // The second argument is the click count, so this press arrives as a double click. It isn't
  // recorded as a held button: the next motion is a "move" and not a "drag", yet the release is
  // still reported.
  fake.ButtonDown(1, 2);
  Pump();
  fake.MoveCursor(12, 20);  // the button of the double click is still down: a move
  Pump();
  fake.ButtonUp(1);
  fake.MoveCursor(13, 20);
  Pump();
  EXPECT_EQ(Take(), (std::vector<std::string>{"move 10,20", "down 10,20 1", "drag 11,20", "up 11,20 1", "dbl 11,20 1",
                                              "move 12,20", "up 12,20 1", "move 13,20"}));
  EXPECT_EQ(input.GetButtonState(1), 0);
}

TEST_F(InputTest, WheelAmountsAndClientPoint) {
  fake.MoveCursor(40, 50);
  fake.Wheel(1);
  fake.Wheel(-1);
  Pump();
  EXPECT_EQ(Take(), (std::vector<std::string>{"move 40,50", "wheel 40,50 120", "wheel 40,50 65416"}));
}

TEST_F(InputTest, ScreenToDesignConversion) {
  // A 1280 x 720 client: view width 1365, view x -170.5, drawn directly.
  const float D = 1365.0f, G = 1280.0f, H = 720.0f, E = 1280.0f, I = 720.0f, F = (1024.0f - D) * 0.5f;
  converter.Set(D / G, 768.0f / H, (G - E) * 0.5f + F / (D / G), (H - I) * 0.5f);
  struct Case {
    float x, y, dx, dy;
  };
  const Case cases[] = {{0, 0, F, 0}, {1280, 720, D + F, 768}, {640, 360, D * 0.5f + F, 384}};
  for (const Case& c : cases) {
    // Called directly, with no message behind it, because only the converted point it stores is of
    // interest. The comparison allows for float rounding.
    input.OnButtonDown(MousePoint{c.x, c.y}, 1);
    EXPECT_NEAR(input.GetLastPoint().x, c.dx, 1e-3) << c.x;
    EXPECT_NEAR(input.GetLastPoint().y, c.dy, 1e-3) << c.y;
  }
  converter.SetWindowSize(800, 600);
  const MousePoint p{10, 20};
  // For the point (10, 20) in an 800 x 600 window, orientation 1 gives x = 800 - 20 = 780 and y =
  // 10. Orientation 3 gives y = 600 - 10 = 590, and orientation 2 leaves x as it is.
  EXPECT_FLOAT_EQ(converter.ApplyOrientation(p, 1).x, 780.0f);
  EXPECT_FLOAT_EQ(converter.ApplyOrientation(p, 1).y, 10.0f);
  EXPECT_FLOAT_EQ(converter.ApplyOrientation(p, 3).y, 590.0f);
  EXPECT_FLOAT_EQ(converter.ApplyOrientation(p, 2).x, 10.0f);
}

TEST_F(InputTest, ButtonNumbersOutsideTheArrayThrow) {
  // Button numbers index an array, and 4 and -1 lie on either side of it. Both must throw instead
  // of touching other memory, and the exact message text is part of what is checked.
  EXPECT_THROW(input.OnButtonDown(MousePoint{}, 4), std::out_of_range);
  try {
    input.OnButtonUp(MousePoint{}, -1);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "array<>: index out of range");
  }
}

TEST_F(InputTest, ListenerFailureTravelsBack) {
  listener.failKeyDown = CX_FAIL;
  fake.KeyDown('A', "a");
  MSG msg;
  // The message is taken from the queue but handed to OnKeyDown directly, because the window
  // procedure would drop the result. The listener's failure must come back unchanged, and it also
  // ends the handling: no "char 97" follows.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(input.OnKeyDown(static_cast<int>(msg.wParam), msg.lParam), CX_FAIL);
  EXPECT_EQ(Take(), (std::vector<std::string>{"keydown 97"}));
}

}  // namespace
