#include "game/world/Game.h"

#include <memory>
#include <utility>

#include <tinyxml2.h>

#include "corvex/files/Archiver.h"
#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/files/LayerFolder.h"
#include "corvex/files/Profiles.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Render.h"
#include "corvex/render/Texture.h"
#include "corvex/resource/ImageData.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/resource/TextureResource.h"
#include "corvex/scene/FrameManager.h"
#include "corvex/sound/SoundSystem.h"
#include "game/model/BrimProgress.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimMap.h"
#include "game/world/DesignSize.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapDebug.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "game/world/TMobShader.h"
#include "game/world/WorldListener.h"
#include "platform/win32/Folder.h"

Game* gGame = nullptr;

namespace {

// The widest window the layouts stretch to; wider ones get side bars.
constexpr unsigned kMaxWindowWidth = 1366;
// A missing data file is named without its "brim/" folder.
constexpr size_t kDataFolderPrefix = 5;
BrimMap* gMap = nullptr;

// The layouts of the splash's successors, the main menu and the name entry over it. The main
// menu's checked pictures wait for its load. The name entry's wait for it only in a new
// player's start (no profile but the default one), where "play" opens it first; a returning
// player may never open it, so there they are only checked.
const char16_t* const kFirstLayouts[] = {u"brim/main_menu", u"brim/data/mm"};
const char16_t* const kShownFirst = u"brim/main_menu";

bool ShownSoon(const std::u16string& layout) {
  return layout == kShownFirst || file::Profiles::Instance()->GetProfileNames().size() <= 1;
}

// A picture of a layout reads as its load reads it (for a PNG: its chunks checked, its rows
// inflated and decoded by the image library), so that what the load would refuse ends the
// start here; kept, the decoded picture waits for that load, which reads nothing twice.
// Empty when it reads, else what is wrong with it.
std::u16string PictureProblem(file::ImageContainer& layout, const base::ImageInfo& layer, bool keep) {
  const std::u16string* extensions = resource::ResourceTexture::GetExtensions();
  const int count = resource::ResourceTexture::GetExtensionCount();
  int index = 0;
  std::unique_ptr<file::FileInfo> info;
  std::u16string name = layer.name;
  if (layer.inAtlas) {
    name = layer.atlasName;
    info.reset(file::FileManager::Instance()->GetFileInfo(name, extensions, count, &index));
    if (!info) return u"its atlas " + name + u" is missing";
  } else {
    if (!layout.ImageFileExists(layer.name)) return std::u16string();  // a layer without a picture
    info.reset(layout.GetImageFileInfo(layer.name, extensions, count, &index));
    if (!info) return u"its picture " + layer.name + u" is missing";
  }
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream || index < 0 || index >= count) return u"its picture " + name + u" cannot be opened";
  const std::u16string extension = index == 0 ? base::GetExtension(name) : extensions[index];
  const std::u16string shown = layer.inAtlas ? name : layout.GetPath() + u"/" + info->GetFoundPath();
  if (!render::ImageLoader::Instance()->Readable(stream.get(), extension.c_str(), &layer, keep, shown))
    return u"its picture " + name + extension + u" cannot be read";
  return std::u16string();
}

// A first screen's layout must read as a list of layers, and each picture it has must read:
// a damaged one would leave that screen without buttons, a black screen the player cannot
// leave. Empty when the layout is usable, or absent from loose data (the presence of what
// a pack must hold is checked apart).
std::u16string LayoutProblem(const std::u16string& path) {
  file::FileManager* files = file::FileManager::Instance();
  if (!files->FileExists(path + u"/layers.xml")) return std::u16string();
  const std::u16string shown = path.substr(5) + u"/layers.xml";  // below "brim/"
  std::unique_ptr<file::ImageContainer> layout(files->OpenImageContainer(path));
  const auto* folder = dynamic_cast<const file::PsdFolder*>(layout.get());
  if (folder == nullptr || !folder->LayersRead() || layout->GetImageCount() == 0)
    return shown + u" cannot be read as a list of layers";
  const bool keep = ShownSoon(path);
  for (int i = 0; i < layout->GetImageCount(); ++i) {
    const base::ImageInfo* layer = layout->GetImageInfo(i);
    if (layer == nullptr) continue;
    const std::u16string problem = PictureProblem(*layout, *layer, keep);
    if (!problem.empty()) return shown + u": " + problem;
  }
  return std::u16string();
}

}  // namespace

BrimMap* Game::getMap() { return gMap; }
void Game::setMap(BrimMap* map) { gMap = map; }

Game::Game(std::unique_ptr<WorldListener> listener, std::unique_ptr<BoardInput> input)
    : mListener(std::move(listener)), mInput(std::move(input)) {
  mDesignWidth = static_cast<unsigned>(kDesignWidth);
  mDesignHeight = static_cast<unsigned>(kDesignHeight);
  mMaxWidth = kMaxWindowWidth;
  mMakerFolder = u"Tallmoor";
  mTitleFolder = u"HarborWatch2";
  gGame = this;
  // The game goes before the particle system at exit: its destructor releases the atlases.
  base::RegisterSingletonDependency(this, render::ParticleSystem::Instance());
}

Game::~Game() {
  render::ParticleSystem::Instance()->ReleaseAtlases();
  // The frames go with deletion: the root board takes the level map with it.
  if (GetFrameManager() != nullptr) GetFrameManager()->RemoveAllFrames(true, false);
  mRootBoard = nullptr;
  mLoadingImage.reset();
  mLeftSide.reset();
  mRightSide.reset();
  mMobShader.Release();
  if (gGame == this) gGame = nullptr;
}

CXResultEnum Game::PreWindowInit() {
  // The sound device is found while the window, the renderer and the first pictures are
  // made; the sound system, made with the level map, takes it.
  SoundSystem::OpenDeviceEarly();
  // The pack is used when it exists, the loose folder otherwise.
  file::FileManager::Instance()->Mount(u"brim/", u"data.dat");
  mCaption = LocalStrings::Instance()->get(u"game_caption");

  file::Profiles* profiles = file::Profiles::Instance();
  profiles->Load();
  // No "fs" element: full screen. With one, its "v" says full screen (missing "v": windowed).
  mWindowed = false;
  if (tinyxml2::XMLElement* profile = profiles->GetCurrentProfile()) {
    if (const tinyxml2::XMLElement* fs = profile->FirstChildElement("fs")) {
      mWindowed = !fs->BoolAttribute("v", false);
    }
  }
  return CX_OK;
}

CXResultEnum Game::CheckData() {
  // What the splash, the main menu and its message box cannot do without.
  static const char16_t* const kNeeded[] = {u"brim/strings_en.csv",
                                            u"brim/setup_sheet.csv",
                                            u"brim/main_menu/layers.xml",
                                            u"brim/data/mm/layers.xml",
                                            u"brim/fx/fx2.ptc",
                                            u"brim/data/fonts/main_32_1.fnt",
                                            u"brim/data/fonts/main_32_2.fnt",
                                            u"brim/data/fonts/main_42_1.fnt",
                                            u"brim/data/fonts/main_42_2.fnt",
                                            u"brim/data/fonts/main_42_3.fnt",
                                            u"brim/data/fonts/main_80.fnt"};
  std::u16string root = win32::GetCurrentDirectoryW();
  if (root.empty() || root.back() != u'/') root += u'/';
  win32::FindData found;
  win32::FindHandle pack = win32::FindFirstFileW(u"data.dat", &found);
  if (pack == win32::INVALID_FIND_HANDLE) {
    if (!win32::IsFolder(u"brim")) {
      ReportStartupFailure(u"The game's data is missing: neither data.dat nor a brim/ folder is in " + root);
      return CX_FAIL;
    }
    // Loose data, however little: what is there of the first screens must read.
    for (const char16_t* layout : kFirstLayouts) {
      const std::u16string problem = LayoutProblem(layout);
      if (problem.empty()) continue;
      ReportStartupFailure(u"The game's data folder " + root + u"brim/ is damaged: " + problem);
      return CX_FAIL;
    }
    return CX_OK;
  }
  win32::FindClose(pack);
  std::u16string problem;
  if (file::Archiver::CheckPackFile(u"data.dat", &problem) != CX_OK) {
    ReportStartupFailure(u"The game's data file " + root + u"data.dat cannot be used: " + problem);
    return CX_FAIL;
  }
  for (const char16_t* name : kNeeded) {
    if (!file::FileManager::Instance()->FileExists(name)) {
      ReportStartupFailure(u"The game's data file " + root + u"data.dat is incomplete: " +
                           std::u16string(name).substr(kDataFolderPrefix) + u" is missing");
      return CX_FAIL;
    }
  }
  for (const char16_t* layout : kFirstLayouts) {
    const std::u16string damage = LayoutProblem(layout);
    if (damage.empty()) continue;
    ReportStartupFailure(u"The game's data file " + root + u"data.dat is damaged: " + damage);
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum Game::Start() {
  // Every step may fail: what is missing stays null and is skipped where it is drawn.
  (void)loadMobShader(GetRender(), u"brim/Shaders/MobShader/DX/", mMobShader);
  if (std::unique_ptr<file::ImageContainer> sides{
          file::FileManager::Instance()->OpenImageContainer(u"brim/data/sides")}) {
    mLeftSide.reset(LoadImage(u"l", sides.get()));
    mRightSide.reset(LoadImage(u"r", sides.get()));
  }
  mLoadingImage.reset(LoadImage(u"brim/data/loading"));
  mRootBoard = new GameWindow(*mListener, *mInput);
  GameWindow* board = mRootBoard;
  if (SetScreen(board) != CX_OK && GetScreen() != board) mRootBoard = nullptr;
  return CX_OK;
}

CXResultEnum Game::loadMobShader(render::Render* render, const std::u16string& folder, resource::ResourceHandle& out) {
  resource::ResourceHandle handle = resource::ResourceManager::Instance()->Get<TMobShader>(folder);
  auto* shader = handle.Get<TMobShader>();
  if (shader == nullptr) return CX_FAIL;
  (void)shader->SetRender(render);
  if (CXResultEnum r = shader->Load(); r != CX_OK) return r;  // the handle goes with the shader
  out = handle;
  return CX_OK;
}

CXResultEnum Game::DrawBars(render::Graphics& graphics) {
  BrimMap* map = getMap();
  const UiState state = map != nullptr ? map->uiState() : UiState::kNone;
  const bool withBars = state == UiState::kEpisodeSelect || state == UiState::kLevelSelect || state == UiState::kShop ||
                        state == UiState::kModal;
  if (!withBars) return CX_OK;
  const framework::LayoutView& view = GetLayoutView();
  if (!view.sideBars) return framework::GameApplication::DrawBars(graphics);
  if (mLeftSide == nullptr || mRightSide == nullptr || mLeftSide->GetHeight() <= 0) return CX_OK;
  // Whole pixels of the bar per pixel of the picture.
  const float s = static_cast<float>(static_cast<int32_t>(view.bars[0].h) / mLeftSide->GetHeight());
  math::Transform2D left;
  left.Scale(s, s);
  left.Translate(view.bars[0].x + view.bars[0].w, view.bars[0].y);
  graphics.DrawImage(mLeftSide.get()).Align(1, 0).Transform(left);
  math::Transform2D right;
  right.Scale(s, s);
  right.Translate(view.bars[1].x, view.bars[1].y);
  graphics.DrawImage(mRightSide.get()).Align(0, 0).Transform(right);
  return CX_OK;
}

CXResultEnum Game::drawSideImages(render::Graphics& graphics) {
  if (mLeftSide == nullptr || mRightSide == nullptr || mLeftSide->GetHeight() <= 0) return CX_OK;
  const float s = kDesignHeight / static_cast<float>(mLeftSide->GetHeight());
  math::Transform2D left;
  left.Scale(s, s);
  left.Translate(1.0f, 0.0f);
  graphics.DrawImage(mLeftSide.get()).Align(1, 0).Transform(left);
  math::Transform2D right;
  right.Scale(s, s);
  right.Translate(kDesignWidth - 1.0f, 0.0f);
  graphics.DrawImage(mRightSide.get()).Align(0, 0).Transform(right);
  return CX_OK;
}

void Game::drawLoadingScreen() {
  render::Render* render = GetRender();
  if (render == nullptr) return;
  // Called while a frame is being recorded (from a draw), that frame is replayed up to here
  // first, so the loading frame neither nests in it nor loses its commands.
  const bool inScene = render->IsInScene();
  if (inScene) {
    (void)render->EndScene();
    (void)render->ExecuteCommands();
  }
  const math::Point4 black(0.0f, 0.0f, 0.0f, 1.0f);
  (void)render->Clear(0x1, black, 1.0f, 0);
  (void)render->BeginScene();
  {
    render::Graphics screen(render);
    if (mLoadingImage != nullptr) {
      const framework::LayoutView& view = GetLayoutView();
      if (GetOffscreenTarget() != nullptr) {
        // Centred where the design area is drawn, at its scale.
        math::Transform2D t;
        t.Scale(view.blitScaleX, view.blitScaleY);
        t.Translate(view.blitX, view.blitY);
        screen.DrawImage(mLoadingImage.get()).Align(2, 2).Transform(t);
      } else {
        screen.DrawImage(mLoadingImage.get());
      }
    }
  }
  (void)render->EndScene();
  (void)render->Present();
  (void)render->ExecuteCommands();
  if (inScene) (void)render->BeginScene();
}

// Per-frame game work runs in the root board's update.
CXResultEnum Game::Update(float /*dt*/) { return CX_OK; }

CXResultEnum Game::SwitchScreenMode() {
  const bool wasWindowed = GetWindow() != nullptr && GetWindow()->IsWindowed();
  if (CXResultEnum r = framework::GameApplication::SwitchScreenMode(); r != CX_OK) return r;
  const bool windowed = GetWindow() != nullptr && GetWindow()->IsWindowed();
  if (windowed == wasWindowed) return CX_OK;
  // The next start opens in the mode the player chose.
  BrimMap* map = getMap();
  if (map != nullptr && map->services().progress() != nullptr) {
    map->services().progress()->setFullscreen(!windowed);
  } else {
    BrimProgress progress;
    progress.setFullscreen(!windowed);
  }
  return CX_OK;
}

// The sound follows the window's activation; losing it during play also pauses the level.
void Game::OnActivate() { SoundSystem::Instance()->Resume(); }
void Game::OnDeactivate() {
  SoundSystem::Instance()->Pause();
  if (mRootBoard == nullptr) return;
  if (BrimMap* map = getMap()) map->requestPause();
}

CXResultEnum Game::OnKeyDown(int key) { return mRootBoard != nullptr ? mRootBoard->OnKeyDown(key) : CX_OK; }
CXResultEnum Game::OnKeyUp(int key) { return mRootBoard != nullptr ? mRootBoard->OnKeyUp(key) : CX_OK; }
CXResultEnum Game::OnChar(char16_t character) { return mRootBoard != nullptr ? mRootBoard->OnChar(character) : CX_OK; }

void Game::SetDebugKeys(bool enabled) {
  if (BrimMap* map = getMap()) map->debug().setDebugKeysEnabled(enabled ? 1 : 0);
}
resource::ResourceHandle Game::GetCaptionFont() {
  return mRootBoard != nullptr ? mRootBoard->fonts[GameWindow::kMain42_2] : resource::ResourceHandle();
}
resource::ResourceHandle Game::GetTitleFont() {
  return mRootBoard != nullptr ? mRootBoard->fonts[GameWindow::kMain80] : resource::ResourceHandle();
}
resource::ResourceHandle Game::GetLabelFont() {
  return mRootBoard != nullptr ? mRootBoard->fonts[GameWindow::kMain42_3] : resource::ResourceHandle();
}

void Game::OnMessageBoxAction(const std::u16string& action) {
  if (BrimMap* map = getMap()) map->listener().messageBoxConfirmed(*map, action);
}

std::u16string Game::GetLocalString(const std::u16string& key) { return LocalStrings::Instance()->get(key); }

bool Game::PlaySoundTag(const std::u16string& tag) { return w9::SoundTags::Instance()->play(tag); }
