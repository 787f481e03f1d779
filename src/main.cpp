#include <memory>
#include <new>

#include "corvex/app/Application.h"
#include "game/screens/ScreenTouch.h"
#include "game/screens/WorldScreens.h"
#include "game/world/Game.h"

// The one place the game is put together: the world's listener and the root board's input
// are the screens'.
app::Application* CreateApplication() {
  return new (std::nothrow) Game(std::make_unique<WorldScreens>(), std::make_unique<ScreenInput>());
}

int main(int argc, char** argv) {
  app::ServeMessageBoxes(argc, argv);
  app::Application::SetFactory(&CreateApplication);
  return app::RunEntryPoint(argc, argv);
}
