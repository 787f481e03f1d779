/*
 * Drives the windows, messages, keys, timers, message boxes and end signals of the win32 layer
 * against a window system test double. A QueueTest starts with one framed window and an empty
 * queue; calls on the double stand for device events, PeekMessageW hands them out as messages, and
 * DispatchMessageW brings them to RecordingProc, which notes them in the fixture's list. Timer
 * tests move the double's clock, while the end-signal tests use real signals and real seconds.
 * Outcomes that end the process are checked in a child by EXPECT_EXIT. Signal state belongs to the
 * whole process, so tests that install handlers reset them before they return.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Display.h"
#include "platform/win32/EndSignals.h"
#include "platform/win32/Keys.h"
#include "platform/win32/Message.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Timer.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowText.h"

using namespace win32;

namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// A window procedure has no place for a test's own pointer, so the list is reached through this
// global. It is null while no QueueTest runs; the DisplayTest that registers the same procedure
// relies on the null check.
std::vector<Seen>* gSeen = nullptr;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (gSeen != nullptr) gSeen->push_back(Seen{message, wParam, lParam});
  // Win32's default answer to WM_CLOSE destroys the window. Swallowing it keeps the window for
  // tests that go on after a close, such as the one that raises three end signals in turn.
  if (message == WM_CLOSE) return 0;
  return DefWindowProcW(window, message, wParam, lParam);
}

class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen = &seen;
    WNDCLASSEXW wc;
    // Without this style Win32 sends a plain button-down for the second click, and the
    // double-click test would see no WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &RecordingProc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = u"TestWindow";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    // Framed window: client (103, 122) 640 x 480 with the double's frame (3, 22, 3, 3).
    window = CreateWindowExW(0, u"TestWindow", u"Test", WS_POPUP | WS_CAPTION | WS_SYSMENU, 100, 100, 646, 505, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOW);
    // The double's own id for the window, needed to aim native events at it; the HWND is the other
    // side's handle.
    native = fake.LastWindow();
    // Creating and showing the window leaves messages behind; they are taken out here, so that
    // tests can compare exact message counts.
    Drain();
  }
  // The list dies with the fixture, so the global must not point at it any longer.
  void TearDown() override { gSeen = nullptr; }

  // Hands out every waiting message, one per call, and returns the ids in order.
  std::vector<MSG> Drain() {
    std::vector<MSG> out;
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
      out.push_back(msg);
      DispatchMessageW(&msg);
    }
    // What the window procedure saw is dropped after each drain. A test that reads the list has to
    // do so before draining again; the returned messages are copies and stay.
    seen.clear();
    return out;
  }

  WindowTestDouble fake;
  std::vector<Seen> seen;
  HWND window = nullptr;
  uint32_t native = 0;
};

TEST_F(QueueTest, CreationSendsCreateAndGeometryFollowsTheFrame) {
  RECT client, outer;
  ASSERT_TRUE(GetClientRect(window, &client));
  ASSERT_TRUE(GetWindowRect(window, &outer));
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  EXPECT_EQ(outer.left, 100);
  // 605 is the top of 100 plus the outer height of 505.
  EXPECT_EQ(outer.bottom, 605);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  EXPECT_EQ(origin.x, 103);
  EXPECT_EQ(origin.y, 122);
  const auto* w = fake.Window(native);
  ASSERT_NE(w, nullptr);
  // The native window is measured by its client area: 646 less 3 on each side is 640.
  EXPECT_EQ(w->desc.width, 640);
  EXPECT_TRUE(w->desc.bordered);
  EXPECT_TRUE(w->desc.visible);
  // The other direction, from client to outer size: 1366 + 3 + 3 = 1372 and 768 + 22 + 3 = 793.
  // Without a caption the rectangle stays as it is.
  RECT r{0, 0, 1366, 768};
  AdjustWindowRect(&r, WS_POPUP | WS_CAPTION, FALSE);
  EXPECT_EQ(r.right - r.left, 1372);
  EXPECT_EQ(r.bottom - r.top, 793);
  RECT plain{0, 0, 800, 600};
  AdjustWindowRect(&plain, WS_POPUP, FALSE);
  EXPECT_EQ(plain.right, 800);
}

TEST_F(QueueTest, OneMessagePerCallAndNeverWaits) {
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  fake.KeyDown('A', "a");
  fake.KeyUp('A');
  fake.Close(native);
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  // Three events came in and one was taken, so key-up and close still wait. The look with
  // PM_NOREMOVE below shows the key-up and leaves it for the next call.
  EXPECT_EQ(QueuedMessageCount(), 2);
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_KEYUP);
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_KEYUP);
  // A null window takes messages for whichever window they are meant for.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_CLOSE);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, KeyStateFollowsTheMessagesHandedOut) {
  BYTE keys[256];
  fake.KeyDown(VK_LSHIFT);
  fake.KeyDown('Q', "Q");
  fake.KeyUp('Q');
  // Nothing handed out yet: the state still says up, whatever the device did.
  MSG msg;
  // A look that leaves the message in the queue must not change the key state either: the state
  // moves when a message is removed, so that a program sees the keys as they were at the message
  // it is handling.
  PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE);
  GetKeyboardState(keys);
  EXPECT_EQ(keys[int{'Q'}] & 0x80, 0);
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_SHIFT));  // the generic code
  // One left shift marks two entries, the generic one and its own side; the right side stays up.
  GetKeyboardState(keys);
  EXPECT_NE(keys[VK_SHIFT] & 0x80, 0);
  EXPECT_NE(keys[VK_LSHIFT] & 0x80, 0);
  EXPECT_EQ(keys[VK_RSHIFT] & 0x80, 0);
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  GetKeyboardState(keys);
  EXPECT_NE(keys[int{'Q'}] & 0x80, 0);
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  GetKeyboardState(keys);
  EXPECT_EQ(keys[int{'Q'}] & 0x80, 0);
  // Shift was never released, so it is still down after Q went up.
  EXPECT_NE(keys[VK_SHIFT] & 0x80, 0);
}

TEST_F(QueueTest, KeyMessagesCarryAltRepeatAndTheSystemVariant) {
  fake.KeyDown(VK_LMENU);
  fake.KeyDown(VK_RETURN);
  fake.KeyUp(VK_RETURN);
  fake.KeyUp(VK_LMENU);
  fake.KeyDown(VK_RETURN);
  fake.KeyRepeat(VK_RETURN);
  auto msgs = Drain();
  // Six events give six messages. Enter pressed and released under Alt comes as the system
  // variant, and so does the release of Alt itself; the Enter pressed after that is a plain
  // WM_KEYDOWN without the Alt bit.
  ASSERT_EQ(msgs.size(), 6u);
  EXPECT_EQ(msgs[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(msgs[0].wParam, static_cast<WPARAM>(VK_MENU));
  EXPECT_EQ(msgs[1].message, WM_SYSKEYDOWN);
  EXPECT_NE(msgs[1].lParam & KF_ALTDOWN_BIT, 0);
  EXPECT_EQ(msgs[2].message, WM_SYSKEYUP);
  EXPECT_EQ(msgs[3].message, WM_SYSKEYUP);
  EXPECT_EQ(msgs[4].message, WM_KEYDOWN);
  EXPECT_EQ(msgs[4].lParam & KF_ALTDOWN_BIT, 0);
  EXPECT_EQ(msgs[4].lParam & KF_REPEAT_BIT, 0);
  // The same key still held: the repeat bit is what tells this message from the press before it.
  EXPECT_NE(msgs[5].lParam & KF_REPEAT_BIT, 0);
}

TEST_F(QueueTest, TextBecomesUtf16UnitsOfItsKey) {
  struct Case {
    int vk;
    const char* utf8;
    std::u16string expected;
  };
  // The text that came with the key decides: bytes C3 A9 give the one unit 00E9, and the four-byte
  // character gives the surrogate pair D83D DE00. Keys with a control character, such as
  // backspace, give it without any text, F1 gives nothing, and a byte that is not valid UTF-8
  // becomes U+FFFD.
  const Case cases[] = {
      {'E', "\xC3\xA9", u"\u00E9"}, {'X', "\xF0\x9F\x98\x80", u"\U0001F600"},  // two units: not one character
      {VK_BACK, "", u"\b"},         {VK_RETURN, "", u"\r"},
      {VK_ESCAPE, "", u"\x1b"},     {VK_F1, "", u""},
      {'Z', "\xFF", u"\uFFFD"},
  };
  for (const Case& c : cases) {
    fake.KeyDown(c.vk, c.utf8);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
    BYTE keys[256];
    GetKeyboardState(keys);
    char16_t buffer[4] = {};
    // The result is the number of units written: 2 for the surrogate pair, 0 for F1, which makes
    // an empty string below.
    const int n = ToUnicode(static_cast<UINT>(msg.wParam), static_cast<UINT>(msg.lParam), keys, buffer, 4, 0);
    EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(n)), c.expected) << c.vk;
    // The key goes up and the queue is emptied, so that the next case starts with no key held.
    fake.KeyUp(c.vk);
    Drain();
  }
}

// An input method, a composed character or a sent one gives text with no key-down to carry
// it: each UTF-16 unit comes as a key of its own, whose key-down translates into it.
TEST_F(QueueTest, TextWithoutItsKeyComesAsAKeyPerUnit) {
  struct Case {
    const char* what;
    const char* utf8;
    std::u16string units;
  } cases[] = {
      {"capital ya", "\xD0\xAF", u"\u042F"},
      {"two letters at once", "\xD0\x96\xD1\x8F", u"\u0416\u044F"},
      {"outside the basic plane", "\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake.Text(c.utf8);
    std::u16string typed;
    MSG msg;
    // Each unit goes through a full round of key-down, character and key-up. The character outside
    // the basic plane therefore takes two rounds, D83D first and DE00 second, each translated by
    // itself.
    for (char16_t unit : c.units) {
      ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.message, WM_KEYDOWN);
      EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_PACKET));
      EXPECT_EQ(msg.lParam & KF_REPEAT_BIT, 0);  // a fresh press each time
      BYTE keys[256];
      GetKeyboardState(keys);
      char16_t buffer[2] = {};
      ASSERT_EQ(ToUnicode(static_cast<UINT>(msg.wParam), static_cast<UINT>(msg.lParam), keys, buffer, 2, 0), 1);
      typed += buffer[0];
      // The character messages of the platform follow it too.
      EXPECT_TRUE(TranslateMessage(&msg));
      ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.message, WM_CHAR);
      EXPECT_EQ(msg.wParam, static_cast<WPARAM>(unit));
      ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.message, WM_KEYUP);
      EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_PACKET));
      // The release has to reach the key state too, or the next unit's key-down would look like a
      // repeat.
      EXPECT_EQ(GetKeyState(VK_PACKET) & 0x8000, 0);
    }
    EXPECT_EQ(typed, c.units);
    // Nothing is left over: as many rounds came as there are units.
    EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  }
  // Text right behind its own key still belongs to that key.
  fake.KeyDown('Z', "\xD1\x8F");
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('Z'));
  // No VK_PACKET press follows, so the text is not typed a second time.
  EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, TranslateQueuesCharactersFirst) {
  fake.KeyDown('A', "a");
  fake.KeyUp('A');
  MSG msg;
  // The key-up already waits behind this key-down. Translating queues the character ahead of it,
  // so WM_CHAR arrives between the two, as a text field expects.
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_TRUE(TranslateMessage(&msg));
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_CHAR);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(u'a'));
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_KEYUP);
}

TEST_F(QueueTest, MouseMotionIsMergedButOrderIsKept) {
  for (int i = 0; i < 500; ++i) fake.MoveCursor(110 + i % 300, 130 + i % 200);
  fake.MoveCursor(200, 222);
  // All 501 moves since the last drain come out as one message.
  EXPECT_EQ(Drain().size(), 0u + 1);
  fake.MoveCursor(150, 150);
  fake.ButtonDown(1);
  fake.MoveCursor(160, 170);
  fake.MoveCursor(170, 180);
  fake.ButtonUp(1);
  // Moves merge only up to a button event. The first stays before the press, so the click has the
  // place where it happened: 150 - 103 = 47 and 150 - 122 = 28 in client coordinates. The two
  // moves after the press become one at the newer place, 170 - 103 = 67.
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(msgs[1].message, WM_LBUTTONDOWN);
  EXPECT_EQ(GET_X_LPARAM(msgs[1].lParam), 47);
  EXPECT_EQ(GET_Y_LPARAM(msgs[1].lParam), 28);
  EXPECT_EQ(msgs[2].message, WM_MOUSEMOVE);
  EXPECT_EQ(GET_X_LPARAM(msgs[2].lParam), 67);  // the newest position
  EXPECT_EQ(msgs[2].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(msgs[3].message, WM_LBUTTONUP);
}

TEST_F(QueueTest, ReleaseOutsideTheWindowStillArrives) {
  fake.MoveCursor(150, 150);
  fake.ButtonDown(3);
  // The test never calls SetCapture: a held button is enough to keep moves and the release coming
  // while the pointer is over another window. Once the button is up, the move to (1600, 950) gives
  // no message, hence four in all.
  fake.MoveCursorOverOther(1500, 900);
  fake.ButtonUp(3);
  fake.MoveCursor(1600, 950);
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[1].message, WM_RBUTTONDOWN);
  EXPECT_EQ(msgs[2].message, WM_MOUSEMOVE);
  // 1500 - 103 = 1397, beyond the client width of 640; the value is passed on without being
  // clipped.
  EXPECT_EQ(GET_X_LPARAM(msgs[2].lParam), 1397);  // outside the client area
  EXPECT_EQ(msgs[3].message, WM_RBUTTONUP);
}

TEST_F(QueueTest, DoubleClicksComeFromTheClickCount) {
  fake.MoveCursor(150, 150);
  fake.ButtonDown(1, 1);
  fake.ButtonUp(1);
  fake.ButtonDown(1, 2);
  fake.ButtonUp(1);
  // Win32 knows no triple click, so a count of 3 starts over as a plain press.
  fake.ButtonDown(1, 3);
  fake.ButtonUp(1);
  // A count of 2 is taken at its word, although no first click of the middle button came before
  // it.
  fake.ButtonDown(2, 2);
  fake.ButtonUp(2);
  auto msgs = Drain();
  std::vector<UINT> ids;
  for (const MSG& m : msgs) ids.push_back(m.message);
  EXPECT_EQ(ids, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                    WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MBUTTONDBLCLK, WM_MBUTTONUP}));
}

TEST_F(QueueTest, WheelNotchesAre120WithDesktopCoordinates) {
  fake.MoveCursor(300, 400);
  fake.Wheel(1);
  fake.Wheel(-1);
  fake.Wheel(-2);
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(HIWORD(msgs[1].wParam), 120);
  // The notch sits in the high word, which reads as unsigned: -120 shows as 65536 - 120 = 65416.
  // It has to be cast to SHORT to get the sign back, as the next line does for two notches.
  EXPECT_EQ(HIWORD(msgs[2].wParam), 65416);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(msgs[3].wParam)), -240);
  // Unlike the button messages, the wheel carries desktop coordinates; a window has to convert
  // them itself, here to 300 - 103 = 197 and 400 - 122 = 278.
  EXPECT_EQ(GET_X_LPARAM(msgs[1].lParam), 300);
  EXPECT_EQ(GET_Y_LPARAM(msgs[1].lParam), 400);
  POINT p{300, 400};
  ScreenToClient(window, &p);
  EXPECT_EQ(p.x, 197);
  EXPECT_EQ(p.y, 278);
}

TEST_F(QueueTest, ActivationMinimiseRestoreAndMove) {
  fake.Minimize(native);
  fake.Restore(native);
  fake.MoveWindowTo(native, 303, 222);
  auto msgs = Drain();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const MSG& m : msgs) got.emplace_back(m.message, m.wParam);
  // The order counts: the size change comes before the change of activation, both on the way down
  // and on the way back.
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_SIZE, SIZE_MINIMIZED}, {WM_ACTIVATEAPP, 0}, {WM_SIZE, SIZE_RESTORED}, {WM_ACTIVATEAPP, 1}, {WM_MOVE, 0}};
  EXPECT_EQ(got, expected);
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(window, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  // The native move sets the client area's corner, while the placement gives the outer frame: 303
  // - 3 = 300 and 222 - 22 = 200.
  EXPECT_EQ(wp.rcNormalPosition.left, 300);
  EXPECT_EQ(wp.rcNormalPosition.top, 200);
}

TEST_F(QueueTest, TimerTicksOnlyWhenDueAndNothingElseWaits) {
  ASSERT_EQ(SetTimer(window, 100, 10, nullptr), 100u);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  // Two periods of 10 ms have passed, and the key comes in after the timer fell due. The key is
  // handed out first all the same, as a timer message waits until nothing else does.
  fake.AdvanceMs(25);
  fake.KeyDown('A');
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_KEYDOWN);
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 100u);
  // However late, one tick waits at a time.
  EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  // Another 10 ms make the next tick due; the period missed earlier is not made up.
  fake.AdvanceMs(10);
  EXPECT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_TRUE(KillTimer(window, 100));
  fake.AdvanceMs(100);
  EXPECT_FALSE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
}

int gTimerCalls = 0;
void CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++gTimerCalls; }

TEST_F(QueueTest, OnlyARealTimerProcedureIsCalled) {
  gTimerCalls = 0;
  SetTimer(window, 7, 5, &CountTimer);
  fake.AdvanceMs(5);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  DispatchMessageW(&msg);
  EXPECT_EQ(gTimerCalls, 1);
  // A posted timer message with a made-up procedure is not followed.
  PostMessageW(window, WM_TIMER, 7, static_cast<LPARAM>(0x1234));
  // On Win32 the lParam of WM_TIMER holds the procedure's address. Calling whatever a posted
  // message names would jump to 0x1234, so dispatch returns 0 and the count stays at 1.
  ASSERT_TRUE(PeekMessageW(&msg, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(DispatchMessageW(&msg), 0);
  EXPECT_EQ(gTimerCalls, 1);
}

TEST_F(QueueTest, DestroySendsDestroyAndDropsTheQueue) {
  fake.KeyDown('A');
  MSG msg;
  PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE);
  // With a key waiting and a timer running, destroying the window has two sources of later
  // messages to silence; the peek after 10 ms would show a tick of this 5 ms timer.
  SetTimer(window, 1, 5, nullptr);
  ASSERT_TRUE(DestroyWindow(window));
  ASSERT_GE(seen.size(), 1u);
  // SetUp emptied the list and nothing was dispatched since, so the first entry comes from
  // DestroyWindow itself.
  EXPECT_EQ(seen[0].message, WM_DESTROY);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(QueuedMessageCount(), 0);
  EXPECT_EQ(fake.WindowCount(), 0u);
  fake.AdvanceMs(10);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(DestroyWindow(window));  // a stale handle is harmless
}

TEST_F(QueueTest, PopupCoveringTheMonitorIsFullScreen) {
  // A new style takes effect with the SetWindowPos that follows and carries SWP_FRAMECHANGED. Full
  // screen is no style of its own: it follows from a popup without a caption that covers the
  // monitor.
  SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP));
  SetWindowPos(window, nullptr, 0, 0, 1920, 1080, SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  const auto* w = fake.Window(native);
  EXPECT_TRUE(w->desc.fullscreen);
  EXPECT_FALSE(w->desc.bordered);
  EXPECT_EQ(w->desc.width, 1920);
  SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION));
  SetWindowPos(window, HWND_NOTOPMOST(), 10, 10, 646, 505, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
  EXPECT_FALSE(w->desc.fullscreen);
  EXPECT_TRUE(w->desc.bordered);
  // Back in a frame, the native window is the client area again: 10 + 3 = 13, and 646 - 6 = 640.
  EXPECT_EQ(w->desc.x, 13);
  EXPECT_EQ(w->desc.width, 640);
}

TEST_F(QueueTest, WindowFromPointSeesOnlyOurClientAndFrame) {
  fake.MoveCursor(150, 150);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), window);
  // The same point as before, now covered by a window of another program, so the answer cannot
  // come from our rectangle alone.
  fake.MoveCursorOverOther(150, 150);
  EXPECT_EQ(WindowFromPoint(POINT{150, 150}), nullptr);
  // Outside the frame, which ends at 746 by 605; the cursor's position is still reported.
  fake.MoveCursor(1000, 900);
  EXPECT_EQ(WindowFromPoint(POINT{1000, 900}), nullptr);
  POINT p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 1000);
}

TEST_F(QueueTest, CaptureIsHeldAndReleased) {
  // SetCapture returns the window that held the capture before, and here there was none.
  EXPECT_EQ(SetCapture(window), nullptr);
  EXPECT_TRUE(fake.Captured());
  EXPECT_EQ(GetCapture(), window);
  ReleaseCapture();
  EXPECT_FALSE(fake.Captured());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(QueueTest, FindWindowNeedsClassAndExactCaption) {
  EXPECT_EQ(FindWindowW(u"TestWindow", u"Test"), window);
  // A null caption matches any, which leaves the class to decide.
  EXPECT_EQ(FindWindowW(u"TestWindow", nullptr), window);
  EXPECT_EQ(FindWindowW(u"OtherClass", u"Test"), nullptr);
  // Another caption (another language) is another game.
  EXPECT_EQ(FindWindowW(u"TestWindow", u"Test (de)"), nullptr);
}

TEST(DisplayTest, MonitorsInSystemOrderWithWorkAreas) {
  WindowTestDouble fake;
  fake.SetDisplays({WindowTestDouble::MakeDisplay(-1280, 0, 1280, 1024, false),
                    WindowTestDouble::MakeDisplay(0, 0, 1366, 768, true)});
  std::vector<MONITORINFO> infos;
  // The callback must be a plain function pointer, so the lambda captures nothing and the list
  // travels through the LPARAM.
  auto collect = [](HMONITOR m, HDC, RECT*, LPARAM data) -> BOOL {
    MONITORINFO info;
    if (!GetMonitorInfoW(m, &info)) return FALSE;
    reinterpret_cast<std::vector<MONITORINFO>*>(data)->push_back(info);
    return TRUE;
  };
  ASSERT_TRUE(EnumDisplayMonitors(nullptr, nullptr, collect, reinterpret_cast<LPARAM>(&infos)));
  ASSERT_EQ(infos.size(), 2u);
  // A monitor left of the primary one has negative coordinates; being listed first does not make
  // it primary.
  EXPECT_EQ(infos[0].rcMonitor.left, -1280);
  EXPECT_EQ(infos[0].dwFlags, 0u);
  EXPECT_EQ(infos[1].dwFlags, MONITORINFOF_PRIMARY);
  EXPECT_EQ(infos[1].rcWork.bottom, 728);
  MONITORINFO none;
  // A number that belongs to no monitor is refused.
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(7)), &none));
  DEVMODEW mode;
  ASSERT_TRUE(EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  // A null device name means the primary monitor, so the current mode is 1366 wide and not the
  // 1280 of the first one listed. Index 9 lies past the end of the modes, and FALSE is what ends a
  // caller's loop over them.
  EXPECT_EQ(mode.dmPelsWidth, 1366u);
  EXPECT_TRUE(EnumDisplaySettingsW(nullptr, 1, &mode));
  EXPECT_EQ(mode.dmPelsWidth, 1024u);
  EXPECT_FALSE(EnumDisplaySettingsW(nullptr, 9, &mode));
}

TEST(DisplayTest, NoBackendMeansNoMonitorsAndNoWindow) {
  WindowTestDouble fake;
  fake.SetFailInit(true);
  // The callback would go on for every monitor, so the FALSE below cannot come from the callback
  // stopping the enumeration.
  auto count = [](HMONITOR, HDC, RECT*, LPARAM) -> BOOL { return TRUE; };
  EXPECT_FALSE(EnumDisplayMonitors(nullptr, nullptr, count, 0));
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = u"Nowhere";
  RegisterClassExW(&wc);
  EXPECT_EQ(CreateWindowExW(0, u"Nowhere", u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
}

// An end signal becomes one close message for the window, through the queue like the close
// button's; a second signal while closing ends the process with that signal.
TEST_F(QueueTest, EndSignalClosesTheWindowOnceAndASecondOneEndsTheProcess) {
  InstallEndSignals();
  for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signo);
    // Each round needs a run that has had no signal yet; without the reset the second round's
    // signal would count as the second one and end the test process.
    ResetEndSignals();
    InstallEndSignals();
    ASSERT_EQ(raise(signo), 0);
    // raise returns after the handler has run, so the request can be seen at once, before any
    // pump.
    EXPECT_TRUE(EndRequestPending());
    std::vector<MSG> out = Drain();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_CLOSE);
    EXPECT_EQ(out[0].hwnd, window);
    EXPECT_TRUE(Drain().empty());
    // Handing out the close message takes the request, so it is not queued again.
    EXPECT_FALSE(EndRequestPending());
  }
  // The child inherits the state the last round left behind, a SIGINT already served, so this
  // SIGTERM is the second signal. That is why the check stands after the loop and before the
  // reset.
  EXPECT_EXIT(raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
  ResetEndSignals();
}

// Once the run is being torn down no pump is left to serve a request: any end signal ends
// the process at once, the first one too.
TEST_F(QueueTest, EndSignalDuringTeardownEndsTheProcessAtOnce) {
  for (int signo : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signo);
    // One child per signal, since none of them comes back from raise.
    EXPECT_EXIT(
        {
          ResetEndSignals();
          InstallEndSignals();
          EndAtOnceOnSignal();
          raise(signo);
        },
        ::testing::KilledBySignal(signo), "");
  }
  ResetEndSignals();
}

// A run whose main thread is too busy to get back to the pump still ends on a signal: once
// the grace is over, as on a second signal, with a line that says so.
TEST_F(QueueTest, EndSignalEndsARunTooBusyToServeIt) {
  // The exit with 0 is the way out when the grace does nothing, and it fails the check instead of
  // hanging the test. The expected text spells out the seconds, so it goes together with the
  // length of the grace.
  EXPECT_EXIT(
      {
        ResetEndSignals();
        InstallEndSignals();
        raise(SIGTERM);
        // Busy, never back at the pump; bounded, so that a run the grace misses ends too.
        const time_t until = time(nullptr) + 4 * kEndLoopGraceSeconds;
        while (time(nullptr) < until) {
        }
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "too busy to end within 3 s of the signal");
  ResetEndSignals();
}

// The pump that takes the request in time gives the teardown a grace of its own; a teardown
// that outlasts it ends too.
TEST_F(QueueTest, EndSignalGivesTheTeardownItsOwnGrace) {
  // With the 3 s and 5 s named in the expected texts: the pump takes the close at 2 s, one second
  // before the first grace ends. The sleep then reaches 5 s, where "closing; " proves that the
  // first grace no longer counts, and the teardown's own grace ends the process at about 7 s.
  EXPECT_EXIT(
      {
        ResetEndSignals();
        InstallEndSignals();
        raise(SIGINT);
        sleep(kEndLoopGraceSeconds - 1);
        if (Drain().size() != 1) std::exit(2);  // the close message
        sleep(kEndLoopGraceSeconds);            // past the first grace: the teardown's runs
        std::fputs("closing; ", stderr);
        const time_t until = time(nullptr) + 4 * kEndTeardownGraceSeconds;
        while (time(nullptr) < until) {
        }
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "^closing; .*did not finish closing within 5 s");
  ResetEndSignals();
}

// A message box's process group ends on the first end signal, whatever the run does with
// the request; once forgotten, a signal leaves it alone.
TEST_F(QueueTest, EndSignalKillsTheProcessGroupItWasGiven) {
  const auto sleeper = [] {
    const pid_t child = fork();
    if (child == 0) {
      // Parent and child both set the group, since either may run first after the fork; whichever
      // does, the group exists before its id is handed on.
      setpgid(0, 0);
      for (;;) pause();
    }
    setpgid(child, child);
    return child;
  };
  ResetEndSignals();
  InstallEndSignals();
  const pid_t box = sleeper();
  ASSERT_GT(box, 0);
  EndWithProcessGroup(box);
  ASSERT_EQ(raise(SIGTERM), 0);
  int status = 0;
  // Blocks until the child is gone. SIGKILL as the cause shows that the handler did it, as the
  // child was not sent the SIGTERM raised here.
  ASSERT_EQ(waitpid(box, &status, 0), box);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(EndRequested());

  ResetEndSignals();
  InstallEndSignals();
  const pid_t kept = sleeper();
  ASSERT_GT(kept, 0);
  EndWithProcessGroup(kept);
  // A group of 0 makes the layer forget the one it was given.
  EndWithProcessGroup(0);
  ASSERT_EQ(raise(SIGTERM), 0);
  // With WNOHANG, 0 means that the child is there and still running. It sleeps for ever, so the
  // test has to kill and reap it itself.
  EXPECT_EQ(waitpid(kept, &status, WNOHANG), 0);
  kill(kept, SIGKILL);
  waitpid(kept, &status, 0);
  ResetEndSignals();
}

// An exit handler takes no arguments, so what it needs of the fixture is passed through these
// globals.
WindowTestDouble* gLostFake = nullptr;
HWND gLostWindow = nullptr;
// Creating the window may have set the cursor already, so the check compares with the count at the
// loss.
int gCursorSetsAtLoss = 0;

void SayLost(const std::string& display) { std::fprintf(stderr, "lost %s; ", display.c_str()); }

// What the exit handlers' teardown does with the window system after the loss.
void TearDownAfterLoss() {
  // These calls are what an ordinary teardown would make. Their results and the double's counters
  // are printed together, since stderr is all that the parent can check.
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  ShowWindow(gLostWindow, SW_MINIMIZE);
  const BOOL destroyed = DestroyWindow(gLostWindow);
  const int box = MessageBoxW(nullptr, u"gone", u"Error", MB_OK | MB_ICONERROR);
  MSG msg;
  const BOOL message = PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
  std::fprintf(stderr,
               "destroyed %d, box %d, message %d, native windows %zu, minimised %d, boxes %zu, cursor sets %d\n",
               destroyed, box, message, gLostFake->WindowCount(), gLostFake->Window(gLostFake->LastWindow())->minimized,
               gLostFake->Boxes().size(), gLostFake->CursorSets() - gCursorSetsAtLoss);
}

// A broken connection ends the process with status 1 after the handler heard the display's
// name; the teardown that exit runs then gets its answers without the window system being
// reached: the native window stays as it was, no box is shown, no event is read.
TEST_F(QueueTest, LostWindowSystemEndsWithStatusOneAndIsNotReachedAgain) {
  // The close event queued before the loss is there to be found, so "message 0" means that it was
  // not read. Likewise "destroyed 1" beside "native windows 1" shows the handle given up on this
  // side while the double's window stays.
  EXPECT_EXIT(
      {
        gLostFake = &fake;
        gLostWindow = window;
        gCursorSetsAtLoss = fake.CursorSets();
        fake.Close(native);
        SetWindowSystemLostHandler(&SayLost);
        std::atexit(&TearDownAfterLoss);
        ReportWindowSystemLost(":7");
      },
      ::testing::ExitedWithCode(1),
      ::testing::AllOf(::testing::StartsWith("lost :7; "),
                       ::testing::HasSubstr("destroyed 1, box 0, message 0, native windows 1, minimised 0, boxes 0, "
                                            "cursor sets 0\n")));
  // The loss happened in the child's copy of the state; the test process goes on with its window
  // system.
  EXPECT_FALSE(WindowSystemLost());
}

// The teardown after a loss is no time to wait for a close: a signal then ends it at once.
TEST_F(QueueTest, EndSignalAfterALostWindowSystemEndsTheProcessAtOnce) {
  // The signal is raised inside the lost handler, and it is the first one of the run. For it to
  // kill, ending at once must be in force before the handler is called.
  EXPECT_EXIT(
      {
        ResetEndSignals();
        InstallEndSignals();
        SetWindowSystemLostHandler([](const std::string&) { raise(SIGTERM); });
        ReportWindowSystemLost(":7");
      },
      ::testing::KilledBySignal(SIGTERM), "");
  ResetEndSignals();
}

TEST_F(QueueTest, EndSignalIgnoredAtInstallationStaysIgnored) {
  ResetEndSignals();
  struct sigaction ignore {
  }, old{};
  // The way nohup starts a program: a hang-up ignored from outside must not close the game, so
  // installing the handlers leaves such a signal alone.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ASSERT_EQ(sigaction(SIGHUP, &ignore, &old), 0);
  InstallEndSignals();
  ASSERT_EQ(raise(SIGHUP), 0);
  EXPECT_FALSE(EndRequestPending());
  EXPECT_TRUE(Drain().empty());
  // The reset comes before the old action is put back, so that it cannot undo what the test
  // restores.
  ResetEndSignals();
  sigaction(SIGHUP, &old, nullptr);
}

TEST(MessageBoxTest, ShowsTextCaptionAndKind) {
  WindowTestDouble fake;
  EXPECT_EQ(MessageBoxW(nullptr, u"Failed to init", u"Error", MB_OK | MB_ICONERROR), IDOK);
  ASSERT_EQ(fake.Boxes().size(), 1u);
  EXPECT_EQ(fake.Boxes()[0].text, "Failed to init");
  EXPECT_EQ(fake.Boxes()[0].title, "Error");
  EXPECT_EQ(fake.Boxes()[0].kind, MessageBoxKind::Error);
  // The answer is the button's position counted from 0, so 1 picks the second button of Yes and
  // No.
  fake.SetMessageBoxAnswer(1);
  EXPECT_EQ(MessageBoxW(nullptr, u"Quit?", u"Q", MB_YESNO | MB_ICONQUESTION), IDNO);
}

// A box is as wide as its longest line: the text is wrapped to the display it shows on,
// every word kept, a path broken after a separator, and cut to the lines that fit.
TEST(MessageBoxTest, TextIsWrappedToFitItsDisplay) {
  const std::string passedOver =
      "The saves cannot be kept where this system keeps them: XDG_DATA_HOME (relative/path/that/is/not/absolute) "
      "is not an absolute path. They are kept in /home/player/.local/share/Tallmoor/HarborWatch2/ instead.";
  // 611 characters without a single blank (1 + 300 + 1 + 300 + 9), so breaking at blanks alone
  // cannot make it fit.
  const std::string path = "/" + std::string(300, 'a') + "/" + std::string(300, 'b') + "/data.dat";
  const struct {
    const char* what;
    int width, height;
    std::string text;
  } cases[] = {
      {"XDG_DATA_HOME on 1024 x 768", 1024, 768, passedOver},
      {"the same on 640 x 480", 640, 480, passedOver},
      {"a long path on 800 x 600", 800, 600, "The game's data file " + path + " cannot be used: it is empty"},
      {"own lines kept", 1920, 1080, "first line\nsecond line\n\nfourth"},
      {"a hundred lines on 1024 x 768", 1024, 768,
       [] {
         std::string t;
         for (int i = 0; i < 100; ++i) t += "line " + std::to_string(i) + "\n";
         return t;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowTestDouble fake(c.width, c.height);
    const std::u16string text = detail::ToUtf16(c.text);
    EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), u"HarborWatch2", MB_OK | MB_ICONWARNING), IDOK);
    ASSERT_EQ(fake.Boxes().size(), 1u);
    const std::string& shown = fake.Boxes()[0].text;
    std::vector<std::string> lines;
    // Splits at each line break and keeps empty lines, since they take up height too; the piece
    // after the last break is added before the loop ends.
    for (size_t start = 0;;) {
      const size_t end = shown.find('\n', start);
      lines.push_back(shown.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    for (const std::string& line : lines)
      EXPECT_LE(static_cast<int>(line.size()) * kBoxCharWidth + kBoxMarginWidth, c.width) << line;
    // The box needs its margins besides the lines, and both the width and the height must stay
    // within the display of this case.
    EXPECT_LE(static_cast<int>(lines.size()) * kBoxLineHeight + kBoxMarginHeight, c.height);
    if (lines.back() == "...") continue;  // cut: the log and stderr have the whole text
    // Nothing lost: the lines joined again are the text, a break standing for a blank or
    // for nothing inside a word.
    std::string joined, original;
    // Blanks and breaks are left out on both sides, so a break in place of a blank and a break
    // inside a path both compare equal, while a lost or doubled letter does not.
    for (char ch : c.text) original += ch == '\n' || ch == ' ' ? "" : std::string(1, ch);
    for (char ch : shown) joined += ch == '\n' || ch == ' ' ? "" : std::string(1, ch);
    EXPECT_EQ(joined, original);
    // Wrapping may add breaks but must not join lines that the text kept apart.
    EXPECT_GE(std::count(shown.begin(), shown.end(), '\n'), std::count(c.text.begin(), c.text.end(), '\n'));
  }
}

}  // namespace
