// The title screen, the profiles screen and the name entry, alone and through the release
// handler, over an in-memory profiles store in a temporary per-user folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "corvex/files/ImageContainer.h"
#include "corvex/files/Profiles.h"
#include "corvex/render/BMFont.h"
#include "corvex/render/ParticleEmitter.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/resource/ResourceManager.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDMainMenu.h"
#include "game/screens/HUDModalInput.h"
#include "game/screens/HUDProfiles.h"
#include "game/world/BoardInput.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/GameWindow.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapFlow.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "platform/magic/Magic.h"
#include "support/EffectsFile.h"
#include "support/FlowStates.h"
#include "support/ServicesFixture.h"
#include "support/Wiring.h"

namespace {

// Builds one self-closing layer element. The name goes in without XML escaping, so callers must
// pass plain names. The index is written as "ind" and stays 0 unless given; the main menu passes 2
// for "en" and 1 for "ru".
std::string Layer(const std::string& name, int x, int y, int w, int h, int index = 0) {
  return "<Layer name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" opacity=\"255\" ind=\"" + std::to_string(index) +
         "\"/>";
}

// A captioned button of a style: its subgroup with "pos" and "label".
std::string Captioned(const std::string& group, int x, int y, int w, int h) {
  // Gives "pos" and "label" the same rectangle, so a test can aim at a button by the numbers
  // passed here. The style prefix stays in the layer path but not in the button's name: "b2_play"
  // is later found as "play".
  return Layer("button/" + group + "/pos", x, y, w, h) + Layer("button/" + group + "/label", x, y, w, h);
}

// blik_2 is left out: the menu must do without it.
const char kEffects[] = R"(<particles><folder name="menu">
  <emitter name="fog_01" duration_ms="1000" loop="1" update_ms="10"><type rate="5" life_ms="200"/></emitter>
  <emitter name="blik_1" duration_ms="1000" loop="1" update_ms="10"><type rate="5" life_ms="200"/></emitter>
  <emitter name="blik_4" duration_ms="1000" loop="1" update_ms="10"><type rate="5" life_ms="200"/></emitter>
</folder></particles>)";

// Base of the later fixtures too. It owns the board and the list of requested sounds, and lends
// both by pointer to longer-lived objects, so what SetUp connects has to be undone or outlived in
// TearDown.
class Menus : public worldtest::ServicesTest {
 protected:
  // The layout is written before any screen is built, because the menu reads it while it is being
  // constructed. Progress is started last, when files, fonts and effects are in place.
  void SetUp() override {
    ServicesTest::SetUp();
    map.setBoard(&board);  // the board shows the map, as the one the game makes
    file::InstallImageContainerOpeners();
    // The play button at the top, the shop button across the bottom strip's edge.
    data.Write("brim/main_menu/layers.xml",
               "<Layers>" + Layer("back", 0, 0, 1024, 768, 0) + Layer("en", 900, 650, 60, 40, 2) +
                   Layer("ru", 900, 650, 60, 40, 1) + Layer("text/greet", 262, 175, 500, 50) +
                   Layer("button/b2_normal", 0, 0, 300, 90) + Layer("button/b2_over", 0, 0, 300, 90) +
                   Layer("button/b1_normal", 0, 0, 200, 70) + Layer("button/b1_over", 0, 0, 200, 70) +
                   Captioned("b2_play", 362, 240, 300, 90) + Captioned("b1_shop", 412, 700, 200, 60) +
                   Captioned("b1_options", 412, 440, 200, 70) + Captioned("b1_cloze", 412, 530, 200, 70) + "</Layers>");
    const char16_t* names[GameWindow::kFontCount] = {u"menus32_1", u"menus32_2", u"menus42_1",
                                                     u"menus42_2", u"menus80",   u"menus42_3"};
    // The position in names is the font slot, so the order of the array must follow the slots of
    // GameWindow. NameEntry later edits the glyphs of one of these slots.
    for (int i = 0; i < GameWindow::kFontCount; ++i)
      board.fonts[i] = resource::ResourceManager::Instance()->Get<render::BMFont>(names[i]);
    // The sound singleton keeps a bare pointer to played, which dies with the fixture. TearDown
    // has to reset it.
    w9::SoundTags::Instance()->requested = &played;
    render::ParticleSystem* system = render::ParticleSystem::Instance();
    // Prototypes live in a singleton and would survive from another test. Without the clearing, a
    // blik_2 loaded elsewhere could raise the menu's effect count from three to four.
    system->ClearPrototypes();
    ASSERT_NO_FATAL_FAILURE(drawtest::LoadEffects(kEffects));
    StartProgress();
  }
  // The screens go first, while the board, the progress and the particle prototypes they may use
  // still exist. The remaining lines put process-wide state back, so that the next test does not
  // start with a damaged-file flag or a pointer to a dead list.
  void TearDown() override {
    map.services().setScreenData(nullptr);
    w9::SoundTags::Instance()->requested = nullptr;
    render::ParticleSystem::Instance()->ClearPrototypes();
    BrimTutorial::Destroy();
    file::gProfilesCorrupt = false;
    ServicesTest::TearDown();
  }
  // A new HUD with the program's own screens, in the UI state its first screen is shown from.
  HUD& FreshHud(UiState state) {
    // The old HUD is dropped in a step of its own. In the next line alone, the new HUD would be
    // constructed before the old one was released, and two would exist for a moment.
    map.services().setScreenData(nullptr);
    map.services().setScreenData(std::make_unique<HUD>());
    worldtest::EnterState(map, state);
    return *hudOf(map);
  }
  // The main menu after the logos, and the profiles from it, shown and on the stack.
  void ShowMainMenu() {
    // A shown screen first waits in the pending list. The zero-time update that follows moves it
    // onto the stack, where top() and the release handler find it.
    FreshHud(UiState::kSplash).showMainMenu();
    hudOf(map)->update(0.0f);
  }
  void ShowProfiles() {
    FreshHud(UiState::kMainMenu).showProfiles();
    hudOf(map)->update(0.0f);
  }
  // The message box layout: "cancel" at x 100-200, "ok" at 300-400 (moved 120 right in a
  // notice), y 300-340.
  void WriteMessageBox() {
    data.Write("brim/data/mm/layers.xml",
               "<Layers>" + Layer("back", 0, 0, 600, 400) + Layer("input", 10, 10, 100, 20) +
                   Layer("text/caption", 0, 0, 600, 60) + Layer("text/message", 0, 60, 600, 200) +
                   Captioned("b1_cancel", 100, 300, 100, 40) + Captioned("b1_ok", 300, 300, 100, 40) +
                   Layer("button/b1_normal", 0, 0, 100, 40) + Layer("button/b1_over", 0, 0, 100, 40) + "</Layers>");
  }
  // Compares the whole frame name. An unknown name fails the test explicitly, since the false
  // returned for it would otherwise satisfy a check that a frame is hidden.
  static bool Visible(const HUDWindow& w, const std::u16string& frame) {
    for (const BrimFrameEntry* f : w.frames)
      if (f->name == frame) return f->visible;
    ADD_FAILURE() << "no such frame";
    return false;
  }

  GameWindow board{worldtest::Listener(), worldtest::Input()};
  std::vector<std::u16string> played;
};

TEST_F(Menus, MainMenuClicksAndTheProfileStrip) {
  FreshHud(UiState::kMainMenu);
  HUDMainMenu menu;
  EXPECT_EQ(menu.drawPass, 0);
  EXPECT_TRUE(menu.buttons.empty());
  ASSERT_EQ(menu.captioned.size(), 4u);
  // The shop button covers y 700 to 760, yet a click at 721 already belongs to the strip: the
  // buttons are asked up to 720 and the strip takes 721 to 1023. A strip click makes no sound,
  // unlike a button click.
  struct Case {
    int x, y;
    const char16_t* name;
    size_t sounds;
  } cases[] = {
      {500, 280, u"play", 1},    {500, 720, u"shop", 1},    // the buttons decide up to y 720
      {500, 721, u"profile", 0}, {5, 1023, u"profile", 0},  // the strip, over a button or not
      {500, 1024, u"", 0},       {100, 100, u"", 0},
  };
  for (const Case& c : cases) {
    played.clear();
    EXPECT_EQ(menu.click(c.x, c.y), c.name) << c.y;
    EXPECT_EQ(played.size(), c.sounds) << c.y;
  }
  // Calling click directly leaves the return target at "mmenu". It is the release handler, tested
  // further down, that turns it into "shop" or empties it.
  EXPECT_EQ(hudOf(map)->screenFlow().nameInputReturn(), u"mmenu");
}

TEST_F(Menus, MainMenuGreetsThePlayer) {
  {
    HUDMainMenu menu;
    // Text keys stand in for missing translations, so the greeting reads as key, name, key. With
    // no current profile the middle part is the key "unnamed_player" and not an empty string.
    EXPECT_EQ(*menu.findText(u"greet"), u"greet_1unnamed_playergreet_2");
  }
  map.services().progress()->createProfile(u"Ann");
  HUDMainMenu menu;
  EXPECT_EQ(*menu.findText(u"greet"), u"greet_1Anngreet_2");
  map.services().progress()->createProfile(u"Bob");
  // Creating Bob also makes him current. The menu already exists at this point, so refresh has to
  // rebuild the greeting; the check for Ann used a newly constructed menu instead.
  menu.refresh();
  EXPECT_EQ(*menu.findText(u"greet"), u"greet_1Bobgreet_2");
}

TEST_F(Menus, MainMenuLanguageArt) {
  struct Case {
    const char16_t* language;
    bool ru;
  } cases[] = {{u"ru", true}, {u"en", false}, {u"de", false}};
  // The language is set before each menu is constructed, because the art is chosen then. German
  // has no layer of its own here and gets the "en" one, so exactly one of the two language frames
  // shows in each case.
  for (const Case& c : cases) {
    map.services().setLanguage(c.language);
    HUDMainMenu menu;
    EXPECT_EQ(Visible(menu, u"ru"), c.ru) << c.ru;
    EXPECT_EQ(Visible(menu, u"en"), !c.ru) << c.ru;
    EXPECT_TRUE(Visible(menu, u"back"));
  }
}

TEST_F(Menus, MainMenuEffectsAndTheDamagedFileNotice) {
  // Set once, outside the loop. The first menu clears it while being constructed, and the second
  // round shows that the effects do not depend on the notice.
  file::gProfilesCorrupt = true;
  for (int round = 0; round < 2; ++round) {
    HUDMainMenu menu;
    EXPECT_FALSE(file::gProfilesCorrupt);  // told once, then never again in the run
    ASSERT_EQ(menu.effects.size(), 3u);    // blik_2 is unknown
    // Positions in the order of the effects list. The missing blik_2 leaves no gap: the three
    // known emitters sit at indices 0 to 2.
    const float places[][2] = {{401.0f, 263.0f}, {335.0f, 28.0f}, {372.0f, 620.0f}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(menu.effects[i]->GetPosition().x, places[i][0]);
      EXPECT_EQ(menu.effects[i]->GetPosition().y, places[i][1]);
      EXPECT_EQ(menu.effects[i]->GetState(), 1);
    }
    menu.update(0.5f);
    for (const OwnedEmitter& e : menu.effects) EXPECT_EQ(e->GetState(), 1);  // looping
  }
}

TEST_F(Menus, MainMenuPlayAndShopThroughTheReleaseHandler) {
  // One row is one release on a new main menu. Without a profile, play and shop both lead to the
  // name entry over the menu, and nameReturn remembers which of them to go on to. With a profile
  // the menu leaves the stack and the next screen waits in pending.
  struct Case {
    const char* what;
    bool profile;
    int x, y;
    UiState state;
    bool menuStays;
    const char16_t* nameReturn;
    const char16_t* shopReturn;
  } cases[] = {
      {"play, no profile", false, 500, 280, UiState::kNewProfileName, true, u"mmenu", u""},
      {"shop, no profile", false, 500, 710, UiState::kNewProfileName, true, u"shop", u""},
      {"play", true, 500, 280, UiState::kEpisodeSelect, false, u"mmenu", u""},
      {"shop", true, 500, 710, UiState::kShop, false, u"mmenu", u"mmenu"},
      {"profile strip", true, 500, 740, UiState::kProfiles, false, u"", u""},
      {"nothing", true, 100, 100, UiState::kMainMenu, true, u"mmenu", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A created profile stays for the rest of the loop, so the rows without one must come first.
    // Later rows reuse Ann rather than create her again.
    if (c.profile && map.services().progress()->currentProfileName.empty())
      map.services().progress()->createProfile(u"Ann");
    ShowMainMenu();
    ASSERT_NE(dynamic_cast<HUDMainMenu*>(hudOf(map)->top()), nullptr);
    // The release goes through the input object, as in play, and not straight to the menu. At y
    // 740 the point lies inside the shop button, but the strip wins, so the profiles screen opens.
    worldtest::Input().onTouchUp(map, c.x, c.y);
    EXPECT_EQ(map.uiState(), c.state);
    EXPECT_EQ(hudOf(map)->screenFlow().stack().size(), c.menuStays ? 1u : 0u);
    EXPECT_EQ(hudOf(map)->screenFlow().pending().size(), c.state == UiState::kMainMenu ? 0u : 1u);
    EXPECT_EQ(hudOf(map)->screenFlow().nameInputReturn(), c.nameReturn);
    EXPECT_EQ(hudOf(map)->screenFlow().shopReturn(), c.shopReturn);
  }
}

// ---- the profiles screen ----

class Profiles : public Menus {
 protected:
  // Adds the profiles and message box layouts to what the base has set up. The base must run
  // first, since it prepares the data folder and starts the progress that these tests fill.
  void SetUp() override {
    Menus::SetUp();
    std::string slots;
    for (int i = 1; i <= 5; ++i) {
      // Rows are 50 high with a gap of 10: slot 1 covers y 210 to 260, slot 2 270 to 320 and slot
      // 5 450 to 500. The slot's text and its button share the rectangle, so the y values in the
      // tests below pick a slot.
      const int y = 210 + 60 * (i - 1);
      slots += Layer("text/profile" + std::to_string(i), 312, y, 400, 50) +
               Captioned("b1_p" + std::to_string(i), 312, y, 400, 50);
    }
    // "list" sorts before "profile1", as in the sample data.
    data.Write("brim/data/profiles/layers.xml",
               "<Layers>" + Layer("back", 0, 0, 1024, 768) + Layer("text/caption", 262, 70, 500, 60) +
                   Layer("text/list", 262, 130, 500, 30) + Layer("text/select", 262, 160, 500, 40) + slots +
                   Layer("button/b1_normal", 0, 0, 170, 50) + Layer("button/b1_over", 0, 0, 170, 50) +
                   Captioned("b1_create", 237, 530, 170, 50) + Captioned("b1_rename", 427, 530, 170, 50) +
                   Captioned("b1_delete", 617, 530, 170, 50) + Captioned("b1_confirm", 332, 610, 170, 50) +
                   Captioned("b1_back", 522, 610, 170, 50) + "</Layers>");
    WriteMessageBox();
  }
  // The profile created last ends up current, so after Ann and Bob it is Bob.
  void Create(std::initializer_list<const char16_t*> names) {
    for (const char16_t* n : names) map.services().progress()->createProfile(n);
  }
  // Appends a single digit to the key, so i must stay within 1 to 9. The result of the lookup is
  // dereferenced unchecked; the layout has to contain that slot.
  static std::u16string Slot(const HUDProfiles& p, int i) {
    return *p.findText(u"profile" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
  }
  // A slot is marked as current by showing its button, so visibility is the whole highlight.
  static bool Lit(const HUDProfiles& p, int i) {
    return p.findButton(u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i)))->visible != 0;
  }
};

TEST_F(Profiles, SlotsFollowTheListedNames) {
  // The rows build on each other: profiles are kept between them and only missing names are
  // created. The third row therefore adds just Dan and Eve, and Eve, created last, is current in
  // slot 5.
  struct Case {
    std::vector<std::u16string> names;
    int current;  // slot of the current profile, 0 none
  } cases[] = {{{}, 0}, {{u"Ann", u"Bob", u"Cid"}, 3}, {{u"Ann", u"Bob", u"Cid", u"Dan", u"Eve"}, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    for (const std::u16string& n : c.names)
      if (std::find(map.services().progress()->profileNames.begin(), map.services().progress()->profileNames.end(),
                    n) == map.services().progress()->profileNames.end())
        map.services().progress()->createProfile(n);
    HUDProfiles screen;
    EXPECT_EQ(*screen.findText(u"caption"), u"profiles_caption");
    EXPECT_EQ(*screen.findText(u"select"), u"profiles_select");
    for (int i = 1; i <= 5; ++i) {
      const size_t k = static_cast<size_t>(i - 1);
      EXPECT_EQ(Slot(screen, i), k < c.names.size() ? c.names[k] : u"empty_profile") << i;
      EXPECT_EQ(Lit(screen, i), i == c.current) << i;
    }
    // With no profile there is nothing to confirm, and the button is hidden.
    EXPECT_EQ(screen.findButton(u"confirm")->visible != 0, !c.names.empty());
  }
}

TEST_F(Profiles, APlantedLongNameIsShownCutAndSelectedWhole) {
  // Far beyond the 16 units the name entry accepts, so it is created directly in the store. The
  // slot shows the first 16 only.
  const std::u16string longName(5000, u'W');
  Create({u"Ann", longName.c_str()});
  map.services().progress()->selectProfile(longName);
  HUDProfiles screen;
  EXPECT_EQ(Slot(screen, 2), std::u16string(16, u'W'));
  EXPECT_TRUE(Lit(screen, 2));
  EXPECT_FALSE(Lit(screen, 1));
  // Makes Ann current first, so that the press at y 295, inside slot 2, has something to change.
  // Selecting by the shown 16 units would not find the stored name.
  map.services().progress()->selectProfile(u"Ann");
  screen.onTouchDown(500, 295);
  EXPECT_EQ(map.services().progress()->currentProfileName, longName);  // the whole name, as stored
}

TEST_F(Profiles, APressInsideASlotSelectsItsName) {
  Create({u"Ann", u"Bob", u"Cid"});
  HUDProfiles screen;
  // The edges are exclusive: x 312 and y 210 miss slot 1 while 313 and 211 hit it, and the right
  // edge, 312 + 400 = 712, misses again. Other texts and empty slots leave Bob current.
  struct Case {
    const char* where;
    int x, y;
    const char16_t* current;
  } cases[] = {
      {"slot 1", 500, 235, u"Ann"},
      {"slot 2", 500, 295, u"Bob"},
      {"slot 3", 500, 355, u"Cid"},
      {"empty slot 4", 500, 415, u"Bob"},
      {"caption", 500, 100, u"Bob"},
      {"select", 500, 180, u"Bob"},
      {"list marker", 500, 145, u"Bob"},
      {"left edge of slot 1", 312, 235, u"Bob"},
      {"top edge of slot 1", 500, 210, u"Bob"},
      {"one pixel inside", 313, 211, u"Ann"},
      {"right edge", 712, 235, u"Bob"},
      {"below every slot", 500, 700, u"Bob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // Each row starts from Bob, whatever the row before selected. The refresh brings the lit slot
    // in line with the store before the press.
    map.services().progress()->selectProfile(u"Bob");
    screen.refresh();
    played.clear();
    screen.onTouchDown(c.x, c.y);
    EXPECT_EQ(map.services().progress()->currentProfileName, c.current);
    EXPECT_TRUE(played.empty());
    // Comparing with the slot's own text covers the empty slots as well: they show
    // "empty_profile", which matches no name in the table, and must stay unlit.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(Lit(screen, i), Slot(screen, i) == c.current) << i;
  }
}

TEST_F(Profiles, PressingTheCurrentSlotSavesAgain) {
  Create({u"Ann", u"Bob"});
  HUDProfiles screen;
  // With the saved file gone, finding Bob in it again proves that the press wrote it, although the
  // selection did not change.
  std::remove((user.path() / "profiles.xml").c_str());
  screen.onTouchDown(500, 295);
  EXPECT_EQ(map.services().progress()->currentProfileName, u"Bob");
  EXPECT_NE(ProfilesFile().find("Bob"), std::string::npos);
  EXPECT_TRUE(Lit(screen, 2));
}

TEST_F(Profiles, DeleteAsksOnlyWithACurrentProfile) {
  ShowProfiles();
  auto* screen = dynamic_cast<HUDProfiles*>(hudOf(map)->top());
  ASSERT_NE(screen, nullptr);
  // The click still returns its name and sounds without a current profile. Only the confirmation
  // is withheld.
  EXPECT_EQ(screen->click(700, 555), u"delete");
  EXPECT_EQ(played, std::vector<std::u16string>{u"simple"});
  EXPECT_EQ(board.getConfirmation(), nullptr);

  Create({u"Ann", u"Bob"});
  screen->refresh();
  EXPECT_EQ(screen->click(700, 555), u"delete");
  // The confirmation is held by the board and not on the HUD's stack, so the profiles screen stays
  // on top and is refreshed once the answer is given.
  auto* confirmation = static_cast<HUDWindow*>(board.getConfirmation());
  ASSERT_NE(confirmation, nullptr);
  confirmation->onTouchUp(350, 320);  // yes
  EXPECT_EQ(map.services().progress()->profileNames, std::vector<std::u16string>{u"Ann"});
  EXPECT_EQ(Slot(*screen, 1), u"Ann");
  EXPECT_EQ(Slot(*screen, 2), u"empty_profile");
  EXPECT_TRUE(Lit(*screen, 1));
  // An answered confirmation stays with the board. Dropping it here keeps it from outliving the
  // HUD, which TearDown frees first.
  board.setConfirmation(nullptr);
}

TEST_F(Profiles, ReleaseHandler) {
  struct Case {
    const char* what;
    int names;
    int x, y;
    UiState state;
    bool screenStays;
    size_t pending;
  } cases[] = {
      {"create", 0, 320, 555, UiState::kNewProfileName, true, 1},
      {"create a fifth", 4, 320, 555, UiState::kNewProfileName, true, 1},
      {"create at five: the notice", 5, 320, 555, UiState::kModal, true, 1},
      {"rename", 2, 510, 555, UiState::kRenameProfile, true, 1},
      {"rename without a profile", 0, 510, 555, UiState::kProfiles, true, 0},
      {"back", 0, 600, 635, UiState::kMainMenu, false, 1},
      {"confirm", 1, 400, 635, UiState::kMainMenu, false, 1},
      {"nothing", 1, 100, 700, UiState::kProfiles, true, 0},
  };
  const char16_t* names[] = {u"Ann", u"Bob", u"Cid", u"Dan", u"Eve"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Brings the store to the row's count. Deleting removes the current profile and leaves another
    // current, so the loop can go on down to zero. Growing continues at names[i]: from four to
    // five profiles only Eve is added.
    while (map.services().progress()->profileNames.size() > static_cast<size_t>(c.names))
      map.services().progress()->deleteProfile();
    for (int i = static_cast<int>(map.services().progress()->profileNames.size()); i < c.names; ++i)
      map.services().progress()->createProfile(names[i]);
    ShowProfiles();
    worldtest::Input().onTouchUp(map, c.x, c.y);
    EXPECT_EQ(map.uiState(), c.state);
    EXPECT_EQ(hudOf(map)->screenFlow().stack().size(), c.screenStays ? 1u : 0u);
    EXPECT_EQ(hudOf(map)->screenFlow().pending().size(), c.pending);
    if (c.state == UiState::kModal) {
      // Closing the notice comes back to the screen as it was.
      hudOf(map)->update(0.0f);
      // A notice moves its "ok" 120 to the right, to x 420 to 520, hence 470. The update before
      // this put the notice on the stack; until then the release would not reach it.
      worldtest::Input().onTouchUp(map, 470, 320);
      EXPECT_EQ(map.uiState(), UiState::kProfiles);
      EXPECT_NE(dynamic_cast<HUDProfiles*>(hudOf(map)->top()), nullptr);
    }
  }
}

// ---- the name entry ----

class NameEntry : public Profiles {
 protected:
  // A HUD is needed even for boxes built by hand, since they report the typed text to its screen
  // flow.
  void SetUp() override {
    Profiles::SetUp();
    FreshHud(UiState::kMainMenu);
    // The name font lacks U+0417 only.
    render::BMFontInfo& info = FontOf(GameWindow::kMain32_2)->EditInfo();
    for (char16_t c = 0x20; c < 0x7F; ++c) info.glyphs[c] = render::BMFontGlyph();
    for (char16_t c = 0x0400; c < 0x0460; ++c) info.glyphs[c] = render::BMFontGlyph();
    // The accented letter and the two surrogate halves do have glyphs. Their refusal in the tests
    // can then come only from the character rule and not from the font.
    for (char16_t c : {u'\u00E9', u'\xD83D', u'\xDE00'}) info.glyphs[c] = render::BMFontGlyph();
    // The reverse case: a letter inside the accepted Cyrillic range that only the missing glyph
    // can refuse.
    info.glyphs.erase(u'\u0417');
  }
  render::BMFont* FontOf(GameWindow::FontSlot slot) { return board.fonts[slot].Get<render::BMFont>(); }
  // Index 1 is "ok" because the buttons keep the layout's order, in which "cancel" comes first.
  static bool OkShown(const HUDModalInput& box) { return box.captioned[1]->visible != 0; }
  // A box over an empty text.
  void Clear(HUDModalInput& box) {
    while (!box.text.empty()) box.onKeyDown(8);
  }
};

TEST_F(NameEntry, TheCharacterRule) {
  // The state is entered before the box is built, because the constructor picks its starting text
  // by it.
  worldtest::EnterState(map, UiState::kNewProfileName);
  HUDModalInput box;
  ASSERT_EQ(box.captioned.size(), 2u);
  EXPECT_EQ(box.captioned[0]->name, u"cancel");
  EXPECT_EQ(box.drawPass, 1);
  ASSERT_NE(box.inputFrame, nullptr);
  // Units are wider than a UTF-16 unit so that 0x1F600 and -1 can be passed. U+0401 and U+0451
  // have glyphs but lie outside U+0410 to U+044F, so they are refused.
  struct Case {
    const char* what;
    std::vector<int32_t> units;
    const char16_t* taken;
  } cases[] = {
      {"digits and Latin letters", {u'a', u'Z', u'0', u'9'}, u"aZ09"},
      {"Cyrillic range ends", {0x0410, 0x044F, 0x0416}, u"\u0410\u044F\u0416"},
      {"IO, small io", {0x0401, 0x0451}, u""},
      {"accented Latin", {0x00E9}, u""},
      {"underscore and punctuation", {u'_', u'.', u'-'}, u""},
      {"blank, even inside", {u'a', u' ', u'b'}, u"ab"},
      {"a surrogate pair", {0xD83D, 0xDE00}, u""},
      {"no glyph in the name font", {0x0417}, u""},
      {"not a UTF-16 unit", {0x1F600, -1}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The box starts with a proposed name, and each row leaves its own text behind. Both have to
    // go before the next row types.
    Clear(box);
    for (int32_t u : c.units) box.onChar(u);
    EXPECT_EQ(box.text, c.taken);
    EXPECT_EQ(hudOf(map)->screenFlow().enteredName(), c.taken);
    EXPECT_EQ(OkShown(box), !box.text.empty());
  }
  // Sixteen at most; the seventeenth changes nothing, "ok" included.
  Clear(box);
  for (int i = 0; i < 16; ++i) box.onChar(u'a' + i);
  EXPECT_TRUE(OkShown(box));
  // Hidden by hand as a marker. An accepted character would show it again, so its staying hidden
  // proves that the seventeenth returns before "ok" is recomputed.
  box.captioned[1]->visible = 0;
  box.onChar(u'x');
  EXPECT_EQ(box.text, u"abcdefghijklmnop");
  EXPECT_EQ(box.captioned[1]->visible, 0);
  // Backspace on an empty text keeps it empty and hides "ok".
  Clear(box);
  // The opposite marker: shown by hand, it must be hidden again by the backspace. The key press of
  // a letter adds no text, which arrives through onChar only.
  box.captioned[1]->visible = 1;
  box.onKeyDown(8);
  box.onKeyDown(u'a');
  EXPECT_EQ(box.text, u"");
  EXPECT_FALSE(OkShown(box));
}

TEST_F(NameEntry, TakenNamesAndTheStartingText) {
  // Three profiles in the file, the first the hidden default one named "Def".
  WriteProfiles(
      R"(<Profiles currentProfile="Bob"><Profile name="Def"/><Profile name="Ann"/><Profile name="Bob"/></Profiles>)");
  // The running progress and score are dropped so that StartProgress loads the file just written.
  map.services().setProgress(nullptr);
  map.economy().destroyScore();
  StartProgress();
  worldtest::EnterState(map, UiState::kNewProfileName);
  HUDModalInput fresh;
  // With Ann and Bob listed, the proposed name carries the number 3. With no listed profile, as in
  // the next test, it is 1.
  EXPECT_EQ(fresh.text, u"default_player3");
  EXPECT_EQ(hudOf(map)->screenFlow().enteredName(), u"default_player3");
  EXPECT_EQ(*fresh.findText(u"caption"), u"profile_edit_caption");
  EXPECT_TRUE(OkShown(fresh));
  // The hidden default name counts as taken too. The comparison is exact: "ann" differs by case,
  // and "Annie" passes through the taken "Ann" while being typed but ends with "ok" shown.
  struct Case {
    const char16_t* name;
    bool ok;
  } cases[] = {{u"Def", false}, {u"Ann", false}, {u"ann", true}, {u"Annie", true}};
  for (const Case& c : cases) {
    Clear(fresh);
    for (const char16_t* p = c.name; *p; ++p) fresh.onChar(*p);
    EXPECT_EQ(OkShown(fresh), c.ok) << c.ok;
  }
  worldtest::EnterState(map, UiState::kRenameProfile);
  HUDModalInput rename;
  EXPECT_EQ(rename.text, u"Bob");
  EXPECT_FALSE(OkShown(rename));  // its own name is taken
  // In a state that is neither of the two name entries the box starts empty.
  worldtest::EnterState(map, UiState::kMainMenu);
  HUDModalInput other;
  EXPECT_EQ(other.text, u"");
}

TEST_F(NameEntry, OkAndCancelGoWhereTheEntryCameFrom) {
  // Main menu at the top (play 500,280), profiles (create 320,555; rename 510,555); the
  // box's "ok" at 350,320 and "cancel" at 150,320.
  struct Case {
    const char* what;
    bool fromMenu;
    bool rename;
    int x;
    UiState state;
    const char* top;  // "menu", "profiles", "" (none: the carousel waits)
    size_t pending;
  } cases[] = {
      {"ok after play", true, false, 350, UiState::kEpisodeSelect, "", 1},
      {"cancel after play", true, false, 150, UiState::kMainMenu, "menu", 0},
      {"ok after create", false, false, 350, UiState::kProfiles, "profiles", 0},
      {"cancel after create", false, false, 150, UiState::kProfiles, "profiles", 0},
      {"ok after rename", false, true, 350, UiState::kProfiles, "profiles", 0},
      {"cancel after rename", false, true, 150, UiState::kProfiles, "profiles", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (!map.services().progress()->profileNames.empty()) map.services().progress()->deleteProfile();
    if (c.rename) map.services().progress()->createProfile(u"Ann");
    // The entry is opened by real releases and not by setting the state, because those record the
    // place it has to return to.
    if (c.fromMenu) {
      ShowMainMenu();
      worldtest::Input().onTouchUp(map, 500, 280);
    } else {
      ShowProfiles();
      worldtest::Input().onTouchUp(map, c.rename ? 510 : 320, 555);
    }
    hudOf(map)->update(0.0f);
    auto* box = dynamic_cast<HUDModalInput*>(hudOf(map)->top());
    ASSERT_NE(box, nullptr);
    // Ann's own name counts as taken, which hides "ok", so the text must change before it can be
    // accepted. On "cancel" the typed letter is thrown away and the name stays Ann.
    if (c.rename) box->onChar(u'a');  // "Anna"
    worldtest::Input().onTouchUp(map, c.x, 320);
    EXPECT_EQ(map.uiState(), c.state);
    const bool ok = c.x == 350;
    // A new name's "cancel" is the release handler's and leaves the pending name as it was.
    if (ok || c.rename) {
      EXPECT_EQ(hudOf(map)->screenFlow().enteredName(), u"");
    }
    const std::string top = c.top;
    HUDWindow* now = hudOf(map)->top();
    if (top == "menu") {
      EXPECT_NE(dynamic_cast<HUDMainMenu*>(now), nullptr);
    }
    if (top == "profiles") {
      EXPECT_NE(dynamic_cast<HUDProfiles*>(now), nullptr);
    }
    EXPECT_EQ(hudOf(map)->screenFlow().stack().size(), top.empty() ? 0u : 1u);
    EXPECT_EQ(hudOf(map)->screenFlow().pending().size(), c.pending);
    // "Cancel" keeps Ann in a rename and leaves no current profile otherwise. "Ok" gives Anna in a
    // rename, or the untouched proposal default_player1, as the store was emptied at the start of
    // the row.
    const std::u16string expected = !ok ? (c.rename ? u"Ann" : u"") : c.rename ? u"Anna" : u"default_player1";
    EXPECT_EQ(map.services().progress()->currentProfileName, expected);
    if (top == "profiles") {
      // The profiles screen stayed under the box all along. Its slot showing the new name means it
      // was refreshed when the box closed.
      EXPECT_EQ(Slot(*static_cast<HUDProfiles*>(now), 1), expected.empty() ? u"empty_profile" : expected);
    }
  }
}

}  // namespace
