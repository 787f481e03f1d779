#pragma once
// The pieces every screen fixture shares (layer lines, stand-in fonts, a window answering one
// name), and the plain one: a temporary data root with a level map installed (the screen
// centre), a root board with stand-in font handles, and a spy on the sound tags asked to play.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/render/BMFont.h"
#include "corvex/resource/ResourceManager.h"
#include "game/screens/HUDWindow.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/MapView.h"
#include "game/world/SoundTags.h"
#include "support/DataRoot.h"
#include "support/Wiring.h"

namespace screenstest {

// What every screen fixture needs: layer lines for a layers.xml and stand-in fonts.
class ScreenPieces {
 public:
  // A layer line of a layers.xml.
  static std::string Layer(const std::string& name, int x, int y, int w, int h, int index = 0) {
    return "<Layer name=\"" + name + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" opacity=\"255\" ind=\"" +
           std::to_string(index) + "\"/>";
  }
  // A stand-in font handle in every slot of the board.
  static void StandInFonts(GameWindow& board) {
    const char16_t* names[GameWindow::kFontCount] = {u"f32_1", u"f32_2", u"f42_1", u"f42_2", u"f80", u"f42_3"};
    for (int i = 0; i < GameWindow::kFontCount; ++i)
      board.fonts[i] = resource::ResourceManager::Instance()->Get<render::BMFont>(names[i]);
  }
};

// A stacked window answering one name.
class Answering : public HUDWindow {
 public:
  explicit Answering(std::u16string answer) : answer_(std::move(answer)) {}
  std::u16string click(int32_t, int32_t) override { return answer_; }

 private:
  std::u16string answer_;
};

class ScreensTest : public ::testing::Test, public ScreenPieces {
 public:
  void SetUp() override {
    map.setBoard(&board);  // the board shows the map, as the one the game makes
    map.view().setViewRect(-171.0f, map.view().viewRect()[1], 1366.0f, 768.0f);
    Game::setMap(&map);
    StandInFonts(board);
    w9::SoundTags::Instance()->requested = &played;
  }
  void TearDown() override {
    w9::SoundTags::Instance()->requested = nullptr;
    Game::setMap(nullptr);
  }
  void WriteLayout(const std::string& folder, const std::string& layers) const {
    root.Write(folder + "/layers.xml", "<Layers>" + layers + "</Layers>");
  }
  render::Font* FontOf(GameWindow::FontSlot slot) { return board.fonts[slot].Get<render::Font>(); }

  imagetest::DataRoot root;
  BrimMap map{worldtest::Listener()};
  GameWindow board{worldtest::Listener(), worldtest::Input()};
  std::vector<std::u16string> played;
};

}  // namespace screenstest
