// The application over the window and device doubles: start, bars, the loading frame, keys,
// activation, and presses that pass the frame manager to the level map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <tinyxml2.h>
#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/files/Profiles.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Render.h"
#include "corvex/render/Texture.h"
#include "corvex/render/VertexFormat.h"
#include "corvex/resource/ImageData.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/FrameManager.h"
#include "game/model/BrimProgress.h"
#include "game/screens/BrimSplashScreens.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/world/BrimContextMenu.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimWaves.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/MapActors.h"
#include "game/world/MapContent.h"
#include "game/world/MapDebug.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/MapView.h"
#include "game/world/SoundTags.h"
#include "game/world/TMobShader.h"
#include "imagewriter/ImageWriters.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CodePage.h"
#include "support/FlowStates.h"
#include "support/GameFiles.h"
#include "support/GameProcessFixture.h"
#include "support/TempDir.h"
#include "support/Wiring.h"

namespace {

namespace fs = std::filesystem;

using worldtest::Picture;
using worldtest::WriteFile;

// One game per test process, full screen on a display of the given size, over a data root
// with side images and a loading picture.
struct Started {
  win32::WindowTestDouble* windows = nullptr;
  d3d9::RecordingDirect3D* d3d = nullptr;
  Game* game = nullptr;
  fs::path data;
};

// The per-user folder a started game keeps its profiles in.
fs::path ProfilesOf(const Started& s) { return s.data / "user/Tallmoor/HarborWatch2/profiles.xml"; }

// prepare, when given, changes the data root before the game starts.
Started Start(int width, int height, const std::string& profiles = std::string(),
              const std::function<void(const fs::path&)>& prepare = {}) {
  Started s;
  std::tie(s.windows, s.d3d) = worldtest::InstallDoubles(width, height);
  s.data = testutil::ProcessFolder("app");
  WriteFile(s.data / "brim/data/sides/layers.xml",
            "<Layers>"
            "<Layer name=\"l\" x=\"0\" y=\"0\" width=\"40\" height=\"256\" opacity=\"255\" ind=\"0\"/>"
            "<Layer name=\"r\" x=\"0\" y=\"0\" width=\"40\" height=\"256\" opacity=\"255\" ind=\"1\"/>"
            "</Layers>");
  WriteFile(s.data / "brim/data/sides/l.dds", Picture(40, 256));
  WriteFile(s.data / "brim/data/sides/r.dds", Picture(40, 256));
  WriteFile(s.data / "brim/data/loading.dds", Picture(64, 32));
  // The splash list: two logos with a picture, and one without, which is skipped.
  WriteFile(s.data / "logo/logo.ini", "studio; shown , missing, also\r\n");
  WriteFile(s.data / "logo/shown.dds", Picture(48, 24));
  WriteFile(s.data / "logo/also.dds", Picture(24, 12));
  // A caption of its own: tests run side by side, and one caption is one running instance.
  WriteFile(s.data / "brim/strings_en.csv", "game_caption;App test " + std::to_string(::getpid()) + "\n");
  // A per-user folder of its own, so that tests side by side share no profiles.
  ::setenv("XDG_DATA_HOME", (s.data / "user").c_str(), 1);
  if (!profiles.empty()) WriteFile(ProfilesOf(s), profiles);
  if (prepare) prepare(s.data);
  s.game = worldtest::NewGame();
  EXPECT_EQ(s.game->InitPlatform(), CX_OK);
  std::vector<std::u16string> args{u"--data_path", win32::Utf8ToUtf16(s.data.string())};
  s.game->SwapArguments(args);
  worldtest::ReadStringsOf(s.data);
  EXPECT_EQ(s.game->Init(), CX_OK);
  return s;
}

// The tutorial is the screens': it goes with each game too.
class GameApp : public worldtest::GameProcessTest {
 protected:
  void TearDown() override {
    BrimTutorial::Destroy();
    GameProcessTest::TearDown();
  }
};

// Draw calls and texture binds that reached the device for what record draws.
struct Drawn {
  size_t draws = 0;
  size_t presents = 0;
};
template <class F>
Drawn Replay(Started& s, F record) {
  s.d3d->Clear();
  render::Render* render = s.game->GetRender();
  render->BeginScene();
  {
    render::Graphics g(render);
    record(g);
  }
  render->EndScene();
  render->Present();
  render->ExecuteCommands();
  return {s.d3d->Count("DrawIndexedPrimitive") + s.d3d->Count("DrawPrimitive"), s.d3d->Count("Present")};
}

TEST_F(GameApp, SplashLogosLoadLooseAndDrawWithTheirVeil) {
  Started s = Start(1366, 768);
  HUD* hud = hudOf(*Game::getMap());
  hud->update(0.0f);  // the pushed window joins the stack
  auto* splash = dynamic_cast<BrimSplashScreens*>(hud->top());
  ASSERT_NE(splash, nullptr);
  ASSERT_EQ(splash->logos.size(), 2u);
  ASSERT_NE(splash->logos[0]->image, nullptr);
  EXPECT_EQ(splash->logos[0]->image->GetWidth(), 48);
  ASSERT_NE(splash->logos[1]->image, nullptr);
  EXPECT_EQ(splash->logos[1]->image->GetWidth(), 24);
  auto draw = [&](render::Graphics& g) { splash->draw(&g); };
  const size_t fading = Replay(s, draw).draws;  // the picture and the veil
  splash->logos[0]->update(0.6f);
  const size_t standing = Replay(s, draw).draws;
  EXPECT_GE(standing, 1u);
  EXPECT_GT(fading, standing);
  EXPECT_EQ(splash->click(0, 0), u"");
  EXPECT_EQ(Replay(s, draw).draws, fading);  // the next logo, fading in
  EXPECT_EQ(splash->click(0, 0), u"done");
  EXPECT_EQ(Replay(s, draw).draws, 0u);
}

// A careless list: pictures missing, a picture outside the data root, a folder named as a
// picture, a 100 KB name and a thousand names of a picture that loads. What is shown are
// the pictures that load of the list's first names, and the main menu follows them.
TEST_F(GameApp, AHostileLogoListStillReachesTheMainMenu) {
  const fs::path outside = fs::temp_directory_path() / ("hw2-outside-" + std::to_string(::getpid()) + ".dds");
  WriteFile(outside, Picture(16, 16));
  Started s = Start(1366, 768, std::string(), [&outside](const fs::path& data) {
    std::string list = "a; missing, ../../" + outside.stem().string() + ", folder, shown\r\nlong;" +
                       std::string(100 * 1024, 'x') + "\r\n";
    for (int i = 0; i < 1000; ++i) list += "e;shown\r\n";
    WriteFile(data / "logo/logo.ini", list);
    fs::create_directories(data / "logo/folder.dds");
  });
  fs::remove(outside);
  HUD* hud = hudOf(*Game::getMap());
  hud->update(0.0f);
  auto* splash = dynamic_cast<BrimSplashScreens*>(hud->top());
  ASSERT_NE(splash, nullptr);
  // Of the first eight names: "shown" four times; the others are skipped.
  ASSERT_EQ(splash->logos.size(), 4u);
  for (const SplashLogo* logo : splash->logos) EXPECT_NE(logo->image, nullptr);
  int frames = 0;
  while (dynamic_cast<BrimSplashScreens*>(hud->top()) != nullptr && frames < 100000) {
    hud->update(1.0f / 60.0f);
    ++frames;
  }
  EXPECT_LE(frames, 4 * 153 + 4);  // 2.5 s a logo and a frame at each of its steps, then the close
  EXPECT_EQ(Game::getMap()->uiState(), UiState::kMainMenu);
}

TEST_F(GameApp, StartInstallsTheBoardAndLoadsItsPictures) {
  Started s = Start(1920, 1080);
  Game& game = *s.game;
  ASSERT_NE(game.getRootBoard(), nullptr);
  EXPECT_EQ(game.GetScreen(), game.getRootBoard());
  ASSERT_NE(Game::getMap(), nullptr);
  EXPECT_EQ(Game::getMap(), game.getRootBoard()->map.get());
  EXPECT_EQ(Game::getMap()->uiState(), UiState::kSplash);  // the splash logos come first
  EXPECT_EQ(Game::getMap()->services().running(), 1);
  // The HUD windows scale about the view centre before any level.
  EXPECT_EQ(Game::getMap()->view().viewRect()[0], game.GetLayoutView().view.x);
  EXPECT_EQ(Game::getMap()->view().viewRect()[2], game.GetLayoutView().view.w);
  EXPECT_GT(Game::getMap()->view().viewRect()[3], 0.0f);
  EXPECT_NE(game.getLeftSideImage(), nullptr);
  EXPECT_NE(game.getRightSideImage(), nullptr);
  EXPECT_NE(game.getLoadingImage(), nullptr);
  // No shader files: the handle stays empty and the registry keeps nothing of it.
  EXPECT_FALSE(game.getMobShader());
  EXPECT_TRUE(resource::ResourceManager::Instance()->GetMap<TMobShader>().empty());
  // The dialogs' fonts are the board's.
  EXPECT_EQ(game.GetTitleFont().Get(), game.getRootBoard()->fonts[GameWindow::kMain80].Get());
  EXPECT_EQ(game.GetCaptionFont().Get(), game.getRootBoard()->fonts[GameWindow::kMain42_2].Get());
  EXPECT_EQ(game.GetLabelFont().Get(), game.getRootBoard()->fonts[GameWindow::kMain42_3].Get());
  game.SetDebugKeys(true);
  EXPECT_EQ(Game::getMap()->debug().debugKeysEnabled(), 1);
  fs::remove_all(s.data);
}

TEST_F(GameApp, AStartWritesNothingThePlayerDidNotChange) {
  const std::string profiles =
      "<Profiles currentProfile=\"Ann\"><Profile name=\"Player01234567890123456789\"/>"
      "<Profile name=\"Ann\" version=\"4\"><levels/><towers/><gems amount=\"+40\"/><mode v=\"1\"/>"
      "<music v=\"0.5\"/><sound v=\"0.25\"/><fs v=\"1\"/><tutorial avail=\"0\"/></Profile></Profiles>";
  Started s = Start(1366, 768, profiles);
  ASSERT_NE(Game::getMap(), nullptr);
  EXPECT_EQ(Game::getMap()->economy().score()->crystals, 40);
  std::ifstream in(ProfilesOf(s), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), profiles);
  // The save at exit writes the values as they were read.
  file::Profiles::Instance()->Save();
  std::ifstream saved(ProfilesOf(s), std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(saved), {});
  EXPECT_NE(text.find("<gems amount=\"+40\"/>"), std::string::npos) << text;
  fs::remove_all(s.data);
}

// The first screens' layouts in loose data: what is there must read, a layout as a list of
// layers and each of its pictures, or start-up ends naming it.
TEST_F(GameApp, ADamagedFirstScreenLayoutEndsStartUp) {
  Started s = Start(1366, 768);
  const std::string good =
      "<Layers><Layer name=\"back\" x=\"0\" y=\"0\" width=\"8\" height=\"8\"/>"
      "<Layer name=\"text/greet\" x=\"0\" y=\"0\" width=\"8\" height=\"8\"/></Layers>";
  const std::string picture = Picture(8, 8);
  // An 8 x 8 palette picture of two colours whose last pixel names a third: read whole,
  // then refused by the load.
  imagetest::PngRaw raw;
  raw.width = raw.height = 8;
  raw.colour = 3;
  raw.rows.assign(8, std::vector<uint8_t>(8, 1));
  raw.rows[7][7] = 2;
  raw.palette = {0, 0, 0, 255, 255, 255};
  const std::string refused = imagetest::WritePngRaw(raw);
  raw.rows[7][7] = 1;
  const std::string palette = imagetest::WritePngRaw(raw);
  const struct {
    const char* what;
    const char* folder;
    std::string layout;
    std::string back;   // the picture "back.dds" (a PNG: "back.png"), none when empty
    const char* named;  // in the message; none when start-up goes on
  } cases[] = {
      {"as exported", "brim/main_menu", good, picture, nullptr},
      {"a PNG the load takes", "brim/main_menu", good, palette, nullptr},
      {"a PNG the load refuses", "brim/main_menu", good, refused, "main_menu/layers.xml: its picture back.png"},
      {"a layer without a picture only", "brim/main_menu", good, "", nullptr},
      {"an empty layout", "brim/main_menu", "", picture, "main_menu/layers.xml cannot be read"},
      {"a layout cut short", "brim/main_menu", good.substr(0, 40), picture, "main_menu/layers.xml cannot be read"},
      {"garbage", "brim/main_menu", "\x89\x01\xfe garbage", picture, "main_menu/layers.xml cannot be read"},
      {"no layer", "brim/main_menu", "<Layers/>", picture, "main_menu/layers.xml cannot be read"},
      {"a picture cut short", "brim/main_menu", good, picture.substr(0, 60), "main_menu/layers.xml: its picture back"},
      {"the name entry's layout", "brim/data/mm", "<Layers>", picture, "data/mm/layers.xml cannot be read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* folder : {"brim/main_menu", "brim/data/mm"}) fs::remove_all(s.data / folder);
    WriteFile(s.data / c.folder / "layers.xml", c.layout);
    if (!c.back.empty())
      WriteFile(s.data / c.folder / (c.back.rfind("\x89PNG", 0) == 0 ? "back.png" : "back.dds"), c.back);
    const size_t boxes = s.windows->Boxes().size();
    EXPECT_EQ(s.game->CheckData(), c.named == nullptr ? CX_OK : CX_FAIL);
    if (c.named == nullptr) continue;
    ASSERT_EQ(s.windows->Boxes().size(), boxes + 1);
    const std::string& text = s.windows->Boxes().back().text;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_NE(text.find("brim/ is damaged"), std::string::npos) << text;
  }
  fs::remove_all(s.data);
}

// A first screen's picture is read for the library once in a start: the check decodes it,
// and its load takes what the check decoded. The name entry's picture is kept so in a new
// player's start, where "play" opens it; in a returning player's it is only checked, and its
// load decodes it again.
TEST_F(GameApp, AFirstScreenPictureIsDecodedOnceInAStart) {
  Started s = Start(1366, 768);
  imagetest::PngRaw raw;
  raw.width = raw.height = 8;
  raw.colour = 2;
  raw.rows.assign(8, std::vector<uint8_t>(24, 0x80));
  const struct {
    const char* folder;
    const char16_t* player;  // a profile beside the default one, none for a new player
    uint64_t decodes;
  } cases[] = {
      {"brim/main_menu", nullptr, 1},
      {"brim/data/mm", nullptr, 1},
      {"brim/main_menu", u"Ann", 1},
      {"brim/data/mm", u"Ann", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + (c.player != nullptr ? ", a returning player" : ", a new player"));
    for (const char* folder : {"brim/main_menu", "brim/data/mm"}) {
      fs::remove_all(s.data / folder);
      WriteFile(s.data / folder / "layers.xml",
                "<Layers><Layer name=\"back\" x=\"0\" y=\"0\" width=\"8\" height=\"8\"/></Layers>");
      // Each layout's picture of its own bytes: a kept one is found by them.
      raw.rows[0][0] = folder == std::string(c.folder) ? 0x40 : 0x20;
      WriteFile(s.data / folder / "back.png", imagetest::WritePngRaw(raw));
    }
    if (c.player != nullptr) file::Profiles::Instance()->Select(c.player);
    const uint64_t before = render::ImageDataDevil::LibraryDecodes();
    ASSERT_EQ(s.game->CheckData(), CX_OK);
    EXPECT_EQ(render::ImageDataDevil::LibraryDecodes() - before, 2u);
    const std::u16string folder = win32::Utf8ToUtf16(c.folder);
    std::unique_ptr<file::ImageContainer> layout(file::FileManager::Instance()->OpenImageContainer(folder));
    ASSERT_NE(layout, nullptr);
    std::unique_ptr<render::Image> back(s.game->LoadImage(u"back", layout.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWidth(), 8);
    EXPECT_EQ(render::ImageDataDevil::LibraryDecodes() - before, 2u + c.decodes - 1);
    back.reset();
    layout.reset();
    render::ImageDataDevil::ForgetChecked();
  }
  fs::remove_all(s.data);
}

TEST_F(GameApp, BarsBySideKindAndState) {
  // Wider than 1366:768: bars left and right.
  Started s = Start(2560, 1080);
  ASSERT_TRUE(s.game->GetLayoutView().sideBars);
  BrimMap* map = Game::getMap();
  struct Case {
    UiState state;
    size_t draws;
  };
  const Case cases[] = {{UiState::kEpisodeSelect, 2}, {UiState::kLevelSelect, 2}, {UiState::kShop, 2},
                        {UiState::kModal, 2},         {UiState::kPlaying, 0},     {UiState::kMainMenu, 0},
                        {UiState::kSplash, 0},        {UiState::kPauseMenu, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(stateCode(c.state));
    worldtest::EnterState(*map, c.state);
    EXPECT_EQ(Replay(s, [&](render::Graphics& g) { s.game->DrawBars(g); }).draws, c.draws);
  }
  fs::remove_all(s.data);
}

TEST_F(GameApp, TopAndBottomBarsAreTheEnginesBlackOnes) {
  Started s = Start(1024, 1024);
  ASSERT_TRUE(s.game->GetLayoutView().barsShown);
  ASSERT_FALSE(s.game->GetLayoutView().sideBars);
  BrimMap* map = Game::getMap();
  worldtest::EnterState(*map, UiState::kEpisodeSelect);
  const size_t black = Replay(s, [&](render::Graphics& g) { s.game->DrawBars(g); }).draws;
  EXPECT_GE(black, 1u);
  // The same bars as the engine's own.
  EXPECT_EQ(Replay(s, [&](render::Graphics& g) { s.game->framework::GameApplication::DrawBars(g); }).draws, black);
  worldtest::EnterState(*map, UiState::kPlaying);
  EXPECT_EQ(Replay(s, [&](render::Graphics& g) { s.game->DrawBars(g); }).draws, 0u);
  fs::remove_all(s.data);
}

TEST_F(GameApp, LoadingScreenIsAFrameOfItsOwn) {
  Started s = Start(1920, 1080);
  render::Render* render = s.game->GetRender();
  // Outside a frame (input handling, the update): one whole frame with the picture.
  s.d3d->Clear();
  s.game->drawLoadingScreen();
  EXPECT_EQ(s.d3d->Count("BeginScene"), 1u);
  EXPECT_EQ(s.d3d->Count("Present"), 1u);
  EXPECT_EQ(s.d3d->Count("DrawIndexedPrimitive") + s.d3d->Count("DrawPrimitive"), 1u);
  EXPECT_FALSE(render->IsInScene());
  // In the middle of a recorded frame: that frame keeps what it drew before and after.
  const Drawn drawn = Replay(s, [&](render::Graphics& g) {
    s.game->drawSideImages(g);
    s.game->drawLoadingScreen();
    EXPECT_TRUE(render->IsInScene());
    s.game->drawSideImages(g);
  });
  EXPECT_EQ(drawn.presents, 2u);
  EXPECT_EQ(drawn.draws, 5u);
  // From the level start, which the update and the input reach.
  s.d3d->Clear();
  Game::getMap()->startLevel();
  EXPECT_EQ(s.d3d->Count("Present"), 1u);
  fs::remove_all(s.data);
}

// The box the vertices of the loading frame's one draw cover, read from the vertex buffer bound
// last (searched in the whole log: an unchanged binding is not set again).
struct Box {
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};
void LoadingPictureBox(Started& s, Box& box) {
  const size_t from = s.d3d->log.size();
  s.game->drawLoadingScreen();
  const std::vector<std::string>& log = s.d3d->log;
  auto starts = [](const char* prefix) { return [prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; }; };
  const auto draw =
      std::find_if(log.begin() + static_cast<std::ptrdiff_t>(from), log.end(), starts("DrawIndexedPrimitive "));
  ASSERT_NE(draw, log.end());
  const auto stream = std::find_if(std::make_reverse_iterator(draw), log.rend(), starts("SetStreamSource 0 "));
  ASSERT_NE(stream, log.rend());
  char vb[32] = {};
  unsigned offset = 0, stride = 0, first = 0, count = 0;
  ASSERT_EQ(std::sscanf(stream->c_str(), "SetStreamSource 0 %31s %u %u", vb, &offset, &stride), 3);
  ASSERT_EQ(std::sscanf(draw->c_str(), "DrawIndexedPrimitive %*u 0 %u %u", &first, &count), 2);
  ASSERT_EQ(stride, sizeof(render::SVertex2D));
  const std::vector<uint8_t>& bytes = *s.d3d->buffers.at(vb);
  ASSERT_LE(offset + (first + count) * stride, bytes.size());
  for (unsigned i = first; i < first + count; ++i) {
    render::SVertex2D v;
    std::memcpy(&v, bytes.data() + offset + i * stride, sizeof v);
    box.minX = std::min(box.minX, v.x);
    box.maxX = std::max(box.maxX, v.x);
    box.minY = std::min(box.minY, v.y);
    box.maxY = std::max(box.maxY, v.y);
  }
}

// Drawn through the offscreen target, the 64 x 32 picture sits at the middle of the drawn area
// (which the bars centre in the window) at the blit's scale.
void ExpectLoadingPictureCentred(int width, int height) {
  Started s = Start(width, height);
  ASSERT_TRUE(s.game->GetOffscreenTarget() != nullptr);
  const framework::LayoutView& view = s.game->GetLayoutView();
  Box box;
  ASSERT_NO_FATAL_FAILURE(LoadingPictureBox(s, box));
  // Less the half pixel by which every 2D vertex is shifted onto pixel centres.
  EXPECT_FLOAT_EQ((box.minX + box.maxX) * 0.5f, width * 0.5f - 0.5f);
  EXPECT_FLOAT_EQ((box.minY + box.maxY) * 0.5f, height * 0.5f - 0.5f);
  EXPECT_FLOAT_EQ(box.maxX - box.minX, 64.0f * view.blitScaleX);
  EXPECT_FLOAT_EQ(box.maxY - box.minY, 32.0f * view.blitScaleY);
  fs::remove_all(s.data);
}

TEST_F(GameApp, LoadingPictureCentredInANarrowWindow) {
  ExpectLoadingPictureCentred(1280, 1024);  // bars above and below
}
TEST_F(GameApp, LoadingPictureCentredInAWideWindow) {
  ExpectLoadingPictureCentred(2560, 1080);  // bars left and right
}

TEST_F(GameApp, KeysReachTheBoardUnderADialog) {
  Started s = Start(1920, 1080);
  BrimMap* map = Game::getMap();
  auto* dialog = new widget::Frame();
  ASSERT_EQ(s.game->GetFrameManager()->AddModalFrame(dialog, false), CX_OK);
  s.game->GetFrameManager()->Update(0.0f);
  map->debug().setDebugKeysEnabled(1);
  worldtest::EnterState(*map, UiState::kPlaying);
  s.game->OnKeyDown('h');
  EXPECT_EQ(map->economy().lives(), 100.0f);
  fs::remove_all(s.data);
}

TEST_F(GameApp, DeactivationPausesOnlyDuringPlay) {
  Started s = Start(1920, 1080);
  BrimMap* map = Game::getMap();
  struct Case {
    UiState state;
    UiState after;
    float speed;
  };
  const Case cases[] = {{UiState::kPlaying, UiState::kPauseMenu, 0.0f},
                        {UiState::kMainMenu, UiState::kMainMenu, 1.0f},
                        {UiState::kLevelSelect, UiState::kLevelSelect, 1.0f},
                        {UiState::kPauseMenu, UiState::kPauseMenu, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(stateCode(c.state));
    worldtest::EnterState(*map, c.state);
    map->chooseSpeed(1.0f);
    s.game->OnDeactivate();
    EXPECT_EQ(map->uiState(), c.after);
    EXPECT_EQ(map->flow().speed(), c.speed);
    s.game->OnActivate();  // the audio only: the level stays paused
    EXPECT_EQ(map->uiState(), c.after);
  }
  fs::remove_all(s.data);
}

TEST_F(GameApp, PressesAndMovesReachTheMapThroughTheFrameManager) {
  Started s = Start(1920, 1080);
  BrimMap* map = Game::getMap();
  widget::FrameManager* input = s.game->GetFrameManager();
  ASSERT_EQ(input->OnUpdate(0.0f), CX_OK);  // the root board joins the frame stack
  std::vector<std::u16string> sounds;
  w9::SoundTags::Instance()->requested = &sounds;
  // A level in play: a locked spot, a wave hint, and the waves' clock 7.6 s before the hint's.
  worldtest::EnterState(*map, UiState::kPlaying);
  if (map->content().mapLayer() == nullptr) map->content().setMapLayer(std::make_unique<BrimMapLayer>("", map));
  static render::Image freeImage;  // the map outlives the test
  map->content().mapLayer()->spotImages[0] = &freeImage;
  tinyxml2::XMLDocument doc;
  doc.Parse("<spot x=\"0\" y=\"0\"/>");
  auto* def = new SpotDef(doc.RootElement());
  def->cost_gold = 150;
  def->cost_real = 5;
  def->free = false;
  map->content().addSpot(def);
  auto* spot = new BrimFrameEntry();
  spot->name = u"#0";
  spot->x = spot->y = 290.0f;
  spot->width = spot->height = 20.0f;
  spot->record = def;
  map->content().mapLayer()->sprites.push_back(spot);
  map->content().mapLayer()->spots.push_back(spot);
  auto* hint = new BrimFrameEntry();
  hint->x = 600.0f;
  hint->y = 200.0f;
  hint->width = hint->height = 40.0f;
  map->content().waveHints()->icons.push_back(hint);
  map->content().waveHints()->deadline = 10.0f;
  map->content().waves()->elapsed = 2.4f;
  // A wave whose only unit is due far ahead: the level goes on while the frames run.
  auto* wave = new BrimWaveProto();
  auto* entry = new BrimWaveUnitEntry();
  entry->x = 1.0e6f;
  entry->wave = wave;
  wave->entries.push_back(entry);
  map->content().waves()->waves.push_back(wave);
  map->economy().score()->gold = 200;
  map->economy().score()->crystals = 5;
  const int32_t gold = map->economy().score()->gold;
  BrimContextMenu* menu = nullptr;

  struct Step {
    const char* what;
    std::function<void()> event;
    std::function<void()> check;
  };
  const float dt = 0.25f;
  const input::MousePoint onHint{620.0f, 220.0f};
  const input::MousePoint onItem{300.0f, 380.0f};  // below the spot's centre (300, 300)
  const Step steps[] = {
      {"the wave hint outside play",
       [&] {
         worldtest::EnterState(*map, UiState::kPauseMenu);
         input->OnMouseDown(onHint, 1);
         input->OnMouseUp(onHint, 1);
         worldtest::EnterState(*map, UiState::kPlaying);
       },
       [&] {
         EXPECT_EQ(map->economy().score()->gold, gold);
         EXPECT_EQ(map->content().waveHints()->icons.size(), 1u);
         EXPECT_TRUE(sounds.empty());
       }},
      {"the wave hint, 7.6 s early",
       [&] {
         input->OnMouseDown(onHint, 1);
         input->OnMouseUp(onHint, 1);
       },
       [&] {
         EXPECT_EQ(map->economy().score()->gold, gold + 15);
         EXPECT_FLOAT_EQ(map->content().waves()->elapsed, 10.0f);
         EXPECT_TRUE(map->content().waveHints()->icons.empty());
         ASSERT_FALSE(map->services().floatingIcons()->icons.empty());
         EXPECT_EQ(map->services().floatingIcons()->icons.back()->text, u"+ 15");
         EXPECT_EQ(sounds, std::vector<std::u16string>{u"simple"});
       }},
      {"the menu opened on the spot as the release handler does, open after a frame",
       [&] {
         map->actors().setContextMenu(std::make_unique<BrimContextMenu>(*map));
         menu = map->actors().contextMenu();
         menu->openForLockedSpot(spot);
         input->OnUpdate(dt);
       },
       [&] { EXPECT_EQ(menu->phase, BrimContextMenu::kOpen); }},
      {"a move over the item", [&] { input->OnMouseMove(onItem); }, [&] { EXPECT_EQ(menu->hoverValue, 1); }},
      {"a move off it",
       [&] {
         input->OnMouseMove(input::MousePoint{700.0f, 600.0f});
       },
       [&] { EXPECT_EQ(menu->hoverValue, -1); }},
      {"the locked spot's item with both prices at hand",
       [&] {
         map->economy().score()->gold = 150;
         sounds.clear();
         input->OnMouseDown(onItem, 1);
         input->OnMouseUp(onItem, 1);
       },
       [&] {
         EXPECT_EQ(map->economy().score()->gold, 0);
         EXPECT_EQ(map->economy().score()->crystals, 0);
         EXPECT_EQ(spot->image, &freeImage);
         EXPECT_TRUE(def->free);
         EXPECT_TRUE(
             map->services().progress()->isSpotOwned(u"#0", map->selection().episode(), map->selection().level()));
         EXPECT_EQ(sounds, (std::vector<std::u16string>{u"buySpot", u"context_out"}));
         const std::vector<std::u16string>& events = BrimTutorial::Instance()->events;
         EXPECT_NE(std::find(events.begin(), events.end(), u"buildspot_bought"), events.end());
         EXPECT_EQ(menu->phase, BrimContextMenu::kClosing);
       }},
      {"closed after a frame", [&] { input->OnUpdate(dt); },
       [&] {
         EXPECT_EQ(menu->active, 0);
         EXPECT_EQ(map->uiState(), UiState::kPlaying);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.event();
    step.check();
  }
  w9::SoundTags::Instance()->requested = nullptr;
  fs::remove_all(s.data);
}

}  // namespace

TEST_F(GameApp, ProgressThatCannotBeSavedIsToldOnceOverAScreenOfTheGame) {
  Started s = Start(1366, 768);
  BrimMap* map = Game::getMap();
  ASSERT_NE(map, nullptr);
  map->services().setRunning(true);
  file::gProfilesNotSaved = true;
  for (UiState state : {UiState::kNone, UiState::kLoading, UiState::kSplash}) {  // not yet
    worldtest::EnterState(*map, state);
    map->update(0.0f);
    EXPECT_TRUE(file::gProfilesNotSaved) << state;
  }
  worldtest::EnterState(*map, UiState::kMainMenu);
  map->update(0.0f);
  EXPECT_FALSE(file::gProfilesNotSaved);
  fs::remove_all(s.data);
}
