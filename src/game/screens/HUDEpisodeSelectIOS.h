#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvex/foundation/Delegate.h"
#include "corvex/foundation/OwnedList.h"
#include "corvex/foundation/SharedHandle.h"
#include "game/screens/HUDWindow.h"

class BrimFrameEntry;

// One episode's plate in the carousel; the marks belong to the window.
struct EpisodePlate {
  EpisodePlate() = default;
  EpisodePlate(const EpisodePlate&) = delete;
  EpisodePlate& operator=(const EpisodePlate&) = delete;

  std::unique_ptr<BrimFrameEntry> image;  // null when the layout lacks it
  BrimFrameEntry* lock = nullptr;
  BrimFrameEntry* newMark = nullptr;
  std::u16string text;
};

// How the carousel's row moves: held by the pointer, or sliding back to rest from a positive
// or a negative offset.
enum class CarouselState : int32_t {
  kIdle = 0,
  kDragging = 1,
  kSettlingFromAbove = 2,
  kSettlingFromBelow = 3,
};

// The "play" button's fade while the row moves.
enum class PlayFade : int32_t {
  kShown = 0,
  kFadingOut = 1,
  kHidden = 2,
  kFadingIn = 3,
};

// The sliding row of episode plates: the plate in the middle is the chosen one. A drag
// shifts the row; a release glides it to the nearest plate, or on to the next after a long
// enough or quick enough drag.
class EpisodeCarousel {
 public:
  using IndexHandle = base::SharedHandle<base::Delegate1<int32_t, void>>;
  using EventHandle = base::SharedHandle<base::Delegate0<void>>;

  EpisodeCarousel() = default;
  ~EpisodeCarousel();
  EpisodeCarousel(const EpisodeCarousel&) = delete;
  EpisodeCarousel& operator=(const EpisodeCarousel&) = delete;

  // A drag of the row starts at x.
  void startDrag(int32_t x);
  // Only while dragging.
  void drag(int32_t x, int32_t y);
  void release();
  // Settles a glide; the owner calls it every frame.
  void update(float dt);
  // The arrows: one plate back or on, while idle and where a neighbour exists.
  void stepBack();
  void stepOn();
  void draw(render::Graphics* graphics);
  int32_t count() const { return static_cast<int32_t>(plates.size()); }

  base::OwnedList<EpisodePlate> plates;  // episode order
  float lastX = 0.0f;
  int32_t index = 0;
  float offset = 0.0f;  // positive: shifted towards the next plate
  float dragTime = 0.0f;
  float slide = 320.0f;
  float shrink = 0.45f;
  CarouselState state = CarouselState::kIdle;
  IndexHandle onIndexChanged;
  EventHandle onMoveStart;
  EventHandle onStop;

 private:
  void indexChanged();
  void moveStarted();
  void stopped();
};

// The episode select: the carousel with its arrows, the "play" button that fades while the
// row moves, the chosen episode's name and the player's stars.
class HUDEpisodeSelectIOS : public HUDWindow {
 public:
  HUDEpisodeSelectIOS();
  ~HUDEpisodeSelectIOS() override;

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  void onTouchMove(int32_t x, int32_t y) override;
  void onTouchUp(int32_t x, int32_t y) override;
  void onTouchDown(int32_t x, int32_t y) override;
  // The middle episode when "play" or the middle plate is pressed and it may be opened, else
  // -1; the arrows are pressed here.
  int32_t hitTest(int32_t x, int32_t y) override;

  void indexChanged(int32_t index);
  void moveStarted();
  void stopped();

  EpisodeCarousel carousel;
  PlayFade playState = PlayFade::kShown;
  bool armed = false;
  std::unique_ptr<BrimFrameEntry> lockMark;
  std::unique_ptr<BrimFrameEntry> newMark;

 private:
  void setEpisodeName(int32_t index);
};
