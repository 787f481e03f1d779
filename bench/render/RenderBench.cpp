// Frames of textured sprites from one atlas, recorded and replayed, on the recording device
// and on OpenGL (headless unless SDL_VIDEODRIVER says otherwise). Reports frames per second
// and the draw calls each replay made.
//
// The scene is the one the peer programs draw: N 16 x 16 sprites at random whole-pixel
// positions of a 1024 x 768 window (the same positions every run), each one of the 256
// tiles of one 256 x 256 atlas, alpha blended. With a display (DISPLAY set;
// run_frame_bench.sh starts Xvfb when there is none) three cases present every frame to a
// window, for 1, 10,000 and 40,000 sprites: the renderer fed through its caches, the
// renderer fed as the game feeds it (a drawing context, one image part per sprite), and the
// floor, a minimal OpenGL loop drawing the scene as a vertex-array program of a 2D library
// does: the vertices made once, uploaded whole every frame into one buffer, one draw of
// quads, the simplest shader, the library's default filtering (nearest) and blend, into a
// window framebuffer of colour only. The renderer filters linearly, as its device's default
// sampler states say, unless its caller marks the sprites as lying texel for pixel on whole
// pixels, as the cache path does (--cache_filtered leaves them unmarked);
// --floor_filter=linear makes the floor filter, to tell that cost apart. --floor_triangles
// draws the floor as indexed triangles in a core context instead, --floor_pieces (with it) in
// pieces of 12 pairs, --floor_discard with the renderer's discard that never happens in its
// fragment shader. Each presenting case also counts the
// processor time of the whole process a frame (process_ms: the rasteriser's threads too),
// which a busy machine disturbs less than the clock.
//   bench/render/run_frame_bench.sh prints the ratios; bench/render/compare_sfml.sh sets
// them beside SFML and prints the frame goals. BM_GLBaseline_QuadPixels counts the pixels
// that drawing the renderer's triangle pairs as quads would change.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "corvex/app/Window.h"
#include "corvex/render/Buffer.h"
#include "corvex/render/Graphics.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"
#include "platform/headless/RecordingDevice.h"
#include "platform/win32/Heap.h"
#include "platform/win32/Window.h"

namespace {

using namespace render;

constexpr int kSprites = 10000;
constexpr int kMostSprites = 40000;
constexpr uint32_t kWidth = 1024, kHeight = 768;
constexpr int kAtlas = 256, kTile = 16;

// Processor time of the whole process (the rasteriser's threads included), in ms.
double ProcessMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

bool HasDisplay() { return std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0'; }

void ChooseVideoDriver() { setenv("SDL_VIDEODRIVER", HasDisplay() ? "x11" : "offscreen", 0); }

// The atlas: row y has alpha y, so the 16 rows of tiles run from clear to opaque. Its colours
// vary, as a sprite sheet's do: a grey picture would be held in two channels by the device
// and so be cheaper to sample than the peers' four.
void FillAtlas(uint8_t* bits, int32_t pitch) {
  for (int y = 0; y < kAtlas; ++y) {
    uint8_t* row = bits + y * pitch;
    for (int x = 0; x < kAtlas; ++x) {
      row[x * 4 + 0] = static_cast<uint8_t>(x);
      row[x * 4 + 1] = static_cast<uint8_t>(y);
      row[x * 4 + 2] = static_cast<uint8_t>(255 - x);
      row[x * 4 + 3] = static_cast<uint8_t>(y);
    }
  }
}

// Sprite i: its top-left pixel and the top-left texel of its tile, drawn from a fixed
// generator so that every case and every run draws the same picture.
struct Placement {
  int x, y, u, v;
};
const std::vector<Placement>& Placements() {
  static const std::vector<Placement> placements = [] {
    std::vector<Placement> out(kMostSprites);
    uint32_t state = 12345;
    auto next = [&state](uint32_t n) {
      state = state * 1664525u + 1013904223u;
      return static_cast<int>((state >> 8) % n);
    };
    for (Placement& p : out) {
      p.x = next(kWidth - kTile + 1);
      p.y = next(kHeight - kTile + 1);
      p.u = next(kAtlas / kTile) * kTile;
      p.v = next(kAtlas / kTile) * kTile;
    }
    return out;
  }();
  return placements;
}

// The renderer's vertices of sprite i, in the original's pixel convention (pixel centres
// half a pixel in from the edges, so a quad's edges lie at -0.5).
void SpriteQuad(int i, SVertex2D v[4]) {
  const Placement& p = Placements()[size_t(i)];
  const float x = static_cast<float>(p.x) - 0.5f, y = static_cast<float>(p.y) - 0.5f;
  const float u0 = static_cast<float>(p.u) / kAtlas, v0 = static_cast<float>(p.v) / kAtlas;
  const float u1 = static_cast<float>(p.u + kTile) / kAtlas, v1 = static_cast<float>(p.v + kTile) / kAtlas;
  v[0] = SVertex2D{x, y, 0, 1, 0xFFFFFFFFu, 0xFF, u0, v0};
  v[1] = SVertex2D{x + kTile, y, 0, 1, 0xFFFFFFFFu, 0xFF, u1, v0};
  v[2] = SVertex2D{x + kTile, y + kTile, 0, 1, 0xFFFFFFFFu, 0xFF, u1, v1};
  v[3] = SVertex2D{x, y + kTile, 0, 1, 0xFFFFFFFFu, 0xFF, u0, v1};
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

// Whether the cache path leaves its sprites filtered (--cache_filtered) instead of telling the
// renderer that they lie texel for pixel on whole pixels, which lets it sample them unfiltered.
bool gCacheFiltered = false;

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
  bool Frame(int sprites, int changeEvery) {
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
    // Every sprite lies on whole pixels, texel for pixel.
    state.texelExact = gCacheFiltered ? 0 : 1;
    auto* vcache = render->GetVertexCacheOf<SVertex2D>();
    auto* icache = render->GetIndexCache();
    for (int i = 0; i < sprites; ++i) {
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
  bool GameFrame(int sprites) {
    if (!render->PrepareFrame() || render->BeginScene() != CX_OK) return false;
    {
      Graphics g(render.get());
      const math::Point4 black(0, 0, 0, 1);
      if (g.Clear(CLEAR_TARGET, &black, 1.0f, 0) != CX_OK || g.SetBlendMode(BLEND_ALPHA) != CX_OK) return false;
      for (int i = 0; i < sprites; ++i) {
        const Placement& p = Placements()[size_t(i)];
        g.DrawImagePart(&atlasImage, math::Rect(static_cast<float>(p.u), static_cast<float>(p.v), kTile, kTile))
            .Translate(static_cast<float>(p.x), static_cast<float>(p.y));
      }
    }
    return render->EndScene() == CX_OK && render->Present() == CX_OK && render->ExecuteCommands() == CX_OK;
  }
};

void Run(benchmark::State& st, bool gl, int changeEvery, bool present = false, bool game = false) {
  const int sprites = st.range(0);
  if (present && !HasDisplay()) {
    st.SkipWithError("no display (run_frame_bench.sh starts Xvfb)");
    return;
  }
  Scene scene(gl, present);
  if (!scene.ok) {
    st.SkipWithError("renderer could not start");
    return;
  }
  const double start = ProcessMs();
  for (auto _ : st) {
    if (!(game ? scene.GameFrame(sprites) : scene.Frame(sprites, changeEvery))) {
      st.SkipWithError("frame failed");
      return;
    }
    if (scene.recording) scene.recording->Clear();
  }
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["process_ms"] = (ProcessMs() - start) / double(st.iterations());
  st.counters["draws/frame"] = scene.render->GetLastDrawCalls();
  st.counters["sprites"] = sprites;
}

// How the floor samples the atlas: the 2D library's default (nearest) unless
// --floor_filter=linear asks for the renderer's.
bool gFloorLinear = false;
// Whether the floor draws indexed triangles in a core context (--floor_triangles) rather
// than quads in a compatibility one, and whether it draws them in pieces of 12 pairs, as the
// renderer's device does on llvmpipe (--floor_pieces, with --floor_triangles).
bool gFloorTriangles = false;
bool gFloorPieces = false;
// Whether the floor's fragment shader carries a discard that never happens, as the renderer's
// device gives every pixel shader (--floor_discard): llvmpipe then leaves its 8-bit path.
bool gFloorDiscard = false;

// The floor: the scene as a 2D library's vertex array draws it, written straight against
// OpenGL 4.1 and drawn into the window: position, colour and texel coordinates per vertex
// (texels scaled by the atlas size in the shader), all of them uploaded every frame into one
// buffer and drawn with one call of quads; the library's alpha blend (colour by source
// alpha, alpha by one and one minus source alpha). Quads, which only a compatibility context
// has, are what the library draws, and llvmpipe fills an axis-aligned quad, into a
// framebuffer of 8-bit BGRA colour without depth or stencil, as one rectangle. It does the
// same for a pair of triangles that make such a rectangle, but only among an even number of
// triangles handed to it at once: one long draw of triangles reaches it in runs of 341 and
// is filled triangle by triangle, about two thirds dearer a sprite; drawn in pieces of 12
// pairs (--floor_pieces), as the renderer's device does, it is filled as rectangles again.
// Drawing the renderer's pairs as quads instead would not give the same pixels: indexed quads
// go to triangles split along the other diagonal, and no order of a quad's four corners gives
// the pair's two triangles with their corners in the pair's order, so rotated sprites and
// sprites whose corner colours differ come out a step or two off in some pixels.
class Baseline {
 public:
  struct Vertex {
    float x, y;
    uint32_t color;
    float u, v;
  };

  // core: a core context (no quads) rather than a compatibility one.
  bool Start(int sprites, bool core = gFloorTriangles) {
    ChooseVideoDriver();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        core ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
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
uniform vec2 texelScale;
layout(location = 0) in vec2 pos;
layout(location = 1) in vec4 color;
layout(location = 2) in vec2 uv;
out vec4 vColor;
out vec2 vUv;
void main() {
  gl_Position = vec4(pos * scale + vec2(-1.0, 1.0), 0.0, 1.0);
  vColor = color;
  vUv = uv * texelScale;
})";
    static const char* const kFragment = R"(#version 410
uniform sampler2D atlas;
uniform bool never;
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
  fragColor = texture(atlas, vUv) * vColor;
#ifdef NEVER_DISCARD
  if (never) discard;
#endif
})";
    program_ = glCreateProgram();
    const std::string fragment =
        gFloorDiscard ? std::string(kFragment).insert(std::strlen("#version 410\n"), "#define NEVER_DISCARD\n")
                      : std::string(kFragment);
    for (auto [stage, text] : {std::pair{GL_VERTEX_SHADER, kVertex}, std::pair{GL_FRAGMENT_SHADER, fragment.c_str()}}) {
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
    // Window pixels, y from the top.
    glUniform2f(glGetUniformLocation(program_, "scale"), 2.0f / kWidth, -2.0f / kHeight);
    glUniform2f(glGetUniformLocation(program_, "texelScale"), 1.0f / kAtlas, 1.0f / kAtlas);
    glUniform1i(glGetUniformLocation(program_, "atlas"), 0);

    std::vector<uint8_t> texels(size_t(kAtlas) * kAtlas * 4);
    FillAtlas(texels.data(), kAtlas * 4);
    const GLint filter = gFloorLinear ? GL_LINEAR : GL_NEAREST;
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlas, kAtlas, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());

    for (int i = 0; i < sprites; ++i) {
      const Placement& p = Placements()[size_t(i)];
      const float x0 = float(p.x), y0 = float(p.y), x1 = x0 + kTile, y1 = y0 + kTile;
      const float u0 = float(p.u), v0 = float(p.v), u1 = u0 + kTile, v1 = v0 + kTile;
      for (const Vertex& v : {Vertex{x0, y0, ~0u, u0, v0}, Vertex{x1, y0, ~0u, u1, v0}, Vertex{x1, y1, ~0u, u1, v1},
                              Vertex{x0, y1, ~0u, u0, v1}})
        vertices_.push_back(v);
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
    if (gFloorTriangles) {
      std::vector<uint32_t> indices;
      indices.reserve(size_t(6) * sprites);
      for (uint32_t q = 0; q < uint32_t(sprites); ++q)
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(4 * q + k);
      glGenBuffers(1, &ibo_);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
      indexCount_ = GLsizei(indices.size());
    }

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, kWidth, kHeight);
    glClearColor(0, 0, 0, 1);
    return glGetError() == GL_NO_ERROR;
  }

  void Frame() {
    glClear(GL_COLOR_BUFFER_BIT);
    // Fresh storage for every upload, as a vertex array from client memory gets: rewriting
    // the storage the last frame still draws from would wait for that frame.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
    if (gFloorTriangles && gFloorPieces) {
      for (GLsizei at = 0; at < indexCount_; at += 72)
        glDrawElements(GL_TRIANGLES, std::min<GLsizei>(72, indexCount_ - at), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(uintptr_t(at) * 4));
    } else if (gFloorTriangles) {
      glDrawElements(GL_TRIANGLES, indexCount_, GL_UNSIGNED_INT, nullptr);
    } else {
      glDrawArrays(GL_QUADS, 0, GLsizei(vertices_.size()));
    }
    SDL_GL_SwapWindow(window_);
  }

  // One frame of the vertices given, drawn by the indices given as mode (triangles, or
  // quads in a compatibility context): the window's pixels, bottom row first.
  std::vector<uint8_t> DrawAndRead(GLenum mode, const std::vector<Vertex>& vertices,
                                   const std::vector<uint32_t>& indices) {
    glClear(GL_COLOR_BUFFER_BIT);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Vertex)), vertices.data(), GL_STREAM_DRAW);
    if (ibo_ == 0) glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STREAM_DRAW);
    glDrawElements(mode, GLsizei(indices.size()), GL_UNSIGNED_INT, nullptr);
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    SDL_GL_SwapWindow(window_);
    return pixels;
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
  GLsizei indexCount_ = 0;
  std::vector<Vertex> vertices_;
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
  if (!baseline.Start(int(st.range(0)))) {
    st.SkipWithError("OpenGL 4.1 could not start");
    return;
  }
  const double start = ProcessMs();
  for (auto _ : st) baseline.Frame();
  st.counters["process_ms"] = (ProcessMs() - start) / double(st.iterations());
  st.counters["fps"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["sprites"] = double(st.range(0));
}

// Whether the renderer's triangle pairs could be drawn as quads, llvmpipe's rectangles, for
// the same pixels. Three sets of sprites: the benchmark's (axis-aligned, corners on whole
// pixels, white), the same turned about their centres, and the benchmark's with a colour of
// its own at each corner. Each is drawn as the device draws it (triangles 0 1 2 and 0 2 3 of
// each sprite's corners, clockwise from the top left), then as quads with the corners in
// each of their four rotations; the counters are the colour bytes of the frame that the
// best rotation still gets wrong (0: some order of the corners gives the same pixels) and
// by how much at most.
void BM_GLBaseline_QuadPixels(benchmark::State& st) {
  if (!HasDisplay()) {
    st.SkipWithError("no display (run_frame_bench.sh starts Xvfb)");
    return;
  }
  Baseline baseline;
  if (!baseline.Start(0, false)) {
    st.SkipWithError("OpenGL 4.1 could not start");
    return;
  }
  const int sprites = int(st.range(0));
  auto scene = [sprites](bool turned, bool coloured) {
    std::vector<Baseline::Vertex> out;
    uint32_t state = 777;
    for (int i = 0; i < sprites; ++i) {
      const Placement& p = Placements()[size_t(i)];
      const float corner[4][2] = {{0, 0}, {kTile, 0}, {kTile, kTile}, {0, kTile}};
      state = state * 1664525u + 1013904223u;
      const float angle = turned ? float(state >> 8) * 3.7e-7f : 0.0f, c = std::cos(angle), s = std::sin(angle);
      for (const auto& k : corner) {
        const float dx = k[0] - kTile / 2.0f, dy = k[1] - kTile / 2.0f;
        state = state * 1664525u + 1013904223u;
        out.push_back(Baseline::Vertex{float(p.x) + kTile / 2.0f + c * dx - s * dy,
                                       float(p.y) + kTile / 2.0f + s * dx + c * dy, coloured ? state : ~0u,
                                       float(p.u) + k[0], float(p.v) + k[1]});
      }
    }
    return out;
  };
  struct Set {
    const char* name;
    bool turned, coloured;
  } sets[] = {{"aligned", false, false}, {"turned", true, false}, {"coloured", false, true}};
  for (auto _ : st) {
    for (const Set& set : sets) {
      const std::vector<Baseline::Vertex> vertices = scene(set.turned, set.coloured);
      std::vector<uint32_t> pairs;
      for (uint32_t q = 0; q < uint32_t(sprites); ++q)
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) pairs.push_back(4 * q + k);
      const std::vector<uint8_t> want = baseline.DrawAndRead(GL_TRIANGLES, vertices, pairs);
      size_t fewest = SIZE_MAX;
      int step = 0;
      for (uint32_t r = 0; r < 4; ++r) {
        std::vector<uint32_t> quads;
        for (uint32_t q = 0; q < uint32_t(sprites); ++q)
          for (uint32_t k = 0; k < 4; ++k) quads.push_back(4 * q + (k + r) % 4);
        const std::vector<uint8_t> got = baseline.DrawAndRead(GL_QUADS, vertices, quads);
        size_t off = 0;
        int most = 0;
        for (size_t b = 0; b < got.size(); ++b) {
          const int d = std::abs(int(got[b]) - int(want[b]));
          off += d != 0;
          most = std::max(most, d);
        }
        if (off < fewest) {
          fewest = off;
          step = most;
        }
      }
      st.counters[std::string(set.name) + "_off"] = double(fewest);
      st.counters[std::string(set.name) + "_by"] = step;
    }
  }
}

BENCHMARK(BM_Recording_OneState)->Arg(kSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recording_ChangeEvery100)->Arg(kSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGL_OneState)->Arg(kSprites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenGL_ChangeEvery100)->Arg(kSprites)->Unit(benchmark::kMillisecond);
// A presenting frame spends most of its time in the rasteriser's threads and the X server,
// so its running time is counted on the clock: by the main thread's time alone a case of
// one sprite would run for tens of seconds.
BENCHMARK(BM_OpenGL_Present)->Arg(1)->Arg(kSprites)->Arg(kMostSprites)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenGL_GamePresent)
    ->Arg(1)
    ->Arg(kSprites)
    ->Arg(kMostSprites)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_GLBaseline_QuadPixels)->Arg(3000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLBaseline_Present)
    ->Arg(1)
    ->Arg(kSprites)
    ->Arg(kMostSprites)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// The heap is tuned as the game tunes it at start; --default_heap leaves it as the C library
// has it, to see what the tuning is worth.
int main(int argc, char** argv) {
  bool tuneHeap = true;
  for (int i = 1; i < argc;) {
    const bool heap = std::strcmp(argv[i], "--default_heap") == 0;
    const bool linear = std::strcmp(argv[i], "--floor_filter=linear") == 0;
    const bool triangles = std::strcmp(argv[i], "--floor_triangles") == 0;
    const bool pieces = std::strcmp(argv[i], "--floor_pieces") == 0;
    const bool discard = std::strcmp(argv[i], "--floor_discard") == 0;
    const bool filtered = std::strcmp(argv[i], "--cache_filtered") == 0;
    if (!heap && !linear && !triangles && !pieces && !discard && !filtered) {
      ++i;
      continue;
    }
    if (heap) tuneHeap = false;
    if (linear) gFloorLinear = true;
    if (triangles) gFloorTriangles = true;
    if (pieces) gFloorPieces = true;
    if (discard) gFloorDiscard = true;
    if (filtered) gCacheFiltered = true;
    for (int k = i; k + 1 < argc; ++k) argv[k] = argv[k + 1];
    --argc;
  }
  if (tuneHeap) win32::KeepFreedMemoryForReuse();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
