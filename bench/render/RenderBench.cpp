// One frame of 10,000 textured sprites from one atlas, recorded and replayed, on the
// recording device and on OpenGL (headless unless SDL_VIDEODRIVER says otherwise).
// Reports frames per second and the draw calls each replay made.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/Render/Buffer.h"
#include "Core/Render/DX9/RenderDX9.h"
#include "Core/Render/Shader.h"
#include "Core/Render/Texture.h"
#include "platform/d3d9/RecordingDevice.h"

namespace {

using namespace render;

constexpr int kSprites = 10000;
constexpr uint32_t kWidth = 1024, kHeight = 768;

struct Scene {
  std::unique_ptr<RenderDX9> render;
  d3d9::RecordingDirect3D* recording = nullptr;
  Texture* atlas = nullptr;
  bool ok = false;

  explicit Scene(bool gl) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!gl) {
      recording = new d3d9::RecordingDirect3D();
      recording->Install();
    }
    render = std::make_unique<RenderDX9>();
    RenderInitParam p;
    p.width = kWidth;
    p.height = kHeight;
    if (render->InitRender(nullptr, p) != CX_OK) return;
    if (render->CreateTexture(&atlas) != CX_OK) return;
    auto fill = [](void*, int32_t pitch, void* bits) {
      for (int y = 0; y < 256; ++y) std::memset(static_cast<uint8_t*>(bits) + y * pitch, y, 256 * 4);
      return CX_OK;
    };
    ok = atlas->CreateFromPixels(256, 256, TF_A8R8G8B8, fill, nullptr) == CX_OK;
  }
  ~Scene() {
    delete atlas;
    render.reset();
    if (recording) {
      d3d9::RecordingDirect3D::Uninstall();
      recording->Release();
    }
  }

  // Returns false when any step fails.
  bool Frame(int changeEvery) {
    if (!render->PrepareFrame() || render->BeginScene() != CX_OK) return false;
    GraphicsState screen;
    render->SetTargetState(screen);
    if (render->Clear(CLEAR_TARGET, math::Point4(0, 0, 0, 1), 1.0f, 0) != CX_OK) return false;
    ShaderTextured* shader = render->GetTexturedMultShader();
    shader->SetProjection(render->GetProjection());
    shader->SetTexture(atlas);
    GraphicsState state;
    state.shader = shader->GetImpl();
    state.blendMode = BLEND_ALPHA;
    auto* vcache = render->GetVertexCacheOf<SVertex2D>();
    auto* icache = render->GetIndexCache();
    for (int i = 0; i < kSprites; ++i) {
      SVertex2D* v = nullptr;
      unsigned short* idx = nullptr;
      VertexCache<SVertex2D>::Allocation va;
      IndexCache::Allocation ia;
      if (vcache->Request(4, &v, &va) != CX_OK || icache->Request(6, &idx, &ia) != CX_OK) return false;
      const float x = static_cast<float>((i * 16) % kWidth) - 0.5f, y = static_cast<float>((i / 64) % 48 * 16) - 0.5f;
      const float u = static_cast<float>(i % 16) / 16.0f, w = 1.0f / 16.0f;
      v[0] = SVertex2D{x, y, 0, 1, 0xFFFFFFFFu, 0xFF, u, 0};
      v[1] = SVertex2D{x + 16, y, 0, 1, 0xFFFFFFFFu, 0xFF, u + w, 0};
      v[2] = SVertex2D{x + 16, y + 16, 0, 1, 0xFFFFFFFFu, 0xFF, u + w, w};
      v[3] = SVertex2D{x, y + 16, 0, 1, 0xFFFFFFFFu, 0xFF, u, w};
      const unsigned short a = static_cast<unsigned short>(va.first);
      const unsigned short q[6] = {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2), a,
                                   static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 3)};
      std::memcpy(idx, q, sizeof q);
      bool force = false;
      if (state.vertexBuffer != va.buffer->GetImpl() || state.indexBuffer != ia.buffer->GetImpl()) {
        state.vertexBuffer = va.buffer->GetImpl();
        state.indexBuffer = ia.buffer->GetImpl();
        force = true;
      }
      if (changeEvery > 0 && i % changeEvery == 0) {
        state.blendMode = state.blendMode == BLEND_ALPHA ? BLEND_ADDITIVE : BLEND_ALPHA;
        force = true;
      }
      if (render->SetState(&state, force ? 1 : 0) != CX_OK) return false;
      if (render->DrawIndexedPrimitive(PT_TRIANGLELIST, ia.first, 2, va.first, 4) != CX_OK) return false;
    }
    return render->EndScene() == CX_OK && render->Present() == CX_OK && render->ExecuteCommands() == CX_OK;
  }
};

void Run(benchmark::State& st, bool gl, int changeEvery) {
  Scene scene(gl);
  if (!scene.ok) {
    st.SkipWithError("renderer could not start");
    return;
  }
  for (auto _ : st) {
    if (!scene.Frame(changeEvery)) {
      st.SkipWithError("frame failed");
      return;
    }
    if (scene.recording) scene.recording->Clear();
  }
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["draws/frame"] = scene.render->GetLastDrawCalls();
  st.counters["sprites"] = kSprites;
}

void BM_Recording_OneState(benchmark::State& st) { Run(st, false, 0); }
void BM_Recording_ChangeEvery100(benchmark::State& st) { Run(st, false, 100); }
void BM_OpenGL_OneState(benchmark::State& st) { Run(st, true, 0); }
void BM_OpenGL_ChangeEvery100(benchmark::State& st) { Run(st, true, 100); }

BENCHMARK(BM_Recording_OneState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recording_ChangeEvery100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGL_OneState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGL_ChangeEvery100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
