// Typing as a player does: characters given to the window system pass the window's messages
// and the input object to the name box, with the sample fonts deciding what it can show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "DataRoot.h"
#include "corvex/scene/FrameManager.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDModalInput.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapFlow.h"
#include "platform/headless/WindowTestDouble.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Keys.h"
#include "platform/win32/Message.h"
#include "support/FlowStates.h"

namespace datacheck {
namespace {

class Typing : public SampleGameTest {
 protected:
  void TearDown() override {
    SampleGameTest::TearDown();
    std::filesystem::remove_all(SampleUserFolder("typing"));
  }

  // The game window takes one message per pass, as in the frame loop.
  void Pump() {
    for (int i = 0; i < 100 && win32::QueuedMessageCount() > 0; ++i) game->GetWindow()->OnUpdate(0.0f);
  }
  void Press(int vk, const std::string& text = {}) {
    keys->KeyDown(vk, text);
    keys->KeyUp(vk);
    Pump();
  }
  void Erase() {
    for (int i = 0; i < 20 && !box->text.empty(); ++i) Press(win32::VK_BACK);
  }
  // The game as it starts, with the name box for a new profile open on its default name.
  void OpenNewProfileBox() {
    game = StartSampleGame("typing");
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->GetFrameManager()->OnUpdate(0.0f), CX_OK);  // the root board takes the keys
    keys = SampleWindows();
    ASSERT_NE(keys, nullptr);
    BrimMap* map = Game::getMap();
    hudOf(*map)->clearWindows();
    worldtest::EnterState(*map, UiState::kMainMenu);
    hudOf(*map)->showInput(UiState::kNewProfileName);
    hudOf(*map)->update(0.0f);  // a pushed window joins the stack at the next update
    box = dynamic_cast<HUDModalInput*>(hudOf(*map)->top());
    ASSERT_NE(box, nullptr);
  }

  Game* game = nullptr;
  win32::WindowTestDouble* keys = nullptr;
  HUDModalInput* box = nullptr;
};

TEST_F(Typing, EveryLetterTheNameBoxTakesArrivesThroughTheWindow) {
  ASSERT_NO_FATAL_FAILURE(OpenNewProfileBox());
  BrimMap* map = Game::getMap();
  Erase();
  ASSERT_EQ(box->text, u"");

  struct Way {
    const char* what;
    int key;  // 0: the text comes alone (an input method, a composed or sent character)
  } ways[] = {{"with the key of its layout", 'Z'}, {"without a key", 0}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    std::u16string range;
    for (char16_t c = 0x0410; c <= 0x044F; ++c) range += c;
    range += u"az09AZ";
    for (char16_t c : range) {
      const std::string utf8 = win32::Utf16ToUtf8(std::u16string(1, c));
      if (way.key != 0) {
        Press(way.key, utf8);
      } else {
        keys->Text(utf8);
        Pump();
      }
      EXPECT_EQ(box->text, std::u16string(1, c)) << "U+" << std::hex << static_cast<int>(c);
      EXPECT_EQ(hudOf(*map)->screenFlow().enteredName(), box->text);
      Erase();
    }
    // What the rule refuses stays out on this path too.
    keys->Text("\xD0\x81 _");  // U+0401, a blank, an underscore
    Pump();
    EXPECT_EQ(box->text, u"");
  }
}

// The name the box offers is one the player could have typed: erased and typed again letter by
// letter, it comes back whole (a blank or any other letter the box refuses would go missing).
TEST_F(Typing, TheOfferedNameCanBeTypedAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenNewProfileBox());
  const std::u16string offered = box->text;
  ASSERT_FALSE(offered.empty());
  Erase();
  ASSERT_EQ(box->text, u"");
  for (char16_t c : offered) {
    keys->Text(win32::Utf16ToUtf8(std::u16string(1, c)));
    Pump();
  }
  EXPECT_EQ(box->text, offered);
}

}  // namespace
}  // namespace datacheck
