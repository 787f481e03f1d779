/*
 * Checks how sprite sets are made, shared and looked up, and how animations run over their frames.
 * Most tests write a layers.xml with Layers or Animation, ask BrimResources for the set by record,
 * path or folder, and then move animators or animations on by fixed time steps. The sets live in
 * one shared BrimResources instance, so the tests that use it clear it before they begin and again
 * at the end; a set left behind would answer for a path whose layers have changed. The log and a
 * missing effect are covered last.
 */
#include <gtest/gtest.h>

#include <string>

#include <tinyxml2.h>

#include "corvex/foundation/Log.h"
#include "corvex/render/Graphics.h"
#include "game/world/BrimEffect.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapDrawLists.h"
#include "game/world/SpriteAnimator.h"
#include "game/world/SpriteSet.h"
#include "support/DataRoot.h"
#include "support/Wiring.h"

namespace {

// A layer folder: each entry is a layer name with its rectangle.
struct LayerDef {
  std::string name;
  int x, y, w, h;
};

// Numbers the layers by their place in the list, so the order of the list is the order of the
// frames. Names are put in unescaped and must not contain quotes, angle brackets or ampersands.
std::string Layers(const std::vector<LayerDef>& layers) {
  std::string xml = "<Layers>\n";
  int index = 0;
  for (const LayerDef& l : layers) {
    xml += "<Layer name=\"" + l.name + "\" x=\"" + std::to_string(l.x) + "\" y=\"" + std::to_string(l.y) +
           "\" width=\"" + std::to_string(l.w) + "\" height=\"" + std::to_string(l.h) + "\" opacity=\"255\" ind=\"" +
           std::to_string(index++) + "\"/>\n";
  }
  return xml + "</Layers>\n";
}

// Root layers r0..r(rootCount-1) and a "walk" group of walkCount layers.
std::string Animation(int rootCount, int walkCount, bool anchor) {
  std::vector<LayerDef> layers;
  // Each root layer is 40 x 20 and stands one pixel further right than the last, so a frame can be
  // told by its place: r3 is at x 3, and eight of them span 47 px.
  for (int i = 0; i < rootCount; ++i) layers.push_back({"r" + std::to_string(i), i, 0, 40, 20});
  // The part before the slash names the group, so these become the frames of "walk".
  for (int i = 0; i < walkCount; ++i) layers.push_back({"walk/w" + std::to_string(i), 0, 0, 10, 10});
  if (anchor) layers.push_back({"s_point/p", 12, 7, 1, 1});
  return Layers(layers);
}

// Takes one XML element as text and asks for its set. The document is gone on return while the set
// stays in BrimResources, so the set must not point into the record.
SpriteSet* SetOf(const char* record) {
  tinyxml2::XMLDocument doc;
  doc.Parse(record);
  return BrimResources::Instance()->getSpriteSet(doc.RootElement());
}

// A record gets an existing set when its psd or its img names one, and a new set otherwise. An
// absent or empty img matches nothing: the sets for units/a, units/c and units/d all lack one and
// still stay apart.
TEST(BrimResources, RecordsShareSetsByPsdOrImage) {
  imagetest::DataRoot root;
  root.Write("brim/units/a/layers.xml", Animation(2, 1, false));
  BrimResources::Instance()->clear();
  SpriteSet* a = SetOf("<unit psd=\"units/a\" id=\"7\"/>");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->psdPath, u"brim/units/a");
  EXPECT_EQ(a->id, 7);
  EXPECT_TRUE(a->hasPsd);
  EXPECT_EQ(a->groups[""].size(), 2u);
  EXPECT_EQ(a->groups["walk"].size(), 1u);
  struct Case {
    const char* record;
    SpriteSet* expected;  // null: a new set
  };
  SpriteSet* b = SetOf("<unit psd=\"units/b\" img=\"pics/x.png\"/>");
  SpriteSet* c = SetOf("<unit psd=\"units/c\"/>");
  EXPECT_NE(b, a);
  EXPECT_NE(c, b);
  // The second record brings a psd that is not known, yet it gets b through the picture they
  // share. The third has an empty img and is matched by its psd alone.
  const Case cases[] = {
      {"<unit psd=\"units/a\" img=\"other.png\"/>", a},   // same psd
      {"<unit psd=\"units/z\" img=\"pics/x.png\"/>", b},  // other psd, same img
      {"<unit psd=\"units/c\" img=\"\"/>", c},
  };
  for (const Case& k : cases) EXPECT_EQ(SetOf(k.record), k.expected) << k.record;
  // Other psd and no img: a set each.
  SpriteSet* d = SetOf("<unit psd=\"units/d\"/>");
  EXPECT_NE(d, c);
  // These are a, b, c and d; the three shared requests above added none.
  EXPECT_EQ(BrimResources::Instance()->sets.size(), 4u);
  // Neither attribute: none.
  EXPECT_EQ(SetOf("<unit psd=\"\"/>"), nullptr);
  // A set that does not open has no groups.
  EXPECT_TRUE(c->groups[""].empty());
  EXPECT_EQ(BrimResources::Instance()->findSpriteSet(u"brim/units/a"), a);
  EXPECT_EQ(BrimResources::Instance()->getSpriteSetByPath(u"brim/units/a"), a);
  BrimResources::Instance()->clear();
  EXPECT_TRUE(BrimResources::Instance()->sets.empty());
}

// One layout is split into a set for each first part of the layer names. The sets come in order of
// first appearance, zeta, ui, Goblin, not by alphabet, and the layer "top", which has no group,
// makes no set.
TEST(BrimResources, FolderGivesOneSetPerSubgroupInLayoutOrder) {
  imagetest::DataRoot root;
  root.Write("brim/data/ui_parts/layers.xml", Layers({{"zeta/z1", 0, 0, 5, 5},
                                                      {"ui/brush", 3, 4, 10, 12},
                                                      {"ui/s_point/p", 1, 2, 1, 1},
                                                      {"top", 0, 0, 1, 1},
                                                      {"Goblin/walk/w0", 0, 0, 2, 2},
                                                      {"Goblin/walk/w1", 0, 0, 2, 2}}));
  BrimResources* resources = BrimResources::Instance();
  resources->clear();
  resources->loadFolder(u"brim/data/ui_parts");
  ASSERT_EQ(resources->sets.size(), 3u);
  EXPECT_EQ(resources->sets[0]->psdPath, u"brim/zeta");
  EXPECT_EQ(resources->sets[1]->psdPath, u"brim/ui");
  EXPECT_EQ(resources->sets[1]->imgPath, u"brim/ui");
  EXPECT_EQ(resources->sets[0]->container, nullptr);
  // A capitalised group gets its frames like any other.
  ASSERT_EQ(resources->sets[2]->psdPath, u"brim/Goblin");
  EXPECT_EQ(resources->sets[2]->groups["walk"].size(), 2u);
  EXPECT_EQ(SetOf("<unit psd=\"Goblin\"/>"), resources->sets[2]);

  // A lookup needs the path of the set, the full layer name with its "ui/" and the group within
  // the set. The brush stands directly under "ui", so its group is the empty one; the short name
  // "brush" finds nothing.
  BrimFrameEntry* brush = resources->getSprite(u"brim/ui", u"ui/brush", "");
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(brush->x, 3.0f);
  EXPECT_EQ(brush->height, 12.0f);
  EXPECT_NE(resources->getSprite(u"brim/ui", u"ui/s_point/p", "s_point"), nullptr);
  EXPECT_EQ(resources->getSprite(u"brim/ui", u"ui/brush", "walk"), nullptr);
  EXPECT_EQ(resources->getSprite(u"brim/ui", u"brush", ""), nullptr);
  EXPECT_EQ(resources->getSprite(u"brim/none", u"ui/brush", ""), nullptr);
  // The extent is the furthest right and bottom edge of the layers, measured from 0: the brush
  // gives 3 + 10 = 13 and 4 + 12 = 16, and the small point ends well inside that.
  const auto extent = resources->sets[1]->getExtent();
  EXPECT_EQ(extent.first, 13.0f);
  EXPECT_EQ(extent.second, 16.0f);
  // A record finds a folder set by its "img" as well as by its "psd".
  EXPECT_EQ(SetOf("<unit img=\"ui\"/>"), resources->sets[1]);
  EXPECT_EQ(SetOf("<unit psd=\"zeta\"/>"), resources->sets[0]);
  resources->clear();
}

// Three layouts cover a normal animation, one with its own anchor and one without root layers. The
// root group sets the length of the loop, while the animator's own group supplies the frame shown.
TEST(SpriteAnimator, FramesWrapAndAnchor) {
  imagetest::DataRoot root;
  root.Write("brim/anim/layers.xml", Animation(8, 4, false));
  root.Write("brim/anchored/layers.xml", Animation(1, 0, true));
  root.Write("brim/empty/layers.xml", Layers({{"walk/w0", 0, 0, 1, 1}}));
  BrimResources::Instance()->clear();

  SpriteAnimator walk(u"brim/anim", u"walk");
  EXPECT_EQ(walk.fps, 30.0f);
  // The count is that of the eight root layers, although "walk" has four frames.
  EXPECT_EQ(walk.frameCount(), 8);
  // This layout has no s_point layer, so the anchor is the default of 50, 30; the anchored layout
  // below uses the position of its point instead.
  EXPECT_EQ(walk.anchorX, 50.0f);
  EXPECT_EQ(walk.anchorY, 30.0f);
  // At 30 frames a second 0.034 s is 1.02 frames, so the second frame has just begun.
  walk.advance(0.034f);
  BrimFrameEntry* frame = walk.currentFrame(0, 0, 0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->name, u"walk/w1");
  walk.advance(0.1f);  // 0.134 s: by the group's four frames back at the first
  EXPECT_EQ(walk.currentFrame(0, 0, 0)->name, u"walk/w0");
  EXPECT_FLOAT_EQ(walk.elapsed, 0.134f);
  // The loop is as long as the root group: 8 / 30 s.
  walk.advance(0.13f);
  EXPECT_FLOAT_EQ(walk.elapsed, 0.264f);
  // 0.274 s passes the loop's 0.267 s. The time goes back to exactly 0 and the rest is not carried
  // over.
  walk.advance(0.01f);
  EXPECT_EQ(walk.elapsed, 0.0f);

  // Placement: the frame's centre, less the anchor, plus the point.
  SpriteAnimator rootGroup(u"brim/anim", u"");
  rootGroup.elapsed = 0.1f;  // frame 3 at (3, 0, 40, 20); the group spans 47 x 20
  frame = rootGroup.currentFrame(200.0f, 100.0f, 0.0f);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->name, u"r3");
  math::Point3 at;
  // The frame's own origin is its centre, so mapping 0, 0 gives the point where the centre lands,
  // here 173, 80.
  frame->transform.GetMatrix().TransformPoint(0.0f, 0.0f, at.x, at.y);
  EXPECT_FLOAT_EQ(at.x, 3.0f + 20.0f - 50.0f + 200.0f);
  EXPECT_FLOAT_EQ(at.y, 10.0f - 30.0f + 100.0f);

  SpriteAnimator anchored(u"brim/anchored", u"");
  EXPECT_EQ(anchored.anchorX, 12.0f);
  EXPECT_EQ(anchored.anchorY, 7.0f);

  // Empty groups, the root one included, show nothing.
  SpriteAnimator none(u"brim/anim", u"special");
  EXPECT_EQ(none.currentFrame(0, 0, 0), nullptr);
  SpriteAnimator emptyRoot(u"brim/empty", u"");
  // Without root frames the loop has no length, and advancing must cope with that.
  emptyRoot.advance(0.5f);
  EXPECT_EQ(emptyRoot.currentFrame(0, 0, 0), nullptr);
  render::Graphics graphics(static_cast<render::Render*>(nullptr));
  EXPECT_EQ(emptyRoot.draw(&graphics, 0, 0, 0), CX_OK);
  BrimResources::Instance()->clear();
}

// Eight frames at 20 a second last 0.4 s. One animation plays at once, a second waits first and a
// third loops; the list owns them, and an update deletes what has finished.
TEST(BrimAnimatedSprite, OneShotLifeAndFade) {
  imagetest::DataRoot root;
  root.Write("brim/boom/layers.xml", Animation(8, 0, false));
  BrimResources::Instance()->clear();
  base::OwnedList<BrimAnimatedSprite> list;
  auto* boom = new BrimAnimatedSprite(u"brim/boom");
  addAnimation(list, boom);
  // A null animation is ignored, so the list still holds one entry.
  addAnimation(list, static_cast<BrimAnimatedSprite*>(nullptr));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(boom->animator->fps, 20.0f);
  EXPECT_FLOAT_EQ(boom->duration(), 0.4f);

  EXPECT_EQ(boom->fadeAlpha(), 1.0f);
  boom->elapsed = 0.3f;
  // With 0.1 s of the 0.4 s left, the animation is down to half its opacity.
  EXPECT_FLOAT_EQ(boom->fadeAlpha(), 0.5f);
  boom->elapsed = 0.0f;

  updateAnimations(list, 0.35f);  // the last frame (7 / 20 s) has just begun
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(boom->isAlive());
  // A started one-shot has its wait below 0, whereas the looping one further down stays at 0.
  EXPECT_LT(boom->delay, 0.0f);
  updateAnimations(list, 0.001f);
  // The update has deleted the animation, so boom must not be used from here on.
  EXPECT_TRUE(list.empty());  // no longer alive: deleted

  // A one-shot that starts later plays its whole animation once its wait is over: as a
  // spell's later cast animations do.
  auto* later = new BrimAnimatedSprite(u"brim/boom");
  later->delay = 0.5f;
  addAnimation(list, later);
  updateAnimations(list, 0.45f);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(later->elapsed, 0.0f);
  updateAnimations(list, 0.1f);  // its wait is over
  ASSERT_EQ(list.size(), 1u);
  EXPECT_LT(later->delay, 0.0f);
  EXPECT_FLOAT_EQ(later->fadeAlpha(), 1.0f);
  updateAnimations(list, 0.24f);  // 0.34 s shown: its last frame
  ASSERT_EQ(list.size(), 1u);
  // The time shown is 0.1 + 0.24 + 0.02 = 0.36 s, past the 0.35 s at which the last frame begins.
  // The step that ended the wait counts in full, not just the 0.05 s left over from it.
  updateAnimations(list, 0.02f);
  EXPECT_TRUE(list.empty());

  // A looping one steps back by its duration and lives on.
  auto* ring = new BrimAnimatedSprite(u"brim/boom");
  ring->loop = true;
  addAnimation(list, ring);
  updateAnimations(list, 0.36f);
  ASSERT_EQ(list.size(), 1u);
  // 0.36 s is past the start of the last frame, so the full 0.4 s are taken off and the time
  // becomes negative.
  EXPECT_NEAR(ring->elapsed, -0.04f, 1e-6f);
  EXPECT_EQ(ring->delay, 0.0f);
  render::Graphics graphics(static_cast<render::Render*>(nullptr));
  drawAnimations(list, &graphics);

  // The map's draw list gets its own entry, which the map deletes after drawing.
  BrimMap map{worldtest::Listener()};
  // addToDrawList is given no map and files into the one set here. It is a local, so the pointer
  // is set back to null before the test ends.
  Game::setMap(&map);
  ring->x = 40.0f;
  ring->addToDrawList();
  ASSERT_EQ(map.drawLists().drawList().size(), 1u);
  BrimFrameEntry* sprite = ring->animator->currentFrame(40.0f, 0.0f, 0.0f);
  EXPECT_NE(map.drawLists().drawList()[0], sprite);
  EXPECT_EQ(map.drawLists().drawList()[0]->name, sprite->name);
  // The filed copy shares the picture without owning it, so deleting the copy leaves the
  // animator's frame intact.
  EXPECT_FALSE(map.drawLists().drawList()[0]->ownsImage);
  map.drawLists().discardFiled();
  Game::setMap(nullptr);
  EXPECT_EQ(ring->animator->currentFrame(0, 0, 0), sprite);
  removeAnimation(list, ring);
  EXPECT_TRUE(list.empty());
  BrimResources::Instance()->clear();
}

// The log takes the output object by pointer, so the text is static: the test can read it without
// keeping hold of the object.
struct Capture : base::LogOutput {
  void Write(const std::u16string& text) override { captured += text; }
  static inline std::u16string captured;
};

// Each search starts one character after the last hit, so overlapping matches count as well.
size_t Count(const std::u16string& text, const std::u16string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Two animators ask for the same missing path, and one of them is advanced and asked for a frame.
// The path may still appear in the log just once, and so may the missing effect.
TEST(BrimResources, MissingThingsAreLoggedOnceAtLoad) {
  imagetest::DataRoot root;
  base::MainLog::Instance()->AddTextOutput(new Capture);
  Capture::captured.clear();
  BrimResources::Instance()->clear();
  SpriteAnimator a(u"brim/nowhere", u"walk");
  SpriteAnimator b(u"brim/nowhere", u"");
  a.advance(0.5f);
  EXPECT_EQ(a.currentFrame(0, 0, 0), nullptr);
  BrimEffect effect("no_such_effect");
  effect.update(0.1f);
  // The quotes belong to the search text, so a longer name that merely contains this one is not
  // counted.
  EXPECT_EQ(Count(Capture::captured, u"'brim/nowhere'"), 1u);
  EXPECT_EQ(Count(Capture::captured, u"'no_such_effect'"), 1u);
  BrimResources::Instance()->clear();
}

TEST(BrimEffect, MissingPrototypeIsHarmless) {
  BrimEffect effect("no_such_effect");
  EXPECT_EQ(effect.emitter, nullptr);
  effect.speed = 2.0f;
  effect.update(0.25f);
  EXPECT_FLOAT_EQ(effect.elapsed, 0.5f);
}

}  // namespace
