// The engine's options dialog and message box build on this data: their layouts, pictures,
// captions, fonts and the sliders' glint effect, with the real renderer's image loading.
#include "DataRoot.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/render/BMFont.h"
#include "corvex/render/ParticleSystem.h"
#include "corvex/render/Render.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/GameServices.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/OptionsDialog.h"
#include "game/world/LocalStrings.h"
#include "support/RenderFixture.h"

namespace datacheck {
namespace {

// The services the dialogs ask for: images and fonts from the data through the renderer,
// texts from the text table; sound, volumes and the screen mode stand still.
class DataServices final : public gui::GameServices {
 public:
  // The renderer is borrowed and has to outlive this object's use, as images and fonts are both
  // loaded through it.
  explicit DataServices(render::Render* r) : render_(r) {}
  render::Render* GetRender() const override { return render_; }
  CXResultEnum LoadImage(const std::u16string& name, file::ImageContainer* container, render::Image** out,
                         base::ImageInfo* info) override {
    return render_->LoadImage(name, container, out, info);
  }
  // Loads the picture and places a new layer at the position its layout record gives. The unnamed
  // int is ignored. On failure neither out nor info is written.
  CXResultEnum CreateImageLayer(const std::u16string& name, file::ImageContainer* container, layer::ImageLayer** out,
                                int, base::ImageInfo* info) override {
    render::Image* image = nullptr;
    // A local record is needed because info may be null, while the layer's position has to be
    // known either way.
    base::ImageInfo record;
    if (CXResultEnum r = render_->LoadImage(name, container, &image, &record); r != CX_OK) return r;
    auto* l = new layer::ImageLayer();
    l->SetImage(image, true);
    l->SetPosition(math::Point3(record.x, record.y, 0.0f));
    *out = l;
    if (info != nullptr) *info = record;
    return CX_OK;
  }
  bool IsWindowedMode() const override { return true; }
  CXResultEnum SwitchScreenMode() override { return CX_OK; }
  bool IsWindowTooLarge() const override { return false; }
  std::u16string GetLocalString(const std::u16string& key) override { return LocalStrings::Instance()->get(key); }
  bool PlaySoundTag(const std::u16string&) override { return true; }
  float GetMusicVolume() override { return 1.0f; }
  float GetSoundVolume() override { return 1.0f; }
  CXResultEnum SetMusicVolume(float) override { return CX_OK; }
  CXResultEnum SetSoundVolume(float) override { return CX_OK; }
  void SetDebugKeys(bool) override {}
  void OnMessageBoxAction(const std::u16string&) override {}
  resource::ResourceHandle GetCaptionFont() override { return Font(u"brim/data/fonts/main_42_2"); }
  resource::ResourceHandle GetTitleFont() override { return Font(u"brim/data/fonts/main_80"); }
  resource::ResourceHandle GetLabelFont() override { return Font(u"brim/data/fonts/main_42_3"); }

 private:
  // Loads a font on its first request and hands out the same resource afterwards. The renderer is
  // set before Load() so that the font has it while loading. A failed load marks the test as
  // failed but still returns the handle.
  resource::ResourceHandle Font(const std::u16string& name) {
    resource::ResourceHandle h = resource::ResourceManager::Instance()->Get<render::BMFont>(name);
    auto* font = h.Get<render::BMFont>();
    if (font != nullptr && !font->IsLoaded()) {
      font->SetRender(render_);
      EXPECT_EQ(font->Load(), CX_OK) << base::ToNarrowString(name);
      // Only fonts loaded here are noted, so Release() leaves alone any that were already loaded.
      loaded_.push_back(h);
    }
    return h;
  }
  render::Render* render_;
  std::vector<resource::ResourceHandle> loaded_;

 public:
  // The fonts' pages go before the device does.
  void Release() {
    // Clearing the list afterwards makes a second Release() do nothing.
    for (resource::ResourceHandle& h : loaded_) h->UnLoad();
    loaded_.clear();
  }
};

class Dialogs : public rendertest::RecordingTest {
 protected:
  // The order matters: the pack is mounted before anything is read from it, Init() comes before
  // the renderer is handed to the services, and the services are registered before a test builds a
  // dialog. The particle folder is set ahead of Load(), which gets just the bare file name.
  void SetUp() override {
    EnterDataRoot();
    RecordingTest::SetUp();
    ASSERT_EQ(Init(1024, 768), CX_OK);
    services = std::make_unique<DataServices>(render);
    gui::SetGameServices(services.get());
    render::ParticleSystem* ps = render::ParticleSystem::Instance();
    ps->mFolder = "brim/fx/";
    ps->Load("fx2.ptc", render);
  }
  // Works back from the set-up: particle atlases and prototypes go first, the services are
  // unregistered before their fonts are unloaded, and the base fixture closes down last.
  void TearDown() override {
    render::ParticleSystem::Instance()->ReleaseAtlases();
    render::ParticleSystem::Instance()->ClearPrototypes();
    gui::SetGameServices(nullptr);
    services->Release();
    RecordingTest::TearDown();
  }
  std::unique_ptr<DataServices> services;
};

// Checks parts from different stages of the build, so a dialog that stops halfway fails here even
// if Init() reports success. The dialog is deleted inside the test, while the services are still
// registered.
TEST_F(Dialogs, OptionsDialogBuildsCompletely) {
  auto* d = new OptionsDialog();
  EXPECT_EQ(d->Init(), CX_OK);
  EXPECT_NE(d->GetOkButton(), nullptr);
  EXPECT_NE(d->GetMusicSlider(), nullptr);
  EXPECT_NE(d->GetFullScreenSwitch(), nullptr) << "the last step was reached";
  delete d;
}

// The action decides the buttons: an empty one gives a box with the first button alone, while
// "restart" must bring a second. Each box is deleted before the next is made.
TEST_F(Dialogs, MessageBoxBuildsWithOneAndWithTwoButtons) {
  for (const std::u16string action : {u"", u"restart"}) {
    auto* box = new TMessageBox(u"IllegalResolutionMessage", action);
    EXPECT_EQ(box->Init(), CX_OK) << base::ToNarrowString(action);
    EXPECT_NE(box->GetFirstButton(), nullptr);
    EXPECT_EQ(box->GetSecondButton() != nullptr, !action.empty());
    delete box;
  }
}

}  // namespace
}  // namespace datacheck
