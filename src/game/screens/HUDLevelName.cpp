/*
 * Shows a short title made of two text lines that are built once from the map's selection. After
 * that only the timer and the phase change. update() moves through the three phases, alpha() turns
 * phase and remaining time into an opacity, and draw() uses that opacity for both lines. A
 * negative timer means the title is over, and draw() then paints nothing.
 */
#include "game/screens/HUDLevelName.h"

#include <string>

#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "game/model/GameMode.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapSelection.h"
#include "game/world/TextUtils.h"

namespace {

// The episode's and the level's lines sit this far above and below the view's centre.
constexpr float kLineOffset = 25.0f;

}  // namespace

HUDLevelName::HUDLevelName() {
  const BrimMap* map = Game::getMap();
  const int32_t episode = map != nullptr ? map->selection().episode() : 0;
  const int32_t level = map != nullptr ? map->selection().level() : 0;
  const bool hardcore = map != nullptr && map->selection().mode() == kModeHardcore;
  LocalStrings* strings = LocalStrings::Instance();
  // The level index counts from 0, so level 4 is shown as 5.
  levelLine = strings->get(u"level_d") + u" " + decimalText(level + 1);
  // Episode keys count from 0, like the map's episode index.
  episodeLine = strings->get((hardcore ? u"episodeHardcore" : u"episode") + decimalText(episode));
}

void HUDLevelName::update(float dt) {
  timer -= dt;
  if (timer >= 0.0f) return;
  // The excess of a long frame is not carried into the next phase.
  if (phase == kFadingIn) {
    phase = kHolding;
    timer = 2.0f;
  } else if (phase == kHolding) {
    phase = kFadingOut;
    timer = 0.5f;
  } else if (phase == kFadingOut) {
    // The timer is not refilled here, so it stays negative and draw() shows nothing while the
    // window waits to be removed.
    alive = 0;
  }
}

float HUDLevelName::alpha() const {
  if (timer < 0.0f) return 0.0f;
  switch (phase) {
    case kFadingIn:
      // The timer runs down from 0.5, so 0.5 gives 0, 0.25 gives 0.5 and 0 gives full opacity.
      return 1.0f - 2.0f * timer;
    case kHolding:
      return 1.0f;
    case kFadingOut:
      return 2.0f * timer;
    default:
      return 0.0f;
  }
}

void HUDLevelName::draw(render::Graphics* graphics) {
  if (graphics == nullptr || timer < 0.0f) return;
  graphics->SetColor(1.0f, 1.0f, 1.0f, alpha());
  const math::Point3 c = viewCentre();
  struct Line {
    const std::u16string& text;
    GameWindow::FontSlot font;
    float y;
  } lines[] = {{episodeLine, GameWindow::kMain80, c.y - kLineOffset},
               {levelLine, GameWindow::kMain42_3, c.y + kLineOffset}};
  for (const Line& line : lines) {
    // Without a font in the slot the one already set on graphics is used; with neither, the line
    // is skipped.
    if (auto* f = screenFont(line.font).Get<render::Font>()) graphics->mFont = f;
    if (graphics->mFont == nullptr) continue;
    graphics->DrawTextBox(line.text, 0.0f, 0.0f, 2, 1).Align(2, 2).Translate(c.x, line.y);
  }
}
