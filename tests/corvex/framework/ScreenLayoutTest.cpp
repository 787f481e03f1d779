/*
 * Checks the layout computation on its own, without a window or a device: monitor records and two
 * small callbacks go in, a screen layout and a view come out. The full-screen table compares
 * sizes, bars and scales, then follows the corners of the drawn area through the input conversion
 * and the projection, so the two have to agree with each other. The remaining tests cover bar
 * conversion, window placement, refused input and the choice of monitor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "corvex/framework/ScreenLayout.h"

namespace {

using framework::ComputeScreenLayout;
using framework::FloatRect;
using framework::LayoutInput;
using framework::LayoutView;
using framework::ScreenLayout;

// A negative work size means the default: full width, and 40 lines less than the height.
// Monitor(1920, 1080) therefore has a work area of 1920 x 1040.
app::MonitorRecord Monitor(int w, int h, int workW = -1, int workH = -1) {
  app::MonitorRecord m;
  m.width = w;
  m.height = h;
  m.workWidth = workW < 0 ? w : workW;
  m.workHeight = workH < 0 ? h - 40 : workH;  // a task bar
  m.primary = true;
  return m;
}

// Keeps the pointer, so the vector has to outlive the input. No design size is set here, so the
// expected 1024 x 768 views rest on the defaults of LayoutInput.
LayoutInput Input(const std::vector<app::MonitorRecord>* monitors) {
  LayoutInput in;
  in.monitors = monitors;
  // A fixed window frame of 16 by 39 pixels, so outer sizes can be worked out by hand.
  in.frameSize = [](int cw, int ch, int* w, int* h) {
    *w = cw + 16;
    *h = ch + 39;
  };
  // The matrix content does not matter to these tests; the callback only has to succeed.
  in.projection = [](float, float, math::Matrix4& out) {
    out = math::Matrix4(true);
    return CX_OK;
  };
  return in;
}

// Says where bars go: none for kWithin, left and right for kWide, above and below for kNarrow.
enum Kind { kWithin, kWide, kNarrow };

struct Case {
  const char* name;
  int monitorW, monitorH;
  Kind kind;
  FloatRect view;
  bool offscreen;
  int targetW, targetH;
  float scaleX, scaleY;      // blit scale when offscreen, screen scale otherwise
  FloatRect firstBarPixels;  // before conversion; {} when no bars
};

TEST(ScreenLayout, FullScreenTable) {
  // Within the limits the view is 768 high and as wide as the monitor's shape gives: 1280 x 720
  // makes 768 * 1280 / 720 = 1365.33, cut to 1365, starting at (1024 - 1365) / 2 = -170.5. Wider
  // monitors stop at 1366: 2560 x 1080 draws 1920 pixels and leaves bars of 320. Narrower ones
  // stop at 4:3: 1280 x 1024 draws 960 lines and leaves bars of 32. The target is used when more
  // than 768 lines are drawn, so the 576 lines of the portrait row go direct.
  const Case cases[] = {
      {"1024x768", 1024, 768, kWithin, {0, 0, 1024, 768}, false, 0, 0, 1, 1, {}},
      {"1366x768", 1366, 768, kWithin, {-171, 0, 1366, 768}, false, 0, 0, 1, 1, {}},
      {"1280x720", 1280, 720, kWithin, {-170.5f, 0, 1365, 768}, false, 0, 0, 1280.0f / 1365.0f, 720.0f / 768.0f, {}},
      {"1920x1080",
       1920,
       1080,
       kWithin,
       {-170.5f, 0, 1365, 768},
       true,
       1365,
       768,
       1920.0f / 1365.0f,
       1080.0f / 768.0f,
       {}},
      {"1280x1024", 1280, 1024, kNarrow, {0, 0, 1024, 768}, true, 1024, 768, 1.25f, 1.25f, {0, 0, 1280, 32}},
      {"2560x1080",
       2560,
       1080,
       kWide,
       {-171, 0, 1366, 768},
       true,
       1366,
       768,
       1920.0f / 1366.0f,
       1080.0f / 768.0f,
       {0, 0, 320, 1080}},
      {"800x600", 800, 600, kWithin, {0, 0, 1024, 768}, false, 0, 0, 800.0f / 1024.0f, 600.0f / 768.0f, {}},
      {"portrait 768x1366", 768, 1366, kNarrow, {0, 0, 1024, 768}, false, 0, 0, 0.75f, 0.75f, {0, 0, 768, 395}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<app::MonitorRecord> monitors{Monitor(c.monitorW, c.monitorH)};
    ScreenLayout layout;
    LayoutView view;
    ASSERT_EQ(ComputeScreenLayout(Input(&monitors), false, &layout, &view), CX_OK);
    EXPECT_EQ(layout.render.width, static_cast<unsigned>(c.monitorW));
    EXPECT_EQ(layout.render.windowed, 0);
    EXPECT_EQ(view.barsShown, c.kind != kWithin);
    EXPECT_EQ(view.sideBars, c.kind == kWide);
    EXPECT_EQ(view.view, c.view);
    EXPECT_EQ(layout.offscreen, c.offscreen);
    if (c.offscreen) {
      EXPECT_EQ(layout.targetWidth, c.targetW);
      EXPECT_EQ(layout.targetHeight, c.targetH);
      EXPECT_FLOAT_EQ(view.blitScaleX, c.scaleX);
      EXPECT_FLOAT_EQ(view.blitScaleY, c.scaleY);
      EXPECT_FLOAT_EQ(view.blitX, c.monitorW * 0.5f);
      EXPECT_FLOAT_EQ(view.blitY, c.monitorH * 0.5f);
      EXPECT_EQ(layout.render.orthographic, 1);
      // Moves the view's left edge to the target's left edge: a view starting at -171 needs an
      // offset of 171.
      EXPECT_EQ(layout.targetOffsetX, -c.view.x);
      if (c.kind != kWithin) {
        EXPECT_EQ(view.bars[0], c.firstBarPixels);  // stays in pixels
      }
    } else {
      EXPECT_EQ(layout.render.orthographic, 0);
      EXPECT_FLOAT_EQ(layout.render.screenScaleX, c.scaleX);
      EXPECT_FLOAT_EQ(layout.render.screenScaleY, c.scaleY);
    }
    // The drawn area's corners map onto the view's corners through the input conversion.
    float drawnW = c.kind == kWide ? c.firstBarPixels.h * 683.0f / 384.0f : c.monitorW;
    // Whole pixels only: 1080 * 683 / 384 = 1920.94 becomes 1920.
    drawnW = std::floor(drawnW);
    float drawnH = c.kind == kNarrow ? std::floor(3.0f * c.monitorW / 4.0f) : c.monitorH;
    float left = (c.monitorW - drawnW) * 0.5f;
    float top = (c.monitorH - drawnH) * 0.5f;
    // The offset is added in screen pixels before scaling, so changing one without the other
    // shifts the pointer. At 2560 x 1080 the left drawn pixel 320 has to come out as -171.
    auto mapX = [&](float x) { return (x + view.inputOffsetX) * view.inputScaleX; };
    auto mapY = [&](float y) { return (y + view.inputOffsetY) * view.inputScaleY; };
    EXPECT_NEAR(mapX(left), c.view.x, 1e-3);
    EXPECT_NEAR(mapX(left + drawnW), c.view.x + c.view.w, 1e-3);
    EXPECT_NEAR(mapY(top), 0.0f, 1e-3);
    EXPECT_NEAR(mapY(top + drawnH), 768.0f, 1e-3);
    // The view's corners land on the drawn area's pixels (direct) or on the target's corners.
    auto project = [](const math::Matrix4& m, float x, float y) {
      // Points are row vectors, so the translation sits in elements 12 and 13.
      return std::pair<float, float>{x * m.m[0] + y * m.m[4] + m.m[12], x * m.m[1] + y * m.m[5] + m.m[13]};
    };
    // Offscreen drawing is checked against the target's corners, which start at 0, 0 and have the
    // view's size. Direct drawing is checked against screen pixels.
    const math::Matrix4& m = c.offscreen ? layout.targetProjection : layout.render.projection;
    const float x0 = c.offscreen ? 0.0f : left;
    const float y0 = c.offscreen ? 0.0f : top;
    const float x1 = c.offscreen ? c.view.w : left + drawnW;
    const float y1 = c.offscreen ? 768.0f : top + drawnH;
    EXPECT_NEAR(project(m, c.view.x, 0.0f).first, x0, 1e-3);
    EXPECT_NEAR(project(m, c.view.x, 0.0f).second, y0, 1e-3);
    EXPECT_NEAR(project(m, c.view.x + c.view.w, 768.0f).first, x1, 1e-3);
    EXPECT_NEAR(project(m, c.view.x + c.view.w, 768.0f).second, y1, 1e-3);
  }
}

// Without a target the bars are drawn through the same projection as the scene, so they have to be
// in design units.
TEST(ScreenLayout, NarrowDirectDrawingConvertsBarsToDesignCoordinates) {
  std::vector<app::MonitorRecord> monitors{Monitor(768, 1366)};
  ScreenLayout layout;
  LayoutView view;
  ASSERT_EQ(ComputeScreenLayout(Input(&monitors), false, &layout, &view), CX_OK);
  // 768 wide: drawn 768 x 576, bars of 395 px; in design units they lie above and below.
  EXPECT_FLOAT_EQ(view.bars[0].w, 1024.0f);
  // The scale is 0.75, so 395 pixels become about 526.7 units, lying from -526.7 up to 0.
  EXPECT_FLOAT_EQ(view.bars[0].y + view.bars[0].h, 0.0f);
  EXPECT_FLOAT_EQ(view.bars[1].y, 768.0f);
}

TEST(ScreenLayout, WindowCentredInWorkAreaOrFullScreenWhenTooLarge) {
  std::vector<app::MonitorRecord> monitors{Monitor(1920, 1080)};
  // A work area that does not start at 0, so a position that ignores its origin would be caught.
  monitors[0].workLeft = 10;
  monitors[0].workTop = 5;
  ScreenLayout layout;
  LayoutView view;
  ASSERT_EQ(ComputeScreenLayout(Input(&monitors), true, &layout, &view), CX_OK);
  EXPECT_FALSE(layout.tooLarge);
  EXPECT_EQ(layout.render.windowed, 1);
  EXPECT_EQ(layout.render.width, 1366u);
  EXPECT_EQ(layout.render.height, 768u);
  // 1366 + 16 for the width, and 768 + 39 for the height below.
  EXPECT_EQ(layout.windowWidth, 1382);
  EXPECT_EQ(layout.windowHeight, 807);
  // 10 + 269 = 279. The vertical position is 5 + 116 = 121, with the odd pixel of 233 / 2 dropped.
  EXPECT_EQ(layout.windowX, 10 + (1920 - 1382) / 2);
  EXPECT_EQ(layout.windowY, 5 + (1040 - 807) / 2);
  EXPECT_EQ(view.view, (FloatRect{-171, 0, 1366, 768}));

  std::vector<app::MonitorRecord> small{Monitor(1366, 768)};
  // The framed window would need 1382 x 807, more than this monitor offers.
  EXPECT_TRUE(framework::IsWindowTooLarge(Input(&small)));
  // Reuses the filled structures, so the values of the windowed result have to be overwritten.
  ASSERT_EQ(ComputeScreenLayout(Input(&small), true, &layout, &view), CX_OK);
  EXPECT_TRUE(layout.tooLarge);
  EXPECT_EQ(layout.render.windowed, 0);
  // The window now covers the whole monitor, with no frame added.
  EXPECT_EQ(layout.windowWidth, 1366);
}

TEST(ScreenLayout, RefusesMissingMonitorAndEmptyClient) {
  std::vector<app::MonitorRecord> none;
  ScreenLayout layout;
  LayoutView view;
  EXPECT_EQ(ComputeScreenLayout(Input(&none), false, &layout, &view), CX_FAIL);
  // A width of zero has to be refused rather than end in a division or an empty view.
  std::vector<app::MonitorRecord> zero{Monitor(0, 768)};
  EXPECT_EQ(ComputeScreenLayout(Input(&zero), false, &layout, &view), CX_FAIL);
  // The primary flag picks the monitor, else the first record.
  std::vector<app::MonitorRecord> two{Monitor(800, 600), Monitor(1024, 768)};
  two[0].primary = false;
  // The result points into the vector, so it is valid only while the vector is unchanged. The
  // flagged second record wins over the first.
  EXPECT_EQ(framework::MonitorInUse(two), &two[1]);
  two[1].primary = false;
  EXPECT_EQ(framework::MonitorInUse(two), &two[0]);
}

}  // namespace
