// Dialog effects over animations: the configuration, the layer animation and the show and
// hide lifecycle through a real frame manager with a fixed frame time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AnimTestUtil.h"
#include "DialogTestUtil.h"
#include "corvex/scene/DialogAnimEffects.h"

using namespace scenetest;
namespace aw = animwriter;

namespace {

using Log = std::vector<std::string>;

// X from `from` to `to` and dissolve from `d0` to `d1` over 0..end, linear.
std::string Slide(float from, float to, float d0, float d1, float end, int objects = 1) {
  aw::Anim a;
  a.end = end;
  for (int i = 0; i < objects; ++i) {
    aw::Object o = aw::RestObject("dialog");
    // Keys takes pairs of time and value. The assignment replaces the rest pose's own key, so the
    // channel has exactly these two.
    o.motion[aw::kX] = aw::Keys({{0.0f, from}, {end, to}});
    o.motion[aw::kDissolve] = aw::Keys({{0.0f, d0}, {end, d1}});
    a.objects.push_back(o);
  }
  return aw::Write(a);
}

std::string Section(const std::string& data, const std::string& dialogs) {
  return "<DialogEffects><Data>" + data + "</Data><Dialogs>" + dialogs + "</Dialogs></DialogEffects>";
}

const std::string kFade = R"(<Anim name="fade" show_anim_data="anim/show.anim" hide_anim_data="anim/hide.anim"/>)";
const std::string kPreloaded =
    R"(<Anim name="fade" show_anim_data="anim/show.anim" hide_anim_data="anim/hide.anim" preload="0"/>)";

class DialogEffectsFixture : public ::testing::Test {
 protected:
  // The show takes 0.5 s with X going from 100 to 0, the hide 0.25 s with X going from 0 to -50.
  // Dissolve is the opposite of alpha, so 1 to 0 fades in. The times are exact in binary, which
  // lets the tests compare floats with ==. The third file differs in having two objects.
  void SetUp() override {
    root.Write("anim/show.anim", Slide(100, 0, 1, 0, 0.5f));
    root.Write("anim/hide.anim", Slide(0, -50, 0, 1, 0.25f));
    root.Write("anim/two.anim", Slide(0, 0, 0, 0, 0.25f, 2));
    // Must come before effects are loaded, since the manager hands this renderer to the animations
    // it loads.
    widget::DialogEffectsManager::Instance()->SetRender(rig.render);
  }
  // The effects manager is a singleton that outlives the fixture, so its entries and its renderer
  // pointer are reset here, before rig destroys the renderer. Frames go first because their
  // effects hold handles to the same animations.
  void TearDown() override {
    manager.RemoveAllFrames(false, false);
    widget::DialogEffectsManager::Instance()->Clear();
    widget::DialogEffectsManager::Instance()->SetRender(nullptr);
  }
  // Null both for a dialog without effects and for one whose effects are of another kind.
  static widget::DialogAnimEffects* Effects(widget::Dialog* d) {
    return dynamic_cast<widget::DialogAnimEffects*>(d->GetEffects());
  }

  imagetest::DataRoot root;
  RenderRig rig;
  widget::FrameManager manager;
  Log log;
};

}  // namespace

// The two numbers in each case are the entries left after the load, also after a failed one. They
// only add up if each load starts from an empty manager: "valid" leaves 1 and 1, and the empty
// section after it 0 and 0.
TEST_F(DialogEffectsFixture, ManagerLoadTable) {
  struct Case {
    const char* name;
    std::string xml;
    CXResultEnum result;
    size_t data;
    size_t dialogs;
  };
  // The same name as kFade with the two files swapped: a name may be defined once, even with
  // different contents.
  const std::string fade2 = R"(<Anim name="fade" show_anim_data="anim/hide.anim" hide_anim_data="anim/show.anim"/>)";
  // Loading stops at the first bad entry and keeps those before it. A dialog may name effects that
  // are not defined, since the name is not resolved here, and animation files are opened only when
  // preload is present. Its presence decides, not its value, so "0" and an empty string both
  // preload.
  const Case cases[] = {
      {"valid", Section(kFade, R"(<Options effects="fade"/>)"), CX_OK, 1, 1},
      {"empty section", "<DialogEffects/>", CX_OK, 0, 0},
      {"only dialogs", R"(<DialogEffects><Dialogs><Options effects="fade"/></Dialogs></DialogEffects>)", CX_OK, 0, 1},
      {"unknown kind", Section(R"(<Fade name="x" show_anim_data="a" hide_anim_data="b"/>)", ""), CX_FAIL, 0, 0},
      {"no name", Section(R"(<Anim show_anim_data="anim/show.anim" hide_anim_data="anim/hide.anim"/>)", ""), CX_FAIL, 0,
       0},
      {"no show", Section(R"(<Anim name="x" hide_anim_data="anim/hide.anim"/>)", ""), CX_FAIL, 0, 0},
      {"no hide", Section(R"(<Anim name="x" show_anim_data="anim/show.anim"/>)", ""), CX_FAIL, 0, 0},
      {"no effects", Section(kFade, R"(<Options/>)"), CX_FAIL, 1, 0},
      {"duplicate data", Section(kFade + fade2, ""), CX_FAIL, 1, 0},
      {"duplicate dialog", Section(kFade, R"(<A effects="fade"/><A effects="fade"/>)"), CX_FAIL, 1, 1},
      {"entries before a failure stay", Section("", R"(<A effects="x"/><B/>)"), CX_FAIL, 0, 1},
      {"preload of a missing file",
       Section(R"(<Anim name="x" show_anim_data="anim/none.anim" hide_anim_data="anim/hide.anim" preload=""/>)", ""),
       CX_FAIL, 0, 0},
      {"preload=\"0\" preloads", Section(kPreloaded, ""), CX_OK, 1, 0},
  };
  auto* effects = widget::DialogEffectsManager::Instance();
  for (const Case& c : cases) {
    EXPECT_EQ(LoadEffects(c.xml), c.result) << c.name;
    EXPECT_EQ(effects->GetEffectData().size(), c.data) << c.name;
    EXPECT_EQ(effects->GetDialogs().size(), c.dialogs) << c.name;
  }
  // The last case preloaded both animations into the data.
  auto* data = dynamic_cast<widget::DialogAnimEffectsData*>(effects->GetEffectData().at("fade").get());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->IsPreload());
  EXPECT_EQ(data->GetShowName(), u"anim/show.anim");
  ASSERT_TRUE(data->GetShowData() && data->GetHideData());
  EXPECT_TRUE(data->GetShowData()->IsLoaded() && data->GetHideData()->IsLoaded());
  EXPECT_EQ(data->GetShowData().Get<animation::AnimData>()->GetRender(), rig.render);
  // Kinds are registered once.
  EXPECT_EQ(effects->RegisterCreator("Anim", new widget::DialogEffectsDataCreator<widget::DialogAnimEffectsData>()),
            CX_FAIL);
}

// Follows one dialog from attaching to deletion in steps of 0.125 s. The first update attaches it
// and sets the start pose, the second makes the effect a task of the manager, and only from the
// third on does the effect's time advance.
TEST_F(DialogEffectsFixture, ShowThenHideWithDeletion) {
  ASSERT_EQ(LoadEffects(Section(kFade, R"(<Options effects="fade"/>)")), CX_OK);
  // Allocated with new because Hide(true) has the manager delete it at the end of the hide.
  auto* d = new TestDialog(&log, "Options");
  layer::Layer* l = d->GetLayer();
  manager.AddModalFrame(d, true);
  ASSERT_EQ(manager.Update(0.125f), CX_OK);  // attached: start pose, not shown yet
  widget::DialogAnimEffects* e = Effects(d);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetState(), widget::DialogAnimEffects::STATE_SHOWING);
  EXPECT_EQ(l->GetPosition().x, 100.0f);
  EXPECT_EQ(l->GetAlpha(), 0.0f);
  ASSERT_EQ(manager.Update(0.125f), CX_OK);  // the effect joins the manager's tasks
  EXPECT_EQ(e->GetTime(), 0.0f);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(manager.Update(0.125f), CX_OK);
  // Three steps give 0.375 of 0.5 s, three quarters of the way from 100 to 0, hence X = 25.
  EXPECT_EQ(e->GetTime(), 0.375f);
  EXPECT_EQ(l->GetPosition().x, 25.0f);
  EXPECT_TRUE(log.empty());
  ASSERT_EQ(manager.Update(0.125f), CX_OK);  // exactly at the end time
  EXPECT_EQ(log, (Log{"Options.shown"}));
  EXPECT_EQ(e->GetState(), widget::DialogAnimEffects::STATE_SHOWN);
  EXPECT_EQ(l->GetPosition().x, 0.0f);
  EXPECT_EQ(l->GetAlpha(), 1.0f);

  // The hide starts within this call, and as the effect is already a task, the next update moves
  // it: 0.125 of 0.25 s is halfway to -50.
  ASSERT_EQ(d->Hide(true), CX_OK);
  EXPECT_EQ(e->GetState(), widget::DialogAnimEffects::STATE_HIDING);
  ASSERT_EQ(manager.Update(0.125f), CX_OK);
  EXPECT_EQ(l->GetPosition().x, -25.0f);
  // A further hide while hiding changes nothing.
  ASSERT_EQ(d->Hide(true), CX_OK);
  // A restart would have put the time back to 0. The dialog is not queued for removal until the
  // hide has finished.
  EXPECT_EQ(e->GetTime(), 0.125f);
  EXPECT_EQ(manager.GetPendingRemoveCount(), 0u);
  // The hide ends: the effect closes the dialog and stops; the frames part of the same
  // manager update removes and deletes the dialog.
  ASSERT_EQ(manager.Update(0.125f), CX_OK);
  EXPECT_EQ(log, (Log{"Options.shown", "Options.deleted"}));
  EXPECT_TRUE(manager.GetStack().empty());
  EXPECT_TRUE(manager.Children().empty());
}

// A hide asked for during the show is remembered and starts when the show ends, so the dialog is
// always reported as shown first. One update finishes at most one of the two animations: the 9.5 s
// left over from the show are not carried into the hide, which begins at time 0.
TEST_F(DialogEffectsFixture, HideDuringTheShowPlaysAfterItAndLongFramesEndAtOnce) {
  ASSERT_EQ(LoadEffects(Section(kFade, R"(<Options effects="fade"/>)")), CX_OK);
  TestDialog d(&log, "Options");
  manager.AddModalFrame(&d, true);
  // Two updates without time attach the dialog and make the effect a task, leaving the show at its
  // start.
  manager.Update(0.0f);
  manager.Update(0.0f);
  widget::DialogAnimEffects* e = Effects(&d);
  ASSERT_NE(e, nullptr);
  // The dialog is on the stack, so it must be hidden without deletion; the log then never gets a
  // "deleted" entry.
  ASSERT_EQ(d.Hide(false), CX_OK);
  EXPECT_TRUE(e->IsHideRequested());
  EXPECT_EQ(e->GetState(), widget::DialogAnimEffects::STATE_SHOWING);
  ASSERT_EQ(manager.Update(10.0f), CX_OK);  // far past the end: shown, and the hide starts
  EXPECT_EQ(log, (Log{"Options.shown"}));
  EXPECT_EQ(e->GetState(), widget::DialogAnimEffects::STATE_HIDING);
  EXPECT_FALSE(e->IsHideRequested());
  EXPECT_EQ(e->GetTime(), 0.0f);
  EXPECT_EQ(d.GetLayer()->GetAlpha(), 1.0f);
  ASSERT_EQ(manager.Update(10.0f), CX_OK);  // the whole hide in one frame
  EXPECT_EQ(d.GetLayer()->GetPosition().x, -50.0f);
  EXPECT_EQ(d.GetLayer()->GetAlpha(), 0.0f);
  EXPECT_FALSE(manager.IsInStack(&d));
  // With the hide over, the dialog has dropped its effect, so e must not be used from here on.
  EXPECT_EQ(d.GetEffects(), nullptr);
  EXPECT_EQ(log, (Log{"Options.shown"}));
}

// Drives the effect by hand, without a frame manager, to reach the hidden state while the effect
// still exists. In a managed run the effect is gone by then.
TEST_F(DialogEffectsFixture, HideWhileHiddenChangesNothing) {
  ASSERT_EQ(LoadEffects(Section(kFade, "")), CX_OK);
  TestDialog d(&log, "Options");
  auto* data = dynamic_cast<widget::DialogAnimEffectsData*>(
      widget::DialogEffectsManager::Instance()->GetEffectData().at("fade").get());
  widget::DialogEffects* made = nullptr;
  ASSERT_EQ(data->CreateEffects(&d, made), CX_OK);
  auto* e = static_cast<widget::DialogAnimEffects*>(made);
  // CreateEffects has already attached the dialog, and an effect takes a dialog only once.
  EXPECT_EQ(e->SetDialog(&d), CX_FAIL);
  ASSERT_EQ(e->Hide(), CX_OK);  // set up, not showing: the hide plays at once
  // 1 s is more than the 0.25 s of the hide, so it ends in this single step.
  ASSERT_EQ(e->OnUpdate(1.0f), CX_OK);
  EXPECT_EQ(e->GetState(), widget::DialogAnimEffects::STATE_HIDDEN);
  EXPECT_TRUE(e->IsStopped());
  // A marker value: if the second hide played, X would end at -50 again and not stay at 3.
  d.GetLayer()->SetPositionX(3.0f);
  ASSERT_EQ(e->Hide(), CX_OK);
  ASSERT_EQ(e->OnUpdate(1.0f), CX_OK);
  EXPECT_EQ(e->GetState(), widget::DialogAnimEffects::STATE_HIDDEN);
  EXPECT_EQ(d.GetLayer()->GetPosition().x, 3.0f);
  // The effect never joined a manager, so the test owns it. It goes before d, whose layer it
  // drives.
  delete e;
}

// Runs once with animations loaded on demand and once with preloaded ones. In both runs two
// dialogs lead to two registered animations, one show and one hide, not four.
TEST_F(DialogEffectsFixture, DialogsOnOneDataShareTheAnimations) {
  for (const std::string& entry : {kFade, kPreloaded}) {
    ASSERT_EQ(LoadEffects(Section(entry, R"(<A effects="fade"/><B effects="fade"/>)")), CX_OK);
    TestDialog a(&log, "A");
    TestDialog b(&log, "B");
    manager.AddFrame(&a, true, false, true);
    manager.AddFrame(&b, true, false, true);
    ASSERT_EQ(manager.Update(0.0f), CX_OK);
    ASSERT_NE(Effects(&a), nullptr);
    ASSERT_NE(Effects(&b), nullptr);
    EXPECT_EQ(Effects(&a)->GetShowData().Get(), Effects(&b)->GetShowData().Get());
    EXPECT_EQ(Effects(&a)->GetHideData().Get(), Effects(&b)->GetHideData().Get());
    EXPECT_EQ(RegistrySize<animation::AnimData>(), 2u);
    // Each of the two effects holds one handle, and preloaded data holds a third of its own.
    const int holders = entry == kFade ? 2 : 3;  // the data holds one more when preloaded
    EXPECT_EQ(Effects(&a)->GetShowData().UseCount(), holders);
    // The dialogs live on the stack of this loop pass, so the manager has to let go of them before
    // they are destroyed.
    manager.RemoveAllFrames(false, false);
  }
  // The dialogs went first: their effects were released and leave with the next update.
  manager.Update(0.0f);
  EXPECT_TRUE(manager.Children().empty());
  widget::DialogEffectsManager::Instance()->Clear();
  EXPECT_EQ(RegistrySize<animation::AnimData>(), 0u);
}

// Three ways to end up without effects: an animation with two objects, a hide file that does not
// exist and a name that is not defined. None of them fails the load, as nothing is preloaded. They
// surface when the dialog is attached, and it is then shown at once, without an animation.
TEST_F(DialogEffectsFixture, AnimationsThatCannotDriveADialogFallBack) {
  const std::string data = R"(<Anim name="two" show_anim_data="anim/two.anim" hide_anim_data="anim/hide.anim"/>)"
                           R"(<Anim name="gone" show_anim_data="anim/show.anim" hide_anim_data="anim/none.anim"/>)";
  ASSERT_EQ(LoadEffects(Section(data, R"(<A effects="two"/><B effects="gone"/><C effects="nothing"/>)")), CX_OK);
  TestDialog a(&log, "A"), b(&log, "B"), c(&log, "C");
  for (TestDialog* d : {&a, &b, &c}) manager.AddFrame(d, true, false, true);
  ASSERT_EQ(manager.Update(0.0f), CX_OK);
  EXPECT_EQ(log, (Log{"A.shown", "B.shown", "C.shown"}));
  for (TestDialog* d : {&a, &b, &c}) EXPECT_EQ(d->GetEffects(), nullptr);
  manager.RemoveAllFrames(false, false);
  EXPECT_EQ(RegistrySize<animation::AnimData>(), 0u);  // the failed setups kept nothing
}

TEST(LayerAnim, ChannelsReachTheLayer) {
  animation::AnimObject o;
  // An envelope with a single key has that key's value at all times, so the update time plays no
  // part in this test.
  auto constant = [](float v) {
    lightwave::Envelope e;
    lightwave::EnvelopeKey k;
    k.value = v;
    e.keys.push_back(k);
    return e;
  };
  o.motion[animation::CHANNEL_X] = constant(1);
  o.motion[animation::CHANNEL_Y] = constant(2);
  o.motion[animation::CHANNEL_Z] = constant(3);
  o.motion[animation::CHANNEL_H] = constant(0.5f);
  o.motion[animation::CHANNEL_P] = constant(0.25f);
  o.motion[animation::CHANNEL_B] = constant(0.75f);
  o.motion[animation::CHANNEL_SX] = constant(2);
  o.motion[animation::CHANNEL_SY] = constant(3);
  o.motion[animation::CHANNEL_SZ] = constant(4);
  o.motion[animation::CHANNEL_DISSOLVE] = constant(1.7f);
  o.hasColour = true;
  o.colour = std::make_unique<std::array<lightwave::Envelope, 4>>();
  (*o.colour)[0] = constant(1.5f);
  (*o.colour)[1] = constant(-0.5f);
  (*o.colour)[2] = constant(0.25f);
  (*o.colour)[3] = constant(0.1f);
  layer::Layer l;
  // Starts from a colour that matches none of the channel values, so an untouched component can be
  // told apart: the fourth stays at 0.6 and does not take 0.1.
  l.SetColor(0.9f, 0.9f, 0.9f, 0.6f);
  animation::LayerAnim anim(&l, &o);
  ASSERT_EQ(anim.Update(0.0f), CX_OK);
  EXPECT_EQ(l.GetPosition().x, 1.0f);
  EXPECT_EQ(l.GetPosition().z, 3.0f);
  EXPECT_EQ(l.GetRotation().x, 0.25f);  // pitch
  EXPECT_EQ(l.GetRotation().y, 0.5f);   // heading
  EXPECT_EQ(l.GetRotation().z, 0.75f);  // bank
  EXPECT_EQ(l.GetScale().z, 4.0f);
  EXPECT_EQ(l.GetAlpha(), 0.0f);
  EXPECT_EQ(l.GetColor().x, 1.0f);
  EXPECT_EQ(l.GetColor().y, 0.0f);
  EXPECT_EQ(l.GetColor().z, 0.25f);
  EXPECT_EQ(l.GetColor().w, 0.6f);  // the fourth channel has no effect
  // The layer animation keeps a pointer to the object and reads its envelopes on each update, so
  // the new value counts without building it again. The object must therefore outlive it.
  o.motion[animation::CHANNEL_DISSOLVE] = constant(-0.3f);
  anim.Update(0.0f);
  EXPECT_EQ(l.GetAlpha(), 1.0f);

  // The rest pose on a fresh layer stores nothing; a NaN always counts as a change.
  animation::AnimObject rest;
  for (auto& e : rest.motion) e = constant(0);
  // Rest means zero for position, rotation and dissolve but one for scale. This equals the state
  // of a new layer, so the update finds nothing to change and the transform and bounds stay valid.
  for (int c : {animation::CHANNEL_SX, animation::CHANNEL_SY, animation::CHANNEL_SZ}) rest.motion[c] = constant(1);
  layer::Layer fresh;
  animation::LayerAnim still(&fresh, &rest);
  still.Update(0.0f);
  EXPECT_FALSE(fresh.IsTransformDirty());
  EXPECT_TRUE(fresh.IsBoundsValid());
  // NaN compares unequal to every value, itself included, so a test for "differs from the stored
  // value" is true and the layer is marked dirty.
  rest.motion[animation::CHANNEL_Y] = constant(std::numeric_limits<float>::quiet_NaN());
  still.Update(0.0f);
  EXPECT_TRUE(fresh.IsTransformDirty());
  EXPECT_FALSE(fresh.IsBoundsValid());
  EXPECT_TRUE(std::isnan(fresh.GetPosition().y));
}

TEST(DialogEffectsTeardown, PreloadedAnimationsGoBeforeTheResourceTables) {
  // At exit the effects manager holds resource handles, so it must go first.
  auto* effects = widget::DialogEffectsManager::Instance();
  std::vector<base::SingletoneBase*> order = base::RegisteredSingletons();
  std::vector<base::SingletoneBase*> rm = {resource::ResourceManager::Instance()};
  // The sort works from this declared dependency, so dropping it would leave the exit order to
  // chance.
  ASSERT_EQ(effects->GetDependencies(), rm);
  // Even when the resource manager was made first.
  order.erase(std::remove(order.begin(), order.end(), effects), order.end());
  order.erase(std::remove(order.begin(), order.end(), rm[0]), order.end());
  // Puts the pair at the front in the wrong order, resource manager first, so the sort has to swap
  // them for the test to pass.
  order.insert(order.begin(), {rm[0], effects});
  ASSERT_TRUE(base::SortSingletonsByDependency(order, {}));
  EXPECT_LT(std::find(order.begin(), order.end(), effects), std::find(order.begin(), order.end(), rm[0]));
}

// A dialog and its effect refer to each other but belong to different owners, so each must cope
// with the other being destroyed first.
TEST_F(DialogEffectsFixture, EitherSideMayGoFirst) {
  ASSERT_EQ(LoadEffects(Section(kFade, R"(<Options effects="fade"/>)")), CX_OK);
  // The dialog is deleted during its show: the effect is released, never touches the
  // dialog's layer again and leaves with the next update.
  auto* d = new TestDialog(&log, "Options");
  manager.AddModalFrame(d, true);
  manager.Update(0.1f);
  manager.Update(0.1f);
  ASSERT_NE(Effects(d), nullptr);
  manager.RemoveFrame(d, true, false);
  // The remaining child is the effect itself: removing the dialog does not take the running task
  // out at once.
  EXPECT_EQ(manager.Children().size(), 1u);
  ASSERT_EQ(manager.Update(0.1f), CX_OK);
  EXPECT_TRUE(manager.Children().empty());

  // The frame manager goes while the effect has not joined its tasks yet: the effect is
  // deleted with it and the dialog forgets it.
  TestDialog kept(&log, "Options");
  auto* other = new widget::FrameManager();
  other->AddModalFrame(&kept, true);
  // A single update attaches the dialog but leaves its effect waiting to become a task, which is
  // the state the pending count of 1 confirms.
  ASSERT_EQ(other->Update(0.1f), CX_OK);
  ASSERT_NE(kept.GetEffects(), nullptr);
  EXPECT_EQ(other->PendingCount(), 1u);
  // The dialog is on the stack, so it is taken out undeleted before the manager goes. The effect
  // stays pending and is destroyed by the delete that follows.
  other->RemoveAllFrames(false, false);
  delete other;
  EXPECT_EQ(kept.GetEffects(), nullptr);
}
