#include "corvex/framework/GameApplication.h"

#include "corvex/files/FileManager.h"
#include "corvex/files/ImageContainer.h"
#include "corvex/files/ProgressVolumes.h"
#include "corvex/files/ReadTextFile.h"
#include "corvex/files/UserDataFileContainer.h"
#include "corvex/foundation/Log.h"
#include "corvex/framework/PackScreen.h"
#include "corvex/input/InputWin32.h"
#include "corvex/render/DrawParam.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/Texture.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/DialogEffectsManager.h"
#include "corvex/scene/FrameManager.h"
#include "corvex/scene/ImageLayer.h"
#include "corvex/scene/Widget.h"
#include "corvex/sound/SoundSystem.h"
#include "platform/win32/EndSignals.h"
#include "platform/win32/File.h"

namespace framework {
namespace {
constexpr uint32_t kClearTarget = 0x1;  // colour only
const math::Point4 kOpaqueBlack(0.0f, 0.0f, 0.0f, 1.0f);
}  // namespace

GameApplication::GameApplication() {
  SetGameWindowHost(this);
  gui::SetGameServices(this);
  // The application goes first at exit: its destructor still releases resources.
  base::RegisterSingletonDependency(this, resource::ResourceManager::Instance());
}

GameApplication::~GameApplication() {
  DeleteDeferred();
  DestroyOffscreen();
  mInput.reset();
  mFrameManager.reset();
  mRender.reset();
  delete mWindow;
  mWindow = nullptr;
  if (GetGameWindowHost() == this) SetGameWindowHost(nullptr);
  if (gui::GetGameServices() == this) gui::SetGameServices(nullptr);
}

render::Render* GameApplication::CreateRenderer() {
  render::RenderDX9::WarmUpShaderCompiler();
  return new render::RenderDX9();
}

CXResultEnum GameApplication::Init() {
  const std::vector<std::u16string>& args = GetArguments();

  // Data root: "--data_path <folder>", else the program's folder; it becomes the current
  // directory, against which every data path resolves.
  std::u16string dataRoot = GetExecutableFolder();
  // A wrong command line is a start-up failure like any other: said on stderr, in the log
  // and, on a display, in a box.
  if (!args.empty() && args[0] == u"--data_path") {
    if (args.size() != 2) {
      ReportStartupFailure(u"The command line is wrong: --data_path takes exactly one folder");
      return CX_FAIL;
    }
    dataRoot = args[1];
  }
  // Checked before anything starts: once the window joined, a failure here would leave the
  // program running without a screen.
  if (!args.empty() && args[0] == u"--pack" && args.size() != 2) {
    ReportStartupFailure(u"The command line is wrong: --pack takes exactly one argument");
    return CX_FAIL;
  }
  file::FileManager::Instance();
  mUserFolder = GetAppDataFolder() + mMakerFolder + u"/" + mTitleFolder + u"/";
  if (file::FileManagerWin32::SetCurrentDirectory(dataRoot) != CX_OK) {
    const std::u16string reason = u"Cannot use the data folder " + dataRoot + u": " + win32::LastFailureText();
    // Without data there is no caption, and so no telling whether another instance runs:
    // the log is started only when no running instance writes it.
    file::UserDataFileContainer* user = file::UserDataFileContainer::Instance();
    if (user->SetRootPath(mUserFolder) == CX_OK && !win32::InUseElsewhere(user->GetRootPath() + u"log.html"))
      (void)InitLogFile(user->GetRootPath());
    ReportStartupFailure(reason);
    return CX_FAIL;
  }

  if (file::UserDataFileContainer::Instance()->SetRootPath(mUserFolder) != CX_OK) {
    CX_LOG(u"Cannot use the per-user folder %s\n") << mUserFolder;
    return CX_FAIL;
  }

  // The game's pre-window step gives the caption, which names the running instance; the
  // check comes before the log file so a second start never truncates the first one's log.
  if (CXResultEnum r = PreWindowInit(); r != CX_OK) {
    CX_LOG(u"The game's pre-window step failed\n");
    return r;
  }
  if (app::WindowWin32::FindRunningInstance(mCaption)) {
    app::SetSecondInstance(true);
    Stop();
    return CX_OK;
  }

  if (CXResultEnum r = InitLogFile(file::UserDataFileContainer::Instance()->GetRootPath()); r != CX_OK) return r;
  // Said once the log exists, and only by the instance that runs: a player whose saves
  // went elsewhere would otherwise meet a start that asks for a new name.
  if (!GetAppDataNote().empty())
    ReportStartupWarning(u"The saves cannot be kept where this system keeps them: " + GetAppDataNote() +
                         u". They are kept in " + file::UserDataFileContainer::Instance()->GetRootPath() +
                         u" instead.");
  InitPlatformHook();
  if (CXResultEnum r = CheckData(); r != CX_OK) return r;

  mScreenRect = {(static_cast<float>(mDesignWidth) - static_cast<float>(mMaxWidth)) * 0.5f, 0.0f,
                 static_cast<float>(mMaxWidth), static_cast<float>(mDesignHeight)};

  mInput = std::make_unique<input::InputWin32>(this, this);
  mWindow = new GameWindow(mInput.get(), false, false, true);
  if (!mMonitors.Enumerate() || mMonitors.empty()) {
    CX_LOG(u"No monitor was reported; the window cannot be placed\n");
    return CX_FAIL;
  }

  ScreenLayout layout;
  mRender.reset(CreateRenderer());
  if (CXResultEnum r = ComputeLayout(mWindowed, &layout); r != CX_OK) return r;

  if (CXResultEnum r = mWindow->Create(layout.windowX, layout.windowY, layout.windowWidth, layout.windowHeight,
                                       static_cast<int>(layout.render.width), static_cast<int>(layout.render.height),
                                       layout.render.windowed != 0, mCaption);
      r != CX_OK) {
    CX_LOG(u"The window could not be created\n");
    return r;
  }
  if (IsStopped()) return CX_OK;  // another instance owns the window

  if (CXResultEnum r = mRender->InitRender(mWindow, layout.render); r != CX_OK) {
    CX_LOG(u"The renderer could not be initialised\n");
    return r;
  }
  if (CXResultEnum r = CreateRenderTarget(layout); r != CX_OK) return r;

  AddChild(mWindow);
  mFrameManager = std::make_unique<widget::FrameManager>();
  // An end signal came while the program started: the loop's first pass serves it, and a
  // run that closes at once does not start the game, which could take longer than the
  // signal may wait.
  if (win32::EndRequestPending()) return CX_OK;

  if (!args.empty() && args[0] == u"--pack") return SetScreen(new gui::PackScreen(args[1]));

  mConfig.Clear();
  std::string text = base::ReadTextFile(u"data/game.xml");
  if (!text.empty() && mConfig.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS) {
    CX_LOG(u"data/game.xml is not well-formed; it is ignored\n");
    mConfig.Clear();
  }
  widget::DialogEffectsManager* effects = widget::DialogEffectsManager::Instance();
  effects->SetRender(mRender.get());
  if (const tinyxml2::XMLElement* game = mConfig.FirstChildElement("Game")) {
    if (const tinyxml2::XMLElement* section = game->FirstChildElement("DialogEffects")) {
      if (CXResultEnum r = effects->Load(section); r != CX_OK) {
        CX_LOG(u"data/game.xml: the Game/DialogEffects section is broken (error %d); the game does not start\n")
            << static_cast<int>(r);
        return r;
      }
    }
  }

  const CXResultEnum started = Start();
  // The game compiled the shaders it starts with; what it loads from here on does not wait on
  // the compiler's tables, which a later shader builds again.
  render::RenderDX9::ReleaseShaderCompiler();
  return started;
}

CXResultEnum GameApplication::Frame(float dt) {
  // The audio library's notifications (end of a track, end of a fade) run here, on the
  // main thread, once per pass.
  SoundSystem::ProcessCallbacks();
  // Nothing may draw on a window that is gone.
  if (mWindow == nullptr || mRender == nullptr || mWindow->IsDestroyed()) return CX_OK;
  if (!mRender->PrepareFrame()) return CX_OK;
  if (mInput != nullptr) {
    if (CXResultEnum r = mInput->Update(); r != CX_OK) return r;
  }
  if (CXResultEnum r = Update(dt); r != CX_OK) return r;
  if (mFrameManager != nullptr) {
    if (CXResultEnum r = mFrameManager->Update(dt); r != CX_OK) return r;
  }
  DeleteDeferred();

  if (CXResultEnum r = mRender->BeginScene(); r != CX_OK) return r;
  render::Graphics screen(mRender.get());
  if (CXResultEnum r = screen.Clear(kClearTarget, &kOpaqueBlack, 1.0f, 0); r != CX_OK) return r;
  if (mOffscreen != nullptr) {
    {
      render::Graphics target(mOffscreen);
      if (CXResultEnum r = target.Clear(kClearTarget, &kOpaqueBlack, 1.0f, 0); r != CX_OK) return r;
      if (mFrameManager != nullptr) {
        if (CXResultEnum r = mFrameManager->Draw(&target); r != CX_OK) return r;
      }
    }
    math::Transform2D blit;
    blit.Scale(mView.blitScaleX, mView.blitScaleY);
    blit.Translate(mView.blitX, mView.blitY);
    screen.DrawImage(mOffscreen).Align(2, 2).Transform(blit);
  } else if (mFrameManager != nullptr) {
    if (CXResultEnum r = mFrameManager->Draw(&screen); r != CX_OK) return r;
  }
  if (mView.barsShown) {
    if (CXResultEnum r = DrawBars(screen); r != CX_OK) return r;
  }
  if (CXResultEnum r = mRender->EndScene(); r != CX_OK) return r;
  if (CXResultEnum r = mRender->Present(); r != CX_OK) return r;
  return mRender->ExecuteCommands();
}

CXResultEnum GameApplication::DrawBars(render::Graphics& graphics) {
  math::Point4 old = graphics.GetColor();
  graphics.SetColor(kOpaqueBlack);
  for (const FloatRect& bar : mView.bars) graphics.FillRect(bar.x, bar.y, bar.w, bar.h);
  graphics.SetColor(old);
  return CX_OK;
}

CXResultEnum GameApplication::SetScreen(widget::BaseBoard* screen) {
  if (screen == nullptr) return CX_FAIL;
  if (mFrameManager == nullptr) {
    delete screen;  // the screen was handed over; nothing else refers to it yet
    return CX_FAIL;
  }
  if (mScreen != nullptr) mFrameManager->RemoveFrame(mScreen, true, true);
  mScreen = screen;
  screen->SetHitRect(mScreenRect.x, mScreenRect.y, mScreenRect.w, mScreenRect.h);
  if (CXResultEnum r = screen->Init(mScreenRect.x, mScreenRect.y, mScreenRect.w, mScreenRect.h); r != CX_OK) {
    // The failed screen never joined the manager; it goes with the deferred objects and
    // nothing keeps pointing at it.
    CX_LOG(u"The new screen failed to initialise\n");
    mScreen = nullptr;
    QueueDeferredDelete(screen);
    return r;
  }
  return mFrameManager->AddFrame(screen, false, true, true);
}

CXResultEnum GameApplication::CreateRenderTarget(const ScreenLayout& layout) {
  if (!layout.offscreen || mRender == nullptr) return CX_OK;
  render::RenderTarget* target = nullptr;
  if (CXResultEnum r = mRender->CreateRenderTarget(static_cast<uint32_t>(layout.targetWidth),
                                                   static_cast<uint32_t>(layout.targetHeight), &target, 0);
      r != CX_OK) {
    CX_LOG(u"The offscreen target of %d x %d could not be created\n") << layout.targetWidth << layout.targetHeight;
    return r;
  }
  target->mProjection = layout.targetProjection;
  target->mScaleX = layout.targetScaleX;
  target->mScaleY = layout.targetScaleY;
  target->mOffsetX = layout.targetOffsetX;
  target->mOffsetY = layout.targetOffsetY;
  mOffscreen = target;
  return CX_OK;
}

void GameApplication::DestroyOffscreen() {
  if (mOffscreen == nullptr) return;
  mOffscreen->Release();
  delete mOffscreen;
  mOffscreen = nullptr;
}

LayoutInput GameApplication::MakeLayoutInput() const {
  LayoutInput in;
  in.designWidth = mDesignWidth;
  in.designHeight = mDesignHeight;
  in.maxWidth = mMaxWidth;
  in.monitors = &mMonitors;
  in.frameSize = &app::WindowWin32::FrameSize;
  render::Render* render = mRender.get();
  in.projection = [render](float w, float h, math::Matrix4& out) {
    if (render == nullptr) {
      out = math::Matrix4(true);
      return CX_OK;
    }
    return render->BuildProjection(w, h, 0, out);
  };
  return in;
}

void GameApplication::ApplyView(const ScreenLayout& layout, const LayoutView& view) {
  mView = view;
  Set(view.inputScaleX, view.inputScaleY, view.inputOffsetX, view.inputOffsetY);
  SetWindowSize(layout.windowWidth, layout.windowHeight);
}

CXResultEnum GameApplication::ComputeLayout(bool windowed, ScreenLayout* layout) {
  LayoutView view;
  if (CXResultEnum r = ComputeScreenLayout(MakeLayoutInput(), windowed, layout, &view); r != CX_OK) return r;
  ApplyView(*layout, view);
  return CX_OK;
}

bool GameApplication::IsWindowTooLarge() const { return framework::IsWindowTooLarge(MakeLayoutInput()); }

bool GameApplication::IsWindowedMode() const { return mWindow != nullptr ? mWindow->IsWindowed() : mWindowed; }

float GameApplication::GetMusicVolume() {
  file::ProgressVolumes* volumes = file::GetProgressVolumes();
  return volumes != nullptr ? volumes->getMusicVolume() : 1.0f;
}

float GameApplication::GetSoundVolume() {
  file::ProgressVolumes* volumes = file::GetProgressVolumes();
  return volumes != nullptr ? volumes->getSoundVolume() : 1.0f;
}

CXResultEnum GameApplication::SetMusicVolume(float volume) {
  file::ProgressVolumes* volumes = file::GetProgressVolumes();
  return volumes != nullptr ? volumes->setMusicVolume(volume) : CX_OK;
}

CXResultEnum GameApplication::SetSoundVolume(float volume) {
  file::ProgressVolumes* volumes = file::GetProgressVolumes();
  return volumes != nullptr ? volumes->setSoundVolume(volume) : CX_OK;
}

CXResultEnum GameApplication::SwitchScreenMode() {
  if (mWindow == nullptr || mRender == nullptr) return CX_FAIL;
  const bool wasWindowed = mWindow->IsWindowed();
  // The new layout is committed only once the window and the renderer have switched, so a
  // failed switch keeps the mouse mapping of the mode that is still on screen.
  ScreenLayout layout;
  LayoutView view;
  if (CXResultEnum r = ComputeScreenLayout(MakeLayoutInput(), !wasWindowed, &layout, &view); r != CX_OK) return r;
  if (layout.tooLarge) return CX_OK;

  DestroyOffscreen();
  CX_LOG(u"mRender->PrepareSwitchScreenMode()\n");
  CXResultEnum r = mRender->LostDevice();
  if (r == CX_OK) {
    if (wasWindowed) {
      CX_LOG(u"SwitchWindowMode(false)\n");
      r = mWindow->SwitchWindowMode(layout.windowWidth, layout.windowHeight, false);
      if (r == CX_OK) {
        CX_LOG(u"mRender->SwitchScreenMode()\n");
        r = mRender->Reset(layout.render);
      }
    } else {
      CX_LOG(u"mWindow->SetWindowedSize()\n");
      mWindow->SetWindowedSize(layout.windowWidth, layout.windowHeight);
      CX_LOG(u"mRender->SwitchScreenMode()\n");
      r = mRender->Reset(layout.render);
      if (r == CX_OK) {
        CX_LOG(u"SwitchWindowMode(true)\n");
        r = mWindow->SwitchWindowMode(layout.windowWidth, layout.windowHeight, true);
      }
    }
  }
  if (r != CX_OK) {
    CX_LOG(u"The screen-mode switch failed; going back to the previous mode\n");
    ScreenLayout old;
    LayoutView oldView;
    if (ComputeScreenLayout(MakeLayoutInput(), wasWindowed, &old, &oldView) == CX_OK) {
      if (wasWindowed) mWindow->SetWindowedSize(old.windowWidth, old.windowHeight);
      mWindow->SwitchWindowMode(old.windowWidth, old.windowHeight, wasWindowed);
      mRender->Reset(old.render);
      CreateRenderTarget(old);
    }
    return r;
  }
  ApplyView(layout, view);
  mWindowed = !wasWindowed;
  return CreateRenderTarget(layout);
}

render::Image* GameApplication::LoadImage(const std::u16string& name, file::ImageContainer* container) {
  if (mRender == nullptr) return nullptr;
  render::Image* image = nullptr;
  if (mRender->LoadImage(name, container, &image, nullptr) != CX_OK) return nullptr;
  return image;
}

CXResultEnum GameApplication::LoadImage(const std::u16string& name, file::ImageContainer* container,
                                        render::Image** out, base::ImageInfo* info) {
  if (mRender == nullptr) return CX_FAIL;
  return mRender->LoadImage(name, container, out, info);
}

CXResultEnum GameApplication::CreateImageLayer(const std::u16string& name, file::ImageContainer* container,
                                               layer::ImageLayer** out, int /*unused*/, base::ImageInfo* info) {
  if (mRender == nullptr) return CX_FAIL;
  render::Image* image = nullptr;
  base::ImageInfo description;
  if (CXResultEnum r = mRender->LoadImage(name, container, &image, &description); r != CX_OK) return r;
  auto* layerOut = new layer::ImageLayer();
  layerOut->SetImage(image, true);
  layerOut->SetPosition(math::Point3(description.x, description.y, 0.0f));
  *out = layerOut;
  if (info != nullptr) *info = description;
  return CX_OK;
}

// Mouse input goes to the frame manager; keys to the focused frame's key widget.
CXResultEnum GameApplication::OnMouseDown(const input::MousePoint& p, int button) {
  return mFrameManager ? mFrameManager->OnMouseDown(p, button) : CX_OK;
}
CXResultEnum GameApplication::OnMouseUp(const input::MousePoint& p, int button) {
  return mFrameManager ? mFrameManager->OnMouseUp(p, button) : CX_OK;
}
CXResultEnum GameApplication::OnDoubleClick(const input::MousePoint& p, int button) {
  return mFrameManager ? mFrameManager->OnMouseDoubleClick(p, button) : CX_OK;
}
CXResultEnum GameApplication::OnMouseMove(const input::MousePoint& p) {
  return mFrameManager ? mFrameManager->OnMouseMove(p) : CX_OK;
}
CXResultEnum GameApplication::OnMouseDrag(const input::MousePoint& p) {
  return mFrameManager ? mFrameManager->OnMouseDrag(p) : CX_OK;
}
CXResultEnum GameApplication::OnMouseWheel(const input::MousePoint& p, uint16_t amount) {
  return mFrameManager ? mFrameManager->OnMouseWheel(p, static_cast<int16_t>(amount)) : CX_OK;
}

namespace {
widget::WidgetListener* KeyListener(widget::FrameManager* manager) {
  if (manager == nullptr) return nullptr;
  widget::Frame* frame = manager->GetFocusedFrame();
  if (frame == nullptr || frame->GetKeyWidget() == nullptr) return nullptr;
  return frame->GetKeyWidget()->GetListener();
}
}  // namespace

CXResultEnum GameApplication::OnKeyDown(int key) {
  widget::WidgetListener* l = KeyListener(mFrameManager.get());
  return l ? l->OnKeyDown(key) : CX_OK;
}
CXResultEnum GameApplication::OnKeyUp(int key) {
  widget::WidgetListener* l = KeyListener(mFrameManager.get());
  return l ? l->OnKeyUp(key) : CX_OK;
}
CXResultEnum GameApplication::OnChar(char16_t character) {
  widget::WidgetListener* l = KeyListener(mFrameManager.get());
  return l ? l->OnChar(character) : CX_OK;
}
CXResultEnum GameApplication::OnTouchBegin(const input::TouchRecord& t) { return OnMouseDown(t.point, 1); }
CXResultEnum GameApplication::OnTouchMove(const input::TouchRecord& t) { return OnMouseDrag(t.point); }
CXResultEnum GameApplication::OnTouchEnd(const input::TouchRecord& t) { return OnMouseUp(t.point, 1); }
CXResultEnum GameApplication::OnTouchCancel(const input::TouchRecord& t) { return OnMouseUp(t.point, 1); }

}  // namespace framework
