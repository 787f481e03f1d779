// The tutorial script from a fixture tutorial.xml: conditions, activation and completion,
// the level-start rewind, the commands, what a shown step puts on screen, the pause, the
// skip button and its confirmation, and a profile switch.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/render/Texture.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/TextLayer.h"
#include "game/model/BrimProgress.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDModalMessage.h"
#include "game/screens/HUDSpellButton.h"
#include "game/screens/ScreenTouch.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/GameWindow.h"
#include "game/world/MapDebug.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/MapView.h"
#include "game/world/SoundTags.h"
#include "support/FlowStates.h"
#include "support/ServicesFixture.h"
#include "support/Wiring.h"

namespace {

using screenstest::ScreenPieces;

// A step element: id, events, condition, folder and the inner commands.
std::string Step(int id, const std::string& activate, const std::string& complete, int shop = 0, int episode = 0,
                 int level = 0, const std::string& folder = "", const std::string& inner = "") {
  // With a folder, the show element holds two texts for one place: folder "a" gives place a/hint
  // first the string a_a and then a_text, so a test can tell which of the two wins. Without a
  // folder it holds no text at all.
  return "<step id=\"" + std::to_string(id) + "\" activate=\"" + activate + "\" complete=\"" + complete +
         "\"><condition shop=\"" + std::to_string(shop) + "\" episode=\"" + std::to_string(episode) + "\" level=\"" +
         std::to_string(level) + "\"/><show folder=\"" + folder + "\">" +
         (folder.empty() ? ""
                         : "<text place=\"" + folder + "/hint\" string=\"" + folder + "_a\"/><text place=\"" + folder +
                               "/hint\" string=\"" + folder + "_text\"/>") +
         "</show>" + inner + "</step>";
}

// The tutorial is a single instance that reads brim/tutorial.xml when it is built, while the step
// states live in the profile's progress. Tests therefore write a script, rebuild the instance, set
// the selection and post events. They then compare three things: the stored state, the tutorial's
// own flags and the layers under the board.
class Tutorial : public worldtest::ServicesTest, public ScreenPieces {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    map.setBoard(&board);  // the board shows the map, as the one the game makes
    file::InstallImageContainerOpeners();
    // Folder a has two pictures, one of them in the subgroup deep, and one text place. Folder b
    // has one of each. The hints get no picture file below, which is why a shown step counts as
    // "pictures:2 texts:1" for a and "pictures:1 texts:1" for b.
    data.Write("brim/data/tutorial/layers.xml",
               "<Layers>" + Layer("a/panel", 100, 100, 200, 80) + Layer("a/hint", 110, 110, 180, 60) +
                   Layer("a/deep/arrow", 300, 300, 20, 20) + Layer("b/hint", 500, 500, 100, 40) +
                   Layer("b/panel", 490, 490, 120, 60) + "</Layers>");
    for (const char* picture : {"a/panel", "a/deep/arrow", "b/panel"})
      data.Write(std::string("brim/data/tutorial/") + picture + ".png", "not read");
    // Both looks of the skip button cover x 880 to 1010 and y 700 to 750. The touches at (900,
    // 720) land on it, and the one at (870, 720) falls 10 short of its left edge.
    data.Write("brim/data/tutorial/skip/layers.xml", "<Layers>" + Layer("button/b4_normal", 880, 700, 130, 50) +
                                                         Layer("button/b4_over", 880, 700, 130, 50) + "</Layers>");
    StandInFonts(board);
    previousLoader = BrimTutorial::pictureLoader;
    // The game's loader needs a device: any listed picture file gives a picture here.
    BrimTutorial::pictureLoader = [](file::ImageContainer* c, const std::u16string& name) -> render::Image* {
      return c->ImageFileExists(name) ? new render::Image() : nullptr;
    };
    // The play button covers 0 to 50 both ways, so the dispatcher test's touch at (25, 25) lands
    // on it.
    data.Write("brim/ui/layers.xml", "<Layers>" + Layer("button/play_btn", 0, 0, 50, 50) + "</Layers>");
    StartProgress();
    map.services().setScreenData(std::make_unique<HUD>());
    w9::SoundTags::Instance()->requested = &played;
  }
  void TearDown() override {
    // The sound tags hold a bare pointer to a member of this fixture. It has to be cleared before
    // the fixture goes, or a later sound request would write into a dead vector.
    w9::SoundTags::Instance()->requested = nullptr;
    BrimTutorial::Destroy();
    BrimTutorial::pictureLoader = previousLoader;
    // A test can end with a skip confirmation still set on the board, so the board is emptied here
    // for all of them.
    board.setConfirmation(nullptr);
    ServicesTest::TearDown();
  }
  // Writes the file first and destroys the old instance second, because the next Instance() call
  // builds the tutorial from whatever the file then holds. A pointer from an earlier call is dead
  // after this one. Stored step states survive the rebuild, except those the rewind in the
  // construction sets back.
  BrimTutorial* Script(const std::string& steps) {
    data.Write("brim/tutorial.xml", "<tutorial>" + steps + "</tutorial>");
    BrimTutorial::Destroy();
    return BrimTutorial::Instance();
  }
  // Reads the state recorded in the current profile, not the one held by the step object: 0 is not
  // begun, 1 active and 2 done.
  int32_t Stored(int32_t id) { return map.services().progress()->getTutorialStepState(id); }
  // What hangs under the board's layer: "pictures:N texts:N button".
  std::string Screen() const {
    // Children are listed in their order under the board, so a comparison also fixes how the
    // layers are stacked. A layer that is not the tutorial's shows up as "?" and fails the
    // comparison, and an empty board layer gives "".
    BrimTutorial* t = BrimTutorial::Instance();
    std::string out;
    for (layer::Layer* child : board.GetLayer()->GetChildren()) {
      if (!out.empty()) out += " ";
      if (child == t->pictureContainer.get()) out += "pictures:" + std::to_string(child->GetChildren().size());
      else if (child == t->textContainer.get()) out += "texts:" + std::to_string(child->GetChildren().size());
      else if (child == t->skipButton.get()) out += "button";
      else out += "?";
    }
    return out;
  }

  GameWindow board{worldtest::Listener(), worldtest::Input()};
  // Collects the sounds asked for during a test, through the pointer set in SetUp. The skip test
  // uses it to see that pressing the button asks for none.
  std::vector<std::u16string> played;
  std::function<render::Image*(file::ImageContainer*, const std::u16string&)> previousLoader;
};

// With shop -1 the step's episode and level must both equal the selected ones: 0/1 starts on 0/1
// but not on 0/0 or 1/1. With shop 0 or 2 they are not compared, so a step for 5/5 starts on 0/0.
TEST_F(Tutorial, ConditionsBindAStepToItsLevel) {
  struct Case {
    int shop, episode, level;  // of the step
    int mapEpisode, mapLevel;
    bool activates;
  } cases[] = {
      {-1, 0, 1, 0, 1, true}, {-1, 0, 1, 0, 0, false}, {-1, 0, 1, 1, 1, false},
      {0, 0, 1, 0, 0, true},  {0, 0, 1, 3, 4, true},   {2, 5, 5, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shop) + " in " + std::to_string(c.mapEpisode) + "/" + std::to_string(c.mapLevel));
    // The state belongs to the profile and not to the script, so it is put back to 0 before each
    // case builds its own.
    map.services().progress()->setTutorialStepState(7, 0);
    BrimTutorial* t = Script(Step(7, "go", "done", c.shop, c.episode, c.level));
    // The selection changes after the script is read, which shows that the condition is weighed
    // when an event arrives and not at load time.
    map.selection().setEpisode(c.mapEpisode);
    map.selection().setLevel(c.mapLevel);
    t->onEvent(u"go");
    EXPECT_EQ(Stored(7), c.activates ? 1 : 0);
    EXPECT_EQ(t->visible, c.activates ? 1 : 0);
  }
}

TEST_F(Tutorial, AStepMovesOnlyOnItsOwnEvents) {
  // The money command serves as a counter: gold of 5 means the commands ran once, and 10 would
  // mean that a repeated event ran them again.
  BrimTutorial* t = Script(Step(7, "go", "done", -1, 0, 1, "", "<cmds><cmd param=\"addMoney\" value=\"5\"/></cmds>"));
  map.selection().setLevel(1);
  t->onEvent(u"done");  // not active yet
  EXPECT_EQ(Stored(7), 0);
  t->onEvent(u"go");
  t->onEvent(u"go");  // its own activating event again: nothing more
  EXPECT_EQ(map.economy().score()->gold, 5);
  EXPECT_EQ(Stored(7), 1);
  // The condition guards completion as well as activation. An active step of level 1 ignores its
  // completing event while level 2 is selected, and takes it once level 1 is back.
  map.selection().setLevel(2);
  t->onEvent(u"done");  // bound to level 1
  EXPECT_EQ(Stored(7), 1);
  map.selection().setLevel(1);
  t->onEvent(u"Done");  // names are exact
  EXPECT_EQ(Stored(7), 1);
  t->onEvent(u"done");
  EXPECT_EQ(Stored(7), 2);
  EXPECT_EQ(t->visible, 0);
  t->onEvent(u"go");  // done for good
  EXPECT_EQ(Stored(7), 2);
  EXPECT_EQ(map.economy().score()->gold, 5);
  // Switched off: no event moves anything.
  map.services().progress()->setTutorialStepState(7, 0);
  t->enabled = 0;
  t->onEvent(u"go");
  EXPECT_EQ(Stored(7), 0);
}

// Waves post their start events on every frame of their first second, all game long: of
// what reached the tutorial only the latest are kept, and steps still move on their events.
TEST_F(Tutorial, OnlyTheLatestEventsAreKeptOverALongGame) {
  // No step listens for the wave event, so it does nothing but fill the list. The two bounds leave
  // the exact trimming open: after 20000 posts, anything from 1024 to 4096 kept names will do.
  BrimTutorial* t = Script(Step(7, "go", "done", -1, 0, 0));
  for (int i = 0; i < 20000; ++i) t->onEvent(u"wave_1_spawned_0");
  EXPECT_LE(t->events.size(), 4096u);
  EXPECT_GE(t->events.size(), 1024u);
  t->onEvent(u"go");
  // The newest event sits at the back, so trimming has to take names from the front.
  EXPECT_EQ(t->events.back(), u"go");
  EXPECT_EQ(Stored(7), 1);
}

// Steps 3 and 4 go back together unless 4 is done, and 0 and 1 unless 1 is done. With 51 not done,
// 51 goes back and so does an active 5, but a done 5 stays. A done 51 leaves an active 5 alone.
// Steps 2, 6, 7 and 8 each go back on their own when active.
TEST_F(Tutorial, RewindStartsBegunGroupsOver) {
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> stored;  // before
    std::vector<std::pair<int32_t, int32_t>> after;
  } cases[] = {
      {"3 done, 4 active", {{3, 2}, {4, 1}}, {{3, 0}, {4, 0}}},
      {"4 done", {{3, 2}, {4, 2}}, {{3, 2}, {4, 2}}},
      {"1 active, 0 done", {{0, 2}, {1, 1}}, {{0, 0}, {1, 0}}},
      {"1 done", {{0, 1}, {1, 2}}, {{0, 1}, {1, 2}}},
      {"5 done, 51 active", {{5, 2}, {51, 1}}, {{5, 2}, {51, 0}}},
      {"5 active, 51 active", {{5, 1}, {51, 1}}, {{5, 0}, {51, 0}}},
      {"51 done", {{5, 1}, {51, 2}}, {{5, 1}, {51, 2}}},
      {"2, 6, 7, 8 active", {{2, 1}, {6, 1}, {7, 1}, {8, 1}}, {{2, 0}, {6, 0}, {7, 0}, {8, 0}}},
      {"other ids stay", {{9, 1}, {52, 1}}, {{9, 1}, {52, 1}}},
  };
  // The script has no steps, so the rewind works from the ids recorded in the profile and not from
  // the steps read. The rewind in the construction has already run here, before the cases store
  // their states, so the explicit call below is the one measured.
  BrimTutorial* t = Script("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [id, state] : c.stored) map.services().progress()->setTutorialStepState(id, state);
    // What a step's commands may have left behind is set up as well: a forced spot, a drop chance
    // and both HUD blocks. The rewind has to bring them to -1, 0.0f and 0.
    map.tutorialRules().setForcedSpot(4);
    map.tutorialRules().setDropChanceOverride(3.0f);
    hudOf(map)->shopBlock = hudOf(map)->uiBlock = 1;
    t->rewindSteps();
    for (const auto& [id, state] : c.after) EXPECT_EQ(Stored(id), state) << id;
    EXPECT_EQ(map.tutorialRules().forcedSpot(), -1);
    EXPECT_EQ(map.tutorialRules().dropChanceOverride(), 0.0f);
    EXPECT_EQ(hudOf(map)->shopBlock + hudOf(map)->uiBlock, 0);
    // States the rewind leaves alone, such as a done 4 or an active 9, would otherwise carry over
    // into the next case.
    for (const auto& [id, state] : c.stored) map.services().progress()->setTutorialStepState(id, 0);
  }
}

// The construction reads its steps and rewinds: the records that makes for a new profile
// reach the file in one write, and a level start's rewind that changes nothing writes nothing.
TEST_F(Tutorial, RewindCreatesTheMissingRecords) {
  // SetUp may have written files already, so the test compares differences from this count.
  const uint64_t before = store.FilesWritten();
  BrimTutorial* t = Script(Step(10, "go", "done") + Step(11, "more", "x"));
  EXPECT_EQ(store.FilesWritten() - before, 1u);
  const std::string file = ProfilesFile();
  // Ten of these ids belong to the rewind and two, 10 and 11, to the script: twelve records in one
  // write. Id 9 is in neither group and must get no record.
  for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 51, 10, 11})
    EXPECT_NE(file.find("<step id=\"" + std::to_string(id) + "\" state=\"0\"/>"), std::string::npos) << id << file;
  EXPECT_EQ(file.find("<step id=\"9\""), std::string::npos);
  t->rewindSteps();
  EXPECT_EQ(store.FilesWritten() - before, 1u);
  EXPECT_EQ(ProfilesFile(), file);
}

// Commands run here by themselves, without a tutorial instance or a step. The value of "pause" is
// a code and not a speed: 0 gives speed 1.0, 1 stops the game and 2 gives 0.5.
TEST_F(Tutorial, Commands) {
  hudOf(map)->spellButtons.push_back(std::make_unique<HUDSpellButton>(0));  // the HUD owns it
  struct Case {
    const char* param;
    int value;
    std::function<void(BrimMap&)> check;
  } cases[] = {
      {"pause", 0, [](BrimMap& m) { EXPECT_EQ(m.flow().speed(), 1.0f); }},
      {"pause", 1, [](BrimMap& m) { EXPECT_EQ(m.flow().speed(), 0.0f); }},
      {"pause", 2, [](BrimMap& m) { EXPECT_EQ(m.flow().speed(), 0.5f); }},
      {"blockShop", 3, [](BrimMap& m) { EXPECT_EQ(hudOf(m)->shopBlock, 3); }},
      {"blockUI", 2, [](BrimMap& m) { EXPECT_EQ(hudOf(m)->uiBlock, 2); }},
      {"spot", 4, [](BrimMap& m) { EXPECT_EQ(m.tutorialRules().forcedSpot(), 4); }},
      {"addGems", 7, [](BrimMap& m) { EXPECT_EQ(m.economy().score()->crystals, 7); }},
      {"addMoney", 9, [](BrimMap& m) { EXPECT_EQ(m.economy().score()->gold, 9); }},
      {"resetSpell", 0, [](BrimMap& m) { EXPECT_EQ(hudOf(m)->spellButtons[0]->state, 0); }},
      {"completeStep", 12, [](BrimMap& m) { EXPECT_EQ(m.services().progress()->getTutorialStepState(12), 2); }},
      {"dropChanceOverride", 40,
       [](BrimMap& m) {
         // The override goes to two places: the running rules as a float, and the profile's
         // tutorial parameters as a whole number.
         EXPECT_EQ(m.tutorialRules().dropChanceOverride(), 40.0f);
         EXPECT_EQ(m.services().progress()->getTutorialParam(u"dropChanceOverride"), 40);
       }},
      {"Pause", 1, [](BrimMap& m) { EXPECT_EQ(m.flow().speed(), 0.5f); }},  // names are exact
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.param) + " " + std::to_string(c.value));
    // The capitalised "Pause" case relies on the 0.5 set here, since an unknown name has to leave
    // the speed as it was. In the same way "resetSpell" must bring the button from 3 to 0.
    map.chooseSpeed(0.5f);
    map.economy().score()->gold = map.economy().score()->crystals = 0;
    hudOf(map)->spellButtons[0]->state = 3;
    TutorialCommand command;
    // Each char is widened on its own, which is enough because the names are plain ASCII.
    command.param = std::u16string(c.param, c.param + std::char_traits<char>::length(c.param));
    command.value = c.value;
    command.run();
    c.check(map);
  }
}

TEST_F(Tutorial, ShownStepPutsPicturesAndTextPlacesOnScreen) {
  BrimTutorial* t = Script(Step(1, "go", "done", 0, 0, 0, "a", "<cmds><cmd param=\"blockUI\" value=\"2\"/></cmds>"));
  // The view is moved away from its defaults beforehand, so that the checks below prove that
  // showing a step sets the zoom to 1 and the horizontal pan to 0.
  map.view().setZoom(2.0f);
  map.view().setPan(30.0f, map.view().panY());
  t->onEvent(u"go");
  EXPECT_EQ(Screen(), "pictures:2 texts:1 button");
  EXPECT_EQ(map.view().zoom(), 1.0f);
  EXPECT_EQ(map.view().panX(), 0.0f);
  EXPECT_EQ(hudOf(map)->uiBlock, 2);
  ASSERT_EQ(t->pictures.size(), 2u);
  // Pictures keep the order of the layout: the panel at 100 first, then the arrow at 300.
  EXPECT_EQ(t->pictures[0]->GetPosition().x, 100.0f);
  EXPECT_EQ(t->pictures[1]->GetPosition().x, 300.0f);  // from a subgroup of the folder
  ASSERT_EQ(t->textLayers.size(), 1u);
  // By the full layer name, the later text of a place winning; centred in its rectangle.
  EXPECT_EQ(t->textLayers[0]->GetText(), u"a_text");
  // The hint's rectangle starts at (110, 110) and measures 180 by 60, so its centre is (110 + 90,
  // 110 + 30) = (200, 140).
  EXPECT_EQ(t->textLayers[0]->GetPosition().x, 200.0f);
  EXPECT_EQ(t->textLayers[0]->GetPosition().y, 140.0f);
  t->onEvent(u"done");
  // Completion takes the picture layer, the text layer and the button off the board, not just
  // their contents.
  EXPECT_EQ(Screen(), "");
  EXPECT_TRUE(t->pictures.empty() && t->textLayers.empty());
}

TEST_F(Tutorial, TwoStepsOnOneEventLeaveTheLaterShown) {
  BrimTutorial* t = Script(Step(1, "go", "x", 0, 0, 0, "a") + Step(2, "go", "y", 0, 0, 0, "b") +
                           Step(3, "go", "z", 0, 0, 0, "nowhere"));
  // All three steps start on this one event in script order, and each shown step replaces what the
  // one before it put up. The earlier ones stay active in the profile although nothing of them is
  // left on screen.
  t->onEvent(u"go");
  EXPECT_EQ(Stored(1), 1);
  EXPECT_EQ(Stored(2), 1);
  // The last one's folder does not exist: only the skip button shows.
  EXPECT_EQ(Screen(), "pictures:0 texts:0 button");
  t = Script(Step(1, "go", "x", 0, 0, 0, "a") + Step(2, "go", "y", 0, 0, 0, "b"));
  map.services().progress()->setTutorialStepState(1, 0);
  map.services().progress()->setTutorialStepState(2, 0);
  // The states were written straight into the progress, past the script, so it is reloaded before
  // the next event is posted.
  t->reload();
  t->onEvent(u"go");
  EXPECT_EQ(Screen(), "pictures:1 texts:1 button");
  EXPECT_EQ(t->textLayers[0]->GetText(), u"b_text");
}

TEST_F(Tutorial, PauseHidesTheStepAndTheButton) {
  BrimTutorial* t = Script(Step(1, "go", "done", 0, 0, 0, "a"));
  t->onEvent(u"go");
  // Suspending makes the layers invisible but leaves them attached, so resuming can bring back the
  // same step without building it again. It also sets visible to 0, which keeps the button from
  // answering.
  t->suspend();
  EXPECT_EQ(t->visible, 0);
  EXPECT_EQ(Screen(), "pictures:2 texts:1 button");  // still attached
  for (layer::Layer* l : board.GetLayer()->GetChildren()) EXPECT_FALSE(l->IsVisible());
  t->onTouchUp(900, 720);  // the skip button does not answer
  EXPECT_EQ(board.getConfirmation(), nullptr);
  t->resume();
  EXPECT_EQ(t->visible, 1);
  for (layer::Layer* l : board.GetLayer()->GetChildren()) EXPECT_TRUE(l->IsVisible());
  // Paused with nothing shown: nothing comes back.
  t->onEvent(u"done");
  t->suspend();
  // Resuming brings back what a suspension hid, not whatever was shown last: the step was
  // completed before this pause, so visible stays 0.
  t->resume();
  EXPECT_EQ(t->visible, 0);
}

TEST_F(Tutorial, SkipRefusedAndAccepted) {
  BrimTutorial* t =
      Script(Step(1, "go", "done", 0, 0, 0, "a",
                  "<cmds><cmd param=\"blockShop\" value=\"1\"/><cmd param=\"spot\" value=\"2\"/></cmds>") +
             Step(2, "later", "x"));
  t->onEvent(u"go");
  t->onTouchMove(900, 720);
  // The growth is checked after half a second of update, as the scale is animated over time.
  t->update(0.5f);
  EXPECT_GT(t->skipButton->scale, 1.0f);  // the button grows under the pointer
  t->onTouchUp(870, 720);                 // beside the button
  EXPECT_EQ(board.getConfirmation(), nullptr);
  t->onTouchUp(900, 720);
  // The tutorial stops reacting while the question is open, but its layers stay where they are. A
  // refusal just has to make it react again.
  EXPECT_EQ(t->visible, 0);
  ASSERT_NE(board.getConfirmation(), nullptr);
  EXPECT_EQ(played.size(), 0u);
  // The board hands out its confirmation as a more general type, so the cast is needed to answer
  // it directly, without touching the dialog's own buttons.
  static_cast<HUDModalDialog*>(board.getConfirmation())->onNo();
  EXPECT_EQ(t->visible, 1);  // reacts again; the picture never left
  EXPECT_EQ(Screen(), "pictures:2 texts:1 button");
  // The refused dialog is taken off the board so that the one fetched after the next press is
  // surely a new one.
  board.setConfirmation(nullptr);

  t->onTouchUp(900, 720);
  static_cast<HUDModalDialog*>(board.getConfirmation())->onYes();
  // Accepting hides the step, switches the tutorial off both here and in the profile, and undoes
  // what the step's commands set: the shop block of 1 and the forced spot 2.
  EXPECT_EQ(Screen(), "");
  EXPECT_EQ(t->enabled, 0);
  EXPECT_FALSE(map.services().progress()->isTutorialEnabled());
  EXPECT_EQ(hudOf(map)->shopBlock, 0);
  EXPECT_EQ(map.tutorialRules().forcedSpot(), -1);
  t->onEvent(u"later");
  EXPECT_EQ(Stored(2), 0);
  // The switch stays off for this profile.
  EXPECT_EQ(Script("")->enabled, 0);
}

TEST_F(Tutorial, ProfileSwitchKeepsThePictureAndReadsTheNewStates) {
  // Creating a profile also makes it the current one, so the state stored below goes to Bob. Ann
  // is selected again before the script is built.
  map.services().progress()->createProfile(u"Ann");
  map.services().progress()->createProfile(u"Bob");
  map.services().progress()->setTutorialStepState(1, 2);  // Bob has seen the first step
  map.services().progress()->selectProfile(u"Ann");
  BrimTutorial* t = Script(Step(1, "go", "done", 0, 0, 0, "a") + Step(2, "more", "x"));
  t->onEvent(u"go");
  EXPECT_EQ(Screen(), "pictures:2 texts:1 button");
  map.services().progress()->selectProfile(u"Bob");
  // The step objects take over Bob's states on the switch itself, without the test calling reload.
  EXPECT_EQ(t->steps[0]->state, 2);
  EXPECT_EQ(Screen(), "pictures:2 texts:1 button");  // up until the next hide
  t->onEvent(u"done");                               // done in Bob's profile: nothing to complete
  EXPECT_EQ(Screen(), "pictures:2 texts:1 button");
  // Showing a step clears the previous picture even when the new step has no folder, so Ann's
  // leftover hint goes at this point.
  t->onEvent(u"more");
  EXPECT_EQ(Stored(2), 1);
  EXPECT_EQ(Screen(), "pictures:0 texts:0 button");  // a step without a folder: the button alone
}

// Each way out of a level has to take the hint off the screen without completing its step. The
// paused cases matter most: the hint is then merely hidden, and a later resume could bring it
// back.
TEST_F(Tutorial, AHintGoesWithItsLevel) {
  struct Case {
    const char* what;
    bool paused;
    std::function<void(BrimMap&)> leave;
  } cases[] = {
      {"victory", false, [](BrimMap& m) { m.showVictory(); }},
      {"defeat", false, [](BrimMap& m) { m.showDefeat(); }},
      {"paused, restart", true, [](BrimMap& m) { onMessageBoxAction(m, u"restart"); }},
      {"paused, main menu", true, [](BrimMap& m) { onMessageBoxAction(m, u"mmenu"); }},
      {"paused, levels", true, [](BrimMap& m) { onMessageBoxAction(m, u"levels"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case leaves step 2 active in the profile. The rewind in the construction
    // returns it to 0, so "go" can start it once more.
    BrimTutorial* t = Script(Step(2, "go", "done", 0, 0, 0, "a"));
    hudOf(map)->clearWindows();
    worldtest::EnterState(map, UiState::kPlaying);
    t->onEvent(u"go");
    ASSERT_EQ(Screen(), "pictures:2 texts:1 button");
    if (c.paused) {
      map.pauseGame();
      hudOf(map)->update(0.0f);
    }
    c.leave(map);
    // The screens that follow may hang layers of their own under the board: only the
    // tutorial's count here.
    auto shown = [t] {
      // One layer still attached, or one list still filled, is enough to count as shown.
      return t->pictureContainer->GetParent() != nullptr || t->textContainer->GetParent() != nullptr ||
             t->skipButton->GetParent() != nullptr || !t->pictures.empty() || !t->textLayers.empty();
    };
    EXPECT_FALSE(shown());
    EXPECT_EQ(t->visible, 0);
    EXPECT_EQ(Stored(2), 1);  // begun: the next level start rewinds it
    // A pause and its end in the next level bring nothing back.
    hudOf(map)->clearWindows();
    worldtest::EnterState(map, UiState::kPlaying);
    map.pauseGame();
    // Resume is called directly, right after a new pause. It would show the old hint again if
    // leaving the level had not also cleared what the first pause remembered.
    t->resume();
    EXPECT_FALSE(shown());
    EXPECT_EQ(t->visible, 0);
  }
}

using screenstest::Answering;

TEST_F(Tutorial, TheDispatcherPostsPlayAndShopEvents) {
  struct Case {
    UiState uiState;
    const char16_t* answer;  // of the top window; "" for none
    const char16_t* event;   // the last one posted; "" for none
  } cases[] = {
      {UiState::kShop, u"back_ac", u"shop_state_changed"},
      {UiState::kShop, u"return_ac", u"shop_state_changed"},
      {UiState::kShop, u"buy", u""},
      {UiState::kPlaying, u"", u"game_play"},  // the play button of the overlay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(stateCode(c.uiState)) + " " +
                 std::string(c.answer, c.answer + std::char_traits<char16_t>::length(c.answer)));
    // The script has no steps, yet posted events are recorded all the same. A fresh instance per
    // case starts with an empty list, so "buy" can be seen to post nothing.
    BrimTutorial* t = Script("");
    hudOf(map)->clearWindows();
    if (c.answer[0] != 0) {
      hudOf(map)->pushWindow(new Answering(c.answer));
      hudOf(map)->update(0.0f);
    }
    // The shop is told that it was entered from the game, so the answers "back_ac" and "return_ac"
    // lead back there.
    ScreenFlowProbe::setShopReturn(hudOf(map)->screenFlow(), u"game");
    worldtest::EnterState(map, c.uiState);
    // The touch goes in through the board's input and not to the tutorial. With a window on top it
    // brings that window's answer; in the playing state, where there is none, it lands on the play
    // button.
    worldtest::Input().onTouchUp(map, 25, 25);
    EXPECT_EQ(t->events.empty() ? std::u16string() : t->events.back(), c.event);
  }
}

}  // namespace
