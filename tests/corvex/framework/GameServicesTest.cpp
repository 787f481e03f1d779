// The game-services seam as the application installs it: the engine's defaults, the
// volumes through the progress store, and virtual calls reaching a derived application.
#include <gtest/gtest.h>

#include <string>

#include "corvex/files/ProgressVolumes.h"
#include "corvex/framework/GameApplication.h"
#include "corvex/scene/GameServices.h"

namespace {

class SwitchingApp : public framework::GameApplication {
 public:
  CXResultEnum SwitchScreenMode() override {
    ++switches;
    return CX_OK;
  }
  void RequestWindowed(bool windowed) { mWindowed = windowed; }
  int switches = 0;
};

class StoredVolumes : public file::ProgressVolumes {
 public:
  float getMusicVolume() override { return 0.25f; }
  float getSoundVolume() override { return 0.75f; }
  CXResultEnum setMusicVolume(float v) override {
    music = v;
    return CX_OK;
  }
  CXResultEnum setSoundVolume(float v) override {
    sound = v;
    return CX_FAIL;  // a failed save travels back
  }
  float music = -1.0f;
  float sound = -1.0f;
};

// Applications are singletons that live until the process ends.
SwitchingApp* NewApp() { return new SwitchingApp(); }

}  // namespace

TEST(GameServices, TheApplicationInstallsItselfAndItsOverridesAnswer) {
  SwitchingApp* app = NewApp();
  gui::GameServices* services = gui::GetGameServices();
  ASSERT_EQ(services, static_cast<gui::GameServices*>(app));
  EXPECT_EQ(services->SwitchScreenMode(), CX_OK);
  EXPECT_EQ(app->switches, 1);
  // The window task reaches the same override.
  EXPECT_EQ(framework::GetGameWindowHost()->SwitchScreenMode(), CX_OK);
  EXPECT_EQ(app->switches, 2);
}

TEST(GameServices, EngineDefaults) {
  SwitchingApp* app = NewApp();
  gui::GameServices* services = gui::GetGameServices();
  file::SetProgressVolumes(nullptr);
  EXPECT_EQ(services->GetLocalString(u"options_fs"), u"options_fs");
  EXPECT_FALSE(services->PlaySoundTag(u"simple"));
  EXPECT_EQ(services->GetMusicVolume(), 1.0f);
  EXPECT_EQ(services->GetSoundVolume(), 1.0f);
  EXPECT_EQ(services->SetMusicVolume(0.5f), CX_OK);
  EXPECT_EQ(services->SetSoundVolume(0.5f), CX_OK);
  EXPECT_EQ(services->GetMusicVolume(), 1.0f);  // nothing was stored
  services->SetDebugKeys(true);
  services->OnMessageBoxAction(u"restart");
  EXPECT_FALSE(services->GetCaptionFont());
  EXPECT_FALSE(services->GetTitleFont());
  EXPECT_FALSE(services->GetLabelFont());
  EXPECT_EQ(services->GetRender(), nullptr);
  layer::ImageLayer* layer = nullptr;
  EXPECT_NE(services->CreateImageLayer(u"x", nullptr, &layer, 0, nullptr), CX_OK);
  EXPECT_EQ(layer, nullptr);
  // Without a window the requested mode is what counts.
  app->RequestWindowed(false);
  EXPECT_FALSE(services->IsWindowedMode());
  app->RequestWindowed(true);
  EXPECT_TRUE(services->IsWindowedMode());
}

TEST(GameServices, VolumesGoThroughTheRegisteredProgressStore) {
  NewApp();
  gui::GameServices* services = gui::GetGameServices();
  StoredVolumes volumes;
  file::SetProgressVolumes(&volumes);
  EXPECT_EQ(services->GetMusicVolume(), 0.25f);
  EXPECT_EQ(services->GetSoundVolume(), 0.75f);
  EXPECT_EQ(services->SetMusicVolume(0.5f), CX_OK);
  EXPECT_EQ(services->SetSoundVolume(0.125f), CX_FAIL);
  EXPECT_EQ(volumes.music, 0.5f);
  EXPECT_EQ(volumes.sound, 0.125f);
  file::SetProgressVolumes(nullptr);
}
