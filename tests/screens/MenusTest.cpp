// The title screen, the profiles screen and the name entry, alone and through the release
// handler, over an in-memory profiles store in a temporary per-user folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../world/ServicesFixture.h"
#include "Core/Render/BMFont.h"
#include "Core/Render/ParticleEmitter.h"
#include "Core/Render/ParticleSystem.h"
#include "Core/Resource/ResourceManager.h"
#include "files/ImageContainer.h"
#include "files/Profiles.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDButton.h"
#include "game/screens/HUDMainMenu.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/GameWindow.h"
#include "game/world/SoundTags.h"
#include "platform/magic/Magic.h"

namespace {

// Builds one layer element of the layout. The name goes in unescaped, so it must hold no quotes or
// other XML marks.
std::string Layer(const std::string& name, int x, int y, int w, int h, int index = 0) {
  return "<Layer name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" opacity=\"255\" ind=\"" +
         std::to_string(index) + "\"/>";
}

// A captioned button of a style: its subgroup with "pos" and "label".
std::string Captioned(const std::string& group, int x, int y, int w, int h) {
  // Both layers get the same rectangle, so the caption covers the whole button.
  return Layer("button/" + group + "/pos", x, y, w, h) + Layer("button/" + group + "/label", x, y, w, h);
}

// blik_2 is left out: the menu must do without it.
const char kEffects[] = R"(<particles><folder name="menu">
  <emitter name="fog_01" duration_ms="1000" loop="1" update_ms="10"><type rate="5" life_ms="200"/></emitter>
  <emitter name="blik_1" duration_ms="1000" loop="1" update_ms="10"><type rate="5" life_ms="200"/></emitter>
  <emitter name="blik_4" duration_ms="1000" loop="1" update_ms="10"><type rate="5" life_ms="200"/></emitter>
</folder></particles>)";

// Adds fonts, menu art, particle effects and a log of requested sounds to the services fixture.
// Several of these live in singletons or globals, so what SetUp puts there TearDown has to take
// out, or it would reach the next test.
class Menus : public worldtest::ServicesTest {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    file::InstallImageContainerOpeners();
    // The play button at the top, the shop button across the bottom strip's edge.
    data.Write("brim/main_menu/layers.xml",
               "<Layers>" + Layer("back", 0, 0, 1024, 768, 0) + Layer("en", 900, 650, 60, 40, 2) +
                   Layer("ru", 900, 650, 60, 40, 1) + Layer("text/greet", 262, 175, 500, 50) +
                   Layer("button/b2_normal", 0, 0, 300, 90) + Layer("button/b2_over", 0, 0, 300, 90) +
                   Layer("button/b1_normal", 0, 0, 200, 70) + Layer("button/b1_over", 0, 0, 200, 70) +
                   Captioned("b2_play", 362, 240, 300, 90) + Captioned("b1_shop", 412, 700, 200, 60) +
                   Captioned("b1_options", 412, 440, 200, 70) + Captioned("b1_cloze", 412, 530, 200, 70) +
                   "</Layers>");
    const char16_t* names[GameWindow::kFontCount] = {u"menus32_1", u"menus32_2", u"menus42_1",
                                                     u"menus42_2", u"menus80",   u"menus42_3"};
    for (int i = 0; i < GameWindow::kFontCount; ++i)
      board.fonts[i] = resource::ResourceManager::Instance()->Get<render::BMFont>(names[i]);
    // Points the singleton at a member of this fixture; TearDown sets it back to null before that
    // member is gone.
    w9::SoundTags::Instance()->requested = &played;
    render::ParticleSystem* system = render::ParticleSystem::Instance();
    // Cleared before loading, so that only the three emitters above are known and blik_2 stays
    // missing.
    system->ClearPrototypes();
    // The size leaves out the literal's closing zero, which is no part of the XML.
    magic::FileHandle file = magic::OpenFileInMemory(kEffects, sizeof(kEffects) - 1);
    ASSERT_GT(file, 0);
    system->LoadFile(file, nullptr);
    magic::CloseFile(file);
    StartProgress();
  }
  void TearDown() override {
    // Tests that never show a HUD leave this null, and deleting null does nothing.
    delete map.hud;
    map.hud = nullptr;
    w9::SoundTags::Instance()->requested = nullptr;
    render::ParticleSystem::Instance()->ClearPrototypes();
    BrimTutorial::Destroy();
    file::gProfilesCorrupt = false;
    ServicesTest::TearDown();
  }
  // The real HUD with the program's own screens; the named one shown and on the stack.
  void ShowMainMenu() {
    // Overwrites the pointer without freeing the old HUD, so a caller that shows the menu again
    // deletes it first.
    map.hud = new HUD();
    map.hud->showMainMenu();
    // A step of zero time lets the HUD act on the request without moving anything on.
    map.hud->update(0.0f);
  }
  static bool Visible(const HUDWindow& w, const std::u16string& frame) {
    for (const BrimFrameEntry* f : w.frames)
      if (f->name == frame) return f->visible;
    // A missing frame fails the test by itself; the false returned alone would pass for a hidden
    // one.
    ADD_FAILURE() << "no such frame";
    return false;
  }

  GameWindow board;
  std::vector<std::u16string> played;
};

TEST_F(Menus, MainMenuClicksAndTheProfileStrip) {
  HUDMainMenu menu;
  EXPECT_EQ(menu.drawPass, 0);
  EXPECT_TRUE(menu.buttons.empty());
  ASSERT_EQ(menu.captioned.size(), 4u);
  // The shop button is laid out from y 700 to 760, yet from 721 the same column answers as the
  // profile strip, and at 1024 the strip has ended. The sounds field is the number of sound
  // requests: one for a button, none for the strip or a miss.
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
    // Emptied for each case, so the count belongs to one click.
    played.clear();
    EXPECT_EQ(menu.click(c.x, c.y), c.name) << c.y;
    EXPECT_EQ(played.size(), c.sounds) << c.y;
  }
  // Still mmenu after the strip was clicked. Through the release handler the strip empties it, as
  // the table further down shows, so that change is not made by click.
  EXPECT_EQ(map.nameInputReturn, u"mmenu");
}

TEST_F(Menus, MainMenuGreetsThePlayer) {
  {
    HUDMainMenu menu;
    // The greeting is greet_1, the name and greet_2 joined together. In this fixture the texts
    // read as their own keys, and unnamed_player takes the place of the name while there is no
    // profile.
    EXPECT_EQ(*menu.findText(u"greet"), u"greet_1unnamed_playergreet_2");
  }
  map.progress->createProfile(u"Ann");
  HUDMainMenu menu;
  EXPECT_EQ(*menu.findText(u"greet"), u"greet_1Anngreet_2");
  map.progress->createProfile(u"Bob");
  // Creating Bob also makes him the current player; the menu that greeted Ann takes up the new
  // name here without being rebuilt.
  menu.refresh();
  EXPECT_EQ(*menu.findText(u"greet"), u"greet_1Bobgreet_2");
}

TEST_F(Menus, MainMenuLanguageArt) {
  struct Case {
    const char16_t* language;
    bool ru;
  } cases[] = {{u"ru", true}, {u"en", false}, {u"de", false}};
  for (const Case& c : cases) {
    // Set before the menu is built, as its frames are checked straight after construction. German
    // has no art of its own and gets the English one.
    map.language = c.language;
    HUDMainMenu menu;
    EXPECT_EQ(Visible(menu, u"ru"), c.ru) << c.ru;
    EXPECT_EQ(Visible(menu, u"en"), !c.ru) << c.ru;
    EXPECT_TRUE(Visible(menu, u"back"));
  }
}

TEST_F(Menus, MainMenuEffectsAndTheDamagedFileNotice) {
  file::gProfilesCorrupt = true;
  // The second menu has to start the same effects again, with the notice already given and the
  // flag still down.
  for (int round = 0; round < 2; ++round) {
    HUDMainMenu menu;
    EXPECT_FALSE(file::gProfilesCorrupt);  // told once, then never again in the run
    ASSERT_EQ(menu.effects.size(), 3u);    // blik_2 is unknown
    const float places[][2] = {{401.0f, 263.0f}, {335.0f, 28.0f}, {372.0f, 620.0f}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(menu.effects[i]->GetPosition().x, places[i][0]);
      EXPECT_EQ(menu.effects[i]->GetPosition().y, places[i][1]);
      EXPECT_EQ(menu.effects[i]->GetState(), 1);
    }
    menu.update(0.5f);
    for (render::ParticleEmitter* e : menu.effects) EXPECT_EQ(e->GetState(), 1);  // looping
  }
}

TEST_F(Menus, MainMenuPlayAndShopThroughTheReleaseHandler) {
  // What a release at (x, y) leads to. Without a profile, play and shop both end in state 14 with
  // the menu kept on the stack, and only nameReturn tells them apart: mmenu or shop. With a
  // profile the menu leaves the stack, and shop also records mmenu as the way back. A release on
  // nothing leaves state 7.
  struct Case {
    const char* what;
    bool profile;
    int x, y;
    int32_t state;
    bool menuStays;
    const char16_t* nameReturn;
    const char16_t* shopReturn;
  } cases[] = {
      {"play, no profile", false, 500, 280, 14, true, u"mmenu", u""},
      {"shop, no profile", false, 500, 710, 14, true, u"shop", u""},
      {"play", true, 500, 280, 5, false, u"mmenu", u""},
      {"shop", true, 500, 710, 8, false, u"mmenu", u"mmenu"},
      {"profile strip", true, 500, 740, 13, false, u"", u""},
      {"nothing", true, 100, 100, 7, true, u"mmenu", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A profile stays once it is created, so the rows without one must come first in the table.
    if (c.profile && map.progress->currentProfileName.empty()) map.progress->createProfile(u"Ann");
    delete map.hud;
    // Cleared by hand so that no row sees the value of an earlier one. nameInputReturn needs no
    // such step: the last row expects mmenu although the strip row before it left it empty, so
    // showing the menu sets it again.
    map.shopReturn.clear();
    ShowMainMenu();
    ASSERT_NE(dynamic_cast<HUDMainMenu*>(map.hud->top()), nullptr);
    map.onTouchUp(c.x, c.y);
    EXPECT_EQ(map.uiState, c.state);
    EXPECT_EQ(map.hud->stack.size(), c.menuStays ? 1u : 0u);
    // No update has run since the release, so the next screen is still waiting here and not yet on
    // the stack.
    EXPECT_EQ(map.hud->pending.size(), c.state == 7 ? 0u : 1u);
    EXPECT_EQ(map.nameInputReturn, c.nameReturn);
    EXPECT_EQ(map.shopReturn, c.shopReturn);
  }
}

}  // namespace
