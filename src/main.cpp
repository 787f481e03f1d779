#include "Core/App/Application.h"
#include "game/world/Game.h"

int main(int argc, char** argv) {
  app::Application::SetFactory(&CreateApplication);
  return app::RunEntryPoint(argc, argv);
}
