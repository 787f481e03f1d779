/*
 * Checks menu buttons and the picture entries made from a layout file. For a button, hitTest
 * stores the pressed state, update moves the scale according to that state, and placement combines
 * the scale with a zoom about the view's centre, which comes from the map registered with Game.
 * For layouts, a container opened from a layers.xml is searched by layer name, and the layer found
 * fills a frame entry or positions an image layer.
 */
#include <gtest/gtest.h>

#include <memory>

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/scene/ImageLayer.h"
#include "game/world/BrimFrameEntry.h"
#include "game/world/BrimMap.h"
#include "game/world/Game.h"
#include "game/world/MapView.h"
#include "support/DataRoot.h"
#include "support/Wiring.h"

namespace {

// With the default point this gives where the picture's centre lands; another point shows the
// scale as well.
math::Point3 Apply(math::Transform2D t, float x = 0.0f, float y = 0.0f) {
  math::Point3 out;
  t.GetMatrix().TransformPoint(x, y, out.x, out.y);
  return out;
}

TEST(BrimButtonFrame, HitInsideOnlyStrictly) {
  BrimButtonFrame button;
  button.x = 10.0f;
  button.y = 20.0f;
  button.width = 100.0f;
  button.height = 40.0f;
  struct Case {
    int x, y;
    int state;
  };
  // The button spans 10 to 110 across and 20 to 60 down. One button serves the whole table, so the
  // misses after the hits also show that hitTest sets the state back to 0.
  const Case cases[] = {
      {50, 40, 1}, {11, 21, 1},  {109, 59, 1},               // inside
      {10, 40, 0}, {110, 40, 0}, {50, 20, 0},  {50, 60, 0},  // on an edge
      {5, 40, 0},  {50, 70, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(button.hitTest(c.x, c.y), c.state == 1) << c.x << "," << c.y;
    EXPECT_EQ(button.state, c.state) << c.x << "," << c.y;
  }
}

TEST(BrimButtonFrame, PressGrowsAndReleaseShrinks) {
  BrimButtonFrame button;
  button.width = button.height = 10.0f;
  button.hitTest(5, 5);
  // Pressed, the scale grows by 0.5 a second up to 1.1; released, it shrinks by 1 a second down to
  // 1. So 0.1 s adds 0.05, and two steps of 0.05 s undo the full 0.1.
  button.update(0.1f);
  EXPECT_FLOAT_EQ(button.scale, 1.05f);
  for (int i = 0; i < 9; ++i) button.update(0.1f);  // one second pressed
  EXPECT_FLOAT_EQ(button.scale, 1.1f);
  button.hitTest(50, 50);
  button.update(0.05f);
  EXPECT_FLOAT_EQ(button.scale, 1.05f);
  button.update(0.05f);
  EXPECT_FLOAT_EQ(button.scale, 1.0f);
  button.update(1.0f);
  EXPECT_FLOAT_EQ(button.scale, 1.0f);
}

TEST(BrimButtonFrame, ScalesAboutTheViewCentre) {
  // A 1366-wide window: the visible design rectangle starts at (1024 - 1366) / 2.
  BrimMap map{worldtest::Listener()};
  // The centre is -171 + 1366 / 2 = 512 across and 768 / 2 = 384 down. The map must be registered
  // before viewCentre is called.
  map.view().setViewRect(-171.0f, 0.0f, 1366.0f, 768.0f);
  Game::setMap(&map);
  const math::Point3 centre = viewCentre();
  EXPECT_FLOAT_EQ(centre.x, 512.0f);
  EXPECT_FLOAT_EQ(centre.y, 384.0f);

  BrimButtonFrame button;
  button.x = 100.0f;
  button.y = 100.0f;
  button.width = 50.0f;
  button.height = 20.0f;
  // Unscaled, the button sits on its own rectangle's centre.
  math::Point3 at = Apply(button.placement(1.0f));
  EXPECT_FLOAT_EQ(at.x, 125.0f);
  EXPECT_FLOAT_EQ(at.y, 110.0f);
  // Scaled, about the screen's centre: (125 - 512) * 2 + 512, (110 - 384) * 2 + 384.
  at = Apply(button.placement(2.0f));
  EXPECT_FLOAT_EQ(at.x, -262.0f);
  EXPECT_FLOAT_EQ(at.y, -164.0f);
  // The press scale grows the picture about its own centre.
  button.scale = 1.1f;
  // A point 10 right of the centre shows the growth: 125 + 10 * 1.1 = 136.
  at = Apply(button.placement(1.0f), 10.0f, 0.0f);
  EXPECT_FLOAT_EQ(at.x, 136.0f);
  // The map is a local, so the global pointer is cleared before it goes out of scope.
  Game::setMap(nullptr);
}

const char kLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Layers>
  <Layer name="bg" x="0" y="0" width="1024" height="768" opacity="255" ind="0"/>
  <Layer name="b_play" x="30" y="40" width="100" height="50" opacity="255" ind="3"/>
</Layers>
)";

TEST(FrameEntries, FromLayoutLayers) {
  imagetest::DataRoot root;
  root.Write("brim/menu/layers.xml", kLayout);
  std::unique_ptr<file::ImageContainer> layout(file::FileManager::Instance()->OpenImageContainer(u"brim/menu"));
  ASSERT_TRUE(layout);

  EXPECT_EQ(findPsdLayer(layout.get(), u"missing"), nullptr);
  EXPECT_EQ(createFrameEntry(layout.get(), u"missing"), nullptr);
  // The caller owns the entry that createFrameEntry returns, hence the unique_ptr; a name not in
  // the layout gives null.
  std::unique_ptr<BrimFrameEntry> entry(createFrameEntry(layout.get(), u"b_play"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->name, u"b_play");
  EXPECT_EQ(entry->layerIndex, 3);
  EXPECT_EQ(entry->x, 30.0f);
  EXPECT_EQ(entry->y, 40.0f);
  EXPECT_EQ(entry->width, 100.0f);
  EXPECT_EQ(entry->height, 50.0f);
  EXPECT_TRUE(entry->ownsImage);
  EXPECT_TRUE(entry->visible);

  std::unique_ptr<BrimFrameEntry> bg(createFrameEntry(layout.get(), u"bg"));
  // The background has ind 0 and the button 3, so the background sorts first. Sorting by name
  // would give the opposite, as b_play comes before bg.
  EXPECT_TRUE(frameEntryLess(bg.get(), entry.get()));
  EXPECT_FALSE(frameEntryLess(entry.get(), bg.get()));

  layer::ImageLayer picture;
  setImageLayerFromPsd(&picture, layout.get(), u"b_play", math::Point3(10.0f, 15.0f, 0.0f));
  // The point passed in is subtracted from the layer's position: 30 - 10 and 40 - 15. The unknown
  // name below leaves the picture where it was.
  EXPECT_EQ(picture.GetPosition(), math::Point3(20.0f, 25.0f, 0.0f));
  setImageLayerFromPsd(&picture, layout.get(), u"missing", math::Point3());
  EXPECT_EQ(picture.GetPosition(), math::Point3(20.0f, 25.0f, 0.0f));

  layer::Layer parent;
  parent.AddChild(&picture);
  // Both sides of the link are checked, since the parent's child list and the child's parent
  // pointer have to be cleared together.
  detachLayer(&picture);
  EXPECT_TRUE(parent.GetChildren().empty());
  EXPECT_EQ(picture.GetParent(), nullptr);
  detachLayer(&picture);  // no parent: nothing
}

}  // namespace
