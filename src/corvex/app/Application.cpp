#include "corvex/app/Application.h"

namespace app {
namespace {
Application::Factory gFactory = nullptr;
}  // namespace

Application::Application() = default;
Application::~Application() = default;

void Application::SetFactory(Factory factory) { gFactory = factory; }

Application* Application::Instance() {
  if (sInstance == nullptr && gFactory != nullptr) sInstance = gFactory();
  return sInstance;
}

CXResultEnum Application::OnUpdate(float dt) {
  if (CXResultEnum r = PumpMessage(dt); r != CX_OK) return r;
  for (size_t i = 0; i < mThreads.size();) {
    Thread* t = mThreads[i];
    if (t->IsFinished() && t->HasNoChildren()) {
      mThreads.erase(mThreads.begin() + static_cast<long>(i));
      if (t->IsAutoDelete()) delete t;
    } else {
      ++i;
    }
  }
  // With no threads of its own the application is finished from its first update on, so
  // the loop runs exactly as long as the task tree has children.
  if (mThreads.empty()) SetFinished(true);
  return CX_OK;
}

void Application::OnStop() {
  for (Thread* t : mThreads) t->Stop();
}

}  // namespace app
