/*
 * Checks how SDL keys map to virtual keys, and how a game started twice is told apart by window
 * class, caption and user data folder. The instance tests share one setting, the XDG_DATA_HOME
 * variable, which points at a fresh temporary folder for each test. InChild forks to play the
 * second start: the child drops the claim it inherited, makes its own, and reports through its
 * exit code which step went wrong. A restore request sent by the child takes effect once the
 * parent polls or pumps messages, so the parent loops for a bounded time.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/Keys.h"
#include "platform/win32/Message.h"
#include "platform/win32/SingleInstance.h"
#include "platform/win32/Window.h"

using namespace win32;

namespace {

TEST(SdlKeyMapTest, KeysGiveTheirVirtualKeys) {
  struct Case {
    int keycode;
    int scancode;
    int vk;
  };
  // Both codes matter: the scancode gives the position when the keycode is no Latin key, so 0x0444
  // with SDL_SCANCODE_A expects 'A'. An expected 0 means that the key has no virtual key.
  const Case cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 'A'},
      {SDLK_z, SDL_SCANCODE_Z, 'Z'},
      {SDLK_0, SDL_SCANCODE_0, '0'},
      {SDLK_9, SDL_SCANCODE_9, '9'},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, VK_RETURN},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, VK_RETURN},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, VK_NUMPAD0},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, VK_NUMPAD9},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
      {SDLK_F1, SDL_SCANCODE_F1, VK_F1},
      {SDLK_F15, SDL_SCANCODE_F15, VK_F15},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, VK_LSHIFT},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, VK_RCONTROL},
      {SDLK_LALT, SDL_SCANCODE_LALT, VK_LMENU},
      {SDLK_LGUI, SDL_SCANCODE_LGUI, VK_LWIN},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, VK_PRIOR},
      {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, VK_OEM_1},
      {SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
      // A letter of another layout keeps the key's position.
      {0x0444, SDL_SCANCODE_A, 'A'},
      {SDLK_KP_EQUALS, SDL_SCANCODE_KP_EQUALS, 0},
      {SDLK_MODE, SDL_SCANCODE_MODE, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromSdl(c.keycode, c.scancode), c.vk) << c.keycode;
  // Left and right codes fold into the generic one; a code without sides comes back unchanged.
  EXPECT_EQ(GenericVirtualKey(VK_RSHIFT), VK_SHIFT);
  EXPECT_EQ(GenericVirtualKey(VK_LCONTROL), VK_CONTROL);
  EXPECT_EQ(GenericVirtualKey(VK_RMENU), VK_MENU);
  EXPECT_EQ(GenericVirtualKey('A'), 'A');
}

// The callback is a plain function with nothing passed for its state, so the count is a global
// that SetUp sets back to 0.
int gRestores = 0;
void CountRestore(const std::u16string&, const std::u16string&) { ++gRestores; }

// Runs body in a child process; returns its exit code.
template <typename F>
int InChild(F body) {
  const pid_t pid = fork();
  // The child is a copy of the test process, so its setenv calls do not reach the parent, and
  // neither would a failed EXPECT; that is why bodies return codes. _exit keeps the child from
  // running the test program's exit handlers and flushing its copied stdio buffers.
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that a signal ended gives 99, apart from the 0, 1 and 2 that the bodies return.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, since mkdtemp puts the chosen name in place of the X characters.
    char folder[] = "/tmp/corvex-instance-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dataHome = folder;
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    gRestores = 0;
  }
  void TearDown() override {
    // The claim outlives the fixture object, so it has to be given up here or the next test would
    // start with it.
    SingleInstance::ReleaseAll();
    // rmdir takes an empty folder only, so a test that puts something in it must remove that
    // itself.
    rmdir(dataHome.c_str());
  }
  std::string dataHome;
};

TEST_F(InstanceTest, SecondStartIsRefusedAndAsksTheFirstToRestore) {
  ASSERT_EQ(SingleInstance::ClaimName(u"ApplicationWindow", u"Harbor"), SingleInstance::Claim::First);
  const int child = InChild([] {
    SingleInstance::ReleaseAll();  // the child's copy of the claim is not its own start
    if (SingleInstance::ClaimName(u"ApplicationWindow", u"Harbor") != SingleInstance::Claim::Other) return 1;
    return SingleInstance::RequestRestore(u"ApplicationWindow", u"Harbor") ? 0 : 2;
  });
  EXPECT_EQ(child, 0);
  // The child has ended by now, so its request is already sent; up to 50 rounds with 2 ms pauses,
  // about 100 ms, are given for it to be read.
  for (int i = 0; i < 50 && gRestores == 0; ++i) {
    SingleInstance::Poll(&CountRestore);
    if (gRestores == 0) usleep(2000);
  }
  EXPECT_EQ(gRestores, 1);
}

TEST_F(InstanceTest, OtherCaptionOrOtherUserFolderIsAnotherGame) {
  ASSERT_EQ(SingleInstance::ClaimName(u"ApplicationWindow", u"Harbor"), SingleInstance::Claim::First);
  // This folder is named but never created by the test. The child ends up holding two claims at
  // once, one per name, while the parent still holds its own.
  const std::string other = dataHome + "-other";
  const int child = InChild([&other] {
    SingleInstance::ReleaseAll();
    if (SingleInstance::ClaimName(u"ApplicationWindow", u"Hafen") != SingleInstance::Claim::First) return 1;
    setenv("XDG_DATA_HOME", other.c_str(), 1);
    if (SingleInstance::ClaimName(u"ApplicationWindow", u"Harbor") != SingleInstance::Claim::First) return 2;
    return 0;
  });
  EXPECT_EQ(child, 0);
}

TEST_F(InstanceTest, EverySpellingOfTheUserFolderIsTheSameGame) {
  const std::string link = dataHome + "-link";
  const std::string sub = dataHome + "/sub";
  ASSERT_EQ(symlink(dataHome.c_str(), link.c_str()), 0);
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  ASSERT_EQ(SingleInstance::ClaimName(u"ApplicationWindow", u"Harbor"), SingleInstance::Claim::First);
  // The link shares no spelling with the folder, so comparing cleaned-up text would not do: the
  // path has to be resolved. For the same reason the link and the subfolder of "/sub/.." exist
  // before the first claim.
  const std::string spellings[] = {dataHome + "/", dataHome + "//", link, link + "/", sub + "/..", dataHome + "/./"};
  for (const std::string& spelt : spellings) {
    SCOPED_TRACE(spelt);
    const int child = InChild([&spelt] {
      SingleInstance::ReleaseAll();
      setenv("XDG_DATA_HOME", spelt.c_str(), 1);
      return SingleInstance::ClaimName(u"ApplicationWindow", u"Harbor") == SingleInstance::Claim::Other ? 0 : 1;
    });
    EXPECT_EQ(child, 0);
  }
  // The link lies beside the folder, where TearDown does not look, and the subfolder would keep
  // its rmdir from working.
  unlink(link.c_str());
  rmdir(sub.c_str());
}

TEST_F(InstanceTest, NameDependsOnClassCaptionAndFolder) {
  const std::string a = SingleInstance::SocketName(u"ApplicationWindow", u"Harbor");
  EXPECT_NE(a, SingleInstance::SocketName(u"ApplicationWindow", u"Hafen"));
  EXPECT_NE(a, SingleInstance::SocketName(u"OtherWindow", u"Harbor"));
  setenv("XDG_DATA_HOME", "/elsewhere", 1);
  EXPECT_NE(a, SingleInstance::SocketName(u"ApplicationWindow", u"Harbor"));
  EXPECT_LT(a.size(), 100u);
}

// A data home passed over for the one under the home names that folder's game: two starts
// that keep their saves in one folder are one instance.
TEST_F(InstanceTest, APassedOverDataHomeNamesTheGameOfTheHomeOne) {
  const std::string file = dataHome + "/a-file";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  unsetenv("XDG_DATA_HOME");
  // With the variable unset, this is the name for the folder under the home, the reference for the
  // three values below: a plain file, a relative path, and a path that runs through a file.
  const std::string home = SingleInstance::SocketName(u"ApplicationWindow", u"Harbor");
  for (const std::string& passedOver : {file, std::string("relative/share"), file + "/below"}) {
    setenv("XDG_DATA_HOME", passedOver.c_str(), 1);
    EXPECT_EQ(SingleInstance::SocketName(u"ApplicationWindow", u"Harbor"), home) << passedOver;
  }
  // A usable folder must give another name again, or the equalities above could come from the
  // variable being ignored.
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  EXPECT_NE(SingleInstance::SocketName(u"ApplicationWindow", u"Harbor"), home);
  std::remove(file.c_str());
}

LRESULT PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(InstanceTest, FindWindowReachesTheRunningInstanceWhichRestores) {
  WindowTestDouble fake;
  WNDCLASSEXW wc;
  wc.lpfnWndProc = &PlainProc;
  wc.lpszClassName = u"ApplicationWindow";
  RegisterClassExW(&wc);
  ASSERT_EQ(FindWindowW(u"ApplicationWindow", u"Harbor"), nullptr);  // this process is now the one
  HWND window = CreateWindowExW(0, u"ApplicationWindow", u"Harbor", WS_POPUP | WS_CAPTION, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  const uint32_t native = fake.LastWindow();
  fake.Minimize(native);
  // The child finds the parent's instance through FindWindowW and gets a handle that stands for
  // it; ShowWindow on that handle sends the request. Without ReleaseAll the child would go on with
  // the claim copied by fork.
  const int child = InChild([] {
    WindowTestDouble childFake;  // a fresh window system, as in a new process
    SingleInstance::ReleaseAll();
    HWND other = FindWindowW(u"ApplicationWindow", u"Harbor");
    if (other == nullptr) return 1;
    ShowWindow(other, SW_RESTORE);
    return 0;
  });
  ASSERT_EQ(child, 0);
  MSG msg;
  // No explicit Poll here: the ordinary message pump has to pick the request up.
  for (int i = 0; i < 50 && fake.Window(native)->restores == 0; ++i) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (fake.Window(native)->restores == 0) usleep(2000);
  }
  EXPECT_EQ(fake.Window(native)->restores, 1);
  EXPECT_FALSE(fake.Window(native)->minimized);
  EXPECT_GE(fake.Window(native)->raises, 1);
}

}  // namespace
