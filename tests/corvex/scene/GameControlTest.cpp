// Widgets assembled from layout entries: the united rectangle and the centring, placement
// relative to the helper's parent, draw order, input modes and ownership.
#include <gtest/gtest.h>

#include "SkinTestUtil.h"
#include "WidgetTestUtil.h"
#include "corvex/scene/GameControl.h"
#include "corvex/scene/TextLayer.h"

using namespace scenetest;

namespace {

// Builds a control whose images are looked up by name among the given entries. The services are
// declared before the control and so are destroyed after it.
struct Control {
  FakeServices services;
  gui::GameControl control{2};
  explicit Control(const std::vector<Entry>& entries) {
    services.Add(entries);
    // The cast picks an Init overload; a plain null would not say whether a container or a layout
    // name is meant. The control itself is passed as the parent for what the helper adds.
    control.GetHelper().Init(static_cast<file::ImageContainer*>(nullptr), nullptr, nullptr, &control, false);
  }
};

math::Point3 Pos(const layer::Layer* l) { return l->GetPosition(); }

}  // namespace

TEST(GameControl, StateImagesAreUnitedAndCentred) {
  struct Case {
    std::vector<Entry> images;
    int32_t rect[4];
    math::Point3 centre;
    std::vector<math::Point3> placed;
  };
  // In the first case a spans 10 to 110 by 20 to 60 and b spans 5 to 125 by 25 to 55, which unite
  // to 5, 20, 120, 40. The centre is 5 + 60 and 20 + 20, and a then lands at 10 - 65, 20 - 40. In
  // the second case half of 101 by 51 is cut to 50 by 25.
  const Case cases[] = {
      {{{u"a", 10, 20, 100, 40}, {u"b", 5, 25, 120, 30}},
       {5, 20, 120, 40},
       {65, 40, 0},
       {{-55, -20, 0}, {-60, -15, 0}}},
      {{{u"a", 0, 0, 101, 51}}, {0, 0, 101, 51}, {50, 25, 0}, {{-50, -25, 0}}},
      // A fractional layout position enters the rectangle cut to a whole pixel; the layer
      // keeps its fraction.
      {{{u"a", 10.7f, 0, 20, 10}}, {10, 0, 20, 10}, {20, 5, 0}, {{-9.3f, -5, 0}}},
  };
  for (const Case& c : cases) {
    Control t(c.images);
    for (size_t i = 0; i < c.images.size(); ++i)
      ASSERT_EQ(t.control.AddStateImage(static_cast<int32_t>(i), c.images[i].name, nullptr), CX_OK);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(t.control.GetRect()[k], c.rect[k]) << k;
    // Centring comes after the last image, because each image added can still widen the rectangle.
    // The control moves to the centre and the images move back by the same amount.
    t.control.CenterOnImages();
    EXPECT_EQ(Pos(&t.control), c.centre);
    ASSERT_EQ(t.control.GetChildren().size(), c.placed.size());
    for (size_t i = 0; i < c.placed.size(); ++i) {
      EXPECT_EQ(t.control.GetChildren()[i], t.control.GetStateLayer(static_cast<int32_t>(i)));  // index order
      EXPECT_EQ(Pos(t.control.GetChildren()[i]), c.placed[i]) << i;
    }
  }
}

TEST(GameControl, AnEmptyStateNameChangesNothing) {
  Control t({{u"a", 10, 20, 100, 40}});
  ASSERT_EQ(t.control.AddStateImage(0, u"a", nullptr), CX_OK);
  layer::ImageLayer* out = nullptr;
  // An empty name counts as success, yet no layer is made, the output stays null and the services
  // get no further image request.
  EXPECT_EQ(t.control.AddStateImage(1, u"", &out), CX_OK);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(t.control.GetStateLayer(1), nullptr);
  EXPECT_EQ(t.control.GetRect()[2], 100);
  EXPECT_EQ(t.services.Calls("image").size(), 1u);
  // A missing entry is the loader's error, and nothing is added.
  EXPECT_NE(t.control.AddStateImage(1, u"missing", nullptr), CX_OK);
  EXPECT_EQ(t.control.GetStateLayer(1), nullptr);
}

TEST(GameControlHelper, ImagesArePlacedRelativeToTheHelpersParent) {
  Control t({{u"shadow", 30, 40, 10, 10}});
  // The control is moved before the images are added, since its position enters into their
  // placement.
  t.control.SetPosition(20.0f, 10.0f, 0.0f);
  layer::Layer other;
  other.SetPosition(500.0f, 500.0f, 0.0f);
  layer::ImageLayer* own = nullptr;
  layer::ImageLayer* elsewhere = nullptr;
  ASSERT_EQ(t.control.GetHelper().AddImage(u"shadow", gui::INPUT_AS_IS, nullptr, &own), CX_OK);
  ASSERT_EQ(t.control.GetHelper().AddImage(u"shadow", gui::INPUT_AS_IS, &other, &elsewhere), CX_OK);
  // The entry lies at 30, 40 and the control at 20, 10, which leaves 10, 30.
  EXPECT_EQ(Pos(own), math::Point3(10, 30, 0));
  EXPECT_EQ(Pos(elsewhere), math::Point3(10, 30, 0));  // the helper's parent, not the given one
  EXPECT_EQ(own->GetParent(), &t.control);
  EXPECT_EQ(elsewhere->GetParent(), &other);
  // The helper keeps track of both layers, whichever parent they were put under.
  EXPECT_EQ(t.control.GetHelper().GetAddedLayers().size(), 2u);
}

TEST(GameControlHelper, AddLayerGoesBelowAndOnTopAbove) {
  Control t({});
  layer::Layer parent;
  layer::Layer existing;
  // This layer belongs to the test and not to the helper; it marks the middle of the child list.
  parent.AddChild(&existing);
  auto* below = new layer::Layer();
  auto* above = new layer::Layer();
  gui::GameControlHelper& helper = t.control.GetHelper();
  ASSERT_EQ(helper.AddLayer(below, gui::INPUT_AS_IS, &parent), CX_OK);
  ASSERT_EQ(helper.AddLayerOnTop(above, gui::INPUT_AS_IS, &parent), CX_OK);
  // Children are drawn in list order, so the front of the list lies at the bottom and the back on
  // top.
  EXPECT_EQ(parent.GetChildren(), (layer::Layer::ChildList{below, &existing, above}));
  // The helper owns them and takes them out of the parent when it goes.
}

TEST(GameControlHelper, OwnedLayersLeaveTheirParentsWhenTheHelperGoes) {
  layer::Layer parent;
  {
    // The inner block ends the helper's life before the parent's, so the parent's child list can
    // still be looked at afterwards.
    gui::GameControlHelper helper;
    helper.Init(static_cast<file::ImageContainer*>(nullptr), nullptr, nullptr, &parent, false);
    // A null parent stands for the one given to Init, which is why both additions are counted
    // among its children below.
    helper.AddLayer(new layer::Layer(), gui::INPUT_NONE, nullptr);
    layer::TextLayer* label = nullptr;
    ASSERT_EQ(helper.AddLabel(resource::ResourceHandle(), u"text", gui::INPUT_NONE, nullptr, &label), CX_OK);
    EXPECT_EQ(label->GetHorizontalAlign(), 2);
    EXPECT_EQ(label->GetVerticalAlign(), 2);
    EXPECT_EQ(label->GetStyle().align, 2);
    EXPECT_FALSE(label->IsInputEnabled());
    EXPECT_EQ(parent.GetChildren().size(), 2u);
  }
  EXPECT_TRUE(parent.GetChildren().empty());
}

TEST(GameControlHelper, ALayoutThatDoesNotOpenFailsInit) {
  imagetest::DataRoot root;
  gui::GameControlHelper helper;
  EXPECT_EQ(helper.Init(u"brim/nothing_here", nullptr, nullptr, nullptr, true), CX_FAIL);
  // A failed Init leaves no container behind, and the same helper can be initialised again once
  // the layout exists.
  EXPECT_EQ(helper.GetContainer(), nullptr);
  WriteLayout(root, "brim/here", {{u"a", 0, 0, 1, 1}});
  ASSERT_EQ(helper.Init(u"brim/here", nullptr, nullptr, nullptr, true), CX_OK);
  EXPECT_NE(helper.GetContainer()->FindImageInfo(u"a"), nullptr);
}

TEST(GameControlHelper, InputModes) {
  // A board below takes what gets through; the owner is a frame above it without an area
  // of its own, so only its images can be hit.
  FakeServices services;
  services.Add({{u"trap", 100, 100, 50, 50}, {u"deaf", 300, 300, 50, 50}});
  std::vector<std::string> log;
  widget::FrameManager manager;
  Board below(&log, "below");
  Board owner(&log, "owner", 0, 0);
  manager.AddFrame(&below, false, true, false);
  // The owner has a size of zero by zero and is added last, so it lies above the other board
  // without covering it.
  manager.AddFrame(&owner, true, false, false);
  gui::GameControlHelper helper;
  helper.Init(static_cast<file::ImageContainer*>(nullptr), &owner, nullptr, nullptr, false);
  ASSERT_EQ(helper.AddImage(u"trap", gui::INPUT_TRAP, nullptr, nullptr), CX_OK);
  ASSERT_EQ(helper.AddImage(u"deaf", gui::INPUT_NONE, nullptr, nullptr), CX_OK);
  // The clicks below are judged by how the focus moves, so the starting point has to be certain.
  ASSERT_EQ(manager.GetFocusedFrame(), &below);

  log.clear();
  // The point lies in the trap image, which spans 100 to 150 both ways. The hit brings the focus
  // to the owner, but neither board sees a press.
  ASSERT_EQ(manager.OnMouseDown(P(120, 120), 1), CX_OK);
  EXPECT_EQ(manager.GetFocusedFrame(), &owner);                                    // taken for the owner's frame
  EXPECT_EQ(log, (std::vector<std::string>{"below.focus(0)", "owner.focus(1)"}));  // and nothing else

  log.clear();
  // This point lies in the image without input, 300 to 350 both ways, so the board below gets both
  // the focus and the press.
  ASSERT_EQ(manager.OnMouseDown(P(320, 320), 1), CX_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"owner.focus(0)", "below.focus(1)", "below.press"}));  // not hit at all
  // The manager was declared before the boards and outlives them, so the frames are taken out
  // while the boards still exist.
  manager.RemoveAllFrames(false, false);
}
