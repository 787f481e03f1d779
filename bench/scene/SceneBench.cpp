// Mouse routing and the layer walk of a screen with a grid of buttons: a static tree costs
// one bounds walk without box arithmetic per event, and the hit traversal prunes by bounds.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "corvex/scene/Button.h"
#include "corvex/scene/FrameManager.h"

namespace {

class GridButton : public widget::Button {
 public:
  GridButton(float x, float y) {
    auto* l = new layer::RectHitLayer();
    l->SetRect(0, 0, 30, 20);
    l->SetPosition(x, y, 0.0f);
    SetLayer(l, true, false);
    mMediator.Attach(this, false);
    l->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(&mMediator));
  }
  widget::ButtonMediator mMediator;
};

class Screen : public widget::BaseBoard {
 public:
  explicit Screen(int columns, int rows) {
    SetHitRect(0, 0, 1024, 768);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c) AddChild(new GridButton(c * 34.0f, r * 24.0f), nullptr);
  }
  ~Screen() override { Clear(true, true); }
};

void RouteMoves(benchmark::State& state) {
  widget::FrameManager manager;
  Screen screen(static_cast<int>(state.range(0)), 25);
  manager.AddFrame(&screen, false, true, false);
  input::MousePoint p;
  int i = 0;
  for (auto _ : state) {
    p.x = static_cast<float>((i * 37) % 1000);
    p.y = static_cast<float>((i * 53) % 700);
    ++i;
    benchmark::DoNotOptimize(manager.OnMouseMove(p));
  }
  manager.RemoveAllFrames(false, false);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RouteMoves)->Arg(4)->Arg(20);

void DrawWalk(benchmark::State& state) {
  widget::FrameManager manager;
  Screen screen(20, 25);
  manager.AddFrame(&screen, false, true, false);
  for (auto _ : state) benchmark::DoNotOptimize(manager.Draw(nullptr));
  manager.RemoveAllFrames(false, false);
}
BENCHMARK(DrawWalk);

}  // namespace

BENCHMARK_MAIN();
