// Both forms of the level result window in every mode, on the sample data: the windows are
// opened as a level's end opens them and counted up to their last figures, and every box is
// where the recording device was asked to draw it.
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DataRoot.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/BMFont.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/Render.h"
#include "corvex/render/VertexFormat.h"
#include "corvex/scene/FrameManager.h"
#include "game/model/BrimProgress.h"
#include "game/screens/HUD.h"
#include "game/screens/HUDLevelResultWindow.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimLevelScore.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/GameWindow.h"
#include "game/world/MapEconomy.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "platform/headless/RecordingDevice.h"
#include "support/FlowStates.h"

namespace datacheck {
namespace {

struct Box {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  std::string what;
  bool empty() const { return right < left; }
};

bool Overlap(const Box& a, const Box& b, float gap) {
  return a.left < b.right + gap && b.left < a.right + gap && a.top < b.bottom + gap && b.top < a.bottom + gap;
}
bool Inside(const Box& a, const Box& in) {
  return a.left >= in.left && a.right <= in.right && a.top >= in.top && a.bottom <= in.bottom;
}
std::string Shown(const Box& b) {
  char text[128];
  std::snprintf(text, sizeof text, " (%g, %g to %g, %g)", b.left, b.top, b.right, b.bottom);
  return b.what + text;
}

class ResultWindowsDrawn : public SampleGameTest {
 protected:
  void SetUp() override {
    game = StartSampleGame("result-window");
    ASSERT_NE(game, nullptr);
    map = Game::getMap();
    ASSERT_EQ(game->GetFrameManager()->OnUpdate(0.0f), CX_OK);
    map->selection().setMode(1);
    map->selection().setEpisode(0);
    map->selection().setLevel(0);
    map->loadLevel();
    ASSERT_NE(map->economy().score(), nullptr);
  }
  void TearDown() override {
    SampleGameTest::TearDown();
    std::filesystem::remove_all(SampleUserFolder("result-window"));
  }

  // What the drawing asks of the device: its commands replayed there, and the box of every
  // vertex of every draw call they make (the half pixel by which each 2D vertex is moved onto
  // a pixel centre taken back). The bindings made before the drawing count too.
  Box Drawn(const std::string& what, const std::function<void(render::Graphics&)>& draw) {
    d3d9::RecordingDirect3D* d3d = SampleDevice();
    render::Render* render = game->GetRender();
    const size_t from = d3d->log.size();
    EXPECT_TRUE(render->PrepareFrame());
    EXPECT_EQ(render->BeginScene(), CX_OK);
    {
      render::Graphics graphics(render);
      draw(graphics);
    }
    EXPECT_EQ(render->EndScene(), CX_OK);
    EXPECT_EQ(render->ExecuteCommands(), CX_OK);
    Box box;
    box.what = what;
    char vb[32] = {};
    unsigned offset = 0, stride = 0;
    for (size_t i = 0; i < d3d->log.size(); ++i) {
      const std::string& line = d3d->log[i];
      if (line.rfind("SetStreamSource 0 ", 0) == 0) {
        EXPECT_EQ(std::sscanf(line.c_str(), "SetStreamSource 0 %31s %u %u", vb, &offset, &stride), 3);
        continue;
      }
      if (i < from || line.rfind("DrawIndexedPrimitive ", 0) != 0) continue;
      int base = 0;
      unsigned first = 0, count = 0;
      EXPECT_EQ(std::sscanf(line.c_str(), "DrawIndexedPrimitive %*u %d %u %u", &base, &first, &count), 3) << line;
      EXPECT_EQ(stride, sizeof(render::SVertex2D)) << line;
      const std::vector<uint8_t>& bytes = *d3d->buffers.at(vb);
      for (unsigned v = first; v < first + count; ++v) {
        const size_t at = offset + (static_cast<size_t>(base) + v) * stride;
        if (at + sizeof(render::SVertex2D) > bytes.size()) {
          ADD_FAILURE() << "a vertex past its buffer: " << line;
          break;
        }
        render::SVertex2D vertex;
        std::memcpy(&vertex, bytes.data() + at, sizeof vertex);
        box.left = std::min(box.left, vertex.x + 0.5f);
        box.right = std::max(box.right, vertex.x + 0.5f);
        box.top = std::min(box.top, vertex.y + 0.5f);
        box.bottom = std::max(box.bottom, vertex.y + 0.5f);
      }
    }
    return box;
  }

  // The boxes of the window's shown frames (or buttons), each drawn alone by the window's
  // own code while the others are hidden.
  template <class Entry>
  std::vector<Box> DrawnOneByOne(base::OwnedList<Entry>& entries, const std::function<void(render::Graphics&)>& draw) {
    std::vector<Box> out;
    std::vector<bool> shown;
    for (Entry* e : entries) shown.push_back(e->visible);
    for (size_t i = 0; i < shown.size(); ++i) {
      if (!shown[i] || entries[i]->image == nullptr) continue;
      for (size_t j = 0; j < shown.size(); ++j) entries[j]->visible = j == i;
      out.push_back(Drawn(base::ToNarrowString(entries[i]->name), draw));
    }
    for (size_t j = 0; j < shown.size(); ++j) entries[j]->visible = shown[j];
    return out;
  }

  // The level end as it comes in play, at the end of level 3 of episode 2 in the mode, with
  // the widest figures a level gives: a kill score of 9999, all 25 lives left, a best score
  // of 99999 and the most gems; the window counted up to its last figures.
  HUDWindow* Open(bool victory, int32_t mode) {
    hudOf(*map)->clearWindows();
    map->selection().setMode(mode);
    map->selection().setEpisode(1);
    map->selection().setLevel(2);
    BrimProgress* progress = map->services().progress();
    LevelRecord best;
    best.kills = 99999;
    progress->saveLevelResult(1, 2, mode, best);
    // Every level of the episode with stars on normal, the bonus not yet paid.
    for (int32_t level = 0; level < 3; ++level) {
      LevelRecord starred;
      starred.stars = 1;
      progress->saveLevelResult(1, level, 1, starred);
    }
    if (tinyxml2::XMLElement* flags = progress->profileElement()->FirstChildElement("episodeVisited"))
      flags->DeleteAttribute("event2");
    map->economy().setStartLives(25.0f);
    map->economy().setLives(25.0f);
    map->economy().score()->killGold = 9999;
    map->economy().score()->comboGold = 0;
    map->economy().score()->crystalsEarned = 113;
    worldtest::EnterState(*map, UiState::kPlaying);
    if (victory) map->showVictory();
    else map->showDefeat();
    hudOf(*map)->update(0.0f);
    HUDWindow* window = hudOf(*map)->top();
    EXPECT_NE(dynamic_cast<HUDLevelResultWindow*>(window), nullptr);
    if (window == nullptr) return nullptr;
    for (int step = 0; step < 40 && window->state != HUDLevelResultWindow::kFinished; ++step) {
      window->update(0.5f);
      window->draw(nullptr);
    }
    EXPECT_EQ(window->state, HUDLevelResultWindow::kFinished);
    EXPECT_EQ(window->scale, 1.0f);
    return window;
  }

  Game* game = nullptr;
  BrimMap* map = nullptr;
};

// Every text lies in its place and on the form's back, clear of the buttons, the star places
// and every other text with a gap between lines; a frame drawn under a text holds it, and no
// frame but the back and the stars shows where the mode leaves its text empty. The two forms
// write in one size.
TEST_F(ResultWindowsDrawn, EveryTextStaysInItsBoxInBothFormsAndEveryMode) {
  auto size = [](GameWindow::FontSlot slot) {
    auto* f = dynamic_cast<render::BMFont*>(screenFont(slot).Get<render::Font>());
    EXPECT_NE(f, nullptr);
    return f != nullptr ? std::pair{f->GetSize(), f->GetLineHeight()} : std::pair{0.0f, 0.0f};
  };
  EXPECT_EQ(size(GameWindow::kMain42_3), size(GameWindow::kMain42_2)) << "one type scale for both forms";
  const Layout layout("brim/ui_levelresult");
  for (const bool victory : {true, false}) {
    const std::string back = victory ? "back_win" : "back_lose";
    for (int32_t mode = 0; mode < 4; ++mode) {
      SCOPED_TRACE(std::string(victory ? "victory" : "defeat") + " in mode " + std::to_string(mode));
      HUDWindow* window = Open(victory, mode);
      ASSERT_NE(window, nullptr);
      std::vector<Box> frames =
          DrawnOneByOne(window->frames, [window](render::Graphics& g) { window->drawFrames(&g); });
      const std::vector<Box> buttons =
          DrawnOneByOne(window->buttons, [window](render::Graphics& g) { window->drawButtons(&g); });
      ASSERT_FALSE(buttons.empty());
      const auto backBox = std::find_if(frames.begin(), frames.end(), [&](const Box& b) { return b.what == back; });
      ASSERT_NE(backBox, frames.end()) << back << " is not drawn";
      const Box windowBox = *backBox;
      frames.erase(backBox);
      std::vector<Box> drawn;
      for (const auto& [key, text] : window->texts) {
        if (text.empty()) continue;
        const Box at = Drawn(base::ToNarrowString(key),
                             [window, &key, &text](render::Graphics& g) { window->drawText(&g, key, text); });
        ASSERT_FALSE(at.empty()) << base::ToNarrowString(key) << " draws nothing";
        drawn.push_back(at);
        const BrimFrameEntry& place = *window->textRects.at(key);
        const Box placeBox{place.x, place.y, place.x + place.width, place.y + place.height, "its place"};
        EXPECT_TRUE(Inside(at, placeBox)) << Shown(at) << " runs out of " << Shown(placeBox);
        EXPECT_TRUE(Inside(at, windowBox)) << Shown(at) << " runs off " << Shown(windowBox);
      }
      for (size_t i = 0; i < drawn.size(); ++i)
        for (size_t j = i + 1; j < drawn.size(); ++j)
          EXPECT_FALSE(Overlap(drawn[i], drawn[j], 4.0f)) << Shown(drawn[i]) << " touches " << Shown(drawn[j]);
      for (const Box& b : buttons)
        for (const Box& d : drawn) EXPECT_FALSE(Overlap(d, b, 0.0f)) << Shown(d) << " on " << Shown(b);
      // A line left empty has no row of its own between written lines: the lines read as one
      // column without a hole.
      for (const auto& [key, text] : window->texts) {
        if (!text.empty()) continue;
        const BrimFrameEntry& place = *window->textRects.at(key);
        const Box row{place.x, place.y, place.x + place.width, place.y + place.height, base::ToNarrowString(key)};
        bool above = false, below = false, shared = false;
        for (const Box& d : drawn) {
          above |= d.bottom <= row.top;
          below |= d.top >= row.bottom;
          shared |= d.top < row.bottom && row.top < d.bottom;
        }
        EXPECT_FALSE(above && below && !shared) << "the empty " << Shown(row) << " leaves a gap between the lines";
      }
      for (const Box& f : frames) {
        // A frame of no opaque pixel shows nothing.
        const Picture picture = DecodeLayerPicture(layout, f.what);
        bool opaque = false;
        for (size_t i = 3; i < picture.bgra.size() && !opaque; i += 4) opaque = picture.bgra[i] != 0;
        if (!opaque) continue;
        const bool star = f.what.rfind("star", 0) == 0;
        bool holdsText = false;
        for (const Box& d : drawn) {
          if (!Overlap(d, f, 0.0f)) continue;
          EXPECT_FALSE(star) << Shown(d) << " on " << Shown(f);
          EXPECT_TRUE(Inside(d, f)) << Shown(d) << " overflows " << Shown(f);
          holdsText = true;
        }
        EXPECT_TRUE(star || holdsText) << Shown(f) << " shows empty";
      }
      hudOf(*map)->clearWindows();
    }
  }
}

}  // namespace
}  // namespace datacheck
