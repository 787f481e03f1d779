/*
 * Supplies the parts of the in-memory back end that create resources and turn draw calls into
 * records. The create functions hand the renderer core memory buffers, size-only textures and stub
 * shaders, and the stubs pass sampler textures back to the TestRender that made them. The state
 * setters in the header leave the bound stream, indices, shader and the rest in public members. A
 * draw call then copies that state with Snapshot and pulls its vertices through ReadVertex, so
 * state has to be set before the draw that relies on it.
 */
#include "support/TestRender.h"

namespace drawtest {
namespace {

// Accepts each value and drops it, so shader constants such as matrices and tints leave no trace
// in a DrawCall.
class NullScalar : public render::ShaderScalarVariableImpl {
 public:
  CXResultEnum SetMatrix(const math::Matrix4*) override { return CX_OK; }
  CXResultEnum SetVector(const math::Point4*) override { return CX_OK; }
  CXResultEnum SetVector(float, float, float) override { return CX_OK; }
  CXResultEnum SetVector(float, float) override { return CX_OK; }
  CXResultEnum SetFloat(float) override { return CX_OK; }
};

// Routes a texture set on a shader into TestRender::texture, where the next Snapshot finds it.
// Variables are not told apart by name, so with several samplers the last one set wins.
class SamplerToRender : public render::ShaderTextureVariableImpl {
 public:
  explicit SamplerToRender(TestRender* r) : render_(r) {}
  CXResultEnum SetTexture(render::Texture* t) override {
    render_->texture = t;
    return CX_OK;
  }

 private:
  TestRender* render_;
};

class TestShaderImpl : public render::ShaderImpl {
 public:
  // The render is kept a second time as a TestRender, because the samplers write to a member that
  // the base type does not have.
  explicit TestShaderImpl(TestRender* r) : ShaderImpl(r), render_(r) {}
  render::ShaderScalarVariableImpl* CreateScalarVariable(const char*, int32_t) override { return new NullScalar(); }
  render::ShaderTextureVariableImpl* CreateTextureVariable(const char*) override {
    return new SamplerToRender(render_);
  }

 private:
  TestRender* render_;
};

}  // namespace

TestRender::TestRender() = default;

TestRender::~TestRender() {
  // Images go before the textures they were given, and both before the device objects are
  // released. Left to the implicit member destruction, they would outlive ReleaseDeviceObjects.
  // The release is called here because the overrides of this class can no longer be reached once
  // its destructor has finished.
  mOwnedImages.clear();
  mOwnedTextures.clear();
  ReleaseDeviceObjects();
}

CXResultEnum TestRender::Init() {
  render::RenderInitParam p;
  p.width = 1024;
  p.height = 768;
  return InitRender(nullptr, p);
}

// The pointer is borrowed and lives as long as this TestRender. Growth of the vector moves only
// the unique_ptr, so textures handed out earlier stay where they are. No pixels exist: MemTexture
// keeps the size and ignores the format and the fill function.
render::Texture* TestRender::MakeTexture(uint32_t w, uint32_t h) {
  auto t = std::make_unique<MemTexture>(this);
  t->CreateFromPixels(w, h, render::TF_A8R8G8B8, nullptr, nullptr);
  mOwnedTextures.push_back(std::move(t));
  return mOwnedTextures.back().get();
}

render::Image* TestRender::MakeImage(int32_t w, int32_t h) {
  // A default-constructed region stands for the full texture here, so MakeImage depends on the
  // defaults of AtlasRect.
  render::AtlasRect whole;
  return MakeAtlasImage(MakeTexture(static_cast<uint32_t>(w), static_cast<uint32_t>(h)), w, h, whole);
}

render::Image* TestRender::MakeAtlasImage(render::Texture* atlas, int32_t w, int32_t h,
                                          const render::AtlasRect& region) {
  // Only the image is owned here; the atlas comes from the caller and has to outlive its use.
  auto image = std::make_unique<render::Image>();
  image->SetTextureRegion(atlas, w, h, region);
  mOwnedImages.push_back(std::move(image));
  return mOwnedImages.back().get();
}

// Unlike MakeTexture, this does not enter the texture in mOwnedTextures, so deleting it is left to
// the receiver.
CXResultEnum TestRender::CreateTexture(render::Texture** out) {
  *out = new MemTexture(this);
  return CX_OK;
}

// Both strings are ignored. Each call gives a separate object, so recorded draws can still be told
// apart by their shader pointer.
CXResultEnum TestRender::CreateShader(const std::string&, const std::string&, render::ShaderImpl** out) {
  *out = new TestShaderImpl(this);
  return CX_OK;
}

CXResultEnum TestRender::CreateGeomShader(render::ShaderImpl** out) { return CreateShader("", "", out); }
CXResultEnum TestRender::CreateTexturedMultShader(render::ShaderImpl** out) { return CreateShader("", "", out); }
CXResultEnum TestRender::CreateTexturedTintShader(render::ShaderImpl** out) { return CreateShader("", "", out); }

CXResultEnum TestRender::CreateVertexBuffer(const render::VertexFormat& format, uint32_t count, uint8_t dynamic,
                                            render::VertexBufferImpl** out) {
  auto* b = new MemVertexBuffer(this);
  CXResultEnum r = b->Create(format, count, dynamic);
  // On failure the new buffer is deleted and *out stays untouched, so the caller must look at the
  // result before using the pointer.
  if (r != CX_OK) {
    delete b;
    return r;
  }
  *out = b;
  return CX_OK;
}

CXResultEnum TestRender::CreateIndexBuffer(uint32_t elementSize, uint32_t count, uint8_t dynamic,
                                           render::IndexBufferImpl** out) {
  auto* b = new MemIndexBuffer(this);
  CXResultEnum r = b->Create(elementSize, count, dynamic);
  if (r != CX_OK) {
    delete b;
    return r;
  }
  *out = b;
  return CX_OK;
}

Vertex TestRender::ReadVertex(uint32_t index) const {
  Vertex v{};
  // Without a stream, or past its end, the result is a vertex of zeros rather than a failure. With
  // a stride of 20 and 80 bytes of data, index 3 ends at 80 and is read, while index 4 would end
  // at 100 and is not.
  if (!stream || static_cast<size_t>(index + 1) * stream->GetStride() > stream->data.size()) return v;
  const uint8_t* p = stream->data.data() + static_cast<size_t>(index) * stream->GetStride();
  // The layout is chosen by the format the buffer was created with, not by formatId. A format that
  // is neither of the two also yields zeros.
  if (stream->GetFormatId() == render::VertexFormatId<render::SVertex2D>::value) {
    render::SVertex2D s;
    std::memcpy(&s, p, sizeof(s));
    v = Vertex{s.x, s.y, s.z, s.diffuse, s.specular, s.u, s.v};
  } else if (stream->GetFormatId() == render::VertexFormatId<render::SVertexGeom>::value) {
    render::SVertexGeom s;
    std::memcpy(&s, p, sizeof(s));
    // The geometry format contributes no specular or texture coordinates, so these are zero in the
    // record.
    v = Vertex{s.x, s.y, s.z, s.diffuse, 0, 0.0f, 0.0f};
  }
  return v;
}

// Copies the state by value, so later setters do not alter an earlier record. The shader and
// texture pointers are copied, not their objects, and the vertices are left for the caller to add.
DrawCall TestRender::Snapshot(int32_t type, uint32_t primitives, bool indexed) const {
  DrawCall d;
  d.indexed = indexed;
  d.type = type;
  d.primitives = primitives;
  d.blend = blend;
  d.scissor = scissor;
  std::memcpy(d.rect, rect, sizeof(rect));
  d.shader = shader;
  d.texture = texture;
  d.target = target;
  d.format = formatId;
  return d;
}

// Vertices used by one primitive of a list; types other than the two lists count as one vertex
// each.
static uint32_t PerPrimitive(int32_t type) {
  switch (type) {
    case render::PT_TRIANGLELIST:
      return 3;
    case render::PT_LINELIST:
      return 2;
    default:
      return 1;
  }
}

CXResultEnum TestRender::DoDrawPrimitive(int32_t type, uint32_t start, uint32_t count) {
  DrawCall d = Snapshot(type, count, false);
  // Start counts vertices while count counts primitives: two triangles from start 6 read vertices
  // 6 to 11.
  for (uint32_t i = 0; i < count * PerPrimitive(type); ++i) d.vertices.push_back(ReadVertex(start + i));
  draws.push_back(std::move(d));
  return CX_OK;
}

CXResultEnum TestRender::DoDrawIndexedPrimitive(int32_t type, uint32_t elementSize, uint32_t startIndex, uint32_t count,
                                                uint32_t, uint32_t) {
  DrawCall d = Snapshot(type, count, true);
  for (uint32_t i = 0; i < count * PerPrimitive(type); ++i) {
    // Byte offset of the index: with 2-byte indices, startIndex 6 begins at byte 12.
    const size_t at = static_cast<size_t>(startIndex + i) * elementSize;
    // Running out of indices ends the draw early with fewer vertices, whereas an index beyond the
    // stream still adds a vertex of zeros. A short list therefore points to the index buffer.
    if (!indices || at + elementSize > indices->data.size()) break;
    uint32_t index = 0;
    if (elementSize == 2) {
      uint16_t s;
      std::memcpy(&s, indices->data.data() + at, 2);
      index = s;
    } else {
      std::memcpy(&index, indices->data.data() + at, 4);
    }
    d.vertices.push_back(ReadVertex(index));
  }
  draws.push_back(std::move(d));
  return CX_OK;
}

}  // namespace drawtest
