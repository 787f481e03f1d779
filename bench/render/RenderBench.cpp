// One frame of 10,000 textured sprites from one atlas, recorded and replayed, on the
// recording device and on OpenGL (headless unless SDL_VIDEODRIVER says otherwise).
// Reports frames per second and the draw calls each replay made.
//
// With a display (DISPLAY set; run_frame_bench.sh starts Xvfb when there is none) three more
// cases present every frame to a window: the renderer fed through its caches as above, the
// renderer fed as the game feeds it (a drawing context, one image part per sprite), and a
// minimal hand-written OpenGL loop drawing the same quads from the same atlas with the same
// blending (one buffer upload, one draw, the simplest shader), the floor of this stack. Their
// wall times compare the whole frame; their CPU times (this thread only) compare what the
// main thread spends on recording and submitting.
//   bench/render/run_frame_bench.sh prints both figures as ratios.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Core/App/Window.h"
#include "Core/Render/Buffer.h"
#include "Core/Render/DX9/RenderDX9.h"
#include "Core/Render/Graphics.h"
#include "Core/Render/Shader.h"
#include "Core/Render/Texture.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/win32/Heap.h"
#include "platform/win32/Window.h"

namespace {

using namespace render;

constexpr int kSprites = 10000;
constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr int kAtlas = 256;

bool HasDisplay() { return std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0'; }

void ChooseVideoDriver() { setenv("SDL_VIDEODRIVER", HasDisplay() ? "x11" : "offscreen", 0); }

// The atlas: row y holds the colour and alpha y.
void FillAtlas(uint8_t* bits, int32_t pitch) {
  for (int y = 0; y < kAtlas; ++y) std::memset(bits + y * pitch, y, kAtlas * 4);
}

// Sprite i: a 16x16 quad on a 64x48 grid, its texels from one of 16 columns of the atlas.
void SpriteQuad(int i, SVertex2D v[4]) {
  const float x = static_cast<float>((i * 16) % kWidth) - 0.5f, y = static_cast<float>((i / 64) % 48 * 16) - 0.5f;
  const float u = static_cast<float>(i % 16) / 16.0f, w = 1.0f / 16.0f;
  v[0] = SVertex2D{x, y, 0, 1, 0xFFFFFFFFu, 0xFF, u, 0};
  v[1] = SVertex2D{x + 16, y, 0, 1, 0xFFFFFFFFu, 0xFF, u + w, 0};
  v[2] = SVertex2D{x + 16, y + 16, 0, 1, 0xFFFFFFFFu, 0xFF, u + w, w};
  v[3] = SVertex2D{x, y + 16, 0, 1, 0xFFFFFFFFu, 0xFF, u, w};
}

// A shown top-level window of the window layer, for the renderer to present to.
class BenchWindow : public app::Window {
 public:
  BenchWindow() : app::Window(nullptr, false, false, false) {
    win32::WNDCLASSEXW wc;
    wc.lpfnWndProc = win32::DefWindowProcW;
    wc.lpszClassName = u"RenderBenchWindow";
    win32::RegisterClassExW(&wc);
    mHandle = win32::CreateWindowExW(0, wc.lpszClassName, u"bench", win32::WS_POPUP, 0, 0, kWidth, kHeight, nullptr,
                                     nullptr, nullptr, nullptr);
    if (mHandle) win32::ShowWindow(mHandle, win32::SW_SHOW);
  }
  ~BenchWindow() override {
    if (mHandle) win32::DestroyWindow(mHandle);
    mHandle = nullptr;
  }
};

struct Scene {
  std::unique_ptr<BenchWindow> window;
  std::unique_ptr<RenderDX9> render;
  d3d9::RecordingDirect3D* recording = nullptr;
  Texture* atlas = nullptr;
  Image atlasImage;
  bool ok = false;

  Scene(bool gl, bool present) {
    ChooseVideoDriver();
    if (!gl) {
      recording = new d3d9::RecordingDirect3D();
      recording->Install();
    }
    if (present) {
      window = std::make_unique<BenchWindow>();
      if (window->GetHandle() == nullptr) return;
    }
    render = std::make_unique<RenderDX9>();
    RenderInitParam p;
    p.width = kWidth;
    p.height = kHeight;
    if (render->InitRender(window.get(), p) != CX_OK) return;
    if (render->CreateTexture(&atlas) != CX_OK) return;
    auto fill = [](void*, int32_t pitch, void* bits) {
      FillAtlas(static_cast<uint8_t*>(bits), pitch);
      return CX_OK;
    };
    ok = atlas->CreateFromPixels(kAtlas, kAtlas, TF_A8R8G8B8, fill, nullptr) == CX_OK;
    atlasImage.SetTextureRegion(atlas, kAtlas, kAtlas, AtlasRect());
  }
  ~Scene() {
    delete atlas;
    render.reset();
    window.reset();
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
      SpriteQuad(i, v);
      const unsigned short a = static_cast<unsigned short>(va.first);
      const unsigned short q[6] = {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                                   a, static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 3)};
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

  // The same sprites as the game draws images: a 16 x 16 part of the atlas image each, moved
  // into place, through the drawing context.
  bool GameFrame() {
    if (!render->PrepareFrame() || render->BeginScene() != CX_OK) return false;
    {
      Graphics g(render.get());
      const math::Point4 black(0, 0, 0, 1);
      if (g.Clear(CLEAR_TARGET, &black, 1.0f, 0) != CX_OK || g.SetBlendMode(BLEND_ALPHA) != CX_OK) return false;
      for (int i = 0; i < kSprites; ++i) {
        const float x = static_cast<float>((i * 16) % kWidth), y = static_cast<float>((i / 64) % 48 * 16);
        g.DrawImagePart(&atlasImage, math::Rect(static_cast<float>(i % 16 * 16), 0, 16, 16)).Translate(x, y);
      }
    }
    return render->EndScene() == CX_OK && render->Present() == CX_OK && render->ExecuteCommands() == CX_OK;
  }
};

void Run(benchmark::State& st, bool gl, int changeEvery, bool present = false, bool game = false) {
  if (present && !HasDisplay()) {
    st.SkipWithError("no display (run_frame_bench.sh starts Xvfb)");
    return;
  }
  Scene scene(gl, present);
  if (!scene.ok) {
    st.SkipWithError("renderer could not start");
    return;
  }
  for (auto _ : st) {
    if (!(game ? scene.GameFrame() : scene.Frame(changeEvery))) {
      st.SkipWithError("frame failed");
      return;
    }
    if (scene.recording) scene.recording->Clear();
  }
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["draws/frame"] = scene.render->GetLastDrawCalls();
  st.counters["sprites"] = kSprites;
}

// The floor: the same frame written straight against OpenGL 4.1 core, drawn into the window.
class Baseline {
 public:
  bool Start() {
    ChooseVideoDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    window_ = SDL_CreateWindow("baseline", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (window_ == nullptr) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) return false;
    SDL_GL_MakeCurrent(window_, context_);
    SDL_GL_SetSwapInterval(0);

    static const char* const kVertex = R"(#version 410
uniform vec2 scale;
layout(location = 0) in vec2 pos;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 uv;
out vec4 vColor;
out vec2 vUv;
void main() {
  gl_Position = vec4(pos * scale + vec2(-1.0, 1.0), 0.0, 1.0);
  vColor = color;
  vUv = uv;
})";
    static const char* const kFragment = R"(#version 410
uniform sampler2D atlas;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = texture(atlas, vUv) * vColor; })";
    program_ = glCreateProgram();
    for (auto [stage, text] : {std::pair{GL_VERTEX_SHADER, kVertex}, std::pair{GL_FRAGMENT_SHADER, kFragment}}) {
      GLuint s = glCreateShader(stage);
      glShaderSource(s, 1, &text, nullptr);
      glCompileShader(s);
      glAttachShader(program_, s);
      glDeleteShader(s);
    }
    glLinkProgram(program_);
    GLint linked = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    glUseProgram(program_);
    // Pixel centres as the renderer has them: x from the left, y from the top.
    glUniform2f(glGetUniformLocation(program_, "scale"), 2.0f / kWidth, -2.0f / kHeight);
    glUniform1i(glGetUniformLocation(program_, "atlas"), 0);

    std::vector<uint8_t> texels(size_t(kAtlas) * kAtlas * 4);
    FillAtlas(texels.data(), kAtlas * 4);
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlas, kAtlas, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());

    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(SVertex2D) * 4 * kSprites, nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex2D), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertex2D), reinterpret_cast<void*>(16));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex2D), reinterpret_cast<void*>(24));
    std::vector<uint32_t> indices;
    indices.reserve(6 * kSprites);
    for (uint32_t q = 0; q < kSprites; ++q)
      for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(4 * q + k);
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    vertices_.resize(size_t(4) * kSprites);
    return glGetError() == GL_NO_ERROR;
  }

  void Frame() {
    for (int i = 0; i < kSprites; ++i) SpriteQuad(i, &vertices_[size_t(4) * i]);
    glClear(GL_COLOR_BUFFER_BIT);
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices_.size() * sizeof(SVertex2D)), vertices_.data());
    glDrawElements(GL_TRIANGLES, 6 * kSprites, GL_UNSIGNED_INT, nullptr);
    SDL_GL_SwapWindow(window_);
  }

  ~Baseline() {
    if (context_) {
      glDeleteBuffers(1, &vbo_);
      glDeleteBuffers(1, &ibo_);
      glDeleteVertexArrays(1, &vao_);
      glDeleteTextures(1, &texture_);
      glDeleteProgram(program_);
      SDL_GL_MakeCurrent(nullptr, nullptr);
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLuint program_ = 0, texture_ = 0, vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::vector<SVertex2D> vertices_;
};

void BM_Recording_OneState(benchmark::State& st) { Run(st, false, 0); }
void BM_Recording_ChangeEvery100(benchmark::State& st) { Run(st, false, 100); }
void BM_OpenGL_OneState(benchmark::State& st) { Run(st, true, 0); }
void BM_OpenGL_ChangeEvery100(benchmark::State& st) { Run(st, true, 100); }
void BM_OpenGL_Present(benchmark::State& st) { Run(st, true, 0, true); }
void BM_OpenGL_GamePresent(benchmark::State& st) { Run(st, true, 0, true, true); }

void BM_GLBaseline_Present(benchmark::State& st) {
  if (!HasDisplay()) {
    st.SkipWithError("no display (run_frame_bench.sh starts Xvfb)");
    return;
  }
  Baseline baseline;
  if (!baseline.Start()) {
    st.SkipWithError("OpenGL 4.1 could not start");
    return;
  }
  for (auto _ : st) baseline.Frame();
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["sprites"] = kSprites;
}

BENCHMARK(BM_Recording_OneState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recording_ChangeEvery100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGL_OneState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGL_ChangeEvery100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGL_Present)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGL_GamePresent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLBaseline_Present)->Unit(benchmark::kMillisecond);

}  // namespace

// The heap is tuned as the game tunes it at start; --default_heap leaves it as the C library
// has it, to see what the tuning is worth.
int main(int argc, char** argv) {
  bool tuneHeap = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--default_heap") == 0) {
      tuneHeap = false;
      for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
      --argc;
      break;
    }
  }
  if (tuneHeap) win32::KeepFreedMemoryForReuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
