// One recorded frame of the level map's drawing over a small fixture: the painter's order of
// the art, the filed entries and the hints; what other states leave out; the hint texts and
// the path glow.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PathFixture.h"
#include "corvex/render/Graphics.h"
#include "game/world/BrimEffects.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/BrimMapLayer.h"
#include "game/world/BrimModifiers.h"
#include "game/world/BrimPaths.h"
#include "game/world/BrimRecords.h"
#include "game/world/BrimTower.h"
#include "game/world/BrimWaves.h"
#include "game/world/LocalStrings.h"
#include "game/world/MapActors.h"
#include "game/world/MapClock.h"
#include "game/world/MapContent.h"
#include "game/world/MapDebug.h"
#include "game/world/MapDrawLists.h"
#include "game/world/MapImages.h"
#include "game/world/MapServices.h"
#include "game/world/MapView.h"
#include "support/ActorAccess.h"
#include "support/RecordingListener.h"
#include "support/TestRender.h"
#include "support/Wiring.h"

namespace {

// Draws a map in play and identifies each picture by its texture. The map starts with four visible
// art sprites, one hidden sprite, one wave hint and one floating icon, so these names turn up in
// the expected frames even when a test files nothing itself.
class MapDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(render.Init(), CX_OK);
    map.services().setRunning(1);
    worldtest::ShowState(map, UiState::kPlaying);
    map.content().setMapLayer(std::make_unique<BrimMapLayer>("", nullptr));
    // Art in list order: plain, above everything, a spot marker, a spot's bonus icon.
    for (const char16_t* name : {u"bg", u"^canopy", u"#0", u"##"}) {
      auto* sprite = new BrimFrameEntry();
      sprite->name = name;
      sprite->image = Image(std::string(name, name + std::char_traits<char16_t>::length(name)));
      sprite->width = sprite->height = 10.0f;
      map.content().mapLayer()->sprites.push_back(sprite);
    }
    // This sprite must be skipped: its name appears in no expected frame.
    auto* hidden = new BrimFrameEntry();
    hidden->image = Image("hidden");
    hidden->visible = false;
    map.content().mapLayer()->sprites.push_back(hidden);
    map.content().setWaveHints(std::make_unique<BrimWaveHints>());
    // The hint's size matters to the text positions: half of 48 is the 24 added or taken away
    // there.
    map.content().waveHints()->image = Image("hint", 48);
    map.content().waveHints()->addHint(100.0f, 300.0f);
    map.services().setFloatingIcons(std::make_unique<FloatingIcons>());
    map.services().floatingIcons()->kindImages[4] = Image("money");
    map.services().floatingIcons()->add(50.0f, 50.0f, 4);
    map.content().setWaves(std::make_unique<BrimWaveManager>());
  }
  void TearDown() override {
    // The glow test leaves a spell aimed, and the recording listener outlives the fixture, so both
    // are cleared here.
    map.dropSpell();
    worldtest::RecordingListener::Installed().clear();
  }

  // The texture pointer is the key of the lookup, so a draw can be told apart only while each
  // picture has a texture of its own.
  render::Image* Image(const std::string& name, int size = 10) {
    render::Image* image = render.MakeImage(size, size);
    names[image->GetTexture()] = name;
    return image;
  }
  // What the producers of a frame file: the level map takes the entries and deletes them.
  BrimFrameEntry* Filed(void (MapDrawLists::*file)(BrimFrameEntry*), const std::string& name, float depth) {
    auto* e = new BrimFrameEntry();
    e->image = Image(name);
    // Within the ground list a lower key is drawn earlier: the tower at 1 comes before the units
    // at 5.
    e->sortKey = depth;
    (map.drawLists().*file)(e);
    return e;
  }
  // The names of the pictures of one frame's draws, in order.
  std::vector<std::string> Frame() {
    // Draws are kept until cleared, so without this a second call would also report the first
    // frame. A texture that was not registered comes out as a question mark.
    render.draws.clear();
    render.Frame([&] {
      render::Graphics g(&render);
      map.draw(&g);
    });
    std::vector<std::string> out;
    for (const drawtest::DrawCall& d : render.draws) out.push_back(names.count(d.texture) ? names[d.texture] : "?");
    return out;
  }

  drawtest::TestRender render;
  std::map<render::Texture*, std::string> names;
  // Declared last, the map is destroyed first, while the renderer it draws with still exists.
  BrimMap map{worldtest::Listener()};
};

using Names = std::vector<std::string>;

// The kind of list decides before the depth does: the shadow at 9 is drawn before the tower at 1,
// and the flyer at 0 after both. The name of an art sprite also moves it: the spot marker goes
// below the background although it is listed after it, and the canopy goes above the ground units.
TEST_F(MapDraw, PaintersOrderOfOneFrame) {
  Filed(&MapDrawLists::fileSprite, "sprite", 3.0f);
  Filed(&MapDrawLists::fileGround, "unitA", 5.0f);
  Filed(&MapDrawLists::fileGround, "unitB", 5.0f);  // equal depth: stays after A
  Filed(&MapDrawLists::fileGround, "tower", 1.0f);
  Filed(&MapDrawLists::fileGroundShadow, "shadow", 9.0f);
  Filed(&MapDrawLists::fileAir, "flyer", 0.0f);
  EXPECT_EQ(Frame(), (Names{"#0", "bg", "sprite", "shadow", "tower", "unitA", "unitB", "^canopy", "##", "flyer", "hint",
                            "money"}));
  // Every list is empty after the frame; a second frame draws the art alone.
  EXPECT_TRUE(map.drawLists().drawList().empty() && map.drawLists().groundList().empty() &&
              map.drawLists().groundShadowList().empty() && map.drawLists().airList().empty());
  // The art, the hint and the icon belong to the map and come back each frame, unlike the filed
  // entries.
  EXPECT_EQ(Frame(), (Names{"#0", "bg", "^canopy", "##", "hint", "money"}));
  // The hint is drawn about the middle of its rectangle under the map's zoom and pan.
  map.view().setZoom(2.0f);
  map.view().setPan(7.0f, map.view().panY());
  Frame();
  // The smallest x and y over the vertices give the upper left corner, whatever order the vertices
  // come in.
  float left = 1e9f;
  float top = 1e9f;
  for (const drawtest::DrawCall& d : render.draws) {
    if (names[d.texture] != "hint") continue;
    for (const drawtest::Vertex& v : d.vertices) {
      left = std::min(left, v.x);
      top = std::min(top, v.y);
    }
  }
  // 100 * 2 + 7 puts the left edge at 207, and the top is at 600 because the vertical pan was left
  // alone.
  EXPECT_NEAR(left, 100.0f * 2.0f + 7.0f, 1.0f);
  EXPECT_NEAR(top, 300.0f * 2.0f, 1.0f);
}

// The floating icon is drawn in all four states of the loop, while the art, the hint and the filed
// unit are left out.
TEST_F(MapDraw, OtherStatesShowNoLevel) {
  Filed(&MapDrawLists::fileGround, "unitA", 5.0f);
  for (UiState state : {UiState::kMainMenu, UiState::kLoading, UiState::kSplash, UiState::kModal}) {
    worldtest::ShowState(map, state);
    EXPECT_EQ(Frame(), Names{"money"}) << "state " << state;
  }
  // The unlock message lies over a level that is still drawn, so the spot marker is first again.
  worldtest::ShowState(map, UiState::kUnlockMessage);
  EXPECT_EQ(Frame().front(), "#0");
  // Once the map is not running, even the floating icon is gone.
  map.services().setRunning(0);
  EXPECT_TRUE(Frame().empty());
}

TEST_F(MapDraw, PathGlowWhileASpellIsAimed) {
  auto* layer = new render::Image();  // the map owns its path layer
  layer->SetTextureRegion(render.MakeTexture(1024, 768), 1024, 768, render::AtlasRect());
  names[layer->GetTexture()] = "paths";
  map.drawLists().setPathLayer(layer);
  EXPECT_EQ(Frame().front(), "#0");  // no spell chosen: no glow
  map.aimSpell(0);                   // the first spell button
  struct Case {
    float time;
    float alpha;
  };
  // The alpha swings by 0.1 around 0.3. At pi / 10 the sine's argument is pi / 2, giving 0.4; at
  // three times that it is 3 pi / 2, giving 0.2.
  const float quarter = 3.1415927f / 10.0f;  // sin(5 t) = 1
  const Case cases[] = {{0.0f, 0.3f}, {quarter, 0.4f}, {3.0f * quarter, 0.2f}};
  for (const Case& c : cases) {
    map.clock().setGameTime(c.time);
    EXPECT_NEAR(BrimMap::pathGlowAlpha(c.time), c.alpha, 1e-5f);
    const Names drawn = Frame();
    ASSERT_EQ(drawn.front(), "paths");
    // The glow is the very first draw, below all the art.
    const drawtest::DrawCall& glow = render.draws.front();
    EXPECT_EQ(glow.blend, 2);  // additive
    EXPECT_EQ(glow.vertices[0].diffuse, render::PackColor(math::Point4(0.804f, 0.75f, 0.171f, c.alpha)));
  }
}

TEST_F(MapDraw, HintTexts) {
  // The table is shared with other tests, so the two entries added here are erased at the end.
  LocalStrings* strings = LocalStrings::Instance();
  strings->table[u"game_incoming"] = u"Incoming";
  strings->table[u"game_nextwave"] = u"Next ";
  // The fixture's own hint would otherwise be counted and shift the heights of the others.
  map.content().waveHints()->clear();
  map.content().waveHints()->addHint(100.0f, 300.0f);  // left half: text to its right
  map.content().waveHints()->addHint(900.0f, 300.0f);  // right half: text to its left
  map.content().waveHints()->addHint(600.0f, 300.0f);
  map.content().waveHints()->deadline = 7.0f;
  struct Case {
    float clock;
    const char16_t* text;
  };
  // The number is the whole seconds left until the deadline: 7 - 2.5 leaves 4.5 and reads 4. With
  // 0.8 s left the text changes to the incoming message.
  const Case cases[] = {{0.0f, u"Next 7"}, {2.5f, u"Next 4"}, {6.2f, u"Incoming"}};
  for (const Case& c : cases) {
    map.content().waves()->elapsed = c.clock;
    const std::vector<BrimMap::WaveHintText> texts = map.waveHintTexts();
    ASSERT_EQ(texts.size(), 3u);
    for (const BrimMap::WaveHintText& t : texts) EXPECT_EQ(t.text, c.text);
  }
  const std::vector<BrimMap::WaveHintText> texts = map.waveHintTexts();
  // Centre height less 25 px per hint before it; 32 px beside the icon.
  EXPECT_EQ(texts[0].align, 0);
  // The x is the icon's left edge plus half its width plus the gap, 156; on the right half both
  // are subtracted from the centre's side, giving 900 - 24 - 32 = 844.
  EXPECT_EQ(texts[0].x, 100.0f + 24.0f + 32.0f);
  // The icon's centre is at 300 + 24. The next two hints come out 25 and 50 lower in value, 299
  // and 274, so texts of hints at one height do not overlap.
  EXPECT_EQ(texts[0].y, 324.0f);
  EXPECT_EQ(texts[1].align, 1);
  EXPECT_EQ(texts[1].x, 900.0f - 24.0f - 32.0f);
  EXPECT_EQ(texts[1].y, 299.0f);
  EXPECT_EQ(texts[2].y, 274.0f);
  map.view().setZoom(2.0f);
  map.view().setPan(map.view().panX(), -10.0f);
  // Zoom applies before pan: 324 * 2 - 10 = 638.
  EXPECT_EQ(map.waveHintTexts()[0].y, 324.0f * 2.0f - 10.0f);
  strings->table.erase(u"game_incoming");
  strings->table.erase(u"game_nextwave");
}

// The dots of the paths are drawn once into a texture as large as the visible area. The view is
// given as left, top, width and height. With no width there is nothing to draw into, and the layer
// made by the first case must be gone after the second.
TEST_F(MapDraw, PathLayerOverTheVisibleArea) {
  loadNetwork(map, network(point(1, 100, 200) + point(2, 300, 200), link(1, 2, 200, 200)));
  map.images().setPathDotImage(Image("dot", 4));
  struct Case {
    float view[4];
    bool made;
  };
  // A window wider than 4:3 shows design x from -171: the dots move right by as much.
  const Case cases[] = {{{-171.0f, 0.0f, 1366.0f, 768.0f}, true}, {{0.0f, 0.0f, 0.0f, 768.0f}, false}};
  for (const Case& c : cases) {
    render.draws.clear();
    map.renderStaticLayer(&render, c.view);
    // The view is recorded even when no layer can be made from it.
    EXPECT_EQ(map.view().viewRect()[0], c.view[0]);
    ASSERT_EQ(map.drawLists().pathLayer() != nullptr, c.made);
    if (!c.made) continue;
    EXPECT_EQ(map.drawLists().pathLayer()->GetWidth(), 1366);
    EXPECT_EQ(map.drawLists().pathLayer()->GetHeight(), 768);
    ASSERT_FALSE(render.draws.empty());
    const drawtest::DrawCall& dots = render.draws.front();
    // The dots go into the layer's own texture, not to the screen.
    EXPECT_EQ(dots.target, map.drawLists().pathLayer()->GetTexture());
    EXPECT_EQ(dots.texture, map.images().pathDotImage()->GetTexture());
    // The first dot, centred on the link's start.
    EXPECT_NEAR(dots.vertices[0].x, 100.0f + 171.0f - 2.0f, 1.0f);
    EXPECT_NEAR(dots.vertices[0].y, 200.0f - 2.0f, 1.0f);
    // One quad per dot position, so none is lost or drawn twice.
    EXPECT_EQ(render.QuadCount(), map.pathDotPositions().size());
  }
}

TEST(MapDrawRanges, ModifierAreasAndTowerRangesWithTheRangeDisplay) {
  drawtest::TestRender render;
  ASSERT_EQ(render.Init(), CX_OK);
  BrimMap map{worldtest::Listener()};
  map.services().setRunning(1);
  worldtest::ShowState(map, UiState::kPlaying);
  map.images().setRadiusImage(render.MakeImage(336, 336));
  auto* splash = new AreaDamageModifier(1.5f, nullptr, 100.0f, 100.0f, 100.0f);
  // A quarter of the 1.5 s has passed, which leaves the circle three quarters of its full alpha.
  splash->elapsed = 0.375f;
  map.content().modifiers().push_back(splash);
  map.content().modifiers().push_back(new FireSplashModifier(1.0f, 10.0f, nullptr, 300.0f, 100.0f, 64.0f));
  UnitProto record;
  record.r = 168.0f;
  auto* tower = new BrimTower(map);
  tower->setRecord(&record);
  ActorAccess::x(*tower) = 500.0f;
  ActorAccess::y(*tower) = 100.0f;
  map.actors().addTower(tower);
  struct Circle {
    float left, width;
    uint32_t alpha;
    uint32_t red;
  };
  // Draws one frame and measures each quad that uses the radius picture, returning its left edge,
  // width, alpha and red in drawing order.
  const auto circles = [&] {
    render.draws.clear();
    render.Frame([&] {
      render::Graphics g(&render);
      map.draw(&g);
    });
    std::vector<Circle> out;
    for (const drawtest::DrawCall& d : render.draws) {
      // Fewer than two triangles make no quad, and would also make the divisor below zero.
      if (d.texture != map.images().radiusImage()->GetTexture() || d.primitives < 2) continue;
      // Quads of one picture may share a draw: two triangles each.
      const size_t each = d.vertices.size() / (d.primitives / 2);
      for (size_t q = 0; q + each <= d.vertices.size(); q += each) {
        float lo = 1e9f, hi = -1e9f;
        for (size_t k = q; k < q + each; ++k) {
          lo = std::min(lo, d.vertices[k].x);
          hi = std::max(hi, d.vertices[k].x);
        }
        // The packed colour holds alpha in its top byte and red in the byte below it.
        out.push_back({lo, hi - lo, d.vertices[q].diffuse >> 24, (d.vertices[q].diffuse >> 16) & 0xFF});
      }
    }
    return out;
  };
  EXPECT_TRUE(circles().empty());  // only with the display on
  map.debug().setDebugShowRanges(1);
  const std::vector<Circle> drawn = circles();
  ASSERT_EQ(drawn.size(), 3u);
  // The sizes are measured across, not from the centre: the tower at 500 with r 168 spans 416 to
  // 584, and the fire at 300 with 64 spans 268 to 332. The alphas are 0.75 * 255 = 191 for the
  // splash, about half for the fire and full for the tower.
  const Circle expected[] = {{50.0f, 100.0f, 191, 255}, {268.0f, 64.0f, 127, 255}, {416.0f, 168.0f, 255, 255}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(drawn[i].left, expected[i].left, 0.5f) << i;
    EXPECT_NEAR(drawn[i].width, expected[i].width, 0.5f) << i;
    EXPECT_NEAR(static_cast<float>(drawn[i].alpha), static_cast<float>(expected[i].alpha), 1.0f) << i;
    EXPECT_EQ(drawn[i].red, expected[i].red) << i;
  }
  worldtest::RecordingListener::Installed().clear();
}

}  // namespace
