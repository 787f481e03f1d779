#include "game/world/Game.h"

#include <new>

Game* gGame = nullptr;

Game::Game() {
  mDesignWidth = 1024;
  mDesignHeight = 768;
  mMaxWidth = 1366;
  mMakerFolder = u"Tallmoor";
  mTitleFolder = u"HarborWatch2";
  gGame = this;
}

Game::~Game() = default;

CXResultEnum Game::PreWindowInit() { return CX_OK; }

CXResultEnum Game::Start() { return CX_OK; }

// Per-frame game work runs in the root board's update.
CXResultEnum Game::Update(float /*dt*/) { return CX_OK; }

app::Application* CreateApplication() { return new (std::nothrow) Game(); }
