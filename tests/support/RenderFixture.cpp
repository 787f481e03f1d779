/*
 * Runs the render back end against a recording device and turns its command buffer into data a
 * test can compare. SetUp makes the device double and the renderer, Init starts the renderer, and
 * BaseState with DrawQuad then issues a minimal draw. Decode reads the buffer back and Opcodes
 * reduces the result to the order of commands.
 */
#include "support/RenderFixture.h"

#include <cstring>

namespace rendertest {

using namespace render;

// The operand sizes below must match what the back end writes, because the stream carries no
// command lengths: one wrong size shifts everything after it.
std::vector<Cmd> Decode(CommandBuffer& buffer) {
  std::vector<Cmd> out;
  const uint8_t* p = buffer.GetData();
  const size_t end = buffer.GetPosition();
  size_t at = 0;
  // Reads n bytes, at most 8, into the low end of a zeroed value, which relies on little-endian
  // order. memcpy is used as operands may be unaligned. Past the end it yields 0 but still
  // advances, so the outer loop stops.
  auto take = [&](size_t n) {
    uint64_t v = 0;
    if (at + n <= end) std::memcpy(&v, p + at, n);
    at += n;
    return v;
  };
  while (at + 4 <= end) {
    Cmd c;
    c.op = static_cast<uint32_t>(take(4));
    switch (c.op) {
      case CMD_CLEAR:
        for (int i = 0; i < 7; ++i) c.args.push_back(take(4));
        break;
      case CMD_SET_RENDER_TARGET:
      case CMD_SET_SHADER:
      case CMD_SET_VERTEX_BUFFER:
      case CMD_SET_INDEX_BUFFER:
        c.args.push_back(take(sizeof(void*)));
        break;
      // A value's size depends on the variable's type, which only the shader knows, so the shader
      // must still be alive when decoding. Values are skipped and just the indices kept: with
      // 8-byte pointers, one vector variable takes 4+8+1+1+16 = 30 bytes and leaves three args.
      case CMD_SHADER_VARIABLES: {
        uint64_t ptr = take(sizeof(void*));
        c.args.push_back(ptr);
        auto* shader = reinterpret_cast<ShaderImpl*>(ptr);
        uint64_t n = take(1);
        c.args.push_back(n);
        for (uint64_t i = 0; i < n; ++i) {
          uint64_t index = take(1);
          c.args.push_back(index);
          ShaderVariable* v = shader->GetVariables()[index];
          if (dynamic_cast<ShaderVectorVariable*>(v)) at += 16;
          else take(sizeof(void*));
        }
        break;
      }
      case CMD_SET_VERTEX_FORMAT:
      case CMD_BLEND_MODE:
        c.args.push_back(take(4));
        break;
      case CMD_SCISSOR_ENABLE:
      case CMD_TEXEL_EXACT:
        c.args.push_back(take(1));
        break;
      case CMD_SCISSOR_RECT:
        for (int i = 0; i < 4; ++i) c.args.push_back(take(4));
        break;
      case CMD_DEPTH: {
        uint64_t on = take(1);
        c.args.push_back(on);
        // The second byte is present only when the first is non-zero.
        if (on) c.args.push_back(take(1));
        break;
      }
      case CMD_DRAW:
        for (int i = 0; i < 3; ++i) c.args.push_back(take(4));
        break;
      case CMD_DRAW_INDEXED:
        for (int i = 0; i < 6; ++i) c.args.push_back(take(4));
        break;
      // Taken as having no operands; a command that has some needs its own case, or its operands
      // are read as opcodes.
      default:
        break;
    }
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<uint32_t> Opcodes(const std::vector<Cmd>& cmds) {
  std::vector<uint32_t> ops;
  for (const Cmd& c : cmds) ops.push_back(c.op);
  return ops;
}

void RecordingTest::SetUp() {
  d3d = new d3d9::RecordingDirect3D();
  d3d->Install();
  render = new TestRender();
}

// The renderer goes first so that the objects it releases are not counted as left behind; the
// double is released last because the count is read from it.
void RecordingTest::TearDown() {
  delete render;
  d3d9::RecordingDirect3D::Uninstall();
  EXPECT_EQ(d3d->liveObjects, 0) << "device objects left behind";
  d3d->Release();
}

CXResultEnum RecordingTest::Init(uint32_t width, uint32_t height, bool windowed) {
  RenderInitParam p;
  p.width = width;
  p.height = height;
  p.windowed = windowed ? 1 : 0;
  CXResultEnum r = render->InitRender(nullptr, p);
  if (r != CX_OK) return r;
  // What a drawing context does before its draws.
  render->GetGeomShader()->SetProjection(render->GetProjection());
  render->GetTexturedMultShader()->SetProjection(render->GetProjection());
  render->GetTexturedTintShader()->SetProjection(render->GetProjection());
  return CX_OK;
}

// Needs a successful Init for the shader; the buffers are left for DrawQuad to fill.
GraphicsState RecordingTest::BaseState() {
  GraphicsState s;
  s.blendMode = BLEND_ALPHA;
  s.shader = render->GetTexturedMultShader()->GetImpl();
  return s;
}

CXResultEnum RecordingTest::DrawQuad(GraphicsState& state, ShaderImpl* shader) {
  auto* vcache = render->GetVertexCacheOf<SVertex2D>();
  auto* icache = render->GetIndexCache();
  SVertex2D* v = nullptr;
  unsigned short* idx = nullptr;
  VertexCache<SVertex2D>::Allocation va;
  IndexCache::Allocation ia;
  CXResultEnum r = vcache->Request(4, &v, &va);
  if (r != CX_OK) return r;
  r = icache->Request(6, &idx, &ia);
  if (r != CX_OK) return r;
  // Indices count from the start of the shared vertex buffer, not from this quad: a first vertex
  // of 8 gives 8, 9, 10 and 8, 10, 11.
  const unsigned short a = static_cast<unsigned short>(va.first);
  const unsigned short quad[6] = {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                                  a, static_cast<unsigned short>(a + 2), static_cast<unsigned short>(a + 3)};
  std::memcpy(idx, quad, sizeof quad);
  // The caller's state is changed in place; without a shader argument it keeps the one it came
  // with.
  if (shader) state.shader = shader;
  state.vertexBuffer = va.buffer->GetImpl();
  state.indexBuffer = ia.buffer->GetImpl();
  r = render->SetState(&state, 1);
  if (r != CX_OK) return r;
  return render->DrawIndexedPrimitive(PT_TRIANGLELIST, ia.first, 2, va.first, 4);
}

}  // namespace rendertest
