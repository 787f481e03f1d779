#pragma once

#include <string>

#include "corvex/scene/Widget.h"

namespace gui {

// The screen of "--pack": builds one pack per mount of the file manager when it is
// initialised, then stays empty until the window closes.
class PackScreen : public widget::BaseBoard {
 public:
  explicit PackScreen(std::u16string argument) : mArgument(std::move(argument)) {}
  ~PackScreen() override = default;

  CXResultEnum Init(float x, float y, float width, float height) override;

 private:
  std::u16string mArgument;  // kept as given; the mounts say what to build
};

}  // namespace gui
