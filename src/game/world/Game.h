#pragma once

#include "Framework/GameApplication.h"

// The game's application object.
class Game : public framework::GameApplication {
 public:
  Game();
  ~Game() override;

  CXResultEnum PreWindowInit() override;
  CXResultEnum Start() override;
  CXResultEnum Update(float dt) override;
  CXResultEnum SwitchScreenMode() override;
  void OnActivate() override;
  void OnDeactivate() override;
};

// The process-wide pointer through which game code reaches the application.
extern Game* gGame;

// The application factory handed to the engine.
app::Application* CreateApplication();
