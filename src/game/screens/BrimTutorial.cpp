#include "game/screens/BrimTutorial.h"

namespace {
BrimTutorial* gTutorial = nullptr;
}  // namespace

BrimTutorial* BrimTutorial::Instance() {
  if (gTutorial == nullptr) gTutorial = new BrimTutorial();
  return gTutorial;
}

bool BrimTutorial::Exists() { return gTutorial != nullptr; }

void BrimTutorial::Destroy() {
  delete gTutorial;
  gTutorial = nullptr;
}
