#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/HUDWindow.h"

namespace render {
class Image;
}

// One start-up logo: it fades in from black, stands, and fades out to black.
class SplashLogo {
 public:
  explicit SplashLogo(render::Image* logo) : image(logo) {}
  ~SplashLogo();
  SplashLogo(const SplashLogo&) = delete;
  SplashLogo& operator=(const SplashLogo&) = delete;

  void update(float dt);
  void draw(render::Graphics* graphics, float centreX, float centreY);
  // Alpha of the black veil over the logo; 0 while it stands or is done.
  float veilAlpha() const;

  render::Image* image = nullptr;  // owned; null when the picture did not load
  static constexpr int32_t kFadingIn = 0;
  static constexpr int32_t kStanding = 1;
  static constexpr int32_t kFadingOut = 2;
  static constexpr int32_t kDone = 3;
  int32_t phase = kFadingIn;
  float timer = 0.0f;  // seconds in the current phase
};

// The image paths that a logo list names, in file order ("label;name,name" per line).
std::vector<std::u16string> parseSplashList(const std::string& text);

// The logos of "logo/logo.ini" one after the other, then the main menu. A press skips the
// logo on screen. Only logos whose picture loads are shown, of the list's first kMostLogos
// names, so the main menu comes within 2.5 s a logo whatever the list holds.
class BrimSplashScreens : public HUDWindow {
 public:
  static constexpr size_t kMostLogos = 8;

  BrimSplashScreens();
  ~BrimSplashScreens() override;

  void draw(render::Graphics* graphics) override;
  void update(float dt) override;
  // Played out: the main menu follows.
  void onClose() override;
  // Skips the logo on screen; "done" once the last one is skipped (the caller pops the
  // window and opens the main menu itself).
  std::u16string click(int32_t x, int32_t y) override;

  void deleteSplashLogos();

  std::vector<SplashLogo*> logos;  // owned, file order
  int32_t current = 0;             // the logo on screen
};
