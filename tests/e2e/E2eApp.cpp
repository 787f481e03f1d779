// A minimal game application for the end-to-end run: a 1024x768 design shown in a window
// of the same size, one screen of two known colours, nothing else. The driver finds the
// window by its caption and reads the colours back from the display.
#include <cstdlib>
#include <new>
#include <string>

#include "corvex/app/Application.h"
#include "corvex/foundation/Log.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/framework/GameApplication.h"
#include "corvex/render/Graphics.h"
#include "corvex/scene/FrameManager.h"
#include "corvex/scene/Widget.h"

namespace {

// Exact in eight bits per channel, so the screenshot compares without tolerance.
constexpr float kByte = 1.0f / 255.0f;

// Fills the design area, then one rectangle inside it; the driver knows both.
class TestScreen : public widget::BaseBoard {
 public:
  CXResultEnum OnBeforeDraw(render::Graphics* graphics, layer::Layer* /*layer*/) override {
    const math::Point4 old = graphics->GetColor();
    graphics->SetColor(0x20 * kByte, 0x60 * kByte, 0xC0 * kByte, 1.0f);
    graphics->FillRect(0.0f, 0.0f, 1024.0f, 768.0f);
    graphics->SetColor(0xF0 * kByte, 0x90 * kByte, 0x10 * kByte, 1.0f);
    graphics->FillRect(256.0f, 192.0f, 512.0f, 384.0f);
    graphics->SetColor(old);
    return CX_OK;
  }
};

class E2eApplication : public framework::GameApplication {
 public:
  E2eApplication() {
    mDesignWidth = 1024;
    mDesignHeight = 768;
    mMaxWidth = 1024;
    mMakerFolder = u"Corvex";
    mTitleFolder = u"E2E";
  }

  // The frame manager leaves frames on screen to their owner: the game removes them first.
  ~E2eApplication() override {
    if (mFrameManager != nullptr) mFrameManager->RemoveAllFrames(true, false);
    mScreen = nullptr;
  }

  CXResultEnum PreWindowInit() override {
    // Each run names its window, so the driver never picks up another one.
    const char* caption = std::getenv("CORVEX_E2E_CAPTION");
    if (caption == nullptr || caption[0] == '\0') caption = "Corvex E2E";
    mCaption = base::ToWideString(std::string(caption));
    mWindowed = true;
    return CX_OK;
  }

  CXResultEnum Start() override { return SetScreen(new TestScreen()); }

  // The driver sends keys only while the window has the keyboard: it reads these lines.
  void OnActivate() override { CX_LOG(u"E2E keyboard: on\n"); }
  void OnDeactivate() override { CX_LOG(u"E2E keyboard: off\n"); }
};

app::Application* CreateE2eApplication() { return new (std::nothrow) E2eApplication(); }

}  // namespace

int main(int argc, char** argv) {
  app::Application::SetFactory(&CreateE2eApplication);
  return app::RunEntryPoint(argc, argv);
}
