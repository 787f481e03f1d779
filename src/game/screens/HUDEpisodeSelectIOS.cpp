/*
 * Shows the episodes as a sliding row of plates and answers which one the player picks. The row's
 * position is an index plus a pixel offset from it: drags and arrow steps change both, and update
 * brings the offset back to zero. The carousel reports index changes, starts and stops through
 * delegates, which the screen uses to rename the caption and to fade the play button. Touches must
 * arrive as down, move, up, because the press decides whether the later moves may drag the row.
 * The plates borrow the screen's single lock and "new" marks.
 */
#include "game/screens/HUDEpisodeSelectIOS.h"

#include <algorithm>
#include <cmath>

#include "corvex/foundation/Formatter.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/Font.h"
#include "corvex/render/Graphics.h"
#include "game/model/BrimProgress.h"
#include "game/model/GameMode.h"
#include "game/screens/HUD.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/DesignSize.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/TextUtils.h"

HUDWindow* HUDScreenFactory::episodeSelect() { return new HUDEpisodeSelectIOS(); }

namespace {

// The point where the chosen plate rests when the offset is zero.
constexpr float kCentreX = 512.0f;
constexpr float kCentreY = 384.0f;
// A release turns the carousel when the drag went a quarter of a plate's slide, or was a flick
// shorter than kFlickTime; the carousel then settles at kSettleSpeed px a second.
constexpr float kTurnShare = 0.25f;
constexpr float kFlickTime = 0.3f;
constexpr float kSettleSpeed = 800.0f;
// A plate's name is wrapped at kPlateTextWidth and drawn at kPlateTextScale of the plate; the
// "new" mark's text at kNewTextWidth.
constexpr float kPlateTextWidth = 320.0f;
constexpr float kPlateTextScale = 0.8f;
constexpr float kNewTextWidth = 270.0f;
// The stars a level of the total can give: three in each of the three rated modes.
constexpr int64_t kStarsPerLevel = 9;
// The play button fades in and out in a quarter of a second.
constexpr float kPlayFadeRate = 4.0f;
// A drag starts only on the band of the plates.
constexpr int32_t kDragBandTop = 176;
constexpr int32_t kDragBandBottom = 574;
// The plates are cut off beside the frame's arrows.
constexpr float kClipLeft = 40.0f;
constexpr float kClipWidth = 940.0f;

// Scaled by s about the point.
math::Transform2D scaledAt(float s, float x, float y) {
  math::Transform2D t;
  t.Scale(s, s);
  t.Translate(x, y);
  return t;
}

void drawEntry(render::Graphics* graphics, const BrimFrameEntry* entry, float s, float x, float y) {
  if (entry != nullptr) drawCentred(graphics, entry->image, x, y, s);
}

void drawText(render::Graphics* graphics, const std::u16string& text, float boxWidth, float s, float x, float y) {
  if (auto* font = screenFont(GameWindow::kMain80).Get<render::Font>()) graphics->mFont = font;
  if (graphics->mFont == nullptr) return;
  // The transform assigned on the next line replaces the one the chain has built, so s alone sets
  // the drawn size.
  auto command = graphics->DrawTextBox(text, boxWidth, 0.0f, 2, 1).Align(2, 2).Scale(1.0f);
  command.GetTransform() = scaledAt(s, x, y);
}

}  // namespace

// ---- the sliding row ----

EpisodeCarousel::~EpisodeCarousel() { plates.clear(); }

// The delegate is optional. In release it is called before the offset is shifted to the new plate,
// so a listener should rely on the index alone.
void EpisodeCarousel::indexChanged() {
  if (onIndexChanged) onIndexChanged->Invoke(index);
}
void EpisodeCarousel::moveStarted() {
  if (onMoveStart) onMoveStart->Invoke();
}
void EpisodeCarousel::stopped() {
  if (onStop) onStop->Invoke();
}

void EpisodeCarousel::startDrag(int32_t x) {
  state = CarouselState::kDragging;
  dragTime = 0.0f;
  lastX = static_cast<float>(x);
}

void EpisodeCarousel::drag(int32_t x, int32_t /*y*/) {
  if (state != CarouselState::kDragging) return;
  // A pointer moving left makes the offset positive, which shifts the plates left and brings the
  // next one in. From 500 to 470 adds 30.
  offset += lastX - static_cast<float>(x);
  lastX = static_cast<float>(x);
  const int32_t n = count();
  // With one plate or none there is nowhere to go (and no range to clamp into).
  if (n <= 1) {
    offset = 0.0f;
    return;
  }
  const float reach = static_cast<float>(n - 1) * slide;
  offset = std::clamp(offset, -reach, reach);
  // No pulling past the ends.
  if ((offset < 0.0f && index == 0) || (offset > 0.0f && index == n - 1)) offset = 0.0f;
}

void EpisodeCarousel::release() {
  // A press that never dragged also comes through here with offset 0: the row goes idle, stopped()
  // is reported, and none of the branches below applies.
  if (offset == 0.0f) {
    state = CarouselState::kIdle;
    stopped();
  } else {
    // This is the way back to the same plate, kept when the drag was both short and slow. The
    // state names the side the offset comes from, and so the direction update moves it.
    state = offset > 0.0f ? CarouselState::kSettlingFromAbove : CarouselState::kSettlingFromBelow;
  }
  const int32_t last = count() - 1;
  // Changing the index moves every plate by one slide, and the change of offset makes up for it.
  // If slide were 400, an offset of 120 passes the limit of 100: the index goes up by one, the
  // offset becomes -280, and the row settles upwards to 0 in 0.35 s.
  if (offset > slide * kTurnShare) {
    if (index + 1 <= last) {
      ++index;
      indexChanged();
      offset -= slide;
      state = CarouselState::kSettlingFromBelow;
    }
  } else if (offset < slide * -kTurnShare) {
    if (index - 1 >= 0) {
      --index;
      indexChanged();
      offset += slide;
      state = CarouselState::kSettlingFromAbove;
    }
  } else if (dragTime < kFlickTime && offset != 0.0f) {
    // A quick flick moves one plate even when short.
    if (offset > 0.0f) {
      if (index + 1 <= last) {
        ++index;
        indexChanged();
      }
      offset -= slide;
      state = CarouselState::kSettlingFromBelow;
    } else {
      if (index - 1 >= 0) {
        --index;
        indexChanged();
      }
      offset += slide;
      state = CarouselState::kSettlingFromAbove;
    }
  }
}

void EpisodeCarousel::update(float dt) {
  dragTime += dt;
  // Passing zero ends the settling, so a step larger than the rest cannot overshoot: an offset of
  // 5 with dt 0.016 would become -7.8 and is set to 0. stopped() is reported once, as the state
  // turns idle.
  if (state == CarouselState::kSettlingFromAbove) {
    offset -= kSettleSpeed * dt;
    if (offset < 0.0f) {
      offset = 0.0f;
      state = CarouselState::kIdle;
      stopped();
    }
  } else if (state == CarouselState::kSettlingFromBelow) {
    offset += kSettleSpeed * dt;
    if (offset > 0.0f) {
      offset = 0.0f;
      state = CarouselState::kIdle;
      stopped();
    }
  }
}

void EpisodeCarousel::stepBack() {
  // Steps are taken only from rest, so repeated presses of an arrow during a slide do nothing.
  if (state != CarouselState::kIdle || index <= 0) return;
  moveStarted();
  // The full slide in the offset cancels the index change, so the plates start where they were and
  // then glide to the new place. stepOn mirrors this with a negative offset.
  offset = slide;
  --index;
  state = CarouselState::kSettlingFromAbove;
  indexChanged();
}

void EpisodeCarousel::stepOn() {
  if (state != CarouselState::kIdle || index >= count() - 1) return;
  moveStarted();
  offset = -slide;
  ++index;
  state = CarouselState::kSettlingFromBelow;
  indexChanged();
}

void EpisodeCarousel::draw(render::Graphics* graphics) {
  if (graphics == nullptr) return;
  const std::u16string newText = LocalStrings::Instance()->get(u"episodeSelectNew");
  for (size_t i = 0; i < plates.size(); ++i) {
    const EpisodePlate& p = *plates[i];
    const float d = static_cast<float>(static_cast<int32_t>(i) - index);
    // With index 2 and offset 0, plate 3 stands one slide right of the centre; an offset of one
    // slide puts it in the middle.
    const float x = kCentreX + d * slide - offset;
    const float t = std::fabs(kCentreX - x);
    // The plate at the centre has full size and loses it evenly over 120 px: 60 px away it is
    // smaller by half of shrink, and from 120 px on by all of it.
    const float s = t < 120.0f ? 1.0f - (t / 120.0f) * shrink : 1.0f - shrink;
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    drawEntry(graphics, p.image.get(), s, x, kCentreY);
    drawEntry(graphics, p.lock, s, x, kCentreY);
    if (!p.text.empty()) {
      graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      drawText(graphics, p.text, kPlateTextWidth, kPlateTextScale * s, x, kCentreY);
    }
    if (p.newMark != nullptr) {
      graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
      // The mark's distance from the plate's centre follows the plate's scale, so it keeps its
      // place on the plate as that shrinks.
      const float mx = x + slide * 0.4f * s;
      const float my = kCentreY - 180.0f * s;
      drawEntry(graphics, p.newMark, s, mx, my);
      drawText(graphics, newText, kNewTextWidth, s, mx, my);
    }
  }
}

// ---- the screen ----

HUDEpisodeSelectIOS::HUDEpisodeSelectIOS() {
  loadLayout(u"brim/episode_select");
  BrimMap* map = Game::getMap();
  BrimProgress* progress = map != nullptr ? map->services().progress() : nullptr;
  LocalStrings* strings = LocalStrings::Instance();

  carousel.index = progress != nullptr ? progress->getLastEpisode() : 0;
  // One entry of each mark serves every plate that needs it. The screen owns both; the plates hold
  // plain pointers and must not delete them.
  lockMark.reset(createFrameEntry(container.get(), u"plates/lock"));
  newMark.reset(createFrameEntry(container.get(), u"plates/new"));

  const int32_t episodes = map != nullptr ? map->getEpisodeCount() : 0;
  // The layout counts plates from 1 and the map counts episodes from 0: "plates/chapter_01" shows
  // episode 0. Without a map there are no plates, so map is not null inside the loop.
  for (int32_t n = 1; n <= episodes; ++n) {
    const int32_t e = n - 1;
    auto* plate = new EpisodePlate();
    plate->image.reset(createFrameEntry(container.get(), u"plates/chapter_0" + decimalText(n)));
    const int32_t levels = map->getEpisodeLevelCount(e);
    const bool open = map->isEpisodeUnlocked(e);
    // A closed episode with levels tells how many stars open it; one with a level count of -1 gets
    // the "coming soon" text instead, and one with 0 levels gets no text.
    if (!open && levels > 0) {
      base::WFormatter format(strings->get(u"unlockEpisodeText"));
      format << map->getEpisodeStarsRequired(e);
      format.Finish();
      plate->text = format.GetOutput();
    }
    if (levels == -1) plate->text = strings->get(u"comingSoon");
    if (!open) plate->lock = lockMark.get();
    // An open episode is marked as new while the visited count of either mode is below its number
    // of levels, for example 14 of 15. Without progress nothing is marked.
    if (open && progress != nullptr &&
        (progress->getEpisodeVisited(e, 0) < levels ||
         progress->getEpisodeVisited(e, kModeHardcore) < map->getEpisodeHardcoreLevelCount(e)))
      plate->newMark = newMark.get();
    carousel.plates.push_back(plate);
  }
  // A stale or damaged profile may name an episode the sheet lacks: the row still opens on a
  // plate.
  carousel.index = std::clamp(carousel.index, 0, std::max(carousel.count() - 1, 0));

  // The delegates hold this screen's address. They are connected after the index is settled, so
  // the first name has to be set by hand below.
  carousel.onIndexChanged.Reset(
      new base::MemberDelegate1<HUDEpisodeSelectIOS, int32_t, void>(this, &HUDEpisodeSelectIOS::indexChanged));
  carousel.onMoveStart.Reset(
      new base::MemberDelegate0<HUDEpisodeSelectIOS, void>(this, &HUDEpisodeSelectIOS::moveStarted));
  carousel.onStop.Reset(new base::MemberDelegate0<HUDEpisodeSelectIOS, void>(this, &HUDEpisodeSelectIOS::stopped));

  setEpisodeName(carousel.index);
  setText(u"caption", strings->get(u"episodes_caption"));
  const int64_t stars = progress != nullptr ? progress->totalStars(-1) : 0;
  const int64_t levels = map != nullptr ? map->getLevelTotals() : 0;
  // With 60 levels in total the second number is 540.
  setText(u"stars", decimalText(stars) + u"/" + decimalText(kStarsPerLevel * levels));
  playState = PlayFade::kShown;
  armed = false;
}

HUDEpisodeSelectIOS::~HUDEpisodeSelectIOS() {
  lockMark.reset();
  newMark.reset();
}

void HUDEpisodeSelectIOS::setEpisodeName(int32_t index) {
  BrimMap* map = Game::getMap();
  const bool hardcore = map != nullptr && map->selection().mode() == kModeHardcore;
  // The index goes into the key as it is, from 0: index 2 reads "episode2", or "episodeHardcore2"
  // in hardcore mode.
  setText(u"levelName",
          LocalStrings::Instance()->get((hardcore ? u"episodeHardcore" : u"episode") + decimalText(index)));
}

void HUDEpisodeSelectIOS::indexChanged(int32_t index) { setEpisodeName(index); }

void HUDEpisodeSelectIOS::moveStarted() {
  // A button that has already faded out stays hidden; one still fading in turns round from the
  // alpha it has reached.
  if (playState != PlayFade::kHidden) playState = PlayFade::kFadingOut;
}

void HUDEpisodeSelectIOS::stopped() { playState = PlayFade::kFadingIn; }

void HUDEpisodeSelectIOS::update(float dt) {
  HUDWindow::update(dt);
  // The carousel moves first, so the arrows match its index and a stop starts the play button's
  // fade in the same update.
  carousel.update(dt);
  if (BrimButtonFrame* left = findButton(u"arrow_left")) left->visible = carousel.index > 0;
  if (BrimButtonFrame* right = findButton(u"arrow_right")) right->visible = carousel.index < carousel.count() - 1;
  BrimButtonFrame* play = findButton(u"play");
  if (play == nullptr) return;
  // The alpha lives in the button's own colour; through this reference each update continues from
  // the last one's value.
  float& a = play->colour.w;
  if (playState == PlayFade::kShown) {
    play->colour = math::Point4(1.0f, 1.0f, 1.0f, 1.0f);
  } else if (playState == PlayFade::kFadingOut) {
    a -= kPlayFadeRate * dt;
    if (a < 0.0f) {
      a = 0.0f;
      playState = PlayFade::kHidden;
    }
  } else if (playState == PlayFade::kFadingIn) {
    a += kPlayFadeRate * dt;
    if (a > 1.0f) {
      a = 1.0f;
      playState = PlayFade::kShown;
    }
  }
  if (playState != PlayFade::kHidden) play->colour = math::Point4(1.0f, 1.0f, 1.0f, a);
  // The fade out ends at exactly 0, which makes this comparison reliable; the first step of the
  // fade in shows the button again.
  play->visible = a != 0.0f;
}

// A press on a named button leaves the row unarmed, so sliding off that button does not drag the
// plates.
void HUDEpisodeSelectIOS::onTouchDown(int32_t x, int32_t y) { armed = click(x, y).empty(); }

void HUDEpisodeSelectIOS::onTouchMove(int32_t x, int32_t y) {
  HUDWindow::onTouchMove(x, y);
  if (!armed) return;
  // The drag begins with the first move inside the band, not with the press. startDrag takes this
  // x as its origin, so the drag call below adds nothing yet. Once begun, it goes on even when the
  // pointer leaves the band.
  if (carousel.state == CarouselState::kIdle && y >= kDragBandTop && y <= kDragBandBottom) {
    carousel.startDrag(x);
    moveStarted();
  }
  if (carousel.state != CarouselState::kIdle) carousel.drag(x, y);
}

void HUDEpisodeSelectIOS::onTouchUp(int32_t /*x*/, int32_t /*y*/) {
  if (armed) carousel.release();
  armed = false;
}

int32_t HUDEpisodeSelectIOS::hitTest(int32_t x, int32_t y) {
  const std::u16string name = click(x, y);
  // The area around the middle plate works like the play button, but only while the row is idle,
  // so a tap during a drag or a settle picks no plate there.
  const bool middle = x >= 323 && x <= 701 && y >= 201 && y <= 569 && carousel.state == CarouselState::kIdle;
  if (name == u"play" || middle) {
    BrimMap* map = Game::getMap();
    const int32_t i = carousel.index;
    // The episode's flag opens it as well, even when it is not unlocked; a closed one answers -1,
    // as do the arrows and empty space.
    const bool open = map != nullptr && (map->isEpisodeUnlocked(i) || map->getEpisodeFlag(i));
    return open ? i : -1;
  }
  // Asking at an arrow has an effect: it turns the row, if that is at rest, and still answers -1.
  if (name == u"arrow_left") carousel.stepBack();
  if (name == u"arrow_right") carousel.stepOn();
  return -1;
}

void HUDEpisodeSelectIOS::draw(render::Graphics* graphics) {
  if (graphics == nullptr) return;
  drawFrames(graphics);
  // Only the plates are clipped, to x from 40 to 980. The clip must be lifted before the buttons
  // and texts, which are drawn over the plates and may lie outside it.
  graphics->SetClipRect(math::Rect(kClipLeft, 0.0f, kClipWidth, kDesignHeight));
  carousel.draw(graphics);
  graphics->ResetClipRect();
  drawButtons(graphics);
  drawTexts(graphics);
}
