// The level select: the grid and what each plate shows, the "new" marks, the mode tabs, the
// hardcore switch and message, and the release over the screen.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <memory>
#include <string>
#include <vector>

#include "ProgressScreensFixture.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/ParticlesLayer.h"
#include "corvex/scene/TextLayer.h"
#include "game/model/GameMode.h"
#include "game/screens/HUDLevelSelect.h"
#include "game/screens/TabStrip.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "support/FlowStates.h"
#include "support/Wiring.h"

namespace {

using screenstest::ProgressScreensTest;

// The plate pictures differ in size, so a plate's width names its picture.
constexpr int kSuper = 110, kComplete = 111, kIncomplete = 112, kLocked = 113;

// The tests work out their expected positions from the layers written in SetUp, so moving or
// resizing a layer there changes numbers further down.
class LevelSelect : public ProgressScreensTest {
 protected:
  void SetUp() override {
    ProgressScreensTest::SetUp();
    // The four plate pictures share the corner 80, 220, where the first plate of the grid goes.
    // The hardcore buttons are laid out at 0, 0 because the screen places them itself.
    WriteLayout("brim/level_select",
                Layer("back", -171, 0, 1366, 768) + Layer("skulls", 850, 380, 150, 60) +
                    Layer("text/episode", 262, 30, 500, 60) + Layer("text/gems", 760, 30, 220, 50) +
                    Layer("tabs/up_button_ac", 300, 120, 180, 50) + Layer("tabs/up_button_in", 300, 120, 180, 50) +
                    Layer("plate/super", 80, 220, kSuper, kSuper) +
                    Layer("plate/complete", 80, 220, kComplete, kComplete) +
                    Layer("plate/incomplete", 80, 220, kIncomplete, kIncomplete) +
                    Layer("plate/locked", 80, 220, kLocked, kLocked) + Layer("plate/new", 120, 200, 70, 30) +
                    Layer("stars_plate/plate", 80, 332, 90, 30) + Layer("stars_plate/star", 95, 335, 24, 24) +
                    Layer("button/back", 20, 690, 160, 60) + Layer("button/upgrade", 840, 690, 160, 60) +
                    Layer("button/locked_d", 0, 0, 140, 60) + Layer("button/unlocked_d", 0, 0, 140, 60));
    // Episode 0 has eight ordinary levels and two hardcore ones; episode 1 has three and none. The
    // plate counts and the presence of the hardcore switch follow from this.
    Episode(0, 8, 2);
    Episode(1, 3, 0);
  }
  // The constructor builds the plates from the selection and the progress, so both must be set up
  // before this call. The caller owns the screen, which is not put on the window stack.
  std::unique_ptr<HUDLevelSelect> Open() { return std::make_unique<HUDLevelSelect>(); }
  // The button is used without a null check, so the name must be one from the layout.
  static bool Visible(const HUDWindow& w, const char16_t* button) { return w.findButton(button)->visible; }
  // The skulls are a plain frame and not a button, hence the search by name. A screen without that
  // frame reads as not showing it.
  static bool SkullsShown(const HUDWindow& w) {
    for (BrimFrameEntry* f : w.frames)
      if (f->name == u"skulls") return f->visible;
    return false;
  }
};

TEST_F(LevelSelect, PlatesShowTheRecordOfTheirLevel) {
  // The arguments are episode, level, mode and stars, all but the last counted from zero.
  Stars(0, 0, 0, 3);
  Stars(0, 1, 0, 2);
  Stars(0, 2, 0, 1);
  Stars(0, 4, 0, 9);  // damaged: read as three
  Stars(0, 3, 1, 3);  // another mode's record does not count
  map.services().progress()->addGems(41);
  auto screen = Open();
  ASSERT_EQ(screen->plates.size(), 8u);

  // Three stars give the super picture without a number, one or two the complete one, none the
  // incomplete one. Next is the first level without stars, here 3, even though level 4 has some.
  // Plates are 125 apart: the seventh is at 80 + 6 * 125 = 830 and the eighth starts a new row at
  // 80, 345.
  struct Case {
    int level;
    int width;  // the picture
    int stars;
    bool caption;
    bool next;  // the effect and the green number
    float x, y;
  } cases[] = {
      {0, kSuper, 3, false, false, 80, 220},      {1, kComplete, 2, true, false, 205, 220},
      {2, kComplete, 1, true, false, 330, 220},   {3, kIncomplete, 0, true, true, 455, 220},
      {4, kSuper, 3, false, false, 580, 220},     {5, kIncomplete, 0, true, false, 705, 220},
      {6, kIncomplete, 0, true, false, 830, 220}, {7, kIncomplete, 0, true, false, 80, 345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const LevelPlate& p = *screen->plates[static_cast<size_t>(c.level)];
    EXPECT_EQ(p.w, c.width);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    // The picture's corner at (x, y), scaled about its centre.
    EXPECT_EQ(p.root->GetPosition().x, c.x + c.width / 2.0f);
    // The root sits at the plate's centre and the picture is moved back by half its width. For
    // level 0 that is 135 - 55 = 80, the corner again.
    EXPECT_EQ(p.plate->GetPosition().x, -c.width / 2.0f);
    EXPECT_EQ(p.stars, c.stars);
    EXPECT_EQ(p.completed, c.stars > 0);
    EXPECT_EQ(p.starLayers.size(), static_cast<size_t>(c.stars));
    EXPECT_EQ(p.starsPlate != nullptr, c.stars > 0);
    if (p.starsPlate != nullptr) {
      // The star strip is 90 wide and centred on the plate: 10.5 for a picture of 111.
      EXPECT_EQ(p.starsPlate->GetPosition().x, (c.width - 90) / 2.0f);
      // The pictures are square, so the width serves as the height here. The strip is 30 high and
      // its lower edge hangs 16 below the plate: for 111 it starts at 97 and ends at 127.
      EXPECT_EQ(p.starsPlate->GetPosition().y, c.width - 30 + 16.0f);
      // Stars are 27 apart and start 4 from the strip's left edge, so the third is at 58.
      EXPECT_EQ(p.starLayers.back()->GetPosition().x, 27.0f * (c.stars - 1) + 4.0f);
    }
    EXPECT_EQ(p.caption->GetText(), std::u16string(1, static_cast<char16_t>(u'1' + c.level)));
    EXPECT_EQ(p.caption->IsVisible(), c.caption);
    EXPECT_EQ(p.particles != nullptr, c.next);
    // Only the red component is compared: 0 for the green number of the next level, 1 for the
    // others.
    EXPECT_EQ(p.caption->GetColor().x, c.next ? 0.0f : 1.0f);
  }
  EXPECT_EQ(screen->title->GetText(), u"episode0");
  // The title is placed at the centre of its layer: 262 + 500 / 2 = 512 and 30 + 60 / 2 = 60.
  EXPECT_EQ(screen->title->GetPosition().x, 512.0f);
  EXPECT_EQ(screen->title->GetPosition().y, 60.0f);
  EXPECT_EQ(*screen->findText(u"gems"), u"41");
  EXPECT_EQ(hudOf(map)->screenFlow().nameInputReturn(), u"levels");

  // Hit test: strictly inside a plate's rectangle, by level.
  EXPECT_EQ(screen->hitTest(81, 346), 7);
  EXPECT_EQ(screen->hitTest(80, 346), -1);
  // Plate 7 covers x from 80 to 192 and y from 345 to 457. The point 191, 456 is the last one
  // inside, and x = 192 in the next line is already the edge.
  EXPECT_EQ(screen->hitTest(81 + kIncomplete - 2, 345 + kIncomplete - 1), 7);
  EXPECT_EQ(screen->hitTest(81 + kIncomplete - 1, 350), -1);
  EXPECT_EQ(screen->hitTest(200, 250), -1);  // between plates 0 and 1
}

TEST_F(LevelSelect, NoPlateIsNextWhenEveryLevelHasStars) {
  // The stars run 1, 2, 3, 1 and so on, never 0, so no level is left to be marked as next.
  for (int i = 0; i < 8; ++i) Stars(0, i, 0, 1 + i % 3);
  auto screen = Open();
  for (const std::unique_ptr<LevelPlate>& p : screen->plates) {
    EXPECT_EQ(p->particles, nullptr) << p->level;
    EXPECT_EQ(p->caption->GetColor().x, 1.0f) << p->level;
  }
}

// The grid reads the records once, as a plate asking for its own would: each level's first
// record counts, and the levels without one get theirs, in level order, after the others.
TEST_F(LevelSelect, TheGridTakesEachLevelsFirstRecordAndAddsTheMissingInLevelOrder) {
  // This is the record that must win for level 5. The one added below for the same level comes
  // later and has only one star.
  Stars(0, 5, 0, 2);
  Stars(1, 0, 0, 3);  // another episode's
  // The profile's levels element is there because the two calls above have stored records in it.
  tinyxml2::XMLElement* levels = map.services().progress()->profileElement()->FirstChildElement("levels");
  ASSERT_NE(levels, nullptr);
  // The new element is appended after the existing records and belongs to the XML document, so it
  // is not freed here.
  tinyxml2::XMLElement* twice = levels->InsertNewChildElement("level");  // a damaged profile's second one
  twice->SetAttribute("n", 5);
  twice->SetAttribute("episode", 0);
  twice->SetAttribute("mode", 0);
  twice->SetAttribute("stars", 1);
  auto screen = Open();
  EXPECT_EQ(screen->plates[5]->stars, 2);
  EXPECT_NE(screen->plates[0]->particles, nullptr);
  // Each record is written as episode/level/mode in document order, so one comparison covers which
  // records exist and where they stand.
  std::vector<std::string> seen;
  for (const tinyxml2::XMLElement* e = levels->FirstChildElement(); e; e = e->NextSiblingElement())
    seen.push_back(std::to_string(e->IntAttribute("episode")) + "/" + std::to_string(e->IntAttribute("n")) + "/" +
                   std::to_string(e->IntAttribute("mode")));
  // The three earlier records stay in front, the duplicate included. Levels 0 to 4, 6 and 7
  // follow; level 5 already has a record and gets no other.
  EXPECT_EQ(seen, (std::vector<std::string>{"0/5/0", "1/0/0", "0/5/0", "0/0/0", "0/1/0", "0/2/0", "0/3/0", "0/4/0",
                                            "0/6/0", "0/7/0"}));
}

TEST_F(LevelSelect, NewMarksGoOnceSeen) {
  // The arguments are episode, mode and the number of levels seen. A count of 5 covers indices 0
  // to 4, so marks start at index 5.
  map.services().progress()->setEpisodeVisited(0, 0, 5);  // levels 1 to 5 were offered before
  {
    auto screen = Open();
    for (const std::unique_ptr<LevelPlate>& p : screen->plates)
      EXPECT_EQ(p->newMark != nullptr, p->level >= 5) << p->level;
    ASSERT_NE(screen->plates[7]->newMark, nullptr);
    EXPECT_EQ(screen->plates[7]->newMark->GetPosition().x, 50.0f);
    // Half the mark's width of 70, which centres the text on it.
    EXPECT_EQ(screen->plates[7]->newText->GetPosition().x, 35.0f);
    EXPECT_EQ(screen->plates[7]->newText->GetText(), u"episodeSelectNew");
    // Building the screen has already raised the count to all eight levels, though its own plates
    // still carry their marks.
    EXPECT_EQ(map.services().progress()->getEpisodeVisited(0, 0), 8);
    // A tab switch rebuilds the plates; the modes share the count the build raised.
    screen->onTouchDown(500, 150);
    EXPECT_EQ(map.selection().mode(), 1);
    for (const std::unique_ptr<LevelPlate>& p : screen->plates) EXPECT_EQ(p->newMark, nullptr) << p->level;
  }
  // The count is kept in the progress and not in the screen, so a newly built screen finds nothing
  // new.
  auto again = Open();
  for (const std::unique_ptr<LevelPlate>& p : again->plates) EXPECT_EQ(p->newMark, nullptr) << p->level;
}

TEST_F(LevelSelect, TabsSwitchTheModeOutsideHardcore) {
  // Level 0 has stars only in mode 2. Its plate can turn into the super picture only if the plates
  // are rebuilt for the new mode.
  Stars(0, 0, 2, 3);
  auto screen = Open();
  ASSERT_EQ(screen->tabs->items.size(), 3u);
  EXPECT_EQ(screen->tabs->selectedIndex(), 0);
  // Sounds from before the touch are dropped, so the list below holds only what the tab plays.
  played.clear();
  screen->onTouchDown(700, 150);  // the third tab: hard
  EXPECT_EQ(map.selection().mode(), 2);
  // The mode goes into the progress as well as the selection.
  EXPECT_EQ(map.services().progress()->getMode(), 2);
  EXPECT_EQ(played, (std::vector<std::u16string>{u"simple"}));
  EXPECT_EQ(screen->plates[0]->w, kSuper);  // the hard record
  EXPECT_EQ(screen->title->GetText(), u"episode0");
  played.clear();
  // A touch below the tabs must leave the mode as it is and play nothing.
  screen->onTouchDown(700, 300);  // no tab
  EXPECT_EQ(map.selection().mode(), 2);
  EXPECT_TRUE(played.empty());
}

TEST_F(LevelSelect, HardcoreSwitchWhereTheEpisodeHasHardcoreLevels) {
  {
    auto screen = Open();
    EXPECT_TRUE(Visible(*screen, u"unlocked_d"));
    EXPECT_FALSE(Visible(*screen, u"locked_d"));
    // Both buttons are moved from 0, 0 to the same place, so at most one of them may be visible at
    // a time.
    for (const char16_t* name : {u"unlocked_d", u"locked_d"}) {
      EXPECT_EQ(screen->findButton(name)->x, 857.0f);
      EXPECT_EQ(screen->findButton(name)->y, 448.0f);
    }
    EXPECT_TRUE(Visible(*screen, u"upgrade"));
    EXPECT_FALSE(SkullsShown(*screen));
    ASSERT_NE(screen->hardcoreNewImage, nullptr);
    // The mark is 50 to the right of the button and 20 above it: 857 + 50 and 448 - 20. Its text
    // is centred on the 70 by 30 mark, which adds 35 and 15.
    EXPECT_EQ(screen->hardcoreNewImage->GetPosition().x, 907.0f);
    EXPECT_EQ(screen->hardcoreNewImage->GetPosition().y, 428.0f);
    EXPECT_EQ(screen->hardcoreNewText->GetPosition().x, 907.0f + 35.0f);
    EXPECT_EQ(screen->hardcoreNewText->GetPosition().y, 428.0f + 15.0f);
  }
  map.services().progress()->setEpisodeVisited(0, 3, 2);  // every hardcore level seen
  EXPECT_EQ(Open()->hardcoreNewImage, nullptr);

  map.selection().setEpisode(1);  // no hardcore levels: no switch at all
  auto plain = Open();
  EXPECT_FALSE(Visible(*plain, u"unlocked_d"));
  EXPECT_FALSE(Visible(*plain, u"locked_d"));
  EXPECT_EQ(plain->hardcoreNewImage, nullptr);
  EXPECT_EQ(plain->plates.size(), 3u);

  map.selection().setEpisode(5);  // absent from the sheet: an empty grid
  EXPECT_TRUE(Open()->plates.empty());
}

TEST_F(LevelSelect, HardcoreHasNoTabsAndExplainsItselfOncePerProfile) {
  // The mode has to be hardcore before the screen opens, since the constructor decides on the
  // tabs, the title and the plates.
  map.selection().setMode(kModeHardcore);
  worldtest::EnterState(map, UiState::kLevelSelect);
  JournalShows();
  {
    auto screen = Open();
    EXPECT_EQ(screen->plates.size(), 2u);
    EXPECT_TRUE(screen->tabs->items.empty());
    EXPECT_EQ(screen->title->GetText(), u"episodeHardcore0");
    for (const char16_t* name : {u"unlocked_d", u"locked_d", u"upgrade"}) EXPECT_FALSE(Visible(*screen, name));
    EXPECT_TRUE(SkullsShown(*screen));
    // Hardcore keeps its own count of levels seen. It rises to 2 here, while the count under mode
    // 0 stays at 0.
    EXPECT_EQ(map.services().progress()->getEpisodeVisited(0, 3), 2);
    EXPECT_EQ(map.services().progress()->getEpisodeVisited(0, 0), 0);
    // A touch in the area of the tabs must not change the mode when there are none.
    screen->onTouchDown(300, 150);
    EXPECT_EQ(map.selection().mode(), 3);

    // The message comes with the first update and not while the screen is being built.
    screen->update(0.1f);
    EXPECT_EQ(journal, (screenstest::Journal{"show message HardcoreTitle/HardcoreDescMessage 6"}));
    EXPECT_EQ(map.uiState(), UiState::kModal);
    // The flag is stored in the progress and outlasts this screen, which is what limits the
    // message to once per profile.
    EXPECT_TRUE(map.services().progress()->getEventFlag(0));
    screen->update(0.1f);
    EXPECT_EQ(journal.size(), 1u);
  }
  auto again = Open();
  again->update(0.1f);
  EXPECT_EQ(journal.size(), 1u);
}

TEST_F(LevelSelect, PlatesGrowWhileHovered) {
  auto screen = Open();
  LevelPlate& p = *screen->plates[0];
  // Moving the pointer only sets the hover flags; the scale changes in update.
  screen->onTouchMove(100, 250);
  EXPECT_TRUE(p.hovered);
  EXPECT_FALSE(screen->plates[1]->hovered);
  // Growth is 0.5 per second, so 0.1 seconds give 1.05. The long update after it shows that the
  // scale stops at 1.1.
  screen->update(0.1f);
  EXPECT_FLOAT_EQ(p.hoverScale, 1.05f);
  screen->update(1.0f);
  EXPECT_FLOAT_EQ(p.hoverScale, 1.1f);
  EXPECT_FLOAT_EQ(p.root->GetScale().x, 1.1f);
  screen->onTouchMove(0, 0);
  // Shrinking is twice as fast as growing: 0.05 seconds take 1.1 down to 1.05. The next update
  // shows that it stops at 1.
  screen->update(0.05f);
  EXPECT_FLOAT_EQ(p.hoverScale, 1.05f);
  screen->update(1.0f);
  EXPECT_FLOAT_EQ(p.hoverScale, 1.0f);
}

// The release over the level select, through stand-in screens.
TEST_F(LevelSelect, Release) {
  JournalShows();
  // Name and plate are what the stacked screen reports under the pointer, with -1 for no plate. In
  // the unknown name case plate 3 is reported too, yet no level loads: a name that is not empty
  // takes precedence over the plate.
  struct Case {
    const char* what;
    int mode;
    const char16_t* name;
    int plate;
    UiState stateAfter;
    int modeAfter;
    screenstest::Journal journal;
  } cases[] = {
      {"back", 1, u"back", -1, UiState::kEpisodeSelect, 1, {"screen deleted", "show episodes"}},
      {"back from hardcore", 3, u"back", -1, UiState::kLevelSelect, 2, {"screen deleted", "show levels"}},
      {"upgrade", 1, u"upgrade", -1, UiState::kShop, 1, {"screen deleted", "show shop 0"}},
      {"hardcore", 1, u"unlocked_d", -1, UiState::kLevelSelect, 3, {"screen deleted", "show levels"}},
      {"locked hardcore",
       1,
       u"locked_d",
       -1,
       UiState::kModal,
       1,
       {"show message HardcoreTitle/HardcoreUnlockMessage 6"}},
      {"unknown name", 1, u"skulls", 3, UiState::kLevelSelect, 1, {"screen up"}},
      {"between the plates", 1, u"", -1, UiState::kLevelSelect, 1, {"screen up"}},
  };
  // Leaving hardcore returns to the mode kept in the progress. It is 2 here, which is why that
  // case ends in mode 2.
  map.services().progress()->setMode(kModeHard);
  // The count starts at 0 so that the value of 2 checked after the loop must have been set by one
  // of the cases.
  map.services().progress()->setEpisodeVisited(0, 3, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Windows left by the case before are removed, so that only this case's screen receives the
    // release.
    hudOf(map)->clearWindows();
    map.selection().setMode(c.mode);
    worldtest::EnterState(map, UiState::kLevelSelect);
    Stack("screen", c.name, c.plate);
    // Clearing the journal only now leaves out whatever the preparation above has logged.
    journal.clear();
    worldtest::Input().onTouchUp(map, 10, 10);
    hudOf(map)->update(0.0f);  // the shown screen joins the stack
    EXPECT_EQ(journal, c.journal);
    EXPECT_EQ(map.uiState(), c.stateAfter);
    EXPECT_EQ(map.selection().mode(), c.modeAfter);
  }
  // The upgrade case set this, and the cases after it have left it alone.
  EXPECT_EQ(hudOf(map)->screenFlow().shopReturn(), u"levels");
  EXPECT_EQ(map.services().progress()->getEpisodeVisited(0, 3), 2);  // the locked message counts as seen
}

TEST_F(LevelSelect, ReleaseOnAPlateLoadsItsLevel) {
  JournalShows();
  map.selection().setMode(kModeEasy);
  worldtest::EnterState(map, UiState::kLevelSelect);
  // The name is empty, so the release falls through to plate 2.
  Stack("screen", u"", 2);
  worldtest::Input().onTouchUp(map, 10, 10);
  // The chosen level stays selected even though loading it fails.
  EXPECT_EQ(map.selection().level(), 2);
  EXPECT_EQ(map.selection().levelPath(), map.levelFilePath());
  // No level file here: back to the level select under the loading message.
  EXPECT_EQ(journal[0], "screen deleted");
  EXPECT_EQ(journal[1], "show levels");
}

}  // namespace
