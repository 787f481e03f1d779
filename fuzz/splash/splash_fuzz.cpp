// Arbitrary bytes as logo/logo.ini: its logos played out, and skipped one press at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/screens/BrimSplashScreens.h"

namespace {

void Fill(BrimSplashScreens& window, const std::vector<std::u16string>& paths) {
  // No renderer here: every logo is one without a picture, as a missing file gives.
  for (size_t i = 0; i < paths.size(); ++i) window.logos.push_back(new SplashLogo(nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::u16string> paths = parseSplashList(std::string(reinterpret_cast<const char*>(data), size));
  for (const std::u16string& path : paths) {
    if (path.compare(0, 5, u"logo/") != 0) __builtin_trap();
  }
  BrimSplashScreens played;
  Fill(played, paths);
  for (int frame = 0; frame < 1000000 && played.alive != 0; ++frame) played.update(0.6f);
  if (played.alive != 0) __builtin_trap();
  BrimSplashScreens skipped;
  Fill(skipped, paths);
  for (size_t i = 0; i < skipped.logos.size(); ++i) skipped.click(0, 0);
  skipped.update(0.016f);
  return 0;
}
