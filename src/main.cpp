#include "corvex/app/Application.h"
#include "game/screens/WorldScreens.h"
#include "game/world/Game.h"

int main(int argc, char** argv) {
  app::ServeMessageBoxes(argc, argv);
  WorldScreens::Install();
  app::Application::SetFactory(&CreateApplication);
  return app::RunEntryPoint(argc, argv);
}
