// The options dialog and the message box on a generated layout, driven by clicks through a
// real frame manager with the game services faked.
#include <gtest/gtest.h>

#include <algorithm>

#include "AnimTestUtil.h"
#include "DialogTestUtil.h"
#include "SkinTestUtil.h"
#include "WidgetTestUtil.h"
#include "corvex/scene/DialogEffectsManager.h"
#include "corvex/scene/OptionsDialog.h"
#include "corvex/scene/TextLayer.h"
#include "corvex/sound/SoundSystem.h"

using namespace scenetest;

namespace {

using Calls = std::vector<std::string>;

// Every entry of "brim/options"; the centres of the clickable ones are noted.
const std::vector<Entry> kOptions = {
    {u"title", 0, 0, 1024, 100},
    {u"main_options/options_title", 400, 20, 200, 40},
    {u"main_options/sounds_and_music", 100, 120, 200, 30},
    {u"main_options/game_type", 100, 400, 200, 30},
    {u"main_options/window_type", 600, 400, 200, 30},
    {u"buttons/menu/menu_in", 100, 650, 100, 40},  // centre (150, 670)
    {u"buttons/menu/menu_ac", 100, 650, 100, 40},
    {u"buttons/menu/menu_sh", 102, 654, 100, 40},
    {u"buttons/close/ok_in", 450, 650, 100, 40},  // (500, 670)
    {u"buttons/close/ok_ac", 450, 650, 100, 40},
    {u"buttons/cheat/cheat_in", 800, 650, 100, 40},  // (850, 670)
    {u"buttons/cheat/cheat_ac", 800, 650, 100, 40},
    {u"buttons/close/close_caption", 450, 650, 100, 40},
    {u"main_options/sound/sound_bar", 300, 200, 300, 20},
    {u"main_options/sound/sound_begunok", 300, 205, 20, 10},
    {u"main_options/sound/sound_frame", 295, 195, 310, 30},
    {u"main_options/sound/sound_back", 300, 200, 300, 20},
    {u"main_options/music/music_bar", 300, 300, 300, 20},  // thumb x 310 .. 588
    {u"main_options/music/music_begunok", 300, 305, 20, 10},
    {u"main_options/music/music_frame", 295, 295, 310, 30},
    {u"main_options/music/music_back", 300, 300, 300, 20},
    {u"buttons/music_dec/b_in", 200, 295, 40, 30},  // (220, 310)
    {u"buttons/music_dec/b_ac", 200, 295, 40, 30},
    {u"buttons/music_inc/b_in", 650, 295, 40, 30},  // (670, 310)
    {u"buttons/music_inc/b_ac", 650, 295, 40, 30},
    {u"buttons/sound_dec/b_in", 200, 195, 40, 30},  // (220, 210)
    {u"buttons/sound_dec/b_ac", 200, 195, 40, 30},
    {u"buttons/sound_inc/b_in", 650, 195, 40, 30},  // (670, 210)
    {u"buttons/sound_inc/b_ac", 650, 195, 40, 30},
    {u"main_options/window/window_nonselected", 600, 450, 200, 60},  // (700, 480)
    {u"main_options/window/window_ac", 600, 450, 200, 60},
    {u"main_options/window/window_in", 600, 450, 200, 60},
    {u"main_options/window/window_sh", 602, 454, 200, 60},
    {u"main_options/fullscreen/fullscreen_nonselected", 100, 450, 200, 60},  // (200, 480)
    {u"main_options/fullscreen/fullscreen_ac", 100, 450, 200, 60},
    {u"main_options/fullscreen/main_menu_in", 100, 450, 200, 60},
    {u"main_options/fullscreen/main_menu_sh", 102, 454, 200, 60},
};

// "brim/data/mm".
const std::vector<Entry> kMessageBox = {
    {u"back", 0, 0, 1024, 768},
    {u"text/message", 312, 350, 400, 100},
    {u"button/b1_normal", 462, 500, 100, 40},
    {u"button/b1_over", 462, 500, 100, 40},
    {u"button/b1_ok/label", 464, 504, 100, 40},
    {u"button/b1_cancel/label", 462, 500, 100, 40},
};

// Drops the entries with exactly this name and keeps the order of the rest. Passed to UseLayouts,
// the shortened table takes a layer out of the layout and its image out of the fake at once.
std::vector<Entry> Without(const std::vector<Entry>& entries, const std::u16string& name) {
  std::vector<Entry> out;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(out), [&](const Entry& e) { return e.name != name; });
  return out;
}

// The tests hand their dialogs to the manager and do not delete them. Members are destroyed in
// reverse order, so the manager goes before the fake services and the data root its dialogs were
// built from.
class DialogScreen : public ::testing::Test {
 protected:
  // The effects manager and the particle system are singletons shared by the tests of the process,
  // so both are brought to a known state here: no dialog effects, and the sparkle that a slider's
  // Init needs.
  void SetUp() override {
    widget::DialogEffectsManager::Instance()->Clear();
    LoadGlint();
    UseLayouts(kOptions, kMessageBox);
  }
  void TearDown() override {
    // A dialog opened late in a test may still be pending; the update moves it to the stack, where
    // RemoveAllFrames finds it.
    manager.Update(0.0f);
    manager.RemoveAllFrames(true, false);
  }
  void UseLayouts(const std::vector<Entry>& options, const std::vector<Entry>& box) {
    // Add only inserts or overwrites, so without this an entry missing from the new tables would
    // still find its old image.
    services.images.clear();
    services.Add(options);
    services.Add(box);
    WriteLayout(root, "brim/options", options);
    WriteLayout(root, "brim/data/mm", box);
  }
  // Opening only queues the dialog; the update with zero time puts it on the stack. Start values
  // such as the volumes and the window mode must be in the fake before this call. The records are
  // cleared last, so the image loads of Init do not show up in later comparisons.
  OptionsDialog* OpenOptions() {
    auto* d = new OptionsDialog();
    EXPECT_EQ(gui::OpenModalDialog(&manager, d), CX_OK);
    EXPECT_EQ(manager.Update(0.0f), CX_OK);
    services.calls.clear();
    return d;
  }
  // No frame update runs between or after the three events, so whatever the click queues is still
  // pending on return. A failed ASSERT ends only this helper, not the calling test.
  void Click(float x, float y) {
    ASSERT_EQ(manager.OnMouseMove(P(x, y)), CX_OK);
    ASSERT_EQ(manager.OnMouseDown(P(x, y), 1), CX_OK);
    ASSERT_EQ(manager.OnMouseUp(P(x, y), 1), CX_OK);
  }
  widget::Frame* Top() const { return manager.GetStack().empty() ? nullptr : manager.GetStack().back().frame; }

  imagetest::DataRoot root;
  FakeServices services;
  widget::FrameManager manager;
};

}  // namespace

// From 0.9 the first click up already gives 1, and the second, with nowhere left to go, still
// commits 1 again, hence two saves. Sound goes from 0.1 to 0 in one click.
TEST_F(DialogScreen, OptionsStepButtonsCommitAndSaveClampedVolumes) {
  services.music = 0.9f;
  services.sound = 0.1f;
  OptionsDialog* d = OpenOptions();
  EXPECT_FLOAT_EQ(d->GetMusicSlider()->GetValue(), 0.9f);
  EXPECT_EQ(SoundSystem::Instance()->GetSoundVolume(), 0.1f);
  Click(670, 310);  // music up
  Click(670, 310);
  EXPECT_EQ(services.Calls("save"), (Calls{"save music 1", "save music 1"}));
  EXPECT_EQ(SoundSystem::Instance()->GetMusicVolume(), 1.0f);
  EXPECT_EQ(d->GetMusicSlider()->GetValue(), 1.0f);
  services.calls.clear();
  Click(220, 210);  // sound down
  EXPECT_EQ(services.Calls("save"), (Calls{"save sound 0"}));
  EXPECT_EQ(d->GetSoundSlider()->GetValue(), 0.0f);
  // The one sound is the button's click; committing the volume adds none.
  EXPECT_EQ(services.Calls("play"), (Calls{"play simple"}));
}

// The press hits the middle of the thumb, so there is no grab offset. The thumb travels 278 px,
// from x 310 to 588; released at 450 it has moved 140 px, which gives 140 / 278, about 0.504.
TEST_F(DialogScreen, OptionsSliderDragSavesOnceAtRelease) {
  services.music = 0.0f;
  OpenOptions();
  const float thumb = 310.0f;  // value 0
  ASSERT_EQ(manager.OnMouseDown(P(thumb, 310), 1), CX_OK);
  for (float x : {350.0f, 420.0f, 450.0f}) ASSERT_EQ(manager.OnMouseDrag(P(x, 310)), CX_OK);
  // A frame before the release shows that passing time does not commit the value either.
  manager.Update(0.1f);
  EXPECT_TRUE(services.Calls("save").empty());
  EXPECT_EQ(SoundSystem::Instance()->GetMusicVolume(), 0.0f);  // nothing audible yet
  ASSERT_EQ(manager.OnMouseUp(P(450, 310), 1), CX_OK);
  EXPECT_EQ(services.Calls("save"), (Calls{"save music " + FakeServices::Number(140.0f / 278.0f)}));
  EXPECT_TRUE(services.Calls("play").empty());  // sliders make no click
}

// At each accepted click the fake flips its windowed flag and the selection moves to the other
// switch. The selected switch no longer reacts, so going back takes a click on the other one.
TEST_F(DialogScreen, OptionsWindowModeSwitches) {
  services.windowed = true;
  OptionsDialog* d = OpenOptions();
  EXPECT_TRUE(d->GetWindowSwitch()->IsSelected());
  EXPECT_FALSE(d->GetFullScreenSwitch()->IsSelected());
  Click(700, 480);  // the current mode's switch ignores clicks
  EXPECT_TRUE(services.calls.empty());
  Click(200, 480);
  // Comparing the whole list also fixes the order: the click sounds before the mode changes.
  EXPECT_EQ(services.calls, (Calls{"play simple", "switch"}));
  EXPECT_FALSE(d->GetWindowSwitch()->IsSelected());
  EXPECT_TRUE(d->GetFullScreenSwitch()->IsSelected());
  services.calls.clear();
  Click(700, 480);
  EXPECT_EQ(services.calls, (Calls{"play simple", "switch"}));
  EXPECT_TRUE(d->GetWindowSwitch()->IsSelected());
}

// The fake's SwitchScreenMode never refuses by itself, so the empty list of switches shows that
// the refusal is made before it is called.
TEST_F(DialogScreen, OptionsRefusesAWindowTooLargeForTheDisplay) {
  services.windowed = false;
  services.tooLarge = true;
  OptionsDialog* d = OpenOptions();
  Click(700, 480);
  EXPECT_EQ(services.Calls("play"), (Calls{"play simple"}));
  EXPECT_TRUE(services.Calls("switch").empty());
  // During the click the box is only queued; the next update puts it on top of the stack.
  EXPECT_EQ(manager.GetPendingAddCount(), 1u);
  manager.Update(0.0f);
  auto* box = dynamic_cast<TMessageBox*>(Top());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetMessageKey(), u"IllegalResolutionMessage");
  EXPECT_EQ(manager.GetStack().back().level, widget::FrameManager::LEVEL_MODAL);
  // The refused switch must not take the selection, or the dialog would show a mode that is not in
  // force.
  EXPECT_TRUE(d->GetFullScreenSwitch()->IsSelected());
  EXPECT_FALSE(d->GetWindowSwitch()->IsSelected());
  EXPECT_FALSE(services.windowed);

  // A box that cannot be built is not shown (it would lock the screen) and not kept.
  Click(512, 520);  // closes the box
  manager.Update(0.0f);
  ASSERT_EQ(Top(), d);
  // The box layout loses its back while the options dialog stays open as it was built, so the next
  // refusal has to build a box that fails.
  UseLayouts(kOptions, Without(kMessageBox, u"back"));
  services.calls.clear();
  Click(700, 480);
  EXPECT_EQ(manager.GetPendingAddCount(), 0u);
  manager.Update(0.0f);
  EXPECT_EQ(Top(), d);
}

// Closing through either button records the click sound and nothing else: no volume is saved and
// no mode switched.
TEST_F(DialogScreen, OptionsCheatAndClosingButtons) {
  OpenOptions();
  Click(850, 670);
  EXPECT_EQ(services.calls, (Calls{"play simple", "debug on"}));
  for (float x : {150.0f, 500.0f}) {  // menu, OK
    ASSERT_NE(Top(), nullptr);
    services.calls.clear();
    Click(x, 670);
    EXPECT_EQ(services.calls, (Calls{"play simple"}));
    manager.Update(0.0f);
    EXPECT_TRUE(manager.GetStack().empty()) << x;  // removed and deleted
    // The first button closed the dialog, so the second one needs a new dialog.
    if (x == 150.0f) OpenOptions();
  }
}

// Only options_fs has a text in the fake; the other texts come back as their own keys.
TEST_F(DialogScreen, OptionsTextsAndLayoutFromTheTable) {
  services.texts[u"options_fs"] = u"Full screen";
  OptionsDialog* d = OpenOptions();
  EXPECT_EQ(d->GetName(), "Options");
  // The full-screen label and the two window lines belong to their switches.
  auto texts = [](gui::GameControlHelper& helper) {
    std::vector<std::u16string> out;
    for (layer::Layer* l : helper.GetAddedLayers())
      if (auto* t = dynamic_cast<layer::TextLayer*>(l)) out.push_back(t->GetText());
    return out;
  };
  EXPECT_EQ(texts(d->GetFullScreenSwitch()->GetHelper()), (std::vector<std::u16string>{u"Full screen"}));
  EXPECT_EQ(texts(d->GetWindowSwitch()->GetHelper()),
            (std::vector<std::u16string>{u"options_caption", u"options_window_add"}));
  // The index counts all added layers and not just the texts, so it depends on the order in which
  // they are added.
  auto* first = dynamic_cast<layer::TextLayer*>(d->GetWindowSwitch()->GetHelper().GetAddedLayers().at(1));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetPosition().y, -14.0f);  // label font line height 30
  // Each slider's back lies under its bar and thumb, placed in the slider.
  SableSlider* music = d->GetMusicSlider();
  // The back is the last layer added but the first child, which puts it beneath the others.
  layer::Layer* back = music->GetHelper().GetAddedLayers().back();
  EXPECT_EQ(static_cast<layer::Layer*>(music)->GetChildren().front(), back);
  // The bar and the back have the same rectangle in the layout, so equal positions show that both
  // were placed in the slider's own coordinates alike.
  EXPECT_EQ(back->GetPosition(), music->GetBar()->GetPosition());
  EXPECT_EQ(back->GetHitTestListener(), music->GetHelper().GetTrapListener());
}

// Takes out one entry at a time, from the layout and the images together. Init then fails and
// nothing reaches the stack, except for the two slider frames, which the dialog can do without.
TEST_F(DialogScreen, OptionsInitFailingAtEachStepLeavesNothingBehind) {
  for (const Entry& e : kOptions) {
    const bool unused = e.name.find(u"_frame") != std::u16string::npos;
    UseLayouts(Without(kOptions, e.name), kMessageBox);
    CXResultEnum r = gui::OpenModalDialog(&manager, new OptionsDialog());
    EXPECT_EQ(r, unused ? CX_OK : CX_FAIL) << base::ToNarrowString(e.name);
    // Would bring up a dialog that had been queued in spite of the failure.
    manager.Update(0.0f);
    EXPECT_EQ(manager.GetStack().size(), unused ? 1u : 0u) << base::ToNarrowString(e.name);
    manager.RemoveAllFrames(true, false);
  }
  UseLayouts(kOptions, kMessageBox);
  // Layout and images are complete again, so the missing sparkle alone causes this failure.
  LoadGlint(false);
  EXPECT_EQ(gui::OpenModalDialog(&manager, new OptionsDialog()), CX_FAIL);
  root.Write("brim/options/layers.xml", "");
  // With the sparkle back and the images still in the fake, the next two failures come from the
  // layout file, first empty, then gone with its folder.
  LoadGlint();
  EXPECT_EQ(gui::OpenModalDialog(&manager, new OptionsDialog()), CX_FAIL);
  std::filesystem::remove_all(root.path() / "brim/options");
  EXPECT_EQ(gui::OpenModalDialog(&manager, new OptionsDialog()), CX_FAIL);
  manager.Update(0.0f);
  EXPECT_TRUE(manager.GetStack().empty());
  EXPECT_EQ(gui::OpenModalDialog(nullptr, new OptionsDialog()), CX_FAIL);
}

// An empty action gives a box with one button. Positions are centres of layout rectangles: the
// button at 462 + 100 / 2 = 512 and 500 + 40 / 2 = 520, the message at 312 + 400 / 2 = 512 and 350
// + 100 / 2 = 400.
TEST_F(DialogScreen, MessageBoxWithoutAnAction) {
  services.texts[u"b1_ok"] = u"Fine";
  auto* box = new TMessageBox(u"profile_corrupt", u"");
  ASSERT_EQ(gui::OpenModalDialog(&manager, box), CX_OK);
  manager.Update(0.0f);
  ASSERT_NE(box->GetFirstButton(), nullptr);
  EXPECT_EQ(box->GetSecondButton(), nullptr);
  EXPECT_EQ(box->GetFirstButton()->GetPosition(), math::Point3(512, 520, 0));
  std::vector<std::pair<std::u16string, math::Point3>> labels;
  for (layer::Layer* l : box->GetAddedLayers())
    if (auto* t = dynamic_cast<layer::TextLayer*>(l)) labels.emplace_back(t->GetText(), t->GetPosition());
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].first, u"profile_corrupt");
  EXPECT_EQ(labels[0].second, math::Point3(512, 400, 0));
  EXPECT_EQ(labels[1].first, u"Fine");
  // The label takes the button's centre; the middle of its own entry b1_ok/label would be (514,
  // 524).
  EXPECT_EQ(labels[1].second, math::Point3(512, 520, 0));
  Click(512, 520);
  // The records were not cleared after opening, so the image loads come first and only the last
  // call is compared.
  EXPECT_EQ(services.calls.back(), "play simple");
  EXPECT_TRUE(services.Calls("action").empty());
  manager.Update(0.0f);
  EXPECT_TRUE(manager.GetStack().empty());
}

TEST_F(DialogScreen, MessageBoxWithAnActionOnlyOkPassesIt) {
  for (float x : {636.0f, 396.0f}) {  // cancel, then OK
    auto* box = new TMessageBox(u"restart_question", u"restart");
    ASSERT_EQ(gui::OpenModalDialog(&manager, box), CX_OK);
    manager.Update(0.0f);
    // With an action the first button is cancel, and OK is the second, 240 px to its left. Taking
    // the first button for OK holds only for a box without an action.
    EXPECT_EQ(box->GetFirstButton()->GetPosition().x, 636.0f);
    EXPECT_EQ(box->GetSecondButton()->GetPosition().x, 396.0f);
    services.calls.clear();
    Click(x, 520);
    EXPECT_EQ(services.Calls("play"), (Calls{"play simple"}));
    EXPECT_EQ(services.Calls("action"), x == 396.0f ? Calls{"action restart"} : Calls{});
    manager.Update(0.0f);
    EXPECT_TRUE(manager.GetStack().empty());
  }
}

// The dialog is on the stack while either animation runs, but counts as hidden and ignores clicks,
// so a click on OK works only between the two.
TEST_F(DialogScreen, OptionsOpenAndCloseThroughTheirEffectWhenConfigured) {
  namespace aw = animwriter;
  RenderRig rig;
  auto slide = [](float from, float to, float end) {
    aw::Anim a;
    a.end = end;
    aw::Object o = aw::RestObject("dialog");
    o.motion[aw::kX] = aw::Keys({{0.0f, from}, {end, to}});
    a.objects.push_back(o);
    return aw::Write(a);
  };
  root.Write("anim/show.anim", slide(100, 0, 0.5f));
  root.Write("anim/hide.anim", slide(0, -50, 0.25f));
  widget::DialogEffectsManager::Instance()->SetRender(rig.render);
  // The element Options matches the name that GetName returns and ties the dialog to the pair of
  // animations called fade.
  ASSERT_EQ(LoadEffects(R"(<DialogEffects><Data><Anim name="fade" show_anim_data="anim/show.anim"
      hide_anim_data="anim/hide.anim"/></Data><Dialogs><Options effects="fade"/></Dialogs></DialogEffects>)"),
            CX_OK);

  auto* d = new OptionsDialog();
  ASSERT_EQ(gui::OpenModalDialog(&manager, d), CX_OK);
  manager.Update(0.0f);
  ASSERT_NE(d->GetEffects(), nullptr);
  EXPECT_TRUE(d->IsHidden());
  Click(500, 670);  // ignored while it appears
  EXPECT_TRUE(services.Calls("play").empty());
  // Seven frames of 0.1 s go past the 0.5 s of the show animation.
  for (int i = 0; i < 7; ++i) manager.Update(0.1f);
  EXPECT_FALSE(d->IsHidden());
  Click(500, 670);
  EXPECT_EQ(services.Calls("play"), (Calls{"play simple"}));
  EXPECT_TRUE(d->IsHidden());  // no input while it goes
  EXPECT_TRUE(manager.IsInStack(d));
  // These 0.5 s go past the 0.25 s of the hide animation.
  for (int i = 0; i < 5; ++i) manager.Update(0.1f);
  EXPECT_TRUE(manager.GetStack().empty());
  // The effects manager outlives the test while rig is local, so the effects and the render
  // pointer are dropped before rig is destroyed.
  widget::DialogEffectsManager::Instance()->Clear();
  widget::DialogEffectsManager::Instance()->SetRender(nullptr);
}
