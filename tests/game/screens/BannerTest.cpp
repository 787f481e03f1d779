// The level-title banner: its two lines, the fade over its three seconds, and the slot of
// the root board that frees a replaced banner.
#include <gtest/gtest.h>

#include <string>

#include "ScreensFixture.h"
#include "game/screens/HUDLevelName.h"
#include "game/world/MapSelection.h"

namespace {

class Banner : public screenstest::ScreensTest {};

TEST_F(Banner, LinesByModeAndEpisode) {
  struct Case {
    int32_t mode;
    const char16_t* episodeLine;
  } cases[] = {{0, u"episode2"}, {1, u"episode2"}, {3, u"episodeHardcore2"}};
  for (const Case& c : cases) {
    map.selection().setEpisode(2);
    map.selection().setLevel(0);
    map.selection().setMode(c.mode);
    HUDLevelName banner;
    EXPECT_EQ(banner.episodeLine, c.episodeLine) << c.mode;  // keys stand in for missing texts
    EXPECT_EQ(banner.levelLine, u"level_d 1") << c.mode;
  }
}

TEST_F(Banner, FadesInHoldsAndFadesOut) {
  struct Step {
    float dt;
    int32_t phase;
    float alpha;
    uint8_t alive;
  } steps[] = {
      {0.25f, 0, 0.5f, 1},                      // 0.25 s
      {0.26f, 1, 1.0f, 1},                      // 0.51 s: holding, the excess dropped
      {1.0f, 1, 1.0f, 1},  {1.0f, 1, 1.0f, 1},  // 2.51 s
      {0.01f, 2, 1.0f, 1},                      // fading out from full
      {0.25f, 2, 0.5f, 1},                      // half way out
      {0.3f, 2, 0.0f, 0},                       // done
  };
  HUDLevelName banner;
  for (const Step& s : steps) {
    banner.update(s.dt);
    EXPECT_EQ(banner.phase, s.phase) << banner.time;
    EXPECT_NEAR(banner.alpha(), s.alpha, 1e-4f) << s.dt;
    EXPECT_EQ(banner.alive, s.alive) << s.dt;
  }
  EXPECT_FLOAT_EQ(banner.time, 0.0f);  // the window's own time does not run
}

TEST_F(Banner, ALongFrameGivesTheFullHold) {
  HUDLevelName banner;
  banner.update(0.6f);
  EXPECT_EQ(banner.phase, 1);
  EXPECT_FLOAT_EQ(banner.timer, 2.0f);
  banner.update(1.99f);
  EXPECT_EQ(banner.phase, 1);
}

// Counts its deletions.
class CountedBanner : public HUDLevelName {
 public:
  explicit CountedBanner(int* deleted) : deleted_(deleted) {}
  ~CountedBanner() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST_F(Banner, TheSlotFreesWhatItReplacesAndWhatHasClosed) {
  int deleted = 0;
  board.setBanner(new CountedBanner(&deleted));
  board.setBanner(new CountedBanner(&deleted));  // a restart during the first one's 3 s
  EXPECT_EQ(deleted, 1);
  for (int i = 0; i < 8; ++i) board.OnUpdate(1.0f);  // a long frame moves one phase only
  EXPECT_EQ(board.getBanner(), nullptr);
  EXPECT_EQ(deleted, 2);
}

}  // namespace
