#pragma once

#include "corvex/app/Window.h"

namespace framework {

// What the game window needs of the game application: activation hooks, the screen-mode
// switch and one frame.
class GameWindowHost {
 public:
  virtual void OnActivate() = 0;
  virtual void OnDeactivate() = 0;
  virtual CXResultEnum SwitchScreenMode() = 0;
  virtual CXResultEnum Frame(float dt) = 0;

 protected:
  ~GameWindowHost() = default;
};

// The game application the game window reaches (set once the game application exists).
void SetGameWindowHost(GameWindowHost* host);
GameWindowHost* GetGameWindowHost();

// The engine's window task: pumps one message of its window, then either switches the
// screen mode (Alt+Enter; nothing is drawn that pass) or draws one frame.
class GameWindow : public app::Window {
 public:
  using app::Window::Window;

  CXResultEnum OnUpdate(float dt) override;
  void OnActivate() override;
  void OnDeactivate() override;
};

}  // namespace framework
