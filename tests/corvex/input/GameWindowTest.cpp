/*
 * Drives a game window through a fake window system and checks what reaches the game. The test
 * double queues messages, Update on the window takes them out, and a recording host and input
 * listener write what they receive into one shared journal, so the order between host events and
 * input events can be compared too. Most cases drain the queue, clear the journal, act on the
 * double and compare the strings. Others cover refused closes, failed creation, display
 * enumeration and a second process started with the same caption.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "corvex/app/Application.h"
#include "corvex/framework/GameWindow.h"
#include "corvex/input/InputWin32.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Keys.h"
#include "platform/win32/Message.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Window.h"

using namespace win32;

namespace {

using Journal = std::vector<std::string>;

// Stands in for the game behind the window. Activation and mode switches go into the journal,
// while frames are only counted, because a line per frame would drown the entries the tests
// compare.
class Host final : public framework::GameWindowHost {
 public:
  explicit Host(Journal* journal) : mJournal(journal) {}
  void OnActivate() override { mJournal->push_back("activate"); }
  void OnDeactivate() override { mJournal->push_back("deactivate"); }
  CXResultEnum SwitchScreenMode() override {
    mJournal->push_back("switch");
    return CX_OK;
  }
  CXResultEnum Frame(float) override {
    ++frames;
    return CX_OK;
  }
  int frames = 0;

 private:
  Journal* mJournal;
};

// Turns input callbacks into text such as "down 100,50 3" (event, point, button). It shares the
// journal with Host, so one comparison covers the order of both. Coordinates are cast to int,
// which drops any fraction.
class Listener : public input::InputListener {
 public:
  explicit Listener(Journal* journal) : mJournal(journal) {}
  CXResultEnum OnMouseDown(const input::MousePoint& p, int b) override { return Add("down", p, b); }
  CXResultEnum OnMouseUp(const input::MousePoint& p, int b) override { return Add("up", p, b); }
  CXResultEnum OnDoubleClick(const input::MousePoint& p, int b) override { return Add("dbl", p, b); }
  CXResultEnum OnMouseMove(const input::MousePoint& p) override { return Add("move", p, -1); }
  CXResultEnum OnMouseDrag(const input::MousePoint& p) override { return Add("drag", p, -1); }
  CXResultEnum OnMouseWheel(const input::MousePoint& p, uint16_t a) override { return Add("wheel", p, a); }
  CXResultEnum OnMouseLeave(const input::MousePoint& p) override { return Add("leave", p, -1); }
  CXResultEnum OnKeyDown(int key) override {
    mJournal->push_back("key " + std::to_string(key));
    return CX_OK;
  }
  CXResultEnum OnKeyUp(int key) override {
    mJournal->push_back("keyup " + std::to_string(key));
    return CX_OK;
  }

 private:
  CXResultEnum Add(const char* what, const input::MousePoint& p, int n) {
    std::string s =
        std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    // Callers without a button or amount pass -1, so a 0 would still be printed. Wheel amounts
    // arrive as uint16_t and therefore can't be mistaken for "no number": one notch back, -120,
    // prints as 65536 - 120 = 65416.
    if (n >= 0) s += " " + std::to_string(n);
    mJournal->push_back(s);
    return CX_OK;
  }
  Journal* mJournal;
};

class RefusingWindow : public framework::GameWindow {
 public:
  using framework::GameWindow::GameWindow;
  bool CanClose() override { return false; }
};

// The process id and test name keep captions apart, so tests running side by side don't count as a
// second start of each other; SecondInstanceTest shows what an equal caption does. The char by
// char widening to UTF-16 is right for ASCII names only.
std::u16string UniqueCaption(const char* name) {
  std::string s = std::string("Harbor ") + name + " " + std::to_string(getpid());
  return std::u16string(s.begin(), s.end());
}

class GameWindowTest : public ::testing::Test {
 protected:
  // The host is set before the window exists, so it hears events from the first pass on. Creation
  // leaves messages behind; they are run off and the journal is cleared last, so that a test's
  // journal holds nothing but its own events.
  void SetUp() override {
    framework::SetGameWindowHost(&host);
    // A framed window whose client area is at (103, 122) on the desktop.
    ASSERT_EQ(window.Create(100, 100, 806, 625, 800, 600, true,
                            UniqueCaption(::testing::UnitTest::GetInstance()->current_test_info()->name())),
              CX_OK);
    ASSERT_TRUE(window.IsCreated());
    native = fake.LastWindow();
    Passes();
    journal.clear();
  }
  // The host pointer is global and points into this fixture, so it is withdrawn before the members
  // are destroyed. ReleaseAll gives up the single-instance claims, which would otherwise outlive
  // the test in this process.
  void TearDown() override {
    framework::SetGameWindowHost(nullptr);
    SingleInstance::ReleaseAll();
  }

  // Runs passes of the window task until nothing waits (or n passes).
  void Passes(int n = 100) {
    // The limit keeps a test from hanging if the queue never empties. With an empty queue no
    // Update runs at all, which is why Tick calls Update itself.
    for (int i = 0; i < n && QueuedMessageCount() > 0; ++i) window.Update(0.016f);
  }
  // One timer tick of leave detection.
  void Tick() {
    fake.AdvanceMs(10);
    window.Update(0.016f);
  }

  // Declaration order matters: the journal comes before the two recorders that keep its address,
  // and the window comes after the input object it is given. Destruction runs the other way, so
  // the window goes while its input, host and window system still exist.
  WindowTestDouble fake;
  Journal journal;
  Host host{&journal};
  Listener listener{&journal};
  input::ScaleOffsetConverter converter;
  input::InputWin32 input{&listener, &converter};
  framework::GameWindow window{&input, false, false, true};
  uint32_t native = 0;
};

TEST_F(GameWindowTest, AltEnterTable) {
  struct Row {
    const char* name;
    void (*script)(WindowTestDouble&, uint32_t);
    bool switches;
  };
  // Rows run one after another on the same window, so each must leave the keys released. The last
  // row loses the Alt key-up to another application, and the Return that follows must count as a
  // plain one.
  const Row rows[] = {
      {"plain Return", [](WindowTestDouble& f, uint32_t) { f.KeyDown(VK_RETURN); }, false},
      {"Alt then Return",
       [](WindowTestDouble& f, uint32_t) {
         f.KeyDown(VK_LMENU);
         f.KeyDown(VK_RETURN);
       },
       true},
      {"Alt released first",
       [](WindowTestDouble& f, uint32_t) {
         f.KeyDown(VK_LMENU);
         f.KeyUp(VK_LMENU);
         f.KeyDown(VK_RETURN);
       },
       false},
      {"stale Alt after Alt+Tab",
       [](WindowTestDouble& f, uint32_t w) {
         f.KeyDown(VK_LMENU);
         f.LoseFocus();
         f.KeyUp(VK_LMENU);  // goes to the other application
         f.FocusWindow(w);
         f.KeyDown(VK_RETURN);
       },
       false},
  };
  for (const Row& row : rows) {
    journal.clear();
    row.script(fake, native);
    Passes();
    int switches = 0, returns = 0;
    for (const std::string& e : journal) {
      // Adds 1 for a match and 0 otherwise. The two counts exclude each other: a Return that
      // switches the mode must not reach the listener as key 271, and one that doesn't switch must
      // reach it once.
      switches += e == "switch";
      returns += e == "key 271";
    }
    EXPECT_EQ(switches, row.switches ? 1 : 0) << row.name;
    EXPECT_EQ(returns, row.switches ? 0 : 1) << row.name;
    // Matters for switching rows only: Alt is still down in the double at this point, yet the
    // switch must have cleared the window's own flag.
    EXPECT_FALSE(window.IsAltHeld() && row.switches) << row.name;
    // Releases both keys for the next row, even where the script has already done so. Otherwise a
    // held Alt would turn the next plain Return into a switch.
    fake.KeyUp(VK_RETURN);
    fake.KeyUp(VK_LMENU);
    Passes();
  }
}

// Each guard on its own: the flag goes with the focus, and a flag left by a lost Alt
// key-up does not turn a Return without Alt into a switch.
TEST_F(GameWindowTest, AStaleAltFlagNeverSwitches) {
  fake.KeyDown(VK_LMENU);
  Passes();
  ASSERT_TRUE(window.IsAltHeld());
  fake.LoseFocus();
  Passes();
  EXPECT_FALSE(window.IsAltHeld());
  fake.KeyUp(VK_LMENU);
  fake.FocusWindow(native);
  Passes();

  // SendMessageW runs the window procedure at once, without the queue, so the flag can be checked
  // on the next line. The double's keyboard doesn't learn of this Alt, so the Return below arrives
  // without the Alt bit while the window's flag is still set.
  SendMessageW(window.GetHandle(), WM_SYSKEYDOWN, VK_MENU, 1 | KF_ALTDOWN_BIT);  // its key-up never comes
  ASSERT_TRUE(window.IsAltHeld());
  journal.clear();
  fake.KeyDown(VK_RETURN);
  Passes();
  EXPECT_EQ(journal, (Journal{"key 271"}));
  EXPECT_FALSE(window.IsScreenModeSwitchRequested());
}

TEST_F(GameWindowTest, SwitchPassDrawsNoFrame) {
  fake.KeyDown(VK_LMENU);
  fake.KeyDown(VK_RETURN);
  // The counts rely on one Update taking one queued message: the first takes Alt, the second
  // Return. The frame count is read between them, so it isolates the switching pass, and the third
  // Update shows that drawing resumes.
  window.Update(0.016f);  // Alt: a key event with no engine code
  const int before = host.frames;
  window.Update(0.016f);  // Return: the switch instead of a frame
  EXPECT_EQ(host.frames, before);
  ASSERT_EQ(journal, (Journal{"key 0", "switch"}));
  window.Update(0.016f);
  EXPECT_EQ(host.frames, before + 1);
}

TEST_F(GameWindowTest, CloseStopsThenDestroysInTheNextPass) {
  // Closing takes two passes. After the first the window is stopped but still exists in the window
  // system; the second destroys it. Only then is it finished, and further updates leave the frame
  // count alone.
  fake.Close(native);
  window.Update(0.016f);
  EXPECT_TRUE(window.IsStopped());
  EXPECT_TRUE(window.IsCloseRequested());
  EXPECT_FALSE(window.IsFinished());
  EXPECT_EQ(fake.WindowCount(), 1u);
  window.Update(0.016f);
  EXPECT_TRUE(window.IsDestroyed());
  EXPECT_TRUE(window.IsFinished());
  EXPECT_EQ(fake.WindowCount(), 0u);
  // A finished window without children does nothing more.
  const int frames = host.frames;
  window.Update(0.016f);
  EXPECT_EQ(host.frames, frames);
}

TEST(GameWindowCloseTest, RefusedCloseKeepsTheWindow) {
  WindowTestDouble fake;
  RefusingWindow window(nullptr, false, false, true);
  ASSERT_EQ(window.Create(0, 0, 200, 200, 194, 175, true, UniqueCaption("refuse")), CX_OK);
  fake.Close(fake.LastWindow());
  // Five passes are more than the two an accepted close needs, so a delayed destruction would show
  // up here.
  for (int i = 0; i < 5; ++i) window.Update(0.016f);
  EXPECT_FALSE(window.IsCloseRequested());
  EXPECT_EQ(fake.WindowCount(), 1u);
  SingleInstance::ReleaseAll();
}

TEST_F(GameWindowTest, InsideOutsideInsideGivesOneMoveAndOneLeave) {
  // Client points are desktop points minus the client origin (103, 122): 203 - 103 = 100 and 222 -
  // 122 = 100, inside the 800 x 600 area. The point (1500, 1000) becomes (1397, 878), outside it.
  // Leaving is found by the timed ticks, and the second tick proves that it isn't reported twice.
  fake.MoveCursor(203, 222);
  Passes();
  Tick();
  EXPECT_TRUE(window.IsCursorInside());
  journal.clear();
  fake.MoveCursorOverOther(1500, 1000);
  Passes();
  Tick();
  Tick();
  EXPECT_EQ(journal, (Journal{"move 1397,878", "leave 1397,878"}));
  journal.clear();
  fake.MoveCursor(303, 322);
  Passes();
  Tick();
  Tick();
  EXPECT_EQ(journal, (Journal{"move 200,200"}));  // the motion itself, no leave sequence
  EXPECT_TRUE(window.IsCursorInside());
}

TEST_F(GameWindowTest, MinimiseDeactivatesAndReleasesCaptureRestoreActivates) {
  // Capture is taken first so that its release on minimising can be seen. The journal is compared
  // whole, so a second "deactivate" from the same change would fail the test.
  SetCapture(window.GetHandle());
  fake.Minimize(native);
  Passes();
  EXPECT_EQ(journal, (Journal{"deactivate"}));
  EXPECT_FALSE(window.IsActive());
  EXPECT_EQ(window.IsMinimized(), 1);
  EXPECT_FALSE(fake.Captured());
  journal.clear();
  fake.Restore(native);
  Passes();
  EXPECT_EQ(journal, (Journal{"activate"}));
  EXPECT_TRUE(window.IsActive());
}

TEST_F(GameWindowTest, DisabledWindowStaysMinimised) {
  fake.Minimize(native);
  Passes();
  // The disable message goes straight to the window procedure, so it is in effect before the
  // restore is queued. Both the window's own flag and the window system's state must end up
  // minimised.
  SendMessageW(window.GetHandle(), WM_ENABLE, FALSE, 0);
  fake.Restore(native);
  Passes();
  EXPECT_EQ(window.IsMinimized(), 1);
  EXPECT_TRUE(fake.Window(native)->minimized);
}

TEST_F(GameWindowTest, MouseButtonsWheelAndTheIgnoredMiddleButton) {
  // Halves every client point: the pointer at (303, 222) is client (200, 100) and is reported as
  // (100, 50). Button 2 is pressed and released but must leave no line, while button 3 does.
  converter.Set(0.5f, 0.5f, 0.0f, 0.0f);
  fake.MoveCursor(303, 222);
  fake.ButtonDown(2);
  fake.ButtonUp(2);
  fake.ButtonDown(3);
  fake.ButtonUp(3);
  fake.Wheel(-1);
  Passes();
  // The wheel point is the pointer's client position, like every other mouse event.
  EXPECT_EQ(journal, (Journal{"move 100,50", "down 100,50 3", "up 100,50 3", "wheel 100,50 65416"}));
}

TEST_F(GameWindowTest, ReleaseOutsideEndsTheDrag) {
  // The button stays down while the pointer goes over another window, so the listener must still
  // get the drag and the release at (1397, 878). The last motion has to be a "move"; a "drag"
  // there would mean that the release was lost.
  fake.MoveCursor(203, 222);
  fake.ButtonDown(1);
  fake.MoveCursorOverOther(1500, 1000);
  fake.ButtonUp(1);
  fake.MoveCursor(303, 322);
  Passes();
  EXPECT_EQ(journal, (Journal{"move 100,100", "down 100,100 1", "drag 1397,878", "up 1397,878 1", "move 200,200"}));
  EXPECT_EQ(input.GetButtonState(1), 0);
}

TEST_F(GameWindowTest, MovingTheWindowStoresItsPosition) {
  // The double moves the client area, while GetX and GetY give the outer frame. The frame is 3
  // wide at the left and 22 high at the top, so 403 - 3 = 400 and 322 - 22 = 300.
  fake.MoveWindowTo(native, 403, 322);
  Passes();
  EXPECT_EQ(window.GetX(), 400);
  EXPECT_EQ(window.GetY(), 300);
}

TEST_F(GameWindowTest, AWindowResizedFromOutsideTakesItsSizeBackAndThePointerFollowsThePicture) {
  // A click at a pixel of the window (its client area is at (103, 122) on the desktop) and
  // the point the listener heard.
  auto clickAt = [&](int x, int y, int button) {
    journal.clear();
    fake.MoveCursor(103 + x, 122 + y);
    fake.ButtonDown(button);
    fake.ButtonUp(button);
    Passes();
    return journal;
  };
  auto heard = [](const char* p, int button) {
    const std::string b = std::to_string(button);
    return Journal{std::string("move ") + p, std::string("down ") + p + " " + b, std::string("up ") + p + " " + b};
  };
  // The picture is stretched over whatever size the window has, so a point of it is the same
  // fraction of the window: the pixel (450, 300) of a 900 x 600 window shows client (400, 300).
  fake.ResizeWindow(native, 900, 600);
  // The click is made while the window is still 900 wide: 450 * 800 / 900 = 400, and the height is
  // unchanged. Its passes also handle the resize, so the size checks have to come after it.
  EXPECT_EQ(clickAt(450, 300, 1), heard("400,300", 1));
  EXPECT_EQ(fake.Window(native)->desc.width, 800);  // the window has no sizing border
  EXPECT_EQ(fake.Window(native)->desc.height, 600);
  EXPECT_EQ(clickAt(400, 300, 1), heard("400,300", 1));

  // A window system that keeps its size: asked back once, then the pointer keeps following.
  fake.SetKeepOutsideSize(true);
  fake.ResizeWindow(native, 400, 300);
  fake.ResizeWindow(native, 400, 300);
  // The window now stays at 400 x 300, half the picture each way, so (100, 75) is heard as (200,
  // 150).
  EXPECT_EQ(clickAt(100, 75, 3), heard("200,150", 3));
  EXPECT_EQ(fake.Window(native)->desc.width, 400);
  // A switch of our own gives the window its size again, and the pointer its plain mapping.
  fake.SetKeepOutsideSize(false);
  EXPECT_EQ(window.SwitchWindowMode(1000, 700, true), CX_OK);
  EXPECT_EQ(clickAt(100, 75, 1), heard("100,75", 1));
}

TEST_F(GameWindowTest, SwitchingModesRestylesTheWindow) {
  EXPECT_EQ(window.SwitchWindowMode(1920, 1080, false), CX_OK);
  // The pointer is read again after the switch back, which works because a mode change restyles
  // the same native window and doesn't create a new one.
  const auto* w = fake.Window(native);
  EXPECT_TRUE(w->desc.fullscreen);
  EXPECT_EQ(w->desc.width, 1920);
  EXPECT_EQ(window.GetClientWidth(), 1920);
  EXPECT_FALSE(window.IsWindowed());
  // Windowed sizes include the frame, which takes 806 - 800 = 6 across and 625 - 600 = 25 down.
  // FrameSize adds the same amounts: 1366 + 6 = 1372 and 768 + 25 = 793.
  EXPECT_EQ(window.SetWindowedSize(806, 625), CX_OK);
  EXPECT_EQ(window.SwitchWindowMode(806, 625, true), CX_OK);
  EXPECT_FALSE(w->desc.fullscreen);
  EXPECT_TRUE(w->desc.bordered);
  EXPECT_EQ(w->desc.x, 103);
  EXPECT_EQ(window.GetClientWidth(), 800);
  EXPECT_EQ(window.GetWidth(), 806);
  int fw = 0, fh = 0;
  app::WindowWin32::FrameSize(1366, 768, &fw, &fh);
  EXPECT_EQ(fw, 1372);
  EXPECT_EQ(fh, 793);
}

TEST(DisplayModesTest, EnumeratesEveryMonitor) {
  WindowTestDouble fake;
  // The first display keeps the default last argument and has a work area 768 - 728 = 40 shorter
  // than the screen. The second passes 0, so its work area is the full height. An index past the
  // end gives null.
  fake.SetDisplays({WindowTestDouble::MakeDisplay(0, 0, 1366, 768, true),
                    WindowTestDouble::MakeDisplay(1366, 0, 1280, 1024, false, 0)});
  app::DisplayModes modes;
  ASSERT_TRUE(modes.Enumerate());
  ASSERT_EQ(modes.GetCount(), 2u);
  EXPECT_TRUE(modes.Get(0)->primary);
  EXPECT_EQ(modes.Get(0)->workHeight, 728);
  EXPECT_EQ(modes.Get(1)->left, 1366);
  EXPECT_EQ(modes.Get(1)->workHeight, 1024);
  EXPECT_EQ(modes.Get(2), nullptr);
}

TEST(CreateTest, FailingCreationReturnsOne) {
  WindowTestDouble fake;
  fake.SetFailCreate(true);
  framework::GameWindow window(nullptr, false, false, true);
  // A failed creation must leave no handle behind, and CX_FAIL sets it apart from a refused second
  // start, which returns CX_OK without a window.
  EXPECT_EQ(window.Create(0, 0, 100, 100, 94, 75, true, UniqueCaption("fail")), CX_FAIL);
  EXPECT_FALSE(window.IsCreated());
  EXPECT_EQ(window.GetHandle(), nullptr);
  SingleInstance::ReleaseAll();
}

app::Application* MakeApplication() { return new app::Application(); }

TEST(SecondInstanceTest, SecondStartIsRefusedAndRestoresTheFirst) {
  // A writable array, because mkdtemp replaces the X characters in place. The fresh folder becomes
  // the per-user data folder before the first window is created, so both processes meet there and
  // no earlier run interferes.
  char folder[] = "/tmp/corvex-second-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  setenv("XDG_DATA_HOME", folder, 1);
  WindowTestDouble fake;
  framework::GameWindow first(nullptr, false, false, true);
  ASSERT_EQ(first.Create(0, 0, 300, 200, 294, 175, true, u"HarborWatch"), CX_OK);
  const uint32_t native = fake.LastWindow();
  // Minimised on purpose, so that the restore asked for by the second start leaves a visible
  // trace.
  fake.Minimize(native);
  const pid_t pid = fork();
  if (pid == 0) {
    // A new start on the same per-user folder: its own window system and application.
    SingleInstance::ReleaseAll();
    WindowTestDouble childFake;
    app::Application::SetFactory(&MakeApplication);
    app::Application* application = app::Application::Instance();
    framework::GameWindow second(nullptr, false, false, true);
    const CXResultEnum r = second.Create(0, 0, 300, 200, 294, 175, true, u"HarborWatch");
    // A refused start isn't an error: Create returns CX_OK but makes no window, marks the process
    // as a second instance and stops the application. Test assertions in the child wouldn't reach
    // the parent, so the result is folded into the exit code.
    const bool ok = r == CX_OK && !second.IsCreated() && second.GetHandle() == nullptr && app::IsSecondInstance() &&
                    application != nullptr && application->IsStopped() && childFake.WindowCount() == 0;
    // _exit skips destructors and exit handlers, so the child doesn't tear down the copies of the
    // parent's objects it got from fork or go on running tests.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(app::IsSecondInstance());
  // The request comes from another process, so it is polled for: up to 50 passes with 2 ms between
  // them, about 100 ms in all. The loop ends at the first restore.
  for (int i = 0; i < 50 && fake.Window(native)->restores == 0; ++i) {
    first.Update(0.016f);
    if (fake.Window(native)->restores == 0) usleep(2000);
  }
  EXPECT_EQ(fake.Window(native)->restores, 1);
  EXPECT_FALSE(fake.Window(native)->minimized);
  SingleInstance::ReleaseAll();
  rmdir(folder);
}

}  // namespace
