/*
 * Tests when a shader's variables are recorded and what the recorded block holds. Setting a
 * variable to something new marks the shader as changed, the next draw writes a block with all its
 * variables, and the replay reads that block to set the device's registers. Pointers are compared
 * by address, so the tests also cover a new texture or target that is built where an old one was.
 */
#include <gtest/gtest.h>

#include <new>

#include "corvex/render/TextureDX9.h"
#include "support/RenderFixture.h"

namespace rendertest {
namespace {

using namespace render;

class ShaderTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    ASSERT_EQ(Init(), CX_OK);
  }
};

// A projection counts as changed only when its pointer changes. Editing the matrix in place does
// not by itself cause a new block.
TEST_F(ShaderTest, ProjectionPointerMarksOnce) {
  ShaderTextured* shader = render->GetTexturedMultShader();
  ShaderImpl* impl = shader->GetImpl();
  math::Matrix4 m(true);
  CommandBuffer block;
  // Writing a block clears the change mark; done first, so that a mark seen later comes from
  // SetProjection.
  impl->WriteVariableBlock(&block);
  EXPECT_FALSE(impl->IsVariablesDirty());
  shader->SetProjection(&m);
  EXPECT_TRUE(impl->IsVariablesDirty());
  impl->WriteVariableBlock(&block);
  shader->SetProjection(&m);  // same pointer: nothing
  EXPECT_FALSE(impl->IsVariablesDirty());
  m.m[0] = 5.0f;  // the value behind the pointer: nothing either
  EXPECT_FALSE(impl->IsVariablesDirty());
}

TEST_F(ShaderTest, VariableBlockCarriesEveryVariable) {
  ShaderTextured* shader = render->GetTexturedMultShader();
  ShaderImpl* impl = shader->GetImpl();
  ASSERT_EQ(impl->GetVariables().size(), 2u);  // Proj, TextureSampler
  ShaderVectorVariable* color = nullptr;
  ASSERT_EQ(impl->AddVectorVariable("Proj", SK_VERTEX, &color), CX_OK);  // any float constant serves
  color->Set(math::Point4(1, 2, 3, 4));
  CommandBuffer block;
  ASSERT_TRUE(impl->WriteVariableBlock(&block));
  // One byte for the count, then an index byte and the value for each variable. The matrix and the
  // sampler take the room of a pointer each, the vector 16 bytes: with 8-byte pointers 1 + 18 + 17
  // = 36.
  EXPECT_EQ(block.GetPosition(), 1u + (1 + sizeof(void*)) * 2 + (1 + 16));
  block.Restart();
  uint8_t count = 0;
  block.ReadValue(count);
  EXPECT_EQ(count, 3u);
  // Replaying the block sets the registers; a short block fails.
  block.Restart();
  EXPECT_EQ(impl->ReadVariableBlock(&block), CX_OK);
  // Count 1, then index 2, which is the vector added above as the third variable.
  const uint8_t bytes[] = {1, 2, 7, 0, 0, 0};  // the vector's 16 bytes cut to 4
  base::MemoryStream cut(bytes, sizeof bytes);
  EXPECT_EQ(impl->ReadVariableBlock(&cut), CX_FAIL);
}

// Setting the same texture again records nothing, so both quads join into one draw. Another
// texture needs a new block between them, which splits the run.
TEST_F(ShaderTest, TextureChangeWritesOneBlockBetweenDraws) {
  Texture* a = nullptr;
  Texture* b = nullptr;
  ASSERT_EQ(render->CreateTexture(&a), CX_OK);
  ASSERT_EQ(render->CreateTexture(&b), CX_OK);
  ASSERT_EQ(a->CreateFromPixels(4, 4, TF_A8R8G8B8, nullptr, nullptr), CX_OK);
  ASSERT_EQ(b->CreateFromPixels(4, 4, TF_A8R8G8B8, nullptr, nullptr), CX_OK);
  struct Case {
    Texture* second;
    size_t blocksAfterFirstDraw;
    size_t draws;
  } cases[] = {{a, 0, 1}, {b, 1, 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(render->PrepareFrame());
    ASSERT_EQ(render->BeginScene(), CX_OK);
    GraphicsState s = BaseState();
    render->GetTexturedMultShader()->SetTexture(a);
    ASSERT_EQ(DrawQuad(s), CX_OK);
    render->GetTexturedMultShader()->SetTexture(c.second);
    ASSERT_EQ(DrawQuad(s), CX_OK);
    ASSERT_EQ(render->EndScene(), CX_OK);
    size_t blocks = 0;
    bool drawn = false;
    // Blocks before the first draw are not counted, because how many there are depends on what the
    // previous round left set.
    for (const Cmd& cmd : Decode(render->GetCommandBuffer())) {
      if (cmd.op == CMD_DRAW_INDEXED) drawn = true;
      if (drawn && cmd.op == CMD_SHADER_VARIABLES) ++blocks;
    }
    EXPECT_EQ(blocks, c.blocksAfterFirstDraw);
    d3d->Clear();
    ASSERT_EQ(render->ExecuteCommands(), CX_OK);
    EXPECT_EQ(d3d->Count("DrawIndexedPrimitive"), c.draws);
  }
  delete a;
  delete b;
}

TEST_F(ShaderTest, ATextureMadeWhereAnOldOneWasIsBoundAgain) {
  // The second texture is built in the memory of the first, which is gone by then.
  alignas(TextureDX9) unsigned char storage[sizeof(TextureDX9)];
  for (int round = 0; round < 2; ++round) {
    auto* texture = new (storage) TextureDX9(render);
    ASSERT_EQ(texture->CreateFromPixels(4, 4, TF_A8R8G8B8, nullptr, nullptr), CX_OK);
    ASSERT_TRUE(render->PrepareFrame());
    ASSERT_EQ(render->BeginScene(), CX_OK);
    GraphicsState s = BaseState();
    // The pointer has the same value in both rounds, and an equal pointer normally counts as no
    // change. The end of the first texture must therefore be noticed, or the second would never be
    // bound.
    render->GetTexturedMultShader()->SetTexture(texture);
    ASSERT_EQ(DrawQuad(s), CX_OK);
    ASSERT_EQ(render->EndScene(), CX_OK);
    d3d->Clear();
    ASSERT_EQ(render->ExecuteCommands(), CX_OK);
    EXPECT_EQ(d3d->Count("SetTexture 0 tex#"), 1u) << round;
    texture->~TextureDX9();
  }
}

// Both targets occupy the same storage, so their projections may share an address while their
// values differ. The first constant is 2 / width: 0.0625 for 32 and 0.03125 for 64. A skipped
// update would leave 0.0625 in the second round.
TEST_F(ShaderTest, ATargetMadeWhereAnOldOneWasSendsItsProjection) {
  alignas(RenderTarget) unsigned char storage[sizeof(RenderTarget)];
  const uint32_t sizes[2] = {32, 64};
  for (uint32_t size : sizes) {
    Texture* texture = nullptr;
    ASSERT_EQ(render->CreateTexture(&texture), CX_OK);
    ASSERT_EQ(texture->CreateRenderTarget(size, size), CX_OK);
    auto* target = new (storage) RenderTarget(texture, 1);
    ASSERT_TRUE(render->PrepareFrame());
    ASSERT_EQ(render->BeginScene(), CX_OK);
    GraphicsState s = BaseState();
    s.target = texture;
    render->GetTexturedMultShader()->SetProjection(target->GetProjection());
    ASSERT_EQ(DrawQuad(s), CX_OK);
    ASSERT_EQ(render->EndScene(), CX_OK);
    ASSERT_EQ(render->ExecuteCommands(), CX_OK);
    EXPECT_FLOAT_EQ(d3d->vertexConstants[0], 2.0f / static_cast<float>(size)) << size;
    target->Release();
    target->~RenderTarget();
  }
}

TEST_F(ShaderTest, UnknownNamesAndFailedCompiles) {
  ShaderImpl* impl = render->GetTexturedMultShader()->GetImpl();
  ShaderSamplerVariable* sampler = nullptr;
  // A sampler is looked up by name when it is added, so an unknown one fails at once, unlike the
  // vector below.
  EXPECT_EQ(impl->AddTextureVariable("Missing", &sampler), CX_FAIL);
  // A scalar of an unknown name exists, and fails when applied.
  ShaderVectorVariable* vec = nullptr;
  ASSERT_EQ(impl->AddVectorVariable("color2", SK_PIXEL, &vec), CX_OK);
  CommandBuffer block;
  impl->WriteVariableBlock(&block);
  block.Restart();
  // The block itself is written without complaint; the unknown constant only shows up when the
  // block is replayed.
  EXPECT_EQ(impl->ReadVariableBlock(&block), CX_FAIL);

  ShaderImpl* out = nullptr;
  EXPECT_EQ(render->CreateShader("", "", &out), CX_FAIL);
  EXPECT_EQ(out, nullptr);
  // The vertex shader is valid here, but a pixel shader that does not compile is enough to fail
  // the whole.
  EXPECT_EQ(render->CreateShader("float4 vertex_shader() : POSITION { return 0; }", "garbage", &out), CX_FAIL);
}

// A Direct3D 9 reset loses the shader constants, so each variable has to be sent again even if its
// value stayed the same.
TEST_F(ShaderTest, ResetMarksEveryVariableChanged) {
  ShaderImpl* impl = render->GetGeomShader()->GetImpl();
  CommandBuffer block;
  // Clears the marks left from creation, so that the one checked at the end can only come from the
  // reset.
  impl->WriteVariableBlock(&block);
  EXPECT_FALSE(impl->IsVariablesDirty());
  render->LostDevice();
  ASSERT_EQ(render->ResetDevice(), CX_OK);
  EXPECT_TRUE(impl->IsVariablesDirty());
}

}  // namespace
}  // namespace rendertest
