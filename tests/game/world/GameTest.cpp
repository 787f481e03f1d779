#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "corvex/files/Profiles.h"
#include "game/model/BrimProgress.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CodePage.h"
#include "support/GameProcessFixture.h"
#include "support/TempDir.h"
#include "support/Wiring.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Named, so that the fixture hides the game class of the same name.
namespace gametest {

class Game : public worldtest::GameProcessTest {};

TEST_F(Game, FullScreenChoiceIsKeptInTheProfile) {
  worldtest::InstallDoubles(1920, 1080);

  fs::path data = testutil::ProcessFolder("game");
  fs::create_directories(data / "brim");
  std::ofstream(data / "brim" / "strings_en.csv", std::ios::binary) << "game_caption;Harbor Watch\n";
  // A per-user folder of its own: other tests start games side by side.
  ::setenv("XDG_DATA_HOME", (data / "user").c_str(), 1);
  auto* first = worldtest::NewGame();
  ASSERT_EQ(first->InitPlatform(), CX_OK);
  fs::path userFolder = fs::path(win32::Utf16ToUtf8(first->GetAppDataFolder())) / "Tallmoor" / "HarborWatch2";
  fs::remove_all(userFolder);
  std::vector<std::u16string> args{u"--data_path", win32::Utf8ToUtf16(data.string())};
  first->SwapArguments(args);
  worldtest::ReadStringsOf(data);

  // No profile yet: the game starts full screen.
  ASSERT_EQ(first->Init(), CX_OK);
  EXPECT_EQ(first->GetCaption(), u"Harbor Watch");
  EXPECT_EQ(first->GetLocalString(u"game_caption"), u"Harbor Watch");
  EXPECT_FALSE(first->GetWindow()->IsWindowed());
  ASSERT_EQ(first->SwitchScreenMode(), CX_OK);
  EXPECT_TRUE(first->GetWindow()->IsWindowed());
  // The progress store writes its flags as 0 and 1.
  const std::string stored = ReadAll(userFolder / "profiles.xml");
  EXPECT_TRUE(stored.find("<fs v=\"false\"/>") != std::string::npos ||
              stored.find("<fs v=\"0\"/>") != std::string::npos)
      << stored;

  // Another profile takes its own choice to the window, the first one back its own.
  BrimProgress* progress = ::Game::getMap()->services().progress();
  ASSERT_NE(progress, nullptr);
  const std::u16string firstProfile = progress->store()->GetCurrentProfileName();
  progress->createProfile(u"Ann");
  EXPECT_TRUE(first->GetWindow()->IsWindowed());  // none of its own: the window's as it runs
  progress->setFullscreen(true);
  progress->selectProfile(u"Ann");
  EXPECT_FALSE(first->GetWindow()->IsWindowed());
  progress->selectProfile(firstProfile);
  EXPECT_TRUE(first->GetWindow()->IsWindowed());

  // The next start reads the choice: a window.
  worldtest::DropBoard(first);
  auto* next = worldtest::NewGame();
  ASSERT_EQ(next->InitPlatform(), CX_OK);
  ASSERT_EQ(next->PreWindowInit(), CX_OK);
  EXPECT_TRUE(next->IsWindowed());
  fs::remove_all(data);
}

TEST_F(Game, TheDialogsClickSoundIsASoundTag) {
  auto* tags = w9::SoundTags::Instance();
  auto* entry = new w9::SoundTagEntry();
  entry->tag = u"simple";
  entry->file = u"click";  // no sound instance: found, nothing heard
  tags->entries.push_back(entry);
  auto* game = worldtest::NewGame();  // destroyed at exit with the other singletons
  gui::GameServices* services = gui::GetGameServices();
  ASSERT_EQ(services, static_cast<gui::GameServices*>(game));
  EXPECT_TRUE(services->PlaySoundTag(u"simple"));
  EXPECT_FALSE(services->PlaySoundTag(u"other"));
  tags->clear();
}

}  // namespace gametest
