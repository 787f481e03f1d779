/*
 * Works out where the window goes and how design coordinates map to its pixels. The monitor and
 * mode give a client size, whose aspect ratio is held between design width and maximum width by
 * adding bars. The drawn area then yields the visible design rectangle and input mapping, and its
 * height decides between an offscreen target and drawing directly with a scaled projection.
 */
#include "corvex/framework/ScreenLayout.h"

#include <numeric>

#include "corvex/foundation/Log.h"

namespace framework {
namespace {

struct Ratio {
  unsigned w;
  unsigned h;
};

Ratio Reduce(unsigned w, unsigned h) {
  unsigned g = std::gcd(w, h);
  if (g == 0) return {w, h};
  return {w / g, h / g};
}

float Fl(unsigned n) { return static_cast<float>(n); }

math::Matrix4 Translation(float x, float y) {
  math::Matrix4 m(true);
  m.SetTranslation(math::Point3(x, y, 0.0f));
  return m;
}

math::Matrix4 Scaling(float x, float y) {
  math::Matrix4 m(true);
  m.SetScale(math::Point3(x, y, 1.0f));
  return m;
}

}  // namespace

const app::MonitorRecord* MonitorInUse(const std::vector<app::MonitorRecord>& monitors) {
  for (const app::MonitorRecord& m : monitors)
    if (m.primary) return &m;
  return monitors.empty() ? nullptr : &monitors.front();
}

bool IsWindowTooLarge(const LayoutInput& input) {
  const app::MonitorRecord* monitor = input.monitors != nullptr ? MonitorInUse(*input.monitors) : nullptr;
  // Without a monitor or a frame measurement the fit cannot be checked, so the answer is too
  // large.
  if (monitor == nullptr || !input.frameSize) return true;
  int fw = 0;
  int fh = 0;
  input.frameSize(static_cast<int>(input.maxWidth), static_cast<int>(input.designHeight), &fw, &fh);
  return monitor->workHeight < fh || monitor->workWidth < fw;
}

CXResultEnum ComputeScreenLayout(const LayoutInput& input, bool windowed, ScreenLayout* layout, LayoutView* view) {
  *layout = ScreenLayout();
  *view = LayoutView();
  const app::MonitorRecord* monitor = input.monitors != nullptr ? MonitorInUse(*input.monitors) : nullptr;
  if (monitor == nullptr) {
    CX_LOG(u"Screen layout: no monitor was reported\n");
    return CX_FAIL;
  }
  const unsigned W = input.designWidth;
  const unsigned Hd = input.designHeight;
  const unsigned Wm = input.maxWidth;
  if (W == 0 || Hd == 0 || Wm == 0) {
    CX_LOG(u"Screen layout: the design size is empty\n");
    return CX_FAIL;
  }
  const Ratio A = Reduce(W, Hd);
  const Ratio B = Reduce(Wm, Hd);

  int clientW = 0;
  int clientH = 0;
  if (windowed) {
    clientW = static_cast<int>(Wm);
    clientH = static_cast<int>(Hd);
    int fw = clientW;
    int fh = clientH;
    if (input.frameSize) input.frameSize(clientW, clientH, &fw, &fh);
    if (fh > monitor->workHeight || fw > monitor->workWidth) {
      // Clearing windowed sends the computation into the full-screen branch below; tooLarge stays
      // set to tell the caller that the requested mode was not used.
      layout->tooLarge = true;
      windowed = false;
    } else {
      layout->windowWidth = fw;
      layout->windowHeight = fh;
      layout->windowX = monitor->workLeft + (monitor->workWidth - fw) / 2;
      layout->windowY = monitor->workTop + (monitor->workHeight - fh) / 2;
    }
  }
  if (!windowed) {
    clientW = monitor->width;
    clientH = monitor->height;
    layout->windowWidth = clientW;
    layout->windowHeight = clientH;
    layout->windowX = monitor->left;
    layout->windowY = monitor->top;
  }
  if (clientW <= 0 || clientH <= 0) {
    CX_LOG(u"Screen layout: refused a client area of %d x %d\n") << clientW << clientH;
    return CX_FAIL;
  }

  const unsigned cw = static_cast<unsigned>(clientW);
  const unsigned ch = static_cast<unsigned>(clientH);
  layout->render.windowed = windowed ? 1 : 0;
  layout->render.width = cw;
  layout->render.height = ch;
  const float E = Fl(cw);
  const float I = Fl(ch);
  const Ratio C = Reduce(cw, ch);

  // Narrower than the design ratio means bars above and below, wider than the maximum ratio means
  // side bars. With a 1024 x 768 design and maximum width 1366, a 1920 x 1080 client is neither
  // and is filled completely.
  const bool narrow = A.h * C.w / C.h < A.w || C.w < A.w * C.h / A.h;
  const bool wide = !narrow && (B.w * C.h / B.h < C.w || B.w < B.h * C.w / C.h);

  unsigned drawnW = cw;
  unsigned drawnH = ch;
  Ratio aspect = C;
  if (wide) {
    aspect = B;
    drawnH = ch;
    // For that design, 2560 x 1080 gives 683 * 1080 / 384 = 1920 drawn pixels and two bars of 320.
    drawnW = B.w * ch / B.h;
    view->barsShown = true;
    view->sideBars = true;
    float barW = (E - Fl(drawnW)) * 0.5f;
    view->bars[0] = {0.0f, 0.0f, barW, Fl(drawnH)};
    view->bars[1] = {E - barW, 0.0f, barW, Fl(drawnH)};
  } else if (narrow) {
    aspect = A;
    drawnW = cw;
    // A 1280 x 1024 client gives 3 * 1280 / 4 = 960 drawn rows and two bars of 32.
    drawnH = A.h * cw / A.w;
    view->barsShown = true;
    view->sideBars = false;
    float barH = (I - Fl(drawnH)) * 0.5f;
    view->bars[0] = {0.0f, 0.0f, Fl(cw), barH};
    view->bars[1] = {0.0f, I - barH, Fl(cw), barH};
  }

  // D is the visible width in design units. Beyond the design width it spills equally over both
  // sides, so F turns negative: at 16:9, D is 1365 and F is -170.5.
  const float D = Fl(aspect.w * Hd / aspect.h);
  view->view = {(Fl(W) - D) * 0.5f, 0.0f, D, Fl(Hd)};
  const float F = view->view.x;

  const float G = Fl(drawnW);
  const float H = Fl(drawnH);
  view->inputScaleX = D / G;
  view->inputScaleY = Fl(Hd) / H;
  // The offsets are in window pixels, to be added before scaling; hence F is divided by the scale.
  // The drawn area's left edge then maps to F.
  view->inputOffsetX = (G - E) * 0.5f + F / (D / G);
  view->inputOffsetY = (H - I) * 0.5f;

  // Only a picture taller than the design goes through the target, which is enlarged about the
  // window centre; the bars stay in window pixels.
  if (drawnH > Hd) {
    layout->offscreen = true;
    layout->render.orthographic = 1;
    layout->targetWidth = static_cast<int>(Hd * aspect.w / aspect.h);
    layout->targetHeight = static_cast<int>(Hd);
    math::Matrix4 projection(true);
    if (input.projection) {
      if (CXResultEnum r = input.projection(D, Fl(Hd), projection); r != CX_OK) return r;
    }
    layout->targetProjection = Translation(-F, 0.0f) * projection;
    layout->targetOffsetX = -F;
    layout->targetOffsetY = 0.0f;
    view->blitScaleX = G / D;
    view->blitScaleY = H / Fl(Hd);
    view->blitX = E * 0.5f;
    view->blitY = I * 0.5f;
  } else {
    layout->offscreen = false;
    layout->render.orthographic = 0;
    const float sx = G / D;
    const float sy = H / Fl(Hd);
    const float mx = (E - G) * 0.5f;
    const float my = (I - H) * 0.5f;
    math::Matrix4 projection(true);
    if (input.projection) {
      if (CXResultEnum r = input.projection(E, I, projection); r != CX_OK) return r;
    }
    // Factors apply left to right: shift the visible edge to zero, scale to pixels, move past the
    // bars, then project.
    layout->render.projection = Translation(-F, 0.0f) * Scaling(sx, sy) * Translation(mx, my) * projection;
    layout->render.screenScaleX = sx;
    layout->render.screenScaleY = sy;
    layout->render.screenOffsetX = mx / sx - F;
    layout->render.screenOffsetY = my / sy;
    if (view->barsShown) {
      for (FloatRect& bar : view->bars) {
        // Undoes that mapping, because the bars are now in design units. For a 1920 x 768 client,
        // mx is 277, sx 1 and F -171, so the left bar starts at -448 and ends at -171.
        bar.x = (bar.x - mx) / sx + F;
        bar.y = (bar.y - my) / sy;
        bar.w = bar.w / sx;
        bar.h = bar.h / sy;
      }
    }
  }
  return CX_OK;
}

}  // namespace framework
