// The episode carousel: where it opens, dragging and gliding, the arrows and the "play"
// fade, what each plate carries, what a press chooses, and the release over the screen.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <tinyxml2.h>

#include "ProgressScreensFixture.h"
#include "corvex/render/Graphics.h"
#include "game/model/GameMode.h"
#include "game/screens/HUDEpisodeSelectIOS.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/FlowStates.h"
#include "support/TestRender.h"
#include "support/Wiring.h"

namespace {

using screenstest::ProgressScreensTest;

class EpisodeSelect : public ProgressScreensTest {
 protected:
  void SetUp() override {
    ProgressScreensTest::SetUp();
    // The three chapter plates share one box, so their places in the row come from the carousel
    // and not from the layout. The test points lie in these boxes: 980, 380 in the right arrow,
    // 20, 380 in the left one and 512, 630 in "play".
    WriteLayout("brim/episode_select",
                Layer("back", -171, 0, 1366, 768) + Layer("text/caption", 12, 20, 1000, 80) +
                    Layer("text/levelName", 262, 140, 500, 50) + Layer("text/stars", 760, 110, 220, 50) +
                    Layer("plates/chapter_01", 323, 201, 378, 368) + Layer("plates/chapter_02", 323, 201, 378, 368) +
                    Layer("plates/chapter_03", 323, 201, 378, 368) + Layer("plates/lock", 462, 335, 100, 100) +
                    Layer("plates/new", 600, 210, 90, 40) + Layer("button/play", 412, 600, 200, 70) +
                    Layer("button/arrow_left", 0, 334, 80, 100) + Layer("button/arrow_right", 944, 334, 80, 100) +
                    Layer("button/back", 20, 690, 160, 60) + Layer("button/shop", 840, 690, 160, 60));
    Episodes(3);
  }
  // Empties the sheet first, so the rows are exactly 0 to n - 1, and n = 0 leaves none.
  void Episodes(int n) {
    map.services().setSetupSheet({});
    for (int e = 0; e < n; ++e) Episode(e, 3, 1);
  }
  // Written straight into the profile, so values no episode has, such as 7 or -4, can be stored.
  // It counts for screens opened afterwards.
  void LastEpisode(int e) { map.services().progress()->profileElement()->SetAttribute("lastEpisode", e); }
  // The update passes no time, so no glide or fade has advanced when the test gets the screen.
  std::unique_ptr<HUDEpisodeSelectIOS> Open() {
    auto screen = std::make_unique<HUDEpisodeSelectIOS>();
    screen->update(0.0f);
    return screen;
  }
  // A press where no button is, a drag by dx to the left over the time, the release.
  static void Drag(HUDEpisodeSelectIOS& s, int dx, float seconds) {
    // All the time passes in the one update between the two moves, so the release sees dx pixels
    // covered in exactly the given seconds. A negative dx drags to the right.
    s.onTouchDown(600, 400);
    s.onTouchMove(600, 400);
    s.update(seconds);
    s.onTouchMove(600 - dx, 400);
    s.onTouchUp(600 - dx, 400);
  }
  // Updates in small steps until the row rests (at most the given time).
  static float Settle(HUDEpisodeSelectIOS& s, float most) {
    // Steps of 1 ms make the returned time good to about a step. The limit ends the loop if the
    // row never rests, and a row already at rest returns 0.
    float t = 0.0f;
    while (s.carousel.state != CarouselState::kIdle && t < most) {
      s.update(0.001f);
      t += 0.001f;
    }
    return t;
  }
};

// A stored episode outside the sheet is brought to the nearest one: with three episodes 7 opens 2
// and -4 opens 0. An empty sheet still gives index 0 and the heading of episode 0, although there
// is no plate.
TEST_F(EpisodeSelect, OpensOnTheLastEpisodeWithinTheSheet) {
  struct Case {
    int episodes;
    int last;
    int index;
  } cases[] = {{3, 2, 2}, {3, 0, 0}, {3, 7, 2}, {3, -4, 0}, {1, 2, 0}, {0, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.episodes) + " episodes, last " + std::to_string(c.last));
    Episodes(c.episodes);
    LastEpisode(c.last);
    auto screen = Open();
    EXPECT_EQ(screen->carousel.count(), c.episodes);
    EXPECT_EQ(screen->carousel.index, c.index);
    // The number is built as a single character, which holds for indices 0 to 9.
    EXPECT_EQ(*screen->findText(u"levelName"), u"episode" + std::u16string(1, static_cast<char16_t>(u'0' + c.index)));
  }
  map.selection().setMode(kModeHardcore);
  EXPECT_EQ(*Open()->findText(u"levelName"), u"episodeHardcore0");
  EXPECT_EQ(*Open()->findText(u"caption"), u"episodes_caption");
}

// Plates stand 320 px apart. When a drag passes to the next plate the index changes at once and
// the offset is counted from the new plate: 81 - 320 = -239, so nothing jumps on the screen and
// the row glides up to 0. Back by 81 gives -81 + 320 = 239. The rows bracket the limits: between
// 79 and 81 px for a slow drag, between 0.29 and 0.3 s for a quick one.
TEST_F(EpisodeSelect, DragsAndGlides) {
  struct Case {
    const char* what;
    int start;
    int dx;  // to the left
    float seconds;
    int index;
    float offset;  // just after the release
    CarouselState state;
  } cases[] = {
      {"81 px: the next plate", 0, 81, 1.0f, 1, -239.0f, CarouselState::kSettlingFromBelow},
      {"79 px slowly: back", 0, 79, 0.3f, 0, 79.0f, CarouselState::kSettlingFromAbove},
      {"79 px quickly: the next plate", 0, 79, 0.29f, 1, -241.0f, CarouselState::kSettlingFromBelow},
      {"81 px back", 1, -81, 1.0f, 0, 239.0f, CarouselState::kSettlingFromAbove},
      {"no pull before the first", 0, -100, 1.0f, 0, 0.0f, CarouselState::kIdle},
      {"no pull past the last", 2, 100, 1.0f, 2, 0.0f, CarouselState::kIdle},
      {"no flick past the last", 2, 10, 0.1f, 2, 0.0f, CarouselState::kIdle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LastEpisode(c.start);
    auto screen = Open();
    Drag(*screen, c.dx, c.seconds);
    EXPECT_EQ(screen->carousel.index, c.index);
    EXPECT_FLOAT_EQ(screen->carousel.offset, c.offset);
    EXPECT_EQ(screen->carousel.state, c.state);
    EXPECT_FALSE(screen->armed);
    EXPECT_EQ(*screen->findText(u"levelName"), u"episode" + std::u16string(1, static_cast<char16_t>(u'0' + c.index)));
    // At 800 px a second, to rest.
    const float t = Settle(*screen, 1.0f);
    // For an offset of -239 this is 239 / 800, about 0.299 s. The tolerance is two of Settle's
    // steps.
    EXPECT_NEAR(t, std::abs(c.offset) / 800.0f, 0.002f);
    // Compared exactly: the glide must end on 0 itself, not a fraction of a step beside it.
    EXPECT_EQ(screen->carousel.offset, 0.0f);
    // This holds as well for the rows that never moved, where Settle returns without an update.
    EXPECT_EQ(screen->playState, PlayFade::kFadingIn);  // fading in once at rest
  }
}

// A press on a button makes the click sound at once and leaves the screen unarmed, so even the 380
// px move that follows cannot pull the row. Arming and dragging are separate: a free press above
// the band arms the screen, yet its move starts no drag.
TEST_F(EpisodeSelect, APressOnAButtonNeverDrags) {
  auto screen = Open();
  played.clear();
  screen->onTouchDown(980, 380);  // the right arrow, inside the drag band
  EXPECT_FALSE(screen->armed);
  EXPECT_EQ(played, (std::vector<std::u16string>{u"simple"}));
  screen->onTouchMove(980, 380);
  screen->onTouchMove(600, 380);
  EXPECT_EQ(screen->carousel.state, CarouselState::kIdle);
  EXPECT_EQ(screen->carousel.offset, 0.0f);
  // Outside the band a free press arms but does not drag.
  screen->onTouchDown(600, 120);
  EXPECT_TRUE(screen->armed);
  screen->onTouchMove(600, 120);
  EXPECT_EQ(screen->carousel.state, CarouselState::kIdle);
}

// One screen goes through the whole sequence, so each step depends on the time spent in the ones
// before it.
TEST_F(EpisodeSelect, ArrowsAndThePlayButtonFade) {
  auto screen = Open();
  BrimButtonFrame* play = screen->findButton(u"play");
  EXPECT_FALSE(screen->findButton(u"arrow_left")->visible);
  EXPECT_TRUE(screen->findButton(u"arrow_right")->visible);
  // hitTest acts as well as answers: on an arrow it moves the row and returns -1, because no
  // episode was chosen.
  EXPECT_EQ(screen->hitTest(980, 380), -1);  // the right arrow
  EXPECT_EQ(screen->carousel.index, 1);
  // The index is already the new one, and the offset of one whole plate keeps the picture where it
  // was. The glide to 0 takes 320 / 800 = 0.4 s.
  EXPECT_EQ(screen->carousel.offset, -320.0f);
  EXPECT_EQ(screen->carousel.state, CarouselState::kSettlingFromBelow);
  EXPECT_EQ(screen->playState, PlayFade::kFadingOut);
  EXPECT_EQ(screen->hitTest(980, 380), -1);  // not again while moving
  EXPECT_EQ(screen->carousel.index, 1);
  EXPECT_EQ(screen->hitTest(512, 384), -1);  // the middle chooses nothing while gliding
  screen->update(0.125f);
  // The fade lasts 0.25 s, so half of that leaves half the opacity.
  EXPECT_FLOAT_EQ(play->colour.w, 0.5f);
  screen->update(0.125f);
  EXPECT_FALSE(play->visible);  // gone within 0.25 s
  screen->update(0.01f);
  EXPECT_EQ(screen->playState, PlayFade::kHidden);
  EXPECT_FALSE(play->visible);
  EXPECT_EQ(screen->click(512, 630), u"");  // hidden: no "play"
  // 0.26 s of the 0.4 s glide have passed, so about 0.14 s remain. The button starts to come back
  // when the row rests, not when its own fade has ended.
  Settle(*screen, 1.0f);
  EXPECT_EQ(screen->playState, PlayFade::kFadingIn);
  // Longer than the 0.25 s fade, so the opacity must stop at exactly 1 and not run past it.
  screen->update(0.3f);
  EXPECT_EQ(screen->playState, PlayFade::kShown);
  EXPECT_TRUE(play->visible);
  EXPECT_EQ(play->colour.w, 1.0f);
  EXPECT_TRUE(screen->findButton(u"arrow_left")->visible);
  EXPECT_EQ(screen->hitTest(512, 384), 1);  // at rest the middle chooses
  EXPECT_EQ(screen->hitTest(20, 380), -1);  // the left arrow
  EXPECT_EQ(screen->carousel.index, 0);
  // Stepping back mirrors stepping on: the offset starts at +320 and falls to 0.
  EXPECT_EQ(screen->carousel.offset, 320.0f);
}

// A plate's place is its episode number, not its row's place in the sheet: five rows give plates 0
// to 4, so plate 4 is the episode without a row and reads "comingSoon". Episode 0 keeps its new
// mark because one of its two hardcore levels is unseen, while episode 2 has seen all it has.
// Locked plates carry no new mark.
TEST_F(EpisodeSelect, PlatesAndWhatAPressChooses) {
  map.services().setSetupSheet({});
  Episode(0, 3, 2);
  Episode(1, 3, 0, 5);         // needs 5 stars
  Episode(2, 3, 0, 99, true);  // flagged: open whatever the stars
  Episode(3, 0, 0);            // no levels
  Episode(5, 3, 0);            // episode 4 has no row
  LocalStrings::Instance()->table[u"unlockEpisodeText"] = u"Needs %d stars";
  map.services().progress()->setEpisodeVisited(0, 0, 3);
  map.services().progress()->setEpisodeVisited(0, 3, 1);  // one hardcore level unseen
  map.services().progress()->setEpisodeVisited(2, 0, 3);
  auto screen = Open();
  ASSERT_EQ(screen->carousel.count(), 5);  // one plate per row
  struct Case {
    int episode;
    bool lock;
    bool isNew;
    const char16_t* text;
    int chosen;
  } cases[] = {
      {0, false, true, u"", 0},  {1, true, false, u"Needs 5 stars", -1}, {2, false, false, u"", 2},
      {3, true, false, u"", -1}, {4, true, false, u"comingSoon", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.episode);
    const EpisodePlate& p = *screen->carousel.plates[static_cast<size_t>(c.episode)];
    EXPECT_EQ(p.lock != nullptr, c.lock);
    // Locked plates all point at the screen's one lock mark, so a plate must not delete it.
    EXPECT_EQ(p.lock, c.lock ? screen->lockMark.get() : nullptr);
    EXPECT_EQ(p.newMark != nullptr, c.isNew);
    EXPECT_EQ(p.text, c.text);
    // Setting the index directly leaves the offset at 0, so the row counts as resting and a press
    // may choose.
    screen->carousel.index = c.episode;
    EXPECT_EQ(screen->hitTest(512, 384), c.chosen);
    EXPECT_EQ(screen->hitTest(512, 630), c.chosen);  // "play"
  }
  EXPECT_NE(screen->carousel.plates[2]->image, nullptr);
  EXPECT_EQ(screen->carousel.plates[3]->image, nullptr);  // the layout has three plates
  EXPECT_EQ(screen->hitTest(322, 384), -1);               // beside the middle plate
}

// Each counted episode brings 10 levels and 10 hardcore ones: 2 x 20 x 9 = 360. Counting stops at
// the missing episode 2; with episode 3 the total would be 540. The stars earned are 3 + 2 = 5.
TEST_F(EpisodeSelect, StarsOutOfNineTimesTheLevels) {
  map.services().setSetupSheet({});
  Episode(0, 10, 10);
  Episode(1, 10, 10);
  Episode(3, 10, 10);  // after the first missing row: not counted
  Stars(0, 0, 0, 3);
  Stars(1, 2, 3, 2);
  EXPECT_EQ(*Open()->findText(u"stars"), u"5/360");
}

// With nowhere to go, both arrows are hidden and long drags, a quick flick and direct steps all
// leave the row at rest on 0.
TEST_F(EpisodeSelect, NoneOrOneEpisodeStaysPut) {
  for (int n : {0, 1}) {
    SCOPED_TRACE(n);
    Episodes(n);
    LastEpisode(3);
    auto screen = Open();
    EXPECT_FALSE(screen->findButton(u"arrow_left")->visible);
    EXPECT_FALSE(screen->findButton(u"arrow_right")->visible);
    for (int dx : {200, -200, 10}) {
      Drag(*screen, dx, 0.1f);
      EXPECT_EQ(screen->carousel.index, 0);
      EXPECT_EQ(screen->carousel.offset, 0.0f);
      EXPECT_EQ(screen->carousel.state, CarouselState::kIdle);
    }
    // Called directly because the hidden arrows cannot reach them: the carousel has to keep the
    // limits itself.
    screen->carousel.stepOn();
    screen->carousel.stepBack();
    EXPECT_EQ(screen->carousel.index, 0);
    EXPECT_EQ(screen->carousel.state, CarouselState::kIdle);
    // The index is 0 in both cases, so the press must look at the number of plates too and not
    // just at the index.
    EXPECT_EQ(screen->hitTest(512, 384), n == 1 ? 0 : -1);
  }
}

// The pictures are replaced by ones of known size, and each recorded draw is recognised by its
// texture. Centre, width and clip are then read back from the draw and compared with the expected
// place of each plate.
TEST_F(EpisodeSelect, PlatesDrawClippedAndScaledByTheirDistanceFromTheMiddle) {
  drawtest::TestRender render;
  ASSERT_EQ(render.Init(), CX_OK);
  std::map<render::Texture*, std::string> names;
  // The old picture is deleted by hand, and the entry is told that it does not own the new one, so
  // it will not delete it. Each name belongs to a texture, which is how frame finds the draws
  // again.
  auto give = [&](BrimFrameEntry* entry, const std::string& name, int w, int h) {
    delete entry->image;
    entry->image = render.MakeImage(w, h);
    entry->ownsImage = false;
    names[entry->image->GetTexture()] = name;
  };
  // The middle one of three, so that there is a plate on either side to measure.
  LastEpisode(1);
  auto screen = Open();
  for (size_t i = 0; i < 3; ++i) give(screen->carousel.plates[i]->image.get(), "plate" + std::to_string(i), 300, 200);
  give(screen->newMark.get(), "new", 90, 40);
  give(screen->findButton(u"play"), "play", 200, 70);

  struct Box {
    float cx, cy, w;
    uint8_t scissor;
    uint32_t clipX, clipWidth;
  };
  auto frame = [&] {
    render.draws.clear();
    render.Frame([&] {
      render::Graphics g(&render);
      screen->draw(&g);
    });
    // Several plates draw the same new mark, so one name can have more than one box.
    std::multimap<std::string, Box> out;
    for (const drawtest::DrawCall& d : render.draws) {
      // Draws of other textures, such as text, and draws without vertices have no box to compare.
      if (!names.count(d.texture) || d.vertices.empty()) continue;
      const drawtest::Extent e = drawtest::ExtentOf(d);
      out.insert({names[d.texture],
                  Box{(e.minX + e.maxX) / 2, (e.minY + e.maxY) / 2, e.maxX - e.minX, d.scissor, d.rect[0], d.rect[2]}});
    }
    return out;
  };
  struct Case {
    float offset;
    float x[3];
    float s[3];
  } cases[] = {
      {0.0f, {192.0f, 512.0f, 832.0f}, {0.55f, 1.0f, 0.55f}},
      {60.0f, {132.0f, 452.0f, 772.0f}, {0.55f, 0.775f, 0.55f}},  // half way to the side scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    screen->carousel.offset = c.offset;
    const auto drawn = frame();
    // An offset of 60 moves all three plates 60 px to the left, the middle one from 512 to 452.
    // Its scale is then 1 - 0.45 / 2 = 0.775, a width of 232.5 px, while the side plates stay at
    // 0.55.
    for (int i = 0; i < 3; ++i) {
      auto it = drawn.find("plate" + std::to_string(i));
      ASSERT_NE(it, drawn.end()) << i;
      EXPECT_NEAR(it->second.cx, c.x[i], 0.6f) << i;
      EXPECT_NEAR(it->second.cy, 384.0f, 0.6f) << i;
      EXPECT_NEAR(it->second.w, 300.0f * c.s[i], 0.6f) << i;
      EXPECT_EQ(it->second.scissor, 1) << i;
      EXPECT_EQ(it->second.clipX, 40u) << i;
      EXPECT_EQ(it->second.clipWidth, 940u) << i;
    }
    // Each plate's new mark at its top right, scaled with it.
    auto range = drawn.equal_range("new");
    // The checks below run only for a mark found beside the middle plate, so the flag makes the
    // test fail when there is none. At offset 60 it is expected at x = 452 + 99.2 = 551.2, y = 384
    // - 139.5 = 244.5, and 69.75 px wide.
    bool middleMark = false;
    for (auto it = range.first; it != range.second; ++it)
      if (std::abs(it->second.cx - (c.x[1] + 128.0f * c.s[1])) < 0.6f) {
        middleMark = true;
        EXPECT_NEAR(it->second.cy, 384.0f - 180.0f * c.s[1], 0.6f);
        EXPECT_NEAR(it->second.w, 90.0f * c.s[1], 0.6f);
      }
    EXPECT_TRUE(middleMark);
    // The buttons draw after the clip is lifted.
    ASSERT_EQ(drawn.count("play"), 1u);
    EXPECT_EQ(drawn.find("play")->second.scissor, 0);
  }
  // The frame must end with the clip off, whatever was drawn last.
  EXPECT_EQ(render.draws.back().scissor, 0);
}

// The release over the carousel, through stand-in screens.
TEST_F(EpisodeSelect, Release) {
  JournalShows();
  map.services().setSetupSheet({});
  Episode(0, 3, 0);
  Episode(1, 3, 0, 5);
  struct Case {
    const char* what;
    const char16_t* name;
    int chosen;
    UiState stateAfter;
    int episodeAfter;
    screenstest::Journal journal;
  } cases[] = {
      {"back", u"back", -1, UiState::kMainMenu, 9, {"screen deleted", "show main menu"}},
      {"shop", u"shop", -1, UiState::kShop, 9, {"screen deleted", "show shop 0"}},
      {"nothing chosen", u"", -1, UiState::kEpisodeSelect, 9, {"screen up"}},
      {"an open episode", u"", 0, UiState::kLevelSelect, 0, {"screen deleted", "show levels"}},
      {"a locked one", u"", 1, UiState::kEpisodeSelect, 9, {"screen up"}},
  };
  // The name from the window's click comes first, then the chosen episode. With no name and no
  // open episode the release is passed on to the screen itself, journalled as "screen up".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    hudOf(map)->clearWindows();
    worldtest::EnterState(map, UiState::kEpisodeSelect);
    // No row chooses 9, so finding it afterwards proves the selection was not touched, also when a
    // locked episode was pressed.
    map.selection().setEpisode(9);
    Stack("screen", c.name, c.chosen);
    journal.clear();
    worldtest::Input().onTouchUp(map, 10, 10);
    hudOf(map)->update(0.0f);
    EXPECT_EQ(journal, c.journal);
    EXPECT_EQ(map.uiState(), c.stateAfter);
    EXPECT_EQ(map.selection().episode(), c.episodeAfter);
  }
  // Only the second row opens the shop, so its return target must also survive the rows after it.
  EXPECT_EQ(hudOf(map)->screenFlow().shopReturn(), u"episodes");
}

}  // namespace
