#pragma once

#include <functional>
#include <vector>

#include "corvex/app/WindowWin32.h"
#include "corvex/foundation/Math.h"
#include "corvex/foundation/Result.h"
#include "corvex/render/RenderState.h"

namespace framework {

// The result of one layout computation: where the window goes, what the renderer gets and
// whether frames go through a design-size offscreen target.
struct ScreenLayout {
  int windowX = 0;
  int windowY = 0;
  int windowWidth = 0;
  int windowHeight = 0;
  render::RenderInitParam render;
  bool tooLarge = false;
  bool offscreen = false;
  int targetWidth = 0;
  int targetHeight = 0;
  math::Matrix4 targetProjection{true};
  float targetScaleX = 1.0f;
  float targetScaleY = 1.0f;
  float targetOffsetX = 0.0f;
  float targetOffsetY = 0.0f;
};

struct FloatRect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
  bool operator==(const FloatRect&) const = default;
};

// What the layout decides for the application: window-to-design mapping, visible design
// rectangle, bars and the offscreen blit.
struct LayoutView {
  float inputScaleX = 1.0f;
  float inputScaleY = 1.0f;
  float inputOffsetX = 0.0f;
  float inputOffsetY = 0.0f;
  FloatRect view;
  bool barsShown = false;
  bool sideBars = false;
  FloatRect bars[2];
  float blitScaleX = 1.0f;
  float blitScaleY = 1.0f;
  float blitX = 0.0f;
  float blitY = 0.0f;
};

struct LayoutInput {
  unsigned designWidth = 1024;
  unsigned designHeight = 768;
  unsigned maxWidth = 1366;
  const std::vector<app::MonitorRecord>* monitors = nullptr;
  // Outer window size for a client size (the window frame).
  std::function<void(int, int, int*, int*)> frameSize;
  // The renderer's 2D projection for a drawn size.
  std::function<CXResultEnum(float, float, math::Matrix4&)> projection;
};

// The monitor whose record is flagged primary, else the first one; null for none.
const app::MonitorRecord* MonitorInUse(const std::vector<app::MonitorRecord>& monitors);

// Computes the layout for the requested mode. Fails (1, logged) with no monitor, a zero
// client size or a failing projection.
CXResultEnum ComputeScreenLayout(const LayoutInput& input, bool windowed, ScreenLayout* layout, LayoutView* view);

// True when a framed window of the maximum width by the design height does not fit the work
// area of the monitor in use.
bool IsWindowTooLarge(const LayoutInput& input);

}  // namespace framework
