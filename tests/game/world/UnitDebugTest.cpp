// The units' part of the range display: health figures and the edges of the drawn frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WorldFixture.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/RenderState.h"
#include "game/model/GameMode.h"
#include "game/world/MapDebug.h"
#include "game/world/MapSelection.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteSet.h"
#include "support/ActorAccess.h"
#include "support/TestRender.h"

namespace {

const std::string kNetwork = network(point(1, 0, 0, kSpawn) + point(2, 1000, 0, kGoal), link(1, 2, 500, 0));

class UnitDebug : public worldtest::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(render.Init(), CX_OK);
    SetUpWorld(kNetwork, "id;parent;health;speed\n1;-1;100;100\n", "", "");
    map->selection().setMode(kModeNormal);  // normal: health as the record says
    auto* base = new BrimFrameEntry();
    base->x = 10.0f;
    base->y = 40.0f;
    set.groups[""].push_back(base);
    frame.x = 4.0f;
    frame.y = 20.0f;
    frame.width = 30.0f;
    frame.height = 50.0f;
    map->services().protoDatabase()->findProto(1)->spriteSet = &set;
  }
  void TearDown() override {
    map->services().protoDatabase()->findProto(1)->spriteSet = nullptr;
    WorldTest::TearDown();
  }

  drawtest::TestRender render;
  SpriteSet set;
  BrimFrameEntry frame;
};

TEST_F(UnitDebug, Bounds) {
  struct Case {
    bool left;
    float drop;
    float cx, cy;
  } cases[] = {
      // Where the drawing puts the frame: mirrored about the base point when facing left.
      {false, 0.0f, 200.0f - (10.0f - 19.0f), 300.0f + 45.0f - 40.0f},
      {true, 0.0f, 200.0f + (10.0f - 19.0f), 305.0f},
      {false, 8.0f, 209.0f, 313.0f},  // a falling corpse's drop moves it down
  };
  BrimUnit* unit = Unit(1, 200, 300);
  EXPECT_FLOAT_EQ(unit->getBounds().width, 0.0f);  // nothing drawn yet: a point
  ActorAccess::sprite(*unit) = &frame;
  for (const Case& c : cases) {
    ActorAccess::facingLeft(*unit) = c.left;
    ActorAccess::corpseDrop(*unit) = c.drop;
    const math::Rect b = unit->getBounds();
    EXPECT_FLOAT_EQ(b.x, c.cx) << c.left << " " << c.drop;
    EXPECT_FLOAT_EQ(b.y, c.cy) << c.left << " " << c.drop;
    EXPECT_FLOAT_EQ(b.width, 30.0f);
    EXPECT_FLOAT_EQ(b.height, 50.0f);
  }
  ActorAccess::sprite(*unit) = nullptr;
}

TEST_F(UnitDebug, FiguresAndEdgesOnlyWithTheRangeDisplay) {
  BrimUnit* unit = Unit(1, 200, 300, 62.7f);
  ActorAccess::sprite(*unit) = &frame;
  EXPECT_EQ(unit->debugText(), u"62/100");
  ActorAccess::health(*unit) = -3.0f;
  EXPECT_EQ(unit->debugText(), u"-3/100");  // the world's value, untouched by drawing
  const auto lines = [&] {
    render.draws.clear();
    render.Frame([&] {
      render::Graphics g(&render);
      unit->drawOverlay(&g);
    });
    std::vector<std::vector<float>> out;
    for (const drawtest::DrawCall& d : render.draws) {
      if (d.type != render::PT_LINELIST) continue;  // maybe batched
      for (size_t i = 0; i + 1 < d.vertices.size(); i += 2)
        out.push_back(
            {d.vertices[i].x + 0.5f, d.vertices[i].y + 0.5f, d.vertices[i + 1].x + 0.5f, d.vertices[i + 1].y + 0.5f});
    }
    return out;
  };
  EXPECT_TRUE(lines().empty());
  map->debug().setDebugShowRanges(1);
  const auto drawn = lines();
  ASSERT_EQ(drawn.size(), 2u);
  // Bounds centred on (209, 305), 30 x 50: the top edge, then the left edge.
  EXPECT_EQ(drawn[0], (std::vector<float>{194, 280, 224, 280}));
  EXPECT_EQ(drawn[1], (std::vector<float>{194, 280, 194, 330}));
  EXPECT_FLOAT_EQ(unit->health(), -3.0f);
  ActorAccess::sprite(*unit) = nullptr;
}

}  // namespace
