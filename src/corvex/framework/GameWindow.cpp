/*
 * Forwards the window's updates and activation changes to one shared host pointer, which is not
 * owned here; without a host, only the base update runs.
 */
#include "corvex/framework/GameWindow.h"

namespace framework {

namespace {
GameWindowHost* gHost = nullptr;
}

void SetGameWindowHost(GameWindowHost* host) { gHost = host; }
GameWindowHost* GetGameWindowHost() { return gHost; }

CXResultEnum GameWindow::OnUpdate(float dt) {
  if (CXResultEnum r = app::WindowWin32::OnUpdate(dt); r != CX_OK) return r;
  if (gHost == nullptr) return CX_OK;
  if (IsScreenModeSwitchRequested()) {
    // Cleared before the switch, so one request leads to one switch.
    ClearScreenModeSwitchRequest();
    return gHost->SwitchScreenMode();
  }
  return gHost->Frame(dt);
}

void GameWindow::OnActivate() {
  if (gHost != nullptr) gHost->OnActivate();
}

void GameWindow::OnDeactivate() {
  if (gHost != nullptr) gHost->OnDeactivate();
}

}  // namespace framework
