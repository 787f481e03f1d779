// The OpenGL device's depth and stencil on its back buffer: drawn into a framebuffer of
// colour only until a draw tests them, then exact pixels of flat quads at overlapping depths
// and through a stencil mask, the same as when the storage was there from the first draw;
// and shaders made before and after the compiler's tables went, drawing alike.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/d3d9/GLDevice.h"
#include "platform/d3dx9/D3DX9.h"

namespace {

using namespace d3d9;

constexpr uint32_t kW = 8, kH = 8;
constexpr Color kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// Positions come in clip space already; the colour is the vertex's.
const char* kVertex = R"(
struct VS_IN { float4 pos : POSITION; float4 col : COLOR0; };
struct VS_OUT { float4 pos : POSITION; float4 col : COLOR0; };
VS_OUT vertex_shader(VS_IN i) { VS_OUT o; o.pos = i.pos; o.col = i.col; return o; }
)";
const char* kPixel = R"(
float4 pixel_shader(float4 col : COLOR0) : COLOR0 { return col; }
)";

struct Vertex {
  float x, y, z, w;
  Color color;
};

// Pixel-exact flat quads on a device's back buffer.
class Painter {
 public:
  explicit Painter(Device* device) : mDevice(device) {
    for (auto [src, entry, profile] :
         {std::tuple{kVertex, "vertex_shader", "vs_1_1"}, std::tuple{kPixel, "pixel_shader", "ps_2_0"}}) {
      d3dx9::Buffer* code = nullptr;
      d3dx9::Buffer* messages = nullptr;
      d3dx9::ConstantTable* table = nullptr;
      const HRESULT hr = d3dx9::D3DXCompileShader(src, static_cast<uint32_t>(std::strlen(src)), nullptr, nullptr, entry,
                                                  profile, 0, &code, &messages, &table);
      if (messages) messages->Release();
      if (table) table->Release();
      if (Failed(hr)) return;
      const auto* words = static_cast<const uint32_t*>(code->GetBufferPointer());
      if (profile[0] == 'v') device->CreateVertexShader(words, &mVs);
      else device->CreatePixelShader(words, &mPs);
      code->Release();
    }
    device->CreateVertexBuffer(6 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT, &mVb);
  }
  ~Painter() {
    if (mVs) mVs->Release();
    if (mPs) mPs->Release();
    if (mVb) mVb->Release();
  }
  bool Ok() const { return mVs && mPs && mVb; }

  // Fills pixels [x0, x1) x [y0, y1) at depth z.
  HRESULT Quad(int x0, int y0, int x1, int y1, float z, Color color) {
    // The original's pixel centres lie on whole coordinates, so a quad's edges at -0.5.
    auto cx = [](int x) { return 2.0f * (static_cast<float>(x) - 0.5f) / kW - 1.0f; };
    auto cy = [](int y) { return 1.0f - 2.0f * (static_cast<float>(y) - 0.5f) / kH; };
    const Vertex a{cx(x0), cy(y0), z, 1, color}, b{cx(x1), cy(y0), z, 1, color}, c{cx(x1), cy(y1), z, 1, color},
        d{cx(x0), cy(y1), z, 1, color};
    void* p = nullptr;
    if (HRESULT r = mVb->Lock(0, 0, &p, D3DLOCK_DISCARD); Failed(r)) return r;
    const Vertex quad[6] = {a, b, c, a, c, d};
    std::memcpy(p, quad, sizeof quad);
    mVb->Unlock();
    mDevice->SetVertexShader(mVs);
    mDevice->SetPixelShader(mPs);
    mDevice->SetFVF(D3DFVF_XYZW | D3DFVF_DIFFUSE);
    mDevice->SetStreamSource(0, mVb, 0, sizeof(Vertex));
    mDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    return mDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  }

  std::vector<Color> Read() {
    Surface* bb = nullptr;
    std::vector<Color> pixels(kW * kH, 0);
    if (Failed(mDevice->GetRenderTarget(0, &bb))) return {};
    if (Failed(mDevice->ReadPixels(bb, 0, 0, kW, kH, pixels.data()))) pixels.clear();
    bb->Release();
    return pixels;
  }

 private:
  Device* mDevice;
  VertexShader* mVs = nullptr;
  PixelShader* mPs = nullptr;
  VertexBuffer* mVb = nullptr;
};

bool In(uint32_t x, uint32_t y, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// How many of depth and stencil the framebuffer drawn into has storage for: the window's own
// or one of the device's.
int DepthAndStencilDrawnInto() {
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  int n = 0;
  for (GLenum a : {bound ? GL_DEPTH_ATTACHMENT : GL_DEPTH, bound ? GL_STENCIL_ATTACHMENT : GL_STENCIL}) {
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, a, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_NONE) ++n;
  }
  return n;
}

// A frame that tests depth and stencil; its expected pixels.
struct Scene {
  const char* name;
  std::function<void(Device*, Painter&)> draw;
  std::function<Color(uint32_t, uint32_t)> want;
};

const Scene kScenes[] = {
    // Depth cleared to 0.5 (less-or-equal passes): red at 0.25, then green at 0.4 shows only
    // beside the red, and blue at 0.6 nowhere, not even where nothing was drawn.
    {"depths",
     [](Device* d, Painter& p) {
       d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 0.5f, 0);
       d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
       d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
       d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
       EXPECT_EQ(p.Quad(0, 0, 6, 6, 0.25f, kRed), D3D_OK);
       EXPECT_EQ(p.Quad(2, 2, 8, 8, 0.4f, kGreen), D3D_OK);
       EXPECT_EQ(p.Quad(0, 0, 8, 8, 0.6f, kBlue), D3D_OK);
       // Without depth writes a quad leaves the depth as it was: green again over green.
       d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
       EXPECT_EQ(p.Quad(6, 6, 8, 8, 0.1f, kBlue), D3D_OK);
       EXPECT_EQ(p.Quad(6, 6, 8, 8, 0.4f, kGreen), D3D_OK);
       d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
     },
     [](uint32_t x, uint32_t y) { return In(x, y, 0, 0, 6, 6)   ? kRed
                                         : In(x, y, 2, 2, 8, 8) ? kGreen
                                                                : kBlack; }},
    // Stencil cleared to 2: a blue square writes 1, red then paints where 2 is left and green
    // where 1 is, through a mask that leaves the low bit only.
    {"stencil mask",
     [](Device* d, Painter& p) {
       d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_STENCIL, kBlack, 1.0f, 2);
       d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
       d->SetRenderState(D3DRS_STENCILENABLE, 1);
       d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
       d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
       d->SetRenderState(D3DRS_STENCILREF, 1);
       EXPECT_EQ(p.Quad(2, 2, 6, 6, 0.5f, kBlue), D3D_OK);
       d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
       d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
       d->SetRenderState(D3DRS_STENCILREF, 2);
       EXPECT_EQ(p.Quad(0, 0, 8, 4, 0.5f, kRed), D3D_OK);
       d->SetRenderState(D3DRS_STENCILREF, 3);
       d->SetRenderState(D3DRS_STENCILMASK, 1);
       EXPECT_EQ(p.Quad(0, 4, 8, 8, 0.5f, kGreen), D3D_OK);
       d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
       d->SetRenderState(D3DRS_STENCILENABLE, 0);
     },
     [](uint32_t x, uint32_t y) {
       if (In(x, y, 2, 2, 6, 6)) return y < 4 ? kBlue : kGreen;
       return y < 4 ? kRed : kBlack;
     }},
    // Clears of a part: depth 0.2 in the top three rows, through the scissor rectangle; a
    // quad at 0.5 then shows below them only.
    {"clear of a part",
     [](Device* d, Painter& p) {
       d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBlack, 1.0f, 0);
       const Rect top{0, 0, static_cast<int32_t>(kW), 3};
       d->SetScissorRect(&top);
       d->SetRenderState(D3DRS_SCISSORTESTENABLE, 1);
       d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, kBlack, 0.2f, 0);
       d->SetRenderState(D3DRS_SCISSORTESTENABLE, 0);
       d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
       EXPECT_EQ(p.Quad(0, 0, 8, 8, 0.5f, kRed), D3D_OK);
       d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
     },
     [](uint32_t, uint32_t y) { return y < 3 ? kBlack : kRed; }},
};

std::vector<Color> Picture(const std::function<Color(uint32_t, uint32_t)>& at) {
  std::vector<Color> pixels(kW * kH);
  for (uint32_t y = 0; y < kH; ++y)
    for (uint32_t x = 0; x < kW; ++x) pixels[y * kW + x] = at(x, y);
  return pixels;
}

Device* MakeDevice(Direct3D* d3d, WindowHandle window) {
  PresentParameters pp;
  pp.BackBufferWidth = kW;
  pp.BackBufferHeight = kH;
  pp.hDeviceWindow = window;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  Device* device = nullptr;
  if (Failed(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x44, &pp, &device))) return nullptr;
  return device;
}

// Colour only: cleared (depth and stencil too), then quads drawn with the depth and stencil
// tests off; a picture that shows any flip.
void ColourFrame(Device* d, Painter& p) {
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, kBlue, 1.0f, 0);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, 0);
  EXPECT_EQ(p.Quad(1, 0, 7, 3, 0.5f, kRed), D3D_OK);
  EXPECT_EQ(p.Quad(0, 5, 3, 8, 0.9f, kGreen), D3D_OK);
}
Color ColourPixel(uint32_t x, uint32_t y) {
  return In(x, y, 1, 0, 7, 3) ? kRed : In(x, y, 0, 5, 3, 8) ? kGreen : kBlue;
}

TEST(GLDeviceDepth, TestsGiveTheSamePixelsWhateverWasDrawnBefore) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Direct3D* d3d = CreateGLDirect3D();
  for (const Scene& scene : kScenes) {
    const std::vector<Color> want = Picture(scene.want);
    // Drawn first by a device that tested depth with its first draw, then by one that drew
    // frames of colour only before.
    for (bool colourFirst : {false, true}) {
      Device* device = MakeDevice(d3d, nullptr);
      ASSERT_NE(device, nullptr) << GetLastGLMessage();
      Painter painter(device);
      ASSERT_TRUE(painter.Ok()) << GetLastGLMessage();
      ASSERT_EQ(device->BeginScene(), D3D_OK);
      if (colourFirst) {
        // Frames of colour only stay so, however many there are.
        for (int frame = 0; frame < 20; ++frame) {
          if (frame > 0) {
            ASSERT_EQ(device->EndScene(), D3D_OK);
            ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
            ASSERT_EQ(device->BeginScene(), D3D_OK);
          }
          ColourFrame(device, painter);
          EXPECT_EQ(DepthAndStencilDrawnInto(), 0) << "frame " << frame;
        }
        EXPECT_EQ(painter.Read(), Picture(ColourPixel));
      } else {
        device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        device->SetRenderState(D3DRS_STENCILENABLE, 1);
        EXPECT_EQ(painter.Quad(0, 0, 8, 8, 0.5f, kBlue), D3D_OK);
        EXPECT_EQ(DepthAndStencilDrawnInto(), 2);
      }
      ASSERT_EQ(device->EndScene(), D3D_OK);
      ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
      ASSERT_EQ(device->BeginScene(), D3D_OK);
      scene.draw(device, painter);
      EXPECT_EQ(DepthAndStencilDrawnInto(), 2) << scene.name;
      ASSERT_EQ(device->EndScene(), D3D_OK);
      EXPECT_EQ(painter.Read(), want) << scene.name << (colourFirst ? ", after a frame of colour" : "");
      device->Release();
    }
  }
  d3d->Release();
}

// Drawn straight into a window of the back buffer's size, colour only, until a draw tests
// depth: the frame then goes on in a framebuffer of the device's with depth and stencil,
// with what the window held so far, until a reset.
TEST(GLDeviceDepth, AWindowBackBufferTakesItsPixelsAlongToDepthStorage) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Direct3D* d3d = CreateGLDirect3D();
  DisplayMode mode;
  ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
  // The framebuffer the window layer asks for.
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  // A frame of colour, then depth-tested quads over it: yellow at 0.5, white at 0.7 beside it.
  auto frame = [](Device* d, Painter& p) {
    ColourFrame(d, p);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    EXPECT_EQ(p.Quad(0, 0, 4, 4, 0.5f, 0xFFFFFF00u), D3D_OK);
    EXPECT_EQ(p.Quad(2, 2, 8, 8, 0.7f, 0xFFFFFFFFu), D3D_OK);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  };
  const std::vector<Color> want = Picture([](uint32_t x, uint32_t y) {
    return In(x, y, 0, 0, 4, 4) ? 0xFFFFFF00u : In(x, y, 2, 2, 8, 8) ? 0xFFFFFFFFu : ColourPixel(x, y);
  });
  auto bound = [] {
    GLint fbo = -1;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
    return fbo;
  };

  Device* device = MakeDevice(d3d, window);
  ASSERT_NE(device, nullptr) << GetLastGLMessage();
  {
    Painter painter(device);
    ASSERT_TRUE(painter.Ok()) << GetLastGLMessage();
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ColourFrame(device, painter);
    EXPECT_EQ(bound(), 0) << "drawn into the window itself";
    EXPECT_EQ(DepthAndStencilDrawnInto(), 0);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    frame(device, painter);
    EXPECT_NE(bound(), 0);
    EXPECT_EQ(DepthAndStencilDrawnInto(), 2);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(painter.Read(), want);
    // The frames after keep the storage; a reset goes back to the window, colour only.
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    frame(device, painter);
    EXPECT_EQ(DepthAndStencilDrawnInto(), 2);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(painter.Read(), want);
    ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  }
  PresentParameters pp;
  pp.BackBufferWidth = kW;
  pp.BackBufferHeight = kH;
  pp.hDeviceWindow = window;
  pp.Windowed = 1;
  pp.EnableAutoDepthStencil = 1;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ASSERT_EQ(device->Reset(&pp), D3D_OK);
  EXPECT_EQ(bound(), 0);
  EXPECT_EQ(DepthAndStencilDrawnInto(), 0);
  device->Release();

  // The same frame on a device drawing into a framebuffer of its own from the start.
  Device* own = MakeDevice(d3d, nullptr);
  ASSERT_NE(own, nullptr) << GetLastGLMessage();
  {
    Painter painter(own);
    ASSERT_TRUE(painter.Ok()) << GetLastGLMessage();
    ASSERT_EQ(own->BeginScene(), D3D_OK);
    frame(own, painter);
    ASSERT_EQ(own->EndScene(), D3D_OK);
    EXPECT_EQ(painter.Read(), want);
  }
  own->Release();
  d3d->Release();
  SDL_DestroyWindow(window);
}

// The GL compiler's tables go with the first texture after a run of shaders: shaders made
// before and after that draw the same pixels, frame after frame.
TEST(GLDeviceShaders, ShadersMadeBeforeAndAfterTheCompilerWentDrawAlike) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Direct3D* d3d = CreateGLDirect3D();
  Device* device = MakeDevice(d3d, nullptr);
  ASSERT_NE(device, nullptr) << GetLastGLMessage();
  {
    Painter before(device);
    ASSERT_TRUE(before.Ok()) << GetLastGLMessage();
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    texture->Release();
    Painter after(device);
    ASSERT_TRUE(after.Ok()) << GetLastGLMessage();
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(device->BeginScene(), D3D_OK);
      device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
      EXPECT_EQ(before.Quad(1, 0, 7, 3, 0.5f, kRed), D3D_OK);
      EXPECT_EQ(after.Quad(0, 5, 3, 8, 0.5f, kGreen), D3D_OK);
      ASSERT_EQ(device->EndScene(), D3D_OK);
      EXPECT_EQ(before.Read(), Picture([](uint32_t x, uint32_t y) {
                  return In(x, y, 1, 0, 7, 3) ? kRed : In(x, y, 0, 5, 3, 8) ? kGreen : kBlack;
                }))
          << "frame " << frame;
      ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
  }
  device->Release();
  d3d->Release();
}

}  // namespace
