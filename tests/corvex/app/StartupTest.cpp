#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "corvex/app/Application.h"
#include "corvex/app/WindowWin32.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CommandLine.h"
#include "platform/win32/File.h"
#include "platform/win32/Folder.h"
#include "platform/win32/Folders.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(CommandLine, SplitArgumentsAfterTheProgramPath) {
  struct Case {
    const char* name;
    std::vector<const char*> argv;
    std::vector<std::u16string> expected;
  };
  const Case cases[] = {
      {"program path only", {"/opt/hw2/harborwatch2"}, {}},
      {"empty quoted argument", {"prog", "", "--pack"}, {u"", u"--pack"}},
      {"non-ASCII and a surrogate pair",
       {"prog", "--data_path",
        "/d/Gr\xC3\xBC\xC3\x9F"
        "e \xF0\x9F\x8E\xAE"},
       {u"--data_path", u"/d/Grüße \U0001F3AE"}},
      {"bytes that are not UTF-8 are kept for the way back",
       {"prog",
        "a\xFF"
        "b"},
       {u"a\xDCFF"
        "b"}},
  };
  for (const Case& c : cases) {
    win32::SetProcessArguments(static_cast<int>(c.argv.size()), c.argv.data());
    std::vector<std::u16string> all = win32::CommandLineToArgv();
    ASSERT_FALSE(all.empty()) << c.name;
    std::vector<std::u16string> after(all.begin() + 1, all.end());
    EXPECT_EQ(after, c.expected) << c.name;
  }
}

TEST(CommandLine, ADataPathWhoseNameIsNotUtf8ReachesItsFolder) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("hw2-data-" + std::to_string(::getpid()))).string() + "-\xE9t\xE9";
  std::filesystem::create_directories(folder);
  const char* argv[] = {"prog", "--data_path", folder.c_str()};
  win32::SetProcessArguments(3, argv);
  const std::vector<std::u16string> all = win32::CommandLineToArgv();
  ASSERT_EQ(all.size(), 3u);
  const std::filesystem::path before = std::filesystem::current_path();
  EXPECT_TRUE(win32::SetCurrentDirectoryW(all[2]));
  EXPECT_EQ(std::filesystem::current_path().string(), folder);
  std::filesystem::current_path(before);
  std::filesystem::remove_all(folder);
}

// Points HOME and XDG_DATA_HOME at a temporary tree for one test.
class UserFolder : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(mRoot / "home"); }
  std::u16string Platform(const std::string& home, const char* xdg, std::u16string* note = nullptr) {
    ::setenv("HOME", home.c_str(), 1);
    if (xdg) ::setenv("XDG_DATA_HOME", xdg, 1);
    else ::unsetenv("XDG_DATA_HOME");
    auto* application = new app::Application();  // released with the singletons at exit
    if (application->InitPlatform() != CX_OK) return u"<failed>";
    if (note != nullptr) *note = application->GetAppDataNote();
    return application->GetAppDataFolder();
  }
  std::u16string U(const fs::path& p) { return win32::Utf8ToUtf16(p.string()); }

  testutil::TempDir mTemp;
  testutil::KeepEnvironment mHome{"HOME"};
  testutil::KeepEnvironment mXdg{"XDG_DATA_HOME"};
  fs::path mRoot = mTemp.path();
};

TEST_F(UserFolder, SelectionOrder) {
  std::string home = (mRoot / "home").string();
  std::string xdg = (mRoot / "xdg").string();
  fs::create_directories(xdg);
  EXPECT_EQ(Platform(home, xdg.c_str()), U(mRoot / "xdg") + u"/");
  EXPECT_EQ(Platform(home, nullptr), U(mRoot / "home" / ".local" / "share") + u"/");
  EXPECT_EQ(Platform(home, "relative/ignored"), U(mRoot / "home" / ".local" / "share") + u"/");
}

// The base-directory rules: a data home that is not an absolute path, or one that cannot be
// made or written into, is passed over for the one under the home, and the note says why
// (the game tells the player where the saves went). An empty one counts as unset.
TEST_F(UserFolder, AnUnusableDataHomeGivesWayToTheOneUnderTheHomeAndSaysWhy) {
  const std::string home = (mRoot / "home").string();
  std::ofstream(mRoot / "a-file") << "not a folder";
  const std::string file = (mRoot / "a-file").string();
  const std::string below = file + "/data";
  const std::string fine = (mRoot / "made" / "here").string();
  const struct {
    const char* what;
    const char* xdg;
    std::u16string folder;
    std::string note;  // a part of it; empty: none
  } cases[] = {
      {"unset", nullptr, U(mRoot / "home" / ".local" / "share") + u"/", ""},
      {"empty", "", U(mRoot / "home" / ".local" / "share") + u"/", ""},
      {"made when missing", fine.c_str(), U(mRoot / "made" / "here") + u"/", ""},
      {"relative", "relative/ignored", U(mRoot / "home" / ".local" / "share") + u"/",
       "XDG_DATA_HOME (relative/ignored) is not an absolute path"},
      {"a file", file.c_str(), U(mRoot / "home" / ".local" / "share") + u"/",
       "XDG_DATA_HOME (" + file + ") is not a folder"},
      {"below a file", below.c_str(), U(mRoot / "home" / ".local" / "share") + u"/",
       "XDG_DATA_HOME (" + below + ") cannot be made"},
      {"under /proc", "/proc/hw2-saves", U(mRoot / "home" / ".local" / "share") + u"/",
       "XDG_DATA_HOME (/proc/hw2-saves) cannot be made"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string note = u"<none>";
    EXPECT_EQ(Platform(home, c.xdg, &note), c.folder);
    if (c.note.empty()) {
      EXPECT_EQ(note, u"");
    } else {
      EXPECT_NE(win32::Utf16ToUtf8(note).find(c.note), std::string::npos) << win32::Utf16ToUtf8(note);
    }
  }
  EXPECT_TRUE(fs::is_directory(fine));
  EXPECT_FALSE(fs::exists(mRoot / "home" / "Tallmoor"));
}

TEST_F(UserFolder, HomeWhoseNameIsNotUtf8) {
  const std::string home = (mRoot / "J").string() + "\xF6rg";
  fs::create_directories(home);
  const std::u16string folder = Platform(home, nullptr);
  EXPECT_EQ(folder, win32::FromOsName(home + "/.local/share/"));
  EXPECT_EQ(win32::ToOsPath(folder), home + "/.local/share/");
  EXPECT_TRUE(fs::is_directory(home + "/.local/share"));
  for (const auto& e : fs::directory_iterator(mRoot))  // no other home made beside it
    EXPECT_TRUE(e.path().filename() == "home" || e.path().string() == home) << e.path();
}

TEST_F(UserFolder, DocumentsFolderWhenApplicationDataFails) {
  std::string home = (mRoot / "home").string();
  std::ofstream(mRoot / "home" / ".local") << "not a folder";
  std::u16string note;
  EXPECT_EQ(Platform(home, nullptr, &note), U(mRoot / "home") + u"/");
  EXPECT_NE(win32::Utf16ToUtf8(note).find(home + "/.local/share cannot be made"), std::string::npos)
      << win32::Utf16ToUtf8(note);
  EXPECT_EQ(Platform((mRoot / "missing").string(), nullptr), u"<failed>");
}

bool gMadeHere = false;

TEST(EntryPoint, ArgumentsReachTheApplicationAndSecondInstanceExitsZero) {
  static std::vector<std::u16string> seen;
  struct SecondStart : app::Application {
    CXResultEnum Init() override {
      seen = GetArguments();
      app::SetSecondInstance(true);  // another instance owns the window
      Stop();
      return CX_OK;
    }
  };
  gMadeHere = false;
  app::Application::SetFactory([]() -> app::Application* {
    gMadeHere = true;
    return new SecondStart();
  });
  const char* argv[] = {"prog", "--data_path", "x"};
  const int code = app::RunEntryPoint(3, argv);
  // The application is made once per process (CTest runs each test in its own).
  if (!gMadeHere) GTEST_SKIP() << "an earlier test made the application";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"--data_path", u"x"}));
  EXPECT_TRUE(app::IsSecondInstance());
  app::SetSecondInstance(false);
}

}  // namespace

namespace {

bool gWindowCreated = false;

// A failed start-up may leave its window for the application's destructor, which runs with
// the singletons at exit: the window system must still be there then (a fault shows as a
// sanitizer report when this process ends).
TEST(EntryPoint, WindowLeftByAFailedInitIsDeletedSafelyAtExit) {
  struct WindowOwner : app::Application {
    ~WindowOwner() override {
      delete mWindow;
      delete mDisplay;
    }
    CXResultEnum Init() override {
      // A later test's entry point runs this application again: one window is enough.
      if (mWindow != nullptr) return CX_FAIL;
      // The display, kept until the window goes: a later test may install another one.
      mDisplay = new win32::WindowTestDouble(800, 600);
      mWindow = new app::WindowWin32(nullptr, false, false, true);
      if (mWindow->Create(0, 0, 800, 600, 800, 600, true, u"Exit check") != CX_OK) return CX_FAIL;
      gWindowCreated = true;
      return CX_FAIL;  // as when the renderer fails: the window never joined the tree
    }
    win32::WindowTestDouble* mDisplay = nullptr;
    app::WindowWin32* mWindow = nullptr;
  };
  gMadeHere = false;
  app::Application::SetFactory([]() -> app::Application* {
    gMadeHere = true;
    return new WindowOwner();
  });
  const char* argv[] = {"prog"};
  const int code = app::RunEntryPoint(1, argv);
  // The application is made once per process (CTest runs each test in its own).
  if (!gMadeHere) GTEST_SKIP() << "an earlier test made the application";
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(gWindowCreated);
}

}  // namespace

namespace {

bool gInitRan = false;

TEST(EntryPoint, PlatformFailureEndsWithOneBeforeInit) {
  // No per-user folder can be had: no data home, and a home that does not exist.
  struct Env {
    std::optional<std::string> home, xdg;
    Env() {
      if (const char* v = std::getenv("HOME")) home = v;
      if (const char* v = std::getenv("XDG_DATA_HOME")) xdg = v;
    }
    ~Env() {
      if (home) ::setenv("HOME", home->c_str(), 1);
      else ::unsetenv("HOME");
      if (xdg) ::setenv("XDG_DATA_HOME", xdg->c_str(), 1);
      else ::unsetenv("XDG_DATA_HOME");
    }
  } saved;
  struct NeverInit : app::Application {
    CXResultEnum Init() override {
      gInitRan = true;
      return CX_OK;
    }
  };
  gMadeHere = false;
  app::Application::SetFactory([]() -> app::Application* {
    gMadeHere = true;
    return new NeverInit();
  });
  ::setenv("HOME", "/nonexistent/hw2-no-home", 1);
  ::unsetenv("XDG_DATA_HOME");
  win32::WindowTestDouble display(800, 600);
  const char* argv[] = {"prog"};
  const int code = app::RunEntryPoint(1, argv);
  if (!gMadeHere) GTEST_SKIP() << "an earlier test made the application";
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(gInitRan);
  // Said where a player who started the game from a desktop sees it.
  ASSERT_EQ(display.Boxes().size(), 1u);
  EXPECT_EQ(display.Boxes()[0].kind, win32::MessageBoxKind::Error);
  EXPECT_NE(display.Boxes()[0].text.find("no per-user folder"), std::string::npos);
}

}  // namespace

namespace {

// A run killed between the log's temporary file and its rename leaves "log.html." and six
// letters or digits; the next log sweeps such files and nothing else.
TEST(LogFile, TemporariesLeftByAKilledRunAreSwept) {
  testutil::TempDir dir;
  const std::vector<std::string> strays = {"log.html.Ab3dE9", "log.html.000000"};
  const std::vector<std::string> kept = {"log.html.bak", "log.html.Ab3dE9x", "log.html.Ab-dE9", "log.html",
                                         "profiles.xml.Ab3dE9"};
  for (const std::string& name : strays) dir.Write(name, "old");
  for (const std::string& name : kept) dir.Write(name, "keep");
  fs::create_directory(dir.path() / "log.html.folder");
  auto* application = new app::Application();  // released with the singletons at exit
  ASSERT_EQ(application->InitLogFile(win32::Utf8ToUtf16(dir.path().string() + "/")), CX_OK);
  for (const std::string& name : strays) EXPECT_FALSE(dir.Exists(name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(dir.Exists(name)) << name;
  EXPECT_TRUE(fs::is_directory(dir.path() / "log.html.folder"));
  EXPECT_NE(dir.Read("log.html").find("<html>"), std::string::npos);
}

}  // namespace
