// A back end of plain memory for the drawing tests: the real renderer core records and
// replays, and each executor call lands here, where the draws are kept with the vertices
// they use (in index order) and the state they were drawn with.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "corvex/render/Buffer.h"
#include "corvex/render/Render.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"
#include "corvex/render/VertexFormat.h"

namespace drawtest {

// Declared ahead of its definition, which needs the buffer and record types below to be complete.
class TestRender;

// The lock cycle of both in-memory buffers; only what Create is given differs.
template <class Impl>
class MemBuffer : public Impl {
 public:
  using Impl::Impl;
  // Fails on a buffer without storage and on a second lock. The pointer handed out stays good for
  // the whole lock, because Create refuses to replace storage that exists. Members of Impl are
  // reached through this-> since the base depends on a template parameter.
  CXResultEnum Lock() override {
    if (data.empty() || this->mLocked) return CX_FAIL;
    this->mLocked = 1;
    this->mMemory = data.data();
    // Each lock starts filling at the front again.
    this->mUsed = 0;
    return CX_OK;
  }
  CXResultEnum Unlock() override {
    // An unlock without a matching lock fails and changes nothing.
    if (data.empty() || !this->mLocked) return CX_FAIL;
    this->mLocked = 0;
    this->mMemory = nullptr;
    this->mUsed = 0;
    return CX_OK;
  }
  // Plain memory is not lost with a device, so there is nothing to rebuild or give up.
  CXResultEnum Restore() override { return CX_OK; }
  CXResultEnum ReleaseDevice() override { return CX_OK; }
  // Ready means locked: a created buffer that is not locked also counts as not ready.
  bool IsNotReady() const override { return data.empty() || !this->mLocked; }
  std::vector<uint8_t> data;  // survives the unlock, so the replay can read it
};

class MemVertexBuffer : public MemBuffer<render::VertexBufferImpl> {
 public:
  using MemBuffer::MemBuffer;
  CXResultEnum Create(const render::VertexFormat& format, uint32_t count, uint8_t) override {
    // One successful Create per buffer. A count of 0 succeeds but leaves data empty, so Lock then
    // fails and Create may be called again.
    if (!data.empty()) return CX_FAIL;
    mFormatId = format.id;
    // ReadVertex relies on this id and stride to find and interpret a vertex.
    mElementSize = format.stride;
    mCapacity = count;
    // The cast makes the product size_t before multiplying, so it does not wrap at 32 bits on a
    // 64-bit platform. Four vertices of stride 20 give 80 zeroed bytes.
    data.assign(static_cast<size_t>(count) * format.stride, 0);
    return CX_OK;
  }
};

class MemIndexBuffer : public MemBuffer<render::IndexBufferImpl> {
 public:
  using MemBuffer::MemBuffer;
  // Follows the same once-only rule as the vertex buffer. Six 2-byte indices take 12 bytes; the
  // replay gets its element size as a draw argument and reads either 2 or 4 bytes per index.
  CXResultEnum Create(uint32_t elementSize, uint32_t count, uint8_t) override {
    if (!data.empty()) return CX_FAIL;
    mElementSize = elementSize;
    mCapacity = count;
    data.assign(static_cast<size_t>(count) * elementSize, 0);
    return CX_OK;
  }
};

// A texture that has a size and an identity but no pixels, which is enough for checking
// coordinates and which texture a draw used.
class MemTexture : public render::Texture {
 public:
  using Texture::Texture;
  // Image data cannot be loaded here; tests get their textures by size instead.
  CXResultEnum Load(render::ImageData*) override { return CX_FAIL; }
  CXResultEnum CreateFromPixels(uint32_t w, uint32_t h, render::TextureFormatEnum, FillFunction, void*) override {
    mWidth = w;
    mHeight = h;
    return CX_OK;
  }
  CXResultEnum CreateRenderTarget(uint32_t w, uint32_t h) override {
    mWidth = w;
    mHeight = h;
    // The flag is all that separates a render target from an ordinary texture in this back end.
    mRenderTarget = 1;
    return CX_OK;
  }
  CXResultEnum Restore() override { return CX_OK; }
  CXResultEnum ReleaseDevice() override { return CX_OK; }
};

// Common form for the vertex formats that ReadVertex understands; fields a format does not supply
// are zero.
struct Vertex {
  float x, y, z;
  uint32_t diffuse, specular;
  float u, v;
};

// One replayed draw with the state in force at that moment. The pointers are borrowed and serve to
// compare identity; following them is valid only while the objects live.
struct DrawCall {
  bool indexed = false;
  int32_t type = 0;
  uint32_t primitives = 0;
  int32_t blend = 0;
  uint8_t scissor = 0;
  // Left, top, width and height, in the order DoSetScissorRect stores them.
  uint32_t rect[4] = {0, 0, 0, 0};
  render::ShaderImpl* shader = nullptr;
  render::Texture* texture = nullptr;
  render::Texture* target = nullptr;
  int32_t format = -1;
  std::vector<Vertex> vertices;  // in index order
};

// The box around a draw's vertices.
struct Extent {
  // Starts inside out, so the first vertex replaces both ends. A draw without vertices keeps min
  // greater than max, which marks the box as empty.
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};
// Depth is left out: vertices (10, 20) and (50, 60) give 10 to 50 across and 20 to 60 down,
// whatever their z.
inline Extent ExtentOf(const DrawCall& d) {
  Extent e;
  for (const Vertex& v : d.vertices) {
    e.minX = std::min(e.minX, v.x);
    e.maxX = std::max(e.maxX, v.x);
    e.minY = std::min(e.minY, v.y);
    e.maxY = std::max(e.maxY, v.y);
  }
  return e;
}

// Receives the renderer's executor calls. Setters overwrite the current state, and only the draw
// functions append to the record. State, draws and clears carry over from frame to frame, so a
// test that looks at a single frame has to empty or reset them itself.
class TestRender : public render::Render {
 public:
  TestRender();
  ~TestRender() override;

  // Initialises for a 1024 x 768 screen.
  CXResultEnum Init();
  // A frame around fn's draws: begin, fn, end, replay.
  template <typename F>
  CXResultEnum Frame(F fn) {
    // A failing step ends the frame at once: fn does not run if the scene cannot begin, and
    // nothing is replayed if it cannot end. Since the executor calls come with the replay, draws
    // made by fn should be looked at after Frame returns, not inside fn.
    CXResultEnum r = BeginScene();
    if (r != CX_OK) return r;
    fn();
    r = EndScene();
    if (r != CX_OK) return r;
    return ExecuteCommands();
  }
  // An image of its own texture of that size, or a region of an atlas.
  render::Image* MakeImage(int32_t w, int32_t h);
  // Pointers from these three helpers belong to this object and must not be deleted by the test.
  render::Image* MakeAtlasImage(render::Texture* atlas, int32_t w, int32_t h, const render::AtlasRect& rect);
  render::Texture* MakeTexture(uint32_t w, uint32_t h);

  CXResultEnum LostDevice() override { return CX_OK; }
  CXResultEnum Reset(const render::RenderInitParam&) override { return CX_OK; }
  CXResultEnum CreateTexture(render::Texture** out) override;
  CXResultEnum CreateShader(const std::string&, const std::string&, render::ShaderImpl** out) override;
  CXResultEnum CreateGeomShader(render::ShaderImpl** out) override;
  CXResultEnum CreateTexturedMultShader(render::ShaderImpl** out) override;
  CXResultEnum CreateTexturedTintShader(render::ShaderImpl** out) override;
  CXResultEnum CreateVertexBuffer(const render::VertexFormat& format, uint32_t count, uint8_t dynamic,
                                  render::VertexBufferImpl** out) override;
  CXResultEnum CreateIndexBuffer(uint32_t elementSize, uint32_t count, uint8_t dynamic,
                                 render::IndexBufferImpl** out) override;
  bool CheckDevice() override { return true; }
  CXResultEnum DoClear(uint32_t, const math::Point4&, float, uint32_t) override {
    // Clears are only counted; colour, depth and flags are not kept.
    ++clears;
    return CX_OK;
  }
  CXResultEnum DoBeginScene() override { return CX_OK; }
  CXResultEnum DoEndScene() override { return CX_OK; }
  CXResultEnum DoPresent() override { return CX_OK; }
  CXResultEnum DoSetRenderTarget(render::Texture* t) override {
    target = t;
    return CX_OK;
  }
  CXResultEnum DoSetShader(render::ShaderImpl* s) override {
    shader = s;
    return CX_OK;
  }
  CXResultEnum DoSetVertexFormat(int32_t id) override {
    formatId = id;
    return CX_OK;
  }
  CXResultEnum DoSetStream(render::VertexBufferImpl* b) override {
    // The downcast holds because CreateVertexBuffer makes no other kind of buffer. A null pointer
    // stays null, and ReadVertex checks for it.
    stream = static_cast<MemVertexBuffer*>(b);
    return CX_OK;
  }
  CXResultEnum DoSetIndices(render::IndexBufferImpl* b) override {
    // Holds for the same reason as the stream, with CreateIndexBuffer as the source; the indexed
    // draw checks for null.
    indices = static_cast<MemIndexBuffer*>(b);
    return CX_OK;
  }
  CXResultEnum DoSetBlendMode(int32_t mode) override {
    blend = mode;
    return CX_OK;
  }
  CXResultEnum DoEnableScissor(uint8_t on) override {
    scissor = on;
    return CX_OK;
  }
  CXResultEnum DoSetScissorRect(uint32_t x, uint32_t y, uint32_t w, uint32_t h) override {
    // The rectangle is stored whether or not scissoring is on, so a test should read it together
    // with the scissor flag.
    rect[0] = x;
    rect[1] = y;
    rect[2] = w;
    rect[3] = h;
    return CX_OK;
  }
  // Depth settings are accepted but not recorded, so a DrawCall cannot show them.
  CXResultEnum DoSetDepth(uint8_t, uint8_t) override { return CX_OK; }
  CXResultEnum DoDrawPrimitive(int32_t type, uint32_t start, uint32_t count) override;
  CXResultEnum DoDrawIndexedPrimitive(int32_t type, uint32_t elementSize, uint32_t startIndex, uint32_t count,
                                      uint32_t minIndex, uint32_t vertexCount) override;

  // Device state as the replay left it.
  render::Texture* target = nullptr;
  render::ShaderImpl* shader = nullptr;
  // -1 means that no format has been set yet.
  int32_t formatId = -1;
  MemVertexBuffer* stream = nullptr;
  MemIndexBuffer* indices = nullptr;
  int32_t blend = 0;
  uint8_t scissor = 0;
  uint32_t rect[4] = {0, 0, 0, 0};
  render::Texture* texture = nullptr;  // set by the sampler variables
  int clears = 0;
  std::vector<DrawCall> draws;
  // Every vertex of every draw, in order (consecutive draws may have been merged).
  std::vector<Vertex> AllVertices() const {
    // Builds a new vector on each call. Comparing this flat list keeps a test independent of how
    // draws were grouped.
    std::vector<Vertex> all;
    for (const DrawCall& d : draws) all.insert(all.end(), d.vertices.begin(), d.vertices.end());
    return all;
  }
  // Counts a quad as two triangles of three vertices, so 12 vertices make 2 quads and a remainder
  // is dropped. The figure means something only when all recorded draws are triangle lists.
  size_t QuadCount() const { return AllVertices().size() / 6; }

 private:
  DrawCall Snapshot(int32_t type, uint32_t primitives, bool indexed) const;
  Vertex ReadVertex(uint32_t index) const;
  // Declared before the images so that implicit destruction, which runs in reverse, would also
  // remove the images first.
  std::vector<std::unique_ptr<render::Texture>> mOwnedTextures;
  std::vector<std::unique_ptr<render::Image>> mOwnedImages;
};

}  // namespace drawtest
