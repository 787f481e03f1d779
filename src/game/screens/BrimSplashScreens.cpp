#include "game/screens/BrimSplashScreens.h"

#include "corvex/files/ReadTextFile.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/foundation/Tokenizer.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Texture.h"
#include "game/screens/HUD.h"
#include "game/world/BrimMap.h"
#include "game/world/DesignSize.h"
#include "game/world/Game.h"
#include "game/world/MapView.h"
#include "game/world/SoundTags.h"
#include "game/world/TextUtils.h"

namespace {

// A logo fades in and out in kFadeTime each and stands kStandTime between.
constexpr float kFadeTime = 0.5f;
constexpr float kStandTime = 1.5f;
// The veil of a fade reaches far beyond the design screen, so wide windows are covered too.
constexpr float kVeilLeft = -512.0f;
constexpr float kVeilTop = -512.0f;
constexpr float kVeilSize = 2048.0f;
// A logo path named in the log is cut to this many characters.
constexpr size_t kLoggedPathLength = 120;

}  // namespace

SplashLogo::~SplashLogo() { delete image; }

void SplashLogo::update(float dt) {
  timer += dt;
  // The excess is dropped at each change: a logo lasts 2.5 s plus up to three frames.
  if (phase == kFadingIn && timer > kFadeTime) {
    phase = kStanding;
    timer = 0.0f;
  } else if (phase == kStanding && timer > kStandTime) {
    phase = kFadingOut;
    timer = 0.0f;
  } else if (phase == kFadingOut && timer > kFadeTime) {
    phase = kDone;
    timer = 0.0f;
  }
}

float SplashLogo::veilAlpha() const {
  if (phase == kFadingIn) return 1.0f - timer / kFadeTime;
  if (phase == kFadingOut) return timer / kFadeTime;
  return 0.0f;
}

void SplashLogo::draw(render::Graphics* graphics, float centreX, float centreY) {
  if (image != nullptr) graphics->DrawImage(image).Align(2, 2).Translate(centreX, centreY);
  if (phase == kFadingIn || phase == kFadingOut) {
    graphics->SetColor(0.0f, 0.0f, 0.0f, veilAlpha());
    graphics->FillRect(kVeilLeft, kVeilTop, kVeilSize, kVeilSize);
  }
  graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

std::vector<std::u16string> parseSplashList(const std::string& text) {
  std::vector<std::u16string> paths;
  base::Tokenizer lines(text, '\n', true);
  std::string line;
  while (lines.Next(line)) {
    line = stripChar(sheetLine(line), ' ');
    if (line.empty()) continue;
    base::Tokenizer fields(line, ';', false);
    std::string label, names;
    fields.Next(label);
    fields.Next(names);
    base::Tokenizer items(names, ',', false);
    std::string item;
    while (items.Next(item)) {
      paths.push_back(u"logo/" + base::ToWideString(item));
    }
  }
  return paths;
}

BrimSplashScreens::BrimSplashScreens() {
  // "logo/" lies outside the packed "brim/" folder: it is always a loose file. A name whose
  // picture does not load is skipped, and the list is read as far as kMostLogos names: a
  // black screen for each missing picture, or a long list, would keep the main menu away.
  const std::vector<std::u16string> paths = parseSplashList(base::ReadTextFile(u"logo/logo.ini"));
  for (size_t i = 0; i < paths.size() && i < kMostLogos; ++i) {
    const std::u16string& path = paths[i];
    if (path == u"logo/") continue;  // an empty name
    render::Image* image = gGame != nullptr ? gGame->LoadImage(path) : nullptr;
    if (image == nullptr) {
      CX_LOG(u"Warning: splash logo '%s' cannot be loaded; it is skipped.\n") << clipToLength(path, kLoggedPathLength);
      continue;
    }
    logos.push_back(new SplashLogo(image));
  }
  if (paths.size() > kMostLogos)
    CX_LOG(u"Warning: logo/logo.ini names %d splash logos; those after the first %d are left out.\n")
        << static_cast<int>(paths.size()) << static_cast<int>(kMostLogos);
  // The main menu asks for the same track and keeps it playing.
  playMusicTrack(u"brim/data/music/main_menu.ogg");
}

BrimSplashScreens::~BrimSplashScreens() { deleteSplashLogos(); }

void BrimSplashScreens::deleteSplashLogos() {
  while (!logos.empty()) {
    SplashLogo* first = logos.front();
    logos.erase(logos.begin());
    delete first;
  }
}

void BrimSplashScreens::draw(render::Graphics* graphics) {
  if (current < 0 || current >= static_cast<int32_t>(logos.size())) return;
  float cx = kDesignCentreX;
  float cy = kDesignCentreY;
  if (gGame != nullptr) {
    const framework::FloatRect& view = gGame->GetLayoutView().view;
    cx = view.x + view.w / 2.0f;
    cy = view.y + view.h / 2.0f;
  } else if (BrimMap* map = Game::getMap()) {
    cx = map->view().viewRect()[0] + map->view().viewRect()[2] / 2.0f;
    cy = map->view().viewRect()[1] + map->view().viewRect()[3] / 2.0f;
  }
  logos[current]->draw(graphics, cx, cy);
}

void BrimSplashScreens::update(float dt) {
  if (alive == 0) return;
  const int32_t count = static_cast<int32_t>(logos.size());
  if (current < count) {
    logos[current]->update(dt);
    if (logos[current]->phase != SplashLogo::kDone) return;
    ++current;
    // The next logo starts in the following frame.
    if (current < count) return;
  }
  alive = 0;
}

void BrimSplashScreens::onClose() {
  BrimMap* map = Game::getMap();
  if (map != nullptr && hudOf(*map) != nullptr) hudOf(*map)->showMainMenu();
}

std::u16string BrimSplashScreens::click(int32_t /*x*/, int32_t /*y*/) {
  ++current;
  return current == static_cast<int32_t>(logos.size()) ? u"done" : u"";
}
