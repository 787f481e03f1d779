#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The tutorial driven by named game events. For now it only records what it is sent, so that
// the world's events can be followed until the tutorial's steps arrive.
class BrimTutorial {
 public:
  // Created on first use.
  static BrimTutorial* Instance();
  // Whether it has been created (the map's teardown hides it only then).
  static bool Exists();
  static void Destroy();

  void onEvent(const std::u16string& name) { events.push_back(name); }
  void update(float dt) { time += dt; }
  void onTouchMove(int32_t x, int32_t y) {
    pointerX = x;
    pointerY = y;
  }
  void rewindSteps() { ++rewinds; }
  // The release reaches the skip button first.
  void onTouchUp(int32_t /*x*/, int32_t /*y*/) {}
  // The pause menu hides the step's texts and skip button, and shows them again.
  void suspend() { suspended = true; }
  void resume() { suspended = false; }
  void hide() { hidden = true; }
  // Off for the profile (the player skipped it).
  void disable() { disabled = true; }

  std::vector<std::u16string> events;
  float time = 0.0f;
  int32_t pointerX = 0;
  int32_t pointerY = 0;
  int32_t rewinds = 0;
  bool hidden = false;
  bool disabled = false;
  bool suspended = false;
  uint8_t visible = 1;  // its skip button reacts only while set
};
