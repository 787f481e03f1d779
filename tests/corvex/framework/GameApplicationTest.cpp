/*
 * Drives the application class through start-up, frames, screen-mode switches and failing starts,
 * with a windowing double and a recording Direct3D device in place of a real display. A test makes
 * a game, sets its arguments or board, calls Init or Execute, then reads the journal, the message
 * boxes, the log and the layout to see what happened and in which order. The doubles, the main
 * log, the dialog effects manager, the working directory and the end-signal state belong to the
 * process, so tests compare box counts before and after a step and put back what they change.
 * Games are left undeleted, so whatever they point to has to last until exit.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "animwriter/AnimWriter.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/files/UserDataFileContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/framework/GameApplication.h"
#include "corvex/framework/PackScreen.h"
#include "corvex/render/Texture.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/resource/TextureResource.h"
#include "corvex/scene/DialogEffectsManager.h"
#include "corvex/scene/FrameManager.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/Widget.h"
#include "ddswriter/DdsWriter.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/EndSignals.h"
#include "platform/win32/File.h"
#include "platform/win32/Message.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Journal = std::vector<std::string>;

// One windowing double and one recording device for the whole process: the applications
// made here are singletons, destroyed at exit, and still need both then.
struct Doubles {
  // Several expectations rest on this size: full screen at 1920 x 1080 needs the 1365 x 768
  // offscreen target, and its blit is centred at 960, 540.
  win32::WindowTestDouble windows{1920, 1080};
  // Kept reachable so that a test can queue failing device resets in resetResults.
  d3d9::RecordingDirect3D* d3d = nullptr;
  Doubles() {
    d3d = new d3d9::RecordingDirect3D();
    d3d->Install();
  }
};
// The object is allocated and never deleted, because a static held by value would be destroyed at
// exit, possibly before the applications that still use it. The first call installs the recording
// device, so it has to come before a game's Init.
Doubles& TheDoubles() {
  static Doubles* doubles = new Doubles();
  return *doubles;
}

// Collects the main log's plain text.
class LogCapture : public base::LogOutput {
 public:
  // The vector is borrowed. The main log keeps its outputs until exit, so callers pass vectors
  // that are never destroyed.
  explicit LogCapture(std::vector<std::u16string>* lines) : mLines(lines) {}
  void Write(const std::u16string& text) override { mLines->push_back(text); }

 private:
  std::vector<std::u16string>* mLines;
};

// A screen that writes each call into a journal under its own name. Boards sharing one journal
// therefore show their relative order, including when a replaced board is really deleted.
class TestBoard : public widget::BaseBoard {
 public:
  // The journal has to outlive the board, since the destructor writes to it. Passing CX_FAIL as
  // init makes a screen that refuses to start.
  TestBoard(Journal* journal, std::string name, CXResultEnum init = CX_OK)
      : mJournal(journal), mName(std::move(name)), mInit(init) {}
  ~TestBoard() override { mJournal->push_back(mName + ".deleted"); }
  // Only the size is recorded, cut to whole numbers, which gives entries such as "a.init
  // 1366x768".
  CXResultEnum Init(float, float, float w, float h) override {
    mJournal->push_back(mName + ".init " + std::to_string(static_cast<int>(w)) + "x" +
                        std::to_string(static_cast<int>(h)));
    // Returned after the entry is written, so a refused board still shows that it was asked.
    return mInit;
  }
  CXResultEnum OnUpdate(float) override {
    mJournal->push_back(mName + ".update");
    return CX_OK;
  }

 private:
  Journal* mJournal;
  std::string mName;
  CXResultEnum mInit;
};

// The application under test. It overrides the start-up hooks to journal when they run and opens
// protected members, such as the argument list, to the tests.
class TestGame : public framework::GameApplication {
 public:
  explicit TestGame(const std::string& tag, bool windowed = true) : mWindowedRequest(windowed) {
    mDesignWidth = 1024;
    mDesignHeight = 768;
    // With a design width of 1024 this maximum gives the widest view a left edge of (1024 - 1366)
    // / 2 = -171, the value several tests expect.
    mMaxWidth = 1366;
    mMakerFolder = u"TestMaker";
    // The process id keeps test processes running side by side out of each other's save folders
    // and logs.
    mTitleFolder = win32::Utf8ToUtf16(tag + "-" + std::to_string(::getpid()));
    // Two games made with the same tag in one process get the same caption and the same folder,
    // which the second-instance test needs.
    mCaptionText = u"Harness " + mTitleFolder;
  }
  ~TestGame() override {
    // As the game does at exit; queued additions are applied first so nothing is left over.
    if (GetFrameManager() != nullptr) {
      // Zero elapsed time: the call is made for the queued additions, not to advance anything.
      GetFrameManager()->Update(0.0f);
      GetFrameManager()->RemoveAllFrames(true, false);
    }
  }
  // The journal entry tells whether a log file is already there at this point. "prewindow (log
  // open)" in a second instance means that the first one's log was found.
  CXResultEnum PreWindowInit() override {
    mCaption = mCaptionText;
    mWindowed = mWindowedRequest;
    journal.push_back(fs::exists(LogPath()) ? "prewindow (log open)" : "prewindow");
    return CX_OK;
  }
  // Journals "start" only if window, renderer and frame manager exist and the window is the one
  // pending task. Otherwise the entry differs and the comparisons in the tests fail.
  CXResultEnum Start() override {
    // Everything the game's start may use exists by now.
    const bool ready = GetWindow() != nullptr && GetWindow()->IsCreated() && GetRender() != nullptr &&
                       GetFrameManager() != nullptr && PendingCount() == 1;
    journal.push_back(ready ? "start" : "start (not ready)");
    // Without a board the start succeeds and no screen is set. With one, the result of SetScreen
    // becomes the result of the start.
    return board ? SetScreen(board) : CX_OK;
  }
  // No separator is put after the application data folder, so that path has to end in a slash
  // already. MakeGame calls InitPlatform before it asks for this path.
  fs::path LogPath() const {
    return fs::path(win32::Utf16ToUtf8(GetAppDataFolder() + mMakerFolder + u"/" + mTitleFolder)) / "log.html";
  }
  // Swaps with the by-value copy, so the caller's list stays as it was. Call it before Init, which
  // reads the arguments.
  void SetArguments(std::vector<std::u16string> args) { SwapArguments(args); }

  Journal journal;
  // Set before Init and handed to SetScreen by Start. From then on the application deletes it, so
  // a test must not.
  widget::BaseBoard* board = nullptr;
  std::u16string mCaptionText;
  bool mWindowedRequest;
};

// Makes the doubles first, then the game, and clears the folder that holds the log so that
// "prewindow" cannot be spoiled by an old file. The game is not deleted here. EXPECT is used
// because the fatal ASSERT forms do not compile in a function that returns a value.
TestGame* MakeGame(const std::string& tag, bool windowed = true) {
  TheDoubles();
  auto* game = new TestGame(tag, windowed);
  EXPECT_EQ(game->InitPlatform(), CX_OK);
  fs::remove_all(game->LogPath().parent_path());
  return game;
}

// Boards outlive the test (the applications are destroyed at exit), so their journals do.
Journal& NewJournal() {
  // Each journal has its own allocation, so growing the outer vector moves pointers only and
  // references handed out earlier stay valid.
  static auto* journals = new std::vector<std::unique_ptr<Journal>>();
  journals->push_back(std::make_unique<Journal>());
  return *journals->back();
}

fs::path TempFolder(const std::string& name) { return testutil::ProcessFolder("app-" + name); }

// Runs one start for each row and checks result, working directory, window, screen and message box
// together. A wrong command line has to stop before a window exists.
TEST(GameApplication, CommandLineTable) {
  fs::path data = TempFolder("data");
  // The executable's folder is the expected data root when no data path is given. An extra game is
  // made just to ask for it.
  fs::path exe = fs::path(win32::Utf16ToUtf8(MakeGame("exe")->GetExecutableFolder()));
  const std::u16string d = win32::Utf8ToUtf16(data.string());
  struct Case {
    const char* name;
    std::vector<std::u16string> args;
    CXResultEnum result;
    // Left empty in the failing rows, where the working directory is not checked.
    fs::path root;
    bool window;
    bool screen;
    bool started;
    const char* told;  // what a box on the display says; null: no box
  };
  const char* const kDataPath = "The command line is wrong: --data_path takes exactly one folder";
  const char* const kPack = "The command line is wrong: --pack takes exactly one argument";
  // An option counts only as the first argument: in the last row "x" comes first, so the data path
  // after it is ignored and the root stays the executable's folder. The pack row ends with a
  // screen but without "start", because the pack screen takes the place of the game's own start.
  const Case cases[] = {
      {"none", {}, CX_OK, exe, true, false, true, nullptr},
      {"data path", {u"--data_path", d}, CX_OK, data, true, false, true, nullptr},
      {"data path alone", {u"--data_path"}, CX_FAIL, {}, false, false, false, kDataPath},
      {"data path with two", {u"--data_path", d, d}, CX_FAIL, {}, false, false, false, kDataPath},
      {"pack", {u"--pack", u"x"}, CX_OK, exe, true, true, false, nullptr},
      {"pack alone", {u"--pack"}, CX_FAIL, {}, false, false, false, kPack},
      {"pack with two", {u"--pack", u"x", u"y"}, CX_FAIL, {}, false, false, false, kPack},
      {"other first", {u"x", u"--data_path", d}, CX_OK, exe, true, false, true, nullptr},
  };
  // Gives each row its own tag, and so its own folder and log.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGame* game = MakeGame("cmd" + std::to_string(n++));
    game->SetArguments(c.args);
    // Boxes pile up over the whole process, so a row is judged by the growth from this count.
    const size_t boxes = TheDoubles().windows.Boxes().size();
    EXPECT_EQ(game->Init(), c.result);
    // A wrong command line is said as every other start-up failure is.
    if (c.told == nullptr) {
      EXPECT_EQ(TheDoubles().windows.Boxes().size(), boxes);
    } else {
      // Fatal, because the next checks read the last box and would otherwise look at an older one
      // or at an empty list.
      ASSERT_EQ(TheDoubles().windows.Boxes().size(), boxes + 1);
      EXPECT_EQ(TheDoubles().windows.Boxes().back().text, c.told);
      EXPECT_EQ(TheDoubles().windows.Boxes().back().kind, win32::MessageBoxKind::Error);
    }
    if (!c.root.empty()) {
      // Both sides are made canonical, so a temporary folder reached through a symbolic link still
      // compares equal.
      EXPECT_EQ(fs::canonical(fs::current_path()), fs::canonical(c.root));
    }
    EXPECT_EQ(game->GetWindow() != nullptr && game->GetWindow()->IsCreated(), c.window);
    EXPECT_EQ(game->GetScreen() != nullptr, c.screen);
    if (c.screen) {
      EXPECT_NE(dynamic_cast<gui::PackScreen*>(game->GetScreen()), nullptr);
    }
    // A failing row may leave the journal empty, hence the check before back().
    EXPECT_EQ(!game->journal.empty() && game->journal.back() == "start", c.started);
    // Before the window task joined, nothing keeps the loop alive.
    EXPECT_EQ(game->PendingCount() == 1, c.window);
  }
}

// An end signal that comes while the program starts: the window joins and the loop serves
// the signal at its first pass, but the game's start, which could keep it waiting past its
// grace, is left out.
TEST(GameApplication, AnEndSignalWhileStartingLeavesTheGameUnstarted) {
  TestGame* game = MakeGame("ending");
  // Has to come before the raise: with the default action SIGTERM would end the test process.
  win32::InstallEndSignals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(game->Init(), CX_OK);
  // The missing "start" entry is the point: start-up went on far enough to open the window, then
  // skipped the game's own start.
  EXPECT_EQ(game->journal, (Journal{"prewindow"}));
  EXPECT_EQ(game->PendingCount(), 1);  // the window, to be closed by the loop
  EXPECT_TRUE(win32::EndRequestPending());
  // The pending request is process-wide. Left set, it would make later tests skip their start as
  // well.
  win32::ResetEndSignals();
}

TEST(GameApplication, InitOrderAndSecondInstance) {
  TestGame* first = MakeGame("order");
  ASSERT_EQ(first->Init(), CX_OK);
  // The pre-window step ran before the log file existed: a second start checks for the
  // running instance before it could truncate that log.
  EXPECT_EQ(first->journal, (Journal{"prewindow", "start"}));
  ASSERT_TRUE(fs::exists(first->LogPath()));
  // Puts known content into the log, so that a truncation by the second start would show in the
  // file size.
  CX_LOG(u"first instance marker\n");
  const auto size = fs::file_size(first->LogPath());

  // Made directly, because MakeGame would delete the folder and with it the first instance's log.
  TestGame* second = new TestGame("order");
  ASSERT_EQ(second->InitPlatform(), CX_OK);
  // Finding a running instance is not an error: Init succeeds, but the application is already
  // stopped and has no window.
  EXPECT_EQ(second->Init(), CX_OK);
  EXPECT_TRUE(second->IsStopped());
  EXPECT_TRUE(app::IsSecondInstance());
  EXPECT_EQ(second->GetWindow(), nullptr);
  EXPECT_GE(fs::file_size(first->LogPath()), size);  // not truncated
  EXPECT_EQ(second->journal, (Journal{"prewindow (log open)"}));
  // Clears the process-wide flag for the tests that follow.
  app::SetSecondInstance(false);
}

// Follows three boards through replacement. A board joins the frame stack at the end of a frame,
// so its first update comes one frame after it was set.
TEST(GameApplication, SetScreenOrderAndFailingInit) {
  TestGame* game = MakeGame("screens");
  Journal& j = NewJournal();
  game->board = new TestBoard(&j, "a");
  ASSERT_EQ(game->Init(), CX_OK);
  EXPECT_EQ(j, (Journal{"a.init 1366x768"}));
  // The view is 1366 wide around a design width of 1024, so it starts at (1024 - 1366) / 2.
  EXPECT_EQ(game->GetScreenRect().x, -171.0f);

  game->Frame(0.016f);  // a joins the stack

  // A failing screen is dropped (deleted with the deferred objects); the old one was
  // already queued for removal.
  EXPECT_EQ(game->SetScreen(new TestBoard(&j, "bad", CX_FAIL)), CX_FAIL);
  // After a refused screen there is no current screen at all; the old one does not come back.
  EXPECT_EQ(game->GetScreen(), nullptr);
  game->Frame(0.016f);
  // Board "a" still gets one update in the frame that removes it, and deletions follow the
  // updates. "bad" was never added, so it has no update entry.
  EXPECT_EQ(j, (Journal{"a.init 1366x768", "bad.init 1366x768", "a.update", "a.deleted", "bad.deleted"}));

  j.clear();
  ASSERT_EQ(game->SetScreen(new TestBoard(&j, "c")), CX_OK);
  game->Frame(0.016f);  // c is added after the updates
  game->Frame(0.016f);
  // Two frames give a single update, as the first one only adds the board.
  EXPECT_EQ(j, (Journal{"c.init 1366x768", "c.update"}));
}

TEST(GameApplication, FrameSkippedWhileTheWindowIsMinimised) {
  TestGame* game = MakeGame("minimised");
  Journal& j = NewJournal();
  game->board = new TestBoard(&j, "a");
  ASSERT_EQ(game->Init(), CX_OK);
  game->Frame(0.016f);  // a joins
  // Shows that frames do update the board while the window is visible, so the unchanged journal
  // below means something.
  game->Frame(0.016f);
  EXPECT_EQ(j.back(), "a.update");
  TheDoubles().windows.Minimize(TheDoubles().windows.LastWindow());
  // The pump hands the window the messages queued by the minimise, before the frame that has to be
  // skipped.
  win32::MSG msg;
  while (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) win32::DispatchMessageW(&msg);
  const size_t before = j.size();
  EXPECT_EQ(game->Frame(0.016f), CX_OK);
  EXPECT_EQ(j.size(), before);  // nothing updated, nothing drawn
}

// A 1366 x 768 window draws directly. Full screen at 1080 lines is taller than the 768 design
// lines, so it is drawn into a target first and then scaled up.
TEST(GameApplication, OffscreenTargetOnlyForTallDrawnAreas) {
  TestGame* windowed = MakeGame("direct", true);
  ASSERT_EQ(windowed->Init(), CX_OK);
  EXPECT_EQ(windowed->GetOffscreenTarget(), nullptr);

  TestGame* full = MakeGame("offscreen", false);
  ASSERT_EQ(full->Init(), CX_OK);
  ASSERT_NE(full->GetOffscreenTarget(), nullptr);
  // 768 * 1920 / 1080 = 1365.33, cut to 1365, one less than the maximum width.
  EXPECT_EQ(full->GetOffscreenTarget()->GetWidth(), 1365);
  EXPECT_EQ(full->GetOffscreenTarget()->GetHeight(), 768);
  EXPECT_FLOAT_EQ(full->GetLayoutView().blitScaleX, 1920.0f / 1365.0f);
  // The blit is placed by its centre, so these are half of 1920 and half of 1080.
  EXPECT_FLOAT_EQ(full->GetLayoutView().blitX, 960.0f);
  EXPECT_FLOAT_EQ(full->GetLayoutView().blitY, 540.0f);
  EXPECT_EQ(full->Frame(0.016f), CX_OK);
}

TEST(GameApplication, SwitchScreenModeBothWays) {
  TestGame* game = MakeGame("switch", true);
  ASSERT_EQ(game->Init(), CX_OK);
  // The main log keeps its outputs until exit, so the lines live as long.
  static auto* captured = new std::vector<std::u16string>();
  std::vector<std::u16string>& lines = *captured;
  base::MainLog::Instance()->AddTextOutput(new LogCapture(&lines));
  // Picks the switch steps out of the log in the order they were written, then empties the list,
  // so each call reports only what happened since the last one.
  auto steps = [&] {
    std::vector<std::u16string> s;
    for (const std::u16string& l : lines)
      if (l.find(u"Switch") != std::u16string::npos || l.find(u"SetWindowedSize") != std::u16string::npos)
        s.push_back(l);
    lines.clear();
    return s;
  };
  // Drops lines from anything logged before the switch.
  lines.clear();
  ASSERT_EQ(game->SwitchScreenMode(), CX_OK);
  EXPECT_FALSE(game->GetWindow()->IsWindowed());
  // Towards full screen the window changes its mode between the renderer's preparation and the
  // renderer's own switch.
  EXPECT_EQ(steps(), (std::vector<std::u16string>{u"mRender->PrepareSwitchScreenMode()\n", u"SwitchWindowMode(false)\n",
                                                  u"mRender->SwitchScreenMode()\n"}));
  EXPECT_NE(game->GetOffscreenTarget(), nullptr);  // 1920 x 1080 goes through the target

  ASSERT_EQ(game->SwitchScreenMode(), CX_OK);
  EXPECT_TRUE(game->GetWindow()->IsWindowed());
  // On the way back the window is resized before the renderer switches, and its mode changes last.
  // The two directions are not mirror images, so a change to one order has to be checked against
  // its own list.
  EXPECT_EQ(steps(),
            (std::vector<std::u16string>{u"mRender->PrepareSwitchScreenMode()\n", u"mWindow->SetWindowedSize()\n",
                                         u"mRender->SwitchScreenMode()\n", u"SwitchWindowMode(true)\n"}));
  // The window draws directly again, so the target has to go away with the full-screen mode.
  EXPECT_EQ(game->GetOffscreenTarget(), nullptr);
  EXPECT_EQ(game->GetLayoutView().view.x, -171.0f);
}

TEST(GameApplication, LoadImageAndImageLayer) {
  fs::path data = TempFolder("images");
  ddswriter::Options options;
  // 8 x 4 gives the 32 pixels that are passed below.
  options.width = 8;
  options.height = 4;
  // The unnamed stream closes at the end of the statement, so the file is complete before Init
  // runs.
  std::ofstream(data / "pic.dds", std::ios::binary)
      << ddswriter::Write(options, ddswriter::Pixels(std::vector<uint32_t>(32, 0xFF336699u)));
  TestGame* game = MakeGame("images");
  // Makes the temporary folder the data root, where the name "pic" is found as pic.dds.
  game->SetArguments({u"--data_path", win32::Utf8ToUtf16(data.string())});
  ASSERT_EQ(game->Init(), CX_OK);

  // The caller owns the returned image.
  std::unique_ptr<render::Image> image(game->LoadImage(u"pic"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->GetWidth(), 8);
  EXPECT_EQ(image->GetHeight(), 4);
  // A missing image is reported as null, here and through CX_FAIL in the layer call below.
  EXPECT_EQ(game->LoadImage(u"missing"), nullptr);

  layer::ImageLayer* layer = nullptr;
  base::ImageInfo info;
  ASSERT_EQ(game->CreateImageLayer(u"pic", nullptr, &layer, 0, &info), CX_OK);
  // Takes ownership before the same pointer variable is passed to the failing call.
  std::unique_ptr<layer::ImageLayer> owned(layer);
  EXPECT_EQ(info.width, 8.0f);
  EXPECT_EQ(game->CreateImageLayer(u"missing", nullptr, &layer, 0, nullptr), CX_FAIL);
}

TEST(GameApplication, NothingDrawnAfterTheWindowIsGone) {
  TestGame* game = MakeGame("closed");
  Journal& j = NewJournal();
  game->board = new TestBoard(&j, "a");
  ASSERT_EQ(game->Init(), CX_OK);
  // Lets the board join, so that an update in the later frame would be visible in the journal.
  game->Frame(0.016f);
  TheDoubles().windows.Close(TheDoubles().windows.LastWindow());
  win32::MSG msg;
  while (win32::PeekMessageW(&msg, nullptr, 0, 0, win32::PM_REMOVE)) win32::DispatchMessageW(&msg);
  game->GetWindow()->Update(0.016f);  // the stopped window task destroys its window
  ASSERT_TRUE(game->GetWindow()->IsDestroyed());
  // The frame after this still returns CX_OK: a destroyed window makes it do nothing rather than
  // fail.
  const size_t before = j.size();
  EXPECT_EQ(game->Frame(0.016f), CX_OK);
  EXPECT_EQ(j.size(), before);
}

// A refused device reset has to leave window mode, view and input conversion as they were,
// otherwise mouse positions would no longer match the picture.
TEST(GameApplication, FailedSwitchKeepsTheModeOnScreen) {
  TestGame* game = MakeGame("badswitch", true);
  ASSERT_EQ(game->Init(), CX_OK);
  // A copy, since the application's own layout is what the switch might alter.
  const framework::LayoutView before = game->GetLayoutView();
  TheDoubles().d3d->resetResults.push_back(d3d9::D3DERR_INVALIDCALL);  // the full-screen reset
  EXPECT_NE(game->SwitchScreenMode(), CX_OK);
  // Removes a queued result that was not used up, so that it cannot fail a reset in a later test.
  TheDoubles().d3d->resetResults.clear();
  EXPECT_TRUE(game->GetWindow()->IsWindowed());
  EXPECT_EQ(game->GetLayoutView().view, before.view);
  EXPECT_EQ(game->GetLayoutView().inputScaleX, before.inputScaleX);
  EXPECT_EQ(game->GetLayoutView().inputOffsetX, before.inputOffsetX);
  EXPECT_EQ(game->Frame(0.016f), CX_OK);  // still draws in the window
}

}  // namespace

namespace {

// Records what exists when Init reaches the game's pre-window step and the renderer.
class OrderGame : public TestGame {
 public:
  using TestGame::TestGame;
  CXResultEnum PreWindowInit() override {
    std::string seen = "prewindow:";
    // dataRoot has to be set before Init, because this comparison needs an existing path.
    if (fs::equivalent(fs::current_path(), dataRoot)) seen += " root";
    if (file::UserDataFileContainer::Instance()->GetRootPath() == GetUserFolder()) seen += " user";
    if (GetInput() == nullptr && GetWindow() == nullptr) seen += " no-window";
    journal.push_back(seen);
    // The base step adds its own "prewindow" entry, so the expected journal has two entries for
    // this hook.
    return TestGame::PreWindowInit();
  }
  // The window task has to exist here while its window is not yet created. The real renderer is
  // then made by the base class, so start-up goes on normally.
  render::Render* CreateRenderer() override {
    std::string seen = "renderer:";
    if (GetInput() != nullptr && GetWindow() != nullptr && !GetWindow()->IsCreated()) seen += " window-task";
    if (!mMonitors.empty()) seen += " monitors";
    journal.push_back(seen);
    return GameApplication::CreateRenderer();
  }
  fs::path dataRoot;
};

TEST(GameApplication, InitSteps) {
  fs::path data = TempFolder("order-data");
  TheDoubles();
  // MakeGame builds a plain TestGame, so the steps needed from it, the doubles and InitPlatform,
  // are done by hand.
  auto* game = new OrderGame("steps");
  ASSERT_EQ(game->InitPlatform(), CX_OK);
  game->dataRoot = data;
  game->SetArguments({u"--data_path", win32::Utf8ToUtf16(data.string())});
  ASSERT_EQ(game->Init(), CX_OK);
  // Data root and per-user folder before the game's step, the log after it; input, window
  // task and monitors before the renderer; the window created and joining before Start.
  EXPECT_EQ(game->journal,
            (Journal{"prewindow: root user no-window", "prewindow", "renderer: window-task monitors", "start"}));
  EXPECT_TRUE(fs::exists(game->LogPath()));
}

// Puts the display list back for the tests that follow in this process.
struct DisplaysGuard {
  // Has to stay in scope until Init has run, since the display list is read there.
  explicit DisplaysGuard(std::vector<win32::DisplayDesc> displays) {
    TheDoubles().windows.SetDisplays(std::move(displays));
  }
  ~DisplaysGuard() { TheDoubles().windows.SetDisplays({win32::WindowTestDouble::MakeDisplay(0, 0, 1920, 1080, true)}); }
};

TEST(GameApplication, NoMonitorFailsInitBeforeTheWindow) {
  TestGame* game = MakeGame("nomonitor");
  // An empty display list. The game was made before it, so only Init meets it.
  DisplaysGuard none({});
  EXPECT_EQ(game->Init(), CX_FAIL);
  EXPECT_FALSE(game->GetWindow() != nullptr && game->GetWindow()->IsCreated());
  // The failure comes before the window task joins, so the loop has nothing left to keep it alive.
  EXPECT_EQ(game->PendingCount(), 0u);
}

TEST(GameApplication, WindowTooLargeStartsFullScreenAndTheSwitchChangesNothing) {
  TestGame* game = MakeGame("toolarge", /*windowed=*/true);
  // The client area alone is 1366 x 768, so a window with its frame does not fit and the windowed
  // request is overruled.
  DisplaysGuard small({win32::WindowTestDouble::MakeDisplay(0, 0, 1366, 768, true)});
  ASSERT_EQ(game->Init(), CX_OK);
  EXPECT_TRUE(game->IsWindowTooLarge());
  EXPECT_FALSE(game->GetWindow()->IsWindowed());
  static auto* captured = new std::vector<std::u16string>();
  base::MainLog::Instance()->AddTextOutput(new LogCapture(captured));
  captured->clear();
  EXPECT_EQ(game->SwitchScreenMode(), CX_OK);
  EXPECT_FALSE(game->GetWindow()->IsWindowed());
  // Not one switch step may be logged: the call returns CX_OK without touching window or renderer.
  for (const std::u16string& line : *captured) EXPECT_EQ(line.find(u"Switch"), std::u16string::npos);
  EXPECT_EQ(game->GetLayoutView().view, (framework::FloatRect{-171, 0, 1366, 768}));
}

TEST(GameApplication, FailureAfterTheWindowOpenedTellsThePlayerAndEndsWithOne) {
  // The broken section ends start-up once the window is up: no black window that runs on
  // and exits 0.
  widget::DialogEffectsManager::Instance()->Clear();
  fs::path data = TempFolder("late-failure");
  fs::create_directories(data / "data");
  // The Options element has no effects attribute, which is what makes the section broken.
  std::ofstream(data / "data" / "game.xml")
      << "<Game><DialogEffects><Dialogs><Options/></Dialogs></DialogEffects></Game>";
  TestGame* game = MakeGame("late-failure");
  game->SetArguments({u"--data_path", win32::Utf8ToUtf16(data.string())});
  const size_t boxes = TheDoubles().windows.Boxes().size();
  // Execute is used instead of Init because the box, the stop and the exit code are checked
  // together.
  EXPECT_EQ(game->Execute(), CX_FAIL);
  EXPECT_TRUE(game->IsStopped());
  EXPECT_EQ(game->GetExitCode(), 1);
  ASSERT_EQ(TheDoubles().windows.Boxes().size(), boxes + 1);
  const std::string& text = TheDoubles().windows.Boxes().back().text;
  EXPECT_NE(text.find("could not start"), std::string::npos) << text;
  EXPECT_NE(text.find("log.html"), std::string::npos) << text;
  EXPECT_EQ(TheDoubles().windows.Boxes().back().kind, win32::MessageBoxKind::Error);
  // The manager is shared by the process, so the next test must not find this section's remains.
  widget::DialogEffectsManager::Instance()->Clear();
}

// A file that cannot be opened gives an empty string, so a search in it simply finds nothing.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A data folder that cannot be used is named with the reason, on screen and in the log;
// a log another instance is writing is left alone (no caption without data, so no telling
// that instance apart).
TEST(GameApplication, AnUnusableDataFolderIsToldWithItsReasonAndLogged) {
  // The parent folder is made, the child is not, which leads to the "No such file or directory"
  // reason.
  const fs::path missing = TempFolder("no-data") / "missing";
  for (const bool otherWrites : {false, true}) {
    SCOPED_TRACE(otherWrites ? "another instance writes the log" : "no other instance");
    // Separate tags, so the two rounds do not share a log.
    TestGame* game = MakeGame(otherWrites ? "no-data-other" : "no-data");
    const fs::path log = game->LogPath();
    win32::FileHandle theirs = win32::INVALID_FILE_HANDLE;
    if (otherWrites) {
      fs::create_directories(log.parent_path());
      std::ofstream(log) << "theirs";
      // Plays the other instance: the handle stays open and marked in use while the game tries to
      // start.
      theirs = win32::CreateFileW(win32::Utf8ToUtf16(log.string()), win32::GENERIC_READ, 0, win32::OPEN_EXISTING);
      ASSERT_TRUE(win32::MarkInUse(theirs));
    }
    game->SetArguments({u"--data_path", win32::Utf8ToUtf16(missing.string())});
    const size_t boxes = TheDoubles().windows.Boxes().size();
    (void)game->Execute();  // the loop's one empty pass
    EXPECT_EQ(game->GetExitCode(), 1);
    ASSERT_EQ(TheDoubles().windows.Boxes().size(), boxes + 1);
    const std::string& text = TheDoubles().windows.Boxes().back().text;
    EXPECT_NE(text.find("Cannot use the data folder " + missing.string() + ": No such file or directory"),
              std::string::npos)
        << text;
    if (otherWrites) {
      // The content is unchanged, so the failing start neither truncated the log nor added to it.
      EXPECT_EQ(ReadAll(log), "theirs");
      win32::CloseHandle(theirs);
    } else {
      EXPECT_NE(ReadAll(log).find("No such file or directory"), std::string::npos);
    }
  }
}

// A data home that cannot hold the saves gives way to the one under the home, and the
// player hears where the saves went, in a box and in the log, instead of finding a start
// that asks for a new name.
TEST(GameApplication, SavesKeptAwayFromTheDataHomeAreTold) {
  testutil::KeepEnvironment xdg("XDG_DATA_HOME");
  // The variable is pointed at a regular file, so no save folder can be made below it.
  const fs::path file = TempFolder("xdg-file") / "a-file";
  std::ofstream(file) << "not a folder";
  ::setenv("XDG_DATA_HOME", file.c_str(), 1);
  // Made after the variable is set, since the fallback folder is already expected before Init.
  TestGame* game = MakeGame("moved-saves");
  const std::string share = std::string(std::getenv("HOME")) + "/.local/share/";
  EXPECT_EQ(win32::Utf16ToUtf8(game->GetAppDataFolder()), share);
  const size_t boxes = TheDoubles().windows.Boxes().size();
  ASSERT_EQ(game->Init(), CX_OK);
  ASSERT_EQ(TheDoubles().windows.Boxes().size(), boxes + 1);
  const win32::WindowTestDouble::ShownBox& box = TheDoubles().windows.Boxes().back();
  // A warning, not an error: the game starts normally with its saves in the other place.
  EXPECT_EQ(box.kind, win32::MessageBoxKind::Warning);
  const std::string saves = win32::Utf16ToUtf8(game->GetUserFolder());
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(saves.rfind(share + "TestMaker/", 0), 0u) << saves;
  // The box has to give both the reason and the folder that is used instead.
  for (const std::string& part : {"XDG_DATA_HOME (" + file.string() + ") is not a folder", saves})
    EXPECT_NE(box.text.find(part), std::string::npos) << box.text;
  EXPECT_NE(ReadAll(game->LogPath()).find("is not a folder"), std::string::npos);
}

TEST(GameApplication, DialogEffectsSectionAtStartup) {
  static auto* captured = new std::vector<std::u16string>();
  base::MainLog::Instance()->AddTextOutput(new LogCapture(captured));
  struct Case {
    const char* name;
    const char* xml;  // null: no file
    CXResultEnum result;
    size_t dialogs;
  };
  // Only a section that is present and wrong fails the start. A missing or malformed file and a
  // missing element all count as having no effects.
  const Case cases[] = {
      {"no file", nullptr, CX_OK, 0},
      {"not well-formed", "<Game><DialogEffects>", CX_OK, 0},
      {"no Game", "<Other><DialogEffects><Dialogs><Options effects=\"x\"/></Dialogs></DialogEffects></Other>", CX_OK,
       0},
      {"no DialogEffects", "<Game><Dialogs><Options effects=\"x\"/></Dialogs></Game>", CX_OK, 0},
      {"valid", "<Game><DialogEffects><Dialogs><Options effects=\"x\"/></Dialogs></DialogEffects></Game>", CX_OK, 1},
      {"broken", "<Game><DialogEffects><Dialogs><Options/></Dialogs></DialogEffects></Game>", CX_FAIL, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    widget::DialogEffectsManager::Instance()->Clear();
    // Uses the same number as the tag below, where n is then advanced.
    fs::path data = TempFolder("effects" + std::to_string(n));
    if (c.xml != nullptr) {
      fs::create_directories(data / "data");
      std::ofstream(data / "data" / "game.xml") << c.xml;
    }
    TestGame* game = MakeGame("effects" + std::to_string(n++));
    game->SetArguments({u"--data_path", win32::Utf8ToUtf16(data.string())});
    captured->clear();
    EXPECT_EQ(game->Init(), c.result);
    // Either way the window has joined the tree and stays; a broken section skips the start.
    EXPECT_EQ(game->PendingCount(), 1u);
    EXPECT_EQ(!game->journal.empty() && game->journal.back() == "start", c.result == CX_OK);
    EXPECT_EQ(widget::DialogEffectsManager::Instance()->GetDialogs().size(), c.dialogs);
    // The manager gets the renderer in every row, even without a file or with a broken section.
    EXPECT_EQ(widget::DialogEffectsManager::Instance()->GetRender(), game->GetRender());
    if (c.result != CX_OK) {
      // One log line has to name both the element path and the attribute, so that the person
      // editing the file can find the spot.
      bool named = false;
      for (const std::u16string& line : *captured)
        named = named || (line.find(u"Dialogs/Options") != std::u16string::npos &&
                          line.find(u"\"effects\"") != std::u16string::npos);
      EXPECT_TRUE(named);
    }
  }
  widget::DialogEffectsManager::Instance()->Clear();
}

TEST(GameApplication, PreloadedDialogEffectsAreReleasedBeforeTheRenderer) {
  // A preloaded animation whose mesh library holds a texture of the application's renderer:
  // the exit (in this process, under the sanitizers) must release it while the renderer and
  // the resource tables still exist.
  widget::DialogEffectsManager::Instance()->Clear();
  fs::path data = TempFolder("preload");
  namespace aw = animwriter;
  // The smallest library that serves here: one vertex, one index and one mesh using both.
  aw::Library lib;
  lib.vertices = {{0, 0, 0, 0, 0}};
  lib.indices = {0};
  aw::Mesh mesh;
  mesh.name = "panel";
  // Looked up in the images folder beside the library, where the file is written below.
  mesh.texture = "panel.dds";
  mesh.vertexCount = 1;
  mesh.indexCount = 1;
  lib.meshes = {mesh};
  ASSERT_TRUE(aw::Save((data / "data/anim/ui.lib").string(), aw::Write(lib)));
  ddswriter::Options options;
  options.width = 2;
  options.height = 2;
  fs::create_directories(data / "data/anim/images");
  std::ofstream(data / "data/anim/images/panel.dds", std::ios::binary)
      << ddswriter::Write(options, ddswriter::Pixels(std::vector<uint32_t>(4, 0xFF336699u)));
  aw::Anim anim;
  anim.objects = {aw::RestObject("panel")};
  // Links the object to ui.lib and to the mesh "panel" in it. This link is what brings the texture
  // in.
  anim.objects[0].meshLibrary = "ui";
  anim.objects[0].meshName = "panel";
  ASSERT_TRUE(aw::Save((data / "data/anim/show.anim").string(), aw::Write(anim)));
  std::ofstream(data / "data/game.xml")
      << "<Game><DialogEffects><Data><Anim name=\"fade\" show_anim_data=\"data/anim/show.anim\" "
         "hide_anim_data=\"data/anim/show.anim\" preload=\"\"/></Data>"
         "<Dialogs><Options effects=\"fade\"/></Dialogs></DialogEffects></Game>";
  TestGame* game = MakeGame("preload");
  game->SetArguments({u"--data_path", win32::Utf8ToUtf16(data.string())});
  ASSERT_EQ(game->Init(), CX_OK);
  // The manager is not cleared after this, on purpose: the loaded effect has to survive until exit
  // for the release order to be exercised.
  EXPECT_EQ(widget::DialogEffectsManager::Instance()->GetEffectData().size(), 1u);
  // Shows that the preload really reached the texture; without it the exit would have nothing to
  // release.
  EXPECT_EQ(
      resource::ResourceManager::Instance()->GetMap<resource::ResourceTexture>().count(u"data/anim/images/panel.dds"),
      1u);
}

}  // namespace
