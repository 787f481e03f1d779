#include "game/world/Game.h"

#include <new>

#include <tinyxml2.h>

#include "files/FileManager.h"
#include "files/Profiles.h"
#include "game/world/LocalStrings.h"
#include "game/world/SoundTags.h"
#include "scene/FrameManager.h"
#include "sound/SoundSystem.h"

Game* gGame = nullptr;

namespace {
BrimMap* gMap = nullptr;
}  // namespace

BrimMap* Game::getMap() { return gMap; }
void Game::setMap(BrimMap* map) { gMap = map; }

Game::Game() {
  mDesignWidth = 1024;
  mDesignHeight = 768;
  mMaxWidth = 1366;
  mMakerFolder = u"Tallmoor";
  mTitleFolder = u"HarborWatch2";
  gGame = this;
}

Game::~Game() {
  // The frames go first, with deletion (the screens own their contents).
  if (GetFrameManager() != nullptr) GetFrameManager()->RemoveAllFrames(true, false);
  if (gGame == this) gGame = nullptr;
}

CXResultEnum Game::PreWindowInit() {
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

CXResultEnum Game::Start() { return CX_OK; }

// Per-frame game work runs in the root board's update.
CXResultEnum Game::Update(float /*dt*/) { return CX_OK; }

CXResultEnum Game::SwitchScreenMode() {
  const bool wasWindowed = GetWindow() != nullptr && GetWindow()->IsWindowed();
  if (CXResultEnum r = framework::GameApplication::SwitchScreenMode(); r != CX_OK) return r;
  const bool windowed = GetWindow() != nullptr && GetWindow()->IsWindowed();
  if (windowed == wasWindowed) return CX_OK;
  // The next start opens in the mode the player chose.
  file::Profiles* profiles = file::Profiles::Instance();
  if (tinyxml2::XMLElement* profile = profiles->GetCurrentProfile()) {
    tinyxml2::XMLElement* fs = profile->FirstChildElement("fs");
    if (fs == nullptr) fs = profile->InsertNewChildElement("fs");
    fs->SetAttribute("v", !windowed);
    profiles->Save();
  }
  return CX_OK;
}

// The sound follows the window's activation.
void Game::OnActivate() { SoundSystem::Instance()->Resume(); }
void Game::OnDeactivate() { SoundSystem::Instance()->Pause(); }

std::u16string Game::GetLocalString(const std::u16string& key) {
  return LocalStrings::Instance()->get(key);
}

bool Game::PlaySoundTag(const std::u16string& tag) { return w9::SoundTags::Instance()->play(tag); }

app::Application* CreateApplication() { return new (std::nothrow) Game(); }
