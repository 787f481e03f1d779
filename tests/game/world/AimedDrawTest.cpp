// What the player sees at a point of the map, on the recording device: a spell's effect and
// cast animations where the pointer aimed, in either screen layout, and marks that move with
// the unit they follow.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WorldFixture.h"
#include "corvex/framework/ScreenLayout.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/ParticleSystem.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimSpell.h"
#include "game/world/MapActors.h"
#include "game/world/MapServices.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "support/ActorAccess.h"
#include "support/EffectsFile.h"
#include "support/TestRender.h"

namespace {

// The emitter's name is what the spell table's onAmmo column refers to, and atlas 0 is the one
// SetUp fills. Changing either here alone would leave the cast without a visible effect.
const char kEffects[] = R"(<particles><folder name="fx">
  <emitter name="spell_fx" duration_ms="2000" loop="1" update_ms="10">
    <type atlas="0" rate="50" life_ms="1000" size0="4" size1="4"/>
  </emitter>
</folder></particles>)";

const std::string kNetwork = network(point(1, 0, 0, kSpawn) + point(2, 1000, 0, kGoal), link(1, 2, 500, 0));
const std::string kUnits = "id;parent;health;speed;cost;strength\n1;-1;100;100;10;1\n";
const std::string kSpells = "id;r;strength;speed;cooldown;splash;onAmmo\n3004;100;5;4;10;1;spell_fx\n";

struct Point {
  float x, y;
};

// The middle of the bounding box, so the order of the vertices does not matter: corners at x 10
// and x 30 give 20.
Point centreOf(const drawtest::DrawCall& d) {
  const drawtest::Extent e = drawtest::ExtentOf(d);
  return {(e.minX + e.maxX) / 2.0f, (e.minY + e.maxY) / 2.0f};
}

// The middle of every quad of the draws; quads of one picture may share a draw.
std::vector<Point> quadCentres(const std::vector<drawtest::DrawCall>& draws) {
  std::vector<Point> out;
  for (const drawtest::DrawCall& d : draws) {
    // A quad is two triangles, and its vertices must lie together in the list. The vertices per
    // quad are worked out, so both layouts fit: 6 primitives are 3 quads, with 4 vertices each out
    // of 12 or 6 each out of 18.
    const size_t quads = d.primitives / 2;
    // A draw of fewer than two primitives would otherwise divide by zero below.
    if (quads == 0) continue;
    const size_t each = d.vertices.size() / quads;
    for (size_t q = 0; q < quads; ++q) {
      drawtest::DrawCall one;
      one.vertices.assign(d.vertices.begin() + static_cast<std::ptrdiff_t>(q * each),
                          d.vertices.begin() + static_cast<std::ptrdiff_t>((q + 1) * each));
      out.push_back(centreOf(one));
    }
  }
  return out;
}

class AimedDraw : public worldtest::WorldTest {
 protected:
  // The world comes first because the spell's record is taken from the map's services at the end.
  // The render double must be initialised before textures and images are made from it.
  void SetUp() override {
    SetUpWorld(kNetwork, kUnits, "", kSpells);
    ASSERT_EQ(render.Init(), CX_OK);
    particles = render::ParticleSystem::Instance();
    // The particle system is a shared instance, so whatever an earlier test loaded is dropped
    // before this test's emitter and atlas go in.
    particles->ClearPrototypes();
    particles->ReleaseAtlases();
    ASSERT_NO_FATAL_FAILURE(drawtest::LoadEffects(kEffects));
    auto* atlas = new render::Image();  // the particle system owns its atlases
    atlas->SetTextureRegion(render.MakeTexture(16, 16), 16, 16, render::AtlasRect());
    particles->SetAtlas(0, atlas);
    // A cast animation of twenty frames of one picture, anchored on its middle.
    set = new SpriteSet();
    set->psdPath = u"brim/spell_cast";
    set->hasPsd = true;
    frame = render.MakeImage(20, 20);
    // All twenty frames share one image, so the texture to look for is the same whichever frame
    // the animation has reached.
    for (int i = 0; i < 20; ++i) {
      auto* sprite = new BrimFrameEntry();
      sprite->image = frame;
      sprite->width = sprite->height = 20.0f;
      set->groups[""].push_back(sprite);
    }
    auto* anchor = new BrimFrameEntry();
    anchor->x = anchor->y = 10.0f;
    set->groups["s_point"].push_back(anchor);
    BrimResources::Instance()->sets.push_back(set);
    map->services().protoDatabase()->findProto(3004)->spriteSet = set;
  }
  void TearDown() override {
    // The record outlives this line but the set does not, so the pointer is cleared before the set
    // is deleted below.
    map->services().protoDatabase()->findProto(3004)->spriteSet = nullptr;
    map->actors().spriteEffects().clear();  // before their prototypes go
    auto& sets = BrimResources::Instance()->sets;
    sets.erase(std::find(sets.begin(), sets.end(), set));  // deletes it
    particles->ClearPrototypes();
    particles->ReleaseAtlases();
    WorldTest::TearDown();
  }

  // One frame of the map; the draws of a texture, in order.
  std::vector<drawtest::DrawCall> Drawn(render::Texture* texture) {
    // Only the frame drawn here may count, so earlier records go first. Filtering by texture then
    // separates the effect, drawn from the atlas, from the animations, drawn from the shared
    // frame.
    render.draws.clear();
    render.Frame([&] {
      render::Graphics g(&render);
      map->draw(&g);
    });
    std::vector<drawtest::DrawCall> out;
    for (const drawtest::DrawCall& d : render.draws)
      if (d.texture == texture) out.push_back(d);
    return out;
  }

  drawtest::TestRender render;
  render::ParticleSystem* particles = nullptr;
  SpriteSet* set = nullptr;
  render::Image* frame = nullptr;
};

// A full screen of that size: where a pointer pixel lands in design units, and where a
// design point is shown.
struct Screen {
  explicit Screen(int width) {
    monitors.push_back(app::MonitorRecord());
    monitors[0].width = monitors[0].workWidth = width;
    monitors[0].height = monitors[0].workHeight = 768;
    monitors[0].primary = true;
    framework::LayoutInput in;
    in.monitors = &monitors;
    // The window frame takes no room: the outer size equals the client size, so a full screen
    // keeps its whole width and height.
    in.frameSize = [](int cw, int ch, int* w, int* h) {
      *w = cw;
      *h = ch;
    };
    // With the identity here, the layout's final matrix holds only the step from design units to
    // pixels, which toPixel can apply directly.
    in.projection = [](float, float, math::Matrix4& out) {  // pixels, to read them back
      out = math::Matrix4(true);
      return CX_OK;
    };
    // A fatal assertion cannot be used in a constructor, so a failed layout is reported and the
    // test goes on.
    EXPECT_EQ(framework::ComputeScreenLayout(in, false, &layout, &view), CX_OK);
  }
  // The offset is in pixels and has to be added before scaling. With an offset of -100 and a scale
  // of 2, pixel 300 becomes (300 - 100) * 2 = 400.
  Point toDesign(Point pixel) const {
    return {(pixel.x + view.inputOffsetX) * view.inputScaleX, (pixel.y + view.inputOffsetY) * view.inputScaleY};
  }
  // The point is multiplied as a row vector, so the translation sits in elements 12 and 13. It
  // must use the same layout as toDesign for the round trip to return to the aimed pixel.
  Point toPixel(Point design) const {
    const math::Matrix4& m = layout.render.projection;
    return {design.x * m.m[0] + design.y * m.m[4] + m.m[12], design.x * m.m[1] + design.y * m.m[5] + m.m[13]};
  }
  std::vector<app::MonitorRecord> monitors;
  framework::ScreenLayout layout;
  framework::LayoutView view;
};

// Each aim makes a round trip: pixel to design units, cast, draw, and back to pixels. An error in
// either the layout or the cast shows as a distance from the aimed pixel.
TEST_F(AimedDraw, ACastShowsItsEffectAndAnimationsWhereThePlayerAimed) {
  for (int width : {1366, 1024}) {
    const Screen screen(width);
    for (const Point aim : {Point{700.0f, 290.0f}, Point{330.0f, 330.0f}}) {
      SCOPED_TRACE(std::to_string(width) + " wide, aimed at " + std::to_string(aim.x) + ", " + std::to_string(aim.y));
      const Point at = screen.toDesign(aim);
      castSpell(3004, at.x, at.y);
      ASSERT_EQ(map->actors().spriteEffects().size(), 1u);
      map->actors().spriteEffects()[0]->update(0.2f);      // particles out, standing where they were made
      updateAnimations(map->actors().animations(), 0.8f);  // the two later animations have begun too

      const std::vector<drawtest::DrawCall> effect = Drawn(particles->GetAtlas(0)->GetTexture());
      ASSERT_EQ(effect.size(), 1u);
      // The centre is taken over the whole batch of particles, so one that had drifted would pull
      // it away from the aim.
      const Point fire = screen.toPixel(centreOf(effect[0]));
      EXPECT_NEAR(fire.x, aim.x, 1.0f);
      EXPECT_NEAR(fire.y, aim.y, 1.0f);

      const std::vector<Point> shown = quadCentres(Drawn(frame->GetTexture()));
      ASSERT_EQ(shown.size(), 3u);
      // The first animation stands on the aim. The other two are held only to a range of
      // distances, so the check does not depend on the direction they are placed in.
      for (size_t i = 0; i < shown.size(); ++i) {
        const Point p = screen.toPixel(shown[i]);
        const float away = std::hypot(p.x - aim.x, p.y - aim.y);
        if (i == 0) {
          EXPECT_NEAR(away, 0.0f, 1.0f);
        } else {
          EXPECT_GE(away, 24.0f) << i;
          EXPECT_LE(away, 51.0f) << i;
        }
      }
      // The next aim expects exactly one effect and three pictures, so everything this cast left
      // on the map is removed.
      map->actors().spriteEffects().clear();
      map->actors().animations().clear();
      map->actors().bullets()->clear();
    }
  }
}

TEST_F(AimedDraw, AMarkMovesWithTheUnitItFollowsAndStaysWhenTheUnitGoes) {
  BrimUnit* unit = Unit(1, 200.0f, 300.0f);
  auto* mark = new BrimAnimatedSprite(set->psdPath);
  mark->loop = true;
  mark->x = unit->x();
  mark->y = unit->y();
  mark->follow(unit);
  map->actors().animations().push_back(mark);
  updateAnimations(map->actors().animations(), 0.1f);
  // The steps build on each other with one mark. After the unit goes, the mark returns to its own
  // 200, 300 and does not stay at the unit's last place, 260, 280.
  struct Step {
    Point unitAt;
    bool gone;
    Point shown;
  } steps[] = {
      {{200.0f, 300.0f}, false, {200.0f, 300.0f}},
      {{260.0f, 280.0f}, false, {260.0f, 280.0f}},
      {{260.0f, 280.0f}, true, {200.0f, 300.0f}},  // where it was made
  };
  for (const Step& s : steps) {
    // The logical and the drawn position are both set, as no map update runs here that could bring
    // one in line with the other.
    ActorAccess::x(*unit) = ActorAccess::drawX(*unit) = s.unitAt.x;
    ActorAccess::y(*unit) = ActorAccess::drawY(*unit) = s.unitAt.y;
    if (s.gone) map->mobRemoved(unit);
    const std::vector<Point> shown = quadCentres(Drawn(frame->GetTexture()));
    ASSERT_EQ(shown.size(), 1u);
    const Point p = shown[0];
    EXPECT_NEAR(p.x, s.shown.x, 0.5f) << s.unitAt.x;
    EXPECT_NEAR(p.y, s.shown.y, 0.5f) << s.unitAt.x;
  }
}

}  // namespace
