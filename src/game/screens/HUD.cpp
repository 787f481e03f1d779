#include "game/screens/HUD.h"

#include "game/world/BrimMap.h"
#include "game/world/Game.h"

namespace {
void setState(int32_t state) {
  if (BrimMap* map = Game::getMap()) map->uiState = state;
}
}  // namespace

HUD::~HUD() { clearWindows(); }

void HUD::pushWindow(HUDWindow* window) {
  if (window != nullptr) stack.push_back(window);
}

void HUD::popWindow() {
  if (stack.empty()) return;
  HUDWindow* top = stack.back();
  stack.pop_back();
  delete top;
}

void HUD::clearWindows() {
  while (!stack.empty()) {
    HUDWindow* first = stack.front();
    stack.erase(stack.begin());
    delete first;
  }
}

void HUD::showMainMenu() { setState(7); }
void HUD::showEpisodeSelect() { setState(5); }
void HUD::showLevelSelect() { setState(6); }
void HUD::showShop(int32_t /*returnMode*/) { setState(8); }
void HUD::showProfiles() {
  setState(13);
  if (BrimMap* map = Game::getMap()) map->nameInputReturn.clear();
}
void HUD::showSplash() { setState(12); }
void HUD::showUnlockMessage(const std::vector<int32_t>& /*ids*/) {
  setState(11);
  if (BrimMap* map = Game::getMap()) map->speed = 0.0f;
}
void HUD::showMessage(const std::u16string& /*caption*/, const std::u16string& /*text*/, int32_t returnState) {
  setState(16);
  if (BrimMap* map = Game::getMap()) map->modalReturnState = returnState;
}
void HUD::showDialog(const std::u16string& /*caption*/, const std::u16string& /*text*/, int32_t dialogId) {
  setState(16);
  if (BrimMap* map = Game::getMap()) map->modalReturnState = dialogId;
}

void HUD::onTouchMove(int32_t x, int32_t y) {
  HUDWindow::onTouchMove(x, y);
  if (!stack.empty()) stack.back()->onTouchMove(x, y);
}
void HUD::onTouchUp(int32_t x, int32_t y) {
  if (!stack.empty()) stack.back()->onTouchUp(x, y);
}
void HUD::onTouchDown(int32_t x, int32_t y) {
  if (!stack.empty()) stack.back()->onTouchDown(x, y);
}

void HUD::onKeyDown(int32_t key) {
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->onKeyDown(key);
}
void HUD::onChar(int32_t character) {
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->onChar(character);
}
void HUD::onWheel(int32_t delta) {
  for (size_t i = 0; i < stack.size(); ++i) stack[i]->onWheel(delta);
}
