#pragma once
// The screens that read the player's progress: a level map with its progress store over a
// temporary profiles file, a setup sheet set by the test, a HUD whose show operations are
// journalled, a root board with stand-in fonts and a spy on the sound tags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/foundation/StringUtils.h"
#include "game/model/BrimProgress.h"
#include "game/screens/BrimTutorial.h"
#include "game/screens/HUD.h"
#include "game/world/GameWindow.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapServices.h"
#include "game/world/SoundTags.h"
#include "support/FlowStates.h"
#include "support/ServicesFixture.h"
#include "support/Wiring.h"

namespace screenstest {

using Journal = std::vector<std::string>;

// A stacked stand-in screen: a fixed name under every point, a fixed index from the hit test.
class ScriptedScreen : public HUDWindow {
 public:
  ScriptedScreen(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}
  ~ScriptedScreen() override { journal_->push_back(name_ + " deleted"); }
  std::u16string click(int32_t, int32_t) override { return answer; }
  int32_t hitTest(int32_t, int32_t) override { return index; }
  void onTouchUp(int32_t, int32_t) override { journal_->push_back(name_ + " up"); }

  std::u16string answer;
  int32_t index = -1;

 private:
  Journal* journal_;
  std::string name_;
};

// Every show operation writes its screen's name and stacks a scripted stand-in.
class JournalScreens : public HUDScreenFactory {
 public:
  explicit JournalScreens(Journal* journal) : journal_(journal) {}
  HUDWindow* mainMenu() override { return Note("main menu"); }
  HUDWindow* episodeSelect() override { return Note("episodes"); }
  HUDWindow* levelSelect() override { return Note("levels"); }
  HUDWindow* shop(int32_t mode) override { return Note("shop " + std::to_string(mode)); }
  HUDWindow* message(const std::u16string& caption, const std::u16string& text, UiState returnState) override {
    return Note("message " + base::ToNarrowString(caption, base::CODEPAGE_UTF8) + "/" +
                base::ToNarrowString(text, base::CODEPAGE_UTF8) + " " + std::to_string(stateCode(returnState)));
  }

 private:
  HUDWindow* Note(const std::string& what) {
    journal_->push_back("show " + what);
    return new ScriptedScreen(journal_, what);
  }
  Journal* journal_;
};

class ProgressScreensTest : public worldtest::ServicesTest, public ScreenPieces {
 protected:
  void SetUp() override {
    ServicesTest::SetUp();
    map.setBoard(&board);  // the board shows the map, as the one the game makes
    file::InstallImageContainerOpeners();
    StandInFonts(board);
    w9::SoundTags::Instance()->requested = &played;
    LocalStrings::Instance()->table.clear();  // every text reads as its key
    StartProgress();
    map.services().setScreenData(std::make_unique<HUD>());
    worldtest::EnterState(map, UiState::kPlaying);
  }
  void TearDown() override {
    map.services().setScreenData(nullptr);
    w9::SoundTags::Instance()->requested = nullptr;
    BrimTutorial::Destroy();
    ServicesTest::TearDown();
  }

  void WriteLayout(const std::string& layoutFolder, const std::string& layers) const {
    data.Write(layoutFolder + "/layers.xml", "<Layers>" + layers + "</Layers>");
  }
  void Episode(int32_t id, int32_t levels, int32_t hardcore, int32_t starsRequired = 0, bool flag = false) {
    map.services().setSetupRow(id, SetupRow{levels, hardcore, starsRequired, flag});
  }
  void Stars(int32_t episode, int32_t level, int32_t mode, int32_t stars) {
    LevelRecord r;
    r.stars = stars;
    map.services().progress()->saveLevelResult(episode, level, mode, r);
  }
  // The show operations journal from here on.
  void JournalShows() { hudOf(map)->setFactory(new JournalScreens(&journal)); }
  // A stand-in screen on top of the stack.
  ScriptedScreen* Stack(const std::string& name, const std::u16string& answer, int32_t index = -1) {
    auto* w = new ScriptedScreen(&journal, name);
    w->answer = answer;
    w->index = index;
    hudOf(map)->pushWindow(w);
    hudOf(map)->update(0.0f);
    return w;
  }

  GameWindow board{worldtest::Listener(), worldtest::Input()};
  std::vector<std::u16string> played;
  Journal journal;
};

}  // namespace screenstest
