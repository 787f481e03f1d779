/*
 * Tests how drawing is first recorded into a command buffer and then replayed to a Direct3D 9
 * device that logs its calls. A test opens a frame, draws quads under a GraphicsState, decodes the
 * buffer to check which commands were recorded, and in most cases replays it to check the device
 * log. The renderer remembers state, target and shader from one frame to the next, so what a frame
 * records depends on what came before it. The call order is PrepareFrame, BeginScene, draws,
 * EndScene, Present, ExecuteCommands.
 */
#include <gtest/gtest.h>

#include <new>

#include "corvex/render/TextureDX9.h"
#include "support/RenderFixture.h"

namespace rendertest {
namespace {

using namespace render;

class RenderCoreTest : public RecordingTest {
 protected:
  // A fatal failure in here makes GoogleTest skip the test body, so no test runs with a renderer
  // that failed to initialise.
  void SetUp() override {
    RecordingTest::SetUp();
    ASSERT_EQ(Init(), CX_OK);
  }
  // A frame: begin, clear through the screen's target, then the caller's draws.
  void Begin() {
    ASSERT_EQ(render->PrepareFrame(), true);
    ASSERT_EQ(render->BeginScene(), CX_OK);
    GraphicsState screen = BaseState();
    // The target has to be chosen before the clear: in a first frame this is what puts
    // CMD_SET_BACK_BUFFER ahead of CMD_CLEAR.
    render->SetTargetState(screen);
    ASSERT_EQ(render->Clear(CLEAR_TARGET, math::Point4(0, 0, 0, 1), 1.0f, 0), CX_OK);
  }
  // Closes the frame without replaying it. Decoding leaves the recording in place, so the caller
  // can still run ExecuteCommands afterwards.
  std::vector<Cmd> Finish() {
    // EXPECT and not ASSERT, because the ASSERT macros only work in functions that return void.
    EXPECT_EQ(render->EndScene(), CX_OK);
    EXPECT_EQ(render->Present(), CX_OK);
    return Decode(render->GetCommandBuffer());
  }
  // Keeps the recorded order, so index 0 is the first command of that kind in the frame.
  static std::vector<Cmd> Only(const std::vector<Cmd>& cmds, uint32_t op) {
    std::vector<Cmd> out;
    for (const Cmd& c : cmds)
      if (c.op == op) out.push_back(c);
    return out;
  }
};

// Each quad is two triangles over four vertices, so the merged draw covers 4 primitives and 8
// vertices. The recorded type 3 is the renderer's own number; the replay turns it into the
// device's 4, a triangle list.
TEST_F(RenderCoreTest, TwoQuadsMergeIntoOneIndexedDraw) {
  Begin();
  GraphicsState s = BaseState();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  ASSERT_EQ(DrawQuad(s), CX_OK);
  std::vector<Cmd> draws = Only(Finish(), CMD_DRAW_INDEXED);
  ASSERT_EQ(draws.size(), 1u);
  // type, element size, start index, count, min index, vertex count
  EXPECT_EQ(draws[0].args, (std::vector<uint64_t>{3, 2, 0, 4, 0, 8}));
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  EXPECT_EQ(d3d->Calls("DrawIndexedPrimitive"), (std::vector<std::string>{"DrawIndexedPrimitive 4 0 0 8 0 4"}));
  // Counts draws after merging, so two quads give 1.
  EXPECT_EQ(render->GetLastDrawCalls(), 1u);
}

// A draw can only join the one before it if no state command has to come between them.
TEST_F(RenderCoreTest, BlendChangeSplitsTheRun) {
  Begin();
  GraphicsState s = BaseState();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  s.blendMode = BLEND_ADDITIVE;
  ASSERT_EQ(DrawQuad(s), CX_OK);
  std::vector<Cmd> cmds = Finish();
  std::vector<uint32_t> tail;
  // Other commands are left out, so the test does not depend on what else is recorded between the
  // draws.
  for (const Cmd& c : cmds)
    if (c.op == CMD_DRAW_INDEXED || c.op == CMD_BLEND_MODE) tail.push_back(c.op);
  // The first blend command belongs to the first quad's state.
  EXPECT_EQ(tail, (std::vector<uint32_t>{CMD_BLEND_MODE, CMD_DRAW_INDEXED, CMD_BLEND_MODE, CMD_DRAW_INDEXED}));
  std::vector<Cmd> draws = Only(cmds, CMD_DRAW_INDEXED);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].args[3], 2u);
  EXPECT_EQ(draws[1].args[3], 2u);
  // The second draw starts at index 6, right after the six indices of the first quad.
  EXPECT_EQ(draws[1].args[2], 6u);
}

// Two draws join when the second starts where the first stopped: 2 triangles use 6 vertices, 2
// lines use 4, 2 points use 2. A start of 7 leaves a gap and splits them. Strips and fans stay
// apart even when they continue, since joining them would add primitives that link the two shapes.
TEST_F(RenderCoreTest, MergeTable) {
  struct Case {
    const char* what;
    int32_t type;
    uint32_t secondStart;  // first draw starts at 0 with 2 primitives
    size_t draws;
  } cases[] = {
      {"triangle lists that continue", PT_TRIANGLELIST, 6, 1}, {"triangle lists with a gap", PT_TRIANGLELIST, 7, 2},
      {"line lists that continue", PT_LINELIST, 4, 1},         {"point lists that continue", PT_POINTLIST, 2, 1},
      {"strips never merge", PT_TRIANGLESTRIP, 4, 2},          {"fans never merge", PT_TRIANGLEFAN, 4, 2},
      {"line strips never merge", PT_LINESTRIP, 3, 2},
  };
  for (const Case& c : cases) {
    Begin();
    GraphicsState s = BaseState();
    // These draws bypass DrawQuad, so the test has to name the vertex buffer itself.
    s.vertexBuffer = render->GetVertexCacheOf<SVertex2D>()->GetMainBuffer().GetImpl();
    // The 1 forces the state to be compared in full, whichever object was set before.
    ASSERT_EQ(render->SetState(&s, 1), CX_OK);
    ASSERT_EQ(render->DrawPrimitive(c.type, 0, 2), CX_OK);
    ASSERT_EQ(render->DrawPrimitive(c.type, c.secondStart, 2), CX_OK);
    EXPECT_EQ(Only(Finish(), CMD_DRAW).size(), c.draws) << c.what;
    // The replay also empties the buffer; without it the next round would count this round's draws
    // too.
    ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  }
}

TEST_F(RenderCoreTest, EmptyFrameSequence) {
  Begin();
  EXPECT_EQ(Opcodes(Finish()),
            (std::vector<uint32_t>{CMD_BEGIN_SCENE, CMD_SET_BACK_BUFFER, CMD_CLEAR, CMD_END_SCENE, CMD_PRESENT}));
  // Drops the calls logged so far, so that the comparison below sees the replay alone.
  d3d->Clear();
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  // The surface's label is cut out of the log itself, after the 18 characters of "SetRenderTarget
  // 0 ", so this checks the order of the calls but not which surface was set. The clear colour (0,
  // 0, 0, 1) arrives as 0xFF000000, alpha in the top byte.
  EXPECT_EQ(d3d->log,
            (std::vector<std::string>{"BeginScene", "SetRenderTarget 0 " + d3d->Calls("SetRenderTarget")[0].substr(18),
                                      "Clear 0 1 0xFF000000 1 0", "EndScene", "Present"}));
  // The target is known now: the next empty frame records no target.
  Begin();
  EXPECT_EQ(Opcodes(Finish()), (std::vector<uint32_t>{CMD_BEGIN_SCENE, CMD_CLEAR, CMD_END_SCENE, CMD_PRESENT}));
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  // A replay leaves the buffer rewound, ready for the next frame to record from the start.
  EXPECT_EQ(render->GetCommandBuffer().GetPosition(), 0u);
}

// SetState recognises an unchanged state by the address of the object. Code that edits a
// GraphicsState in place must pass 1 as the second argument, or the edit is not noticed.
TEST_F(RenderCoreTest, SameStateObjectIsSkippedUnlessForced) {
  Begin();
  GraphicsState s = BaseState();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  // Counts the commands after the first quad, to show later that SetState alone adds none.
  size_t before = Decode(render->GetCommandBuffer()).size();
  s.blendMode = BLEND_ADDITIVE;
  ASSERT_EQ(render->SetState(&s, 0), CX_OK);  // same object, not forced: taken as unchanged
  EXPECT_EQ(render->GetRequestedState().blendMode, BLEND_ALPHA);
  ASSERT_EQ(render->SetState(&s, 1), CX_OK);
  EXPECT_EQ(render->GetRequestedState().blendMode, BLEND_ADDITIVE);
  EXPECT_EQ(Decode(render->GetCommandBuffer()).size(), before);  // nothing recorded until a draw
  // A copy at another address is compared field by field.
  GraphicsState copy = s;
  copy.blendMode = BLEND_OPAQUE;
  // No force is needed here, as the address differs from the last one set.
  ASSERT_EQ(render->SetState(&copy, 0), CX_OK);
  EXPECT_EQ(render->GetRequestedState().blendMode, BLEND_OPAQUE);
  Finish();
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
}

TEST_F(RenderCoreTest, ClearForgetsTheLastStateObject) {
  Begin();
  GraphicsState s = BaseState();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  // A new context at the same address after a clear is compared in full.
  s.blendMode = BLEND_ADDITIVE;
  render->SetTargetState(s);
  ASSERT_EQ(render->Clear(CLEAR_TARGET, math::Point4(0, 0, 0, 1), 1.0f, 0), CX_OK);
  // The state is not forced, so the new blend mode can only get through because the clear dropped
  // the remembered address. Without that, a state built in a reused stack slot would be taken for
  // the old one.
  ASSERT_EQ(render->SetState(&s, 0), CX_OK);
  EXPECT_EQ(render->GetRequestedState().blendMode, BLEND_ADDITIVE);
  Finish();
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
}

// Direct3D 9 resets the scissor rectangle when a new render target is set, so an equal scissor in
// the next state still has to be sent again.
TEST_F(RenderCoreTest, TargetChangeRecordsTheScissorAgain) {
  RenderTarget* target = nullptr;
  ASSERT_EQ(render->CreateRenderTarget(32, 16, &target, 1), CX_OK);
  Begin();
  GraphicsState s = BaseState();
  s.scissorEnabled = 1;
  s.scissorX = 2;
  s.scissorY = 3;
  s.scissorWidth = 10;
  s.scissorHeight = 5;
  ASSERT_EQ(DrawQuad(s), CX_OK);
  GraphicsState t = s;  // same scissor, other target
  t.target = target->GetTexture();
  ASSERT_EQ(DrawQuad(t), CX_OK);
  std::vector<Cmd> cmds = Finish();
  // One enable for each target, although scissorEnabled is 1 in both states.
  EXPECT_EQ(Only(cmds, CMD_SCISSOR_ENABLE).size(), 2u);
  std::vector<Cmd> rects = Only(cmds, CMD_SCISSOR_RECT);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1].args, (std::vector<uint64_t>{2, 3, 10, 5}));
  // The screen is set through CMD_SET_BACK_BUFFER, so only the switch to the texture counts here.
  EXPECT_EQ(Only(cmds, CMD_SET_RENDER_TARGET).size(), 1u);
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  // The recording holds position and size, while the device takes edges: 2 + 10 = 12 and 3 + 5 =
  // 8.
  EXPECT_EQ(d3d->Count("SetScissorRect 2 3 12 8"), 2u);
  // Freed only after the replay, which still sets this target on the device.
  target->Release();
  delete target;
}

// The screen target is 64 x 32 here. From x = -5 a width of 10 ends at 5, which leaves 0 to 5;
// from x = 60 a width of 20 would end at 80 and is cut at 64, which leaves 4. A start beyond the
// target moves to its edge with size 0, and a negative width becomes 0.
TEST_F(RenderCoreTest, ScissorIsClampedToTheTarget) {
  struct Case {
    float x, y, w, h;
    std::vector<uint64_t> expected;
  } cases[] = {
      {-5, -2, 10, 10, {0, 0, 5, 8}},
      {60, 30, 20, 20, {60, 30, 4, 2}},
      {100, 100, 5, 5, {64, 32, 0, 0}},
      {1, 1, -3, 4, {1, 1, 0, 4}},
  };
  for (const Case& c : cases) {
    Begin();
    GraphicsState s = BaseState();
    s.scissorEnabled = 1;
    s.scissorX = c.x;
    s.scissorY = c.y;
    s.scissorWidth = c.w;
    s.scissorHeight = c.h;
    ASSERT_EQ(DrawQuad(s), CX_OK);
    std::vector<Cmd> rects = Only(Finish(), CMD_SCISSOR_RECT);
    ASSERT_FALSE(rects.empty());
    // The last rectangle is the one in force when the frame ends.
    EXPECT_EQ(rects.back().args, c.expected) << c.x << "," << c.y;
    ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  }
}

// Shader constants live in device registers that all shaders share, so drawing with B may
// overwrite what A had set. On the switch back A must send its whole block, even though none of
// its variables changed.
TEST_F(RenderCoreTest, ShaderSwitchBackSendsItsVariablesAgain) {
  ShaderImpl* a = render->GetTexturedMultShader()->GetImpl();
  ShaderImpl* b = render->GetTexturedTintShader()->GetImpl();
  Begin();
  GraphicsState s = BaseState();
  ASSERT_EQ(DrawQuad(s, a), CX_OK);
  ASSERT_EQ(DrawQuad(s, b), CX_OK);
  ASSERT_EQ(DrawQuad(s, a), CX_OK);
  std::vector<Cmd> blocks = Only(Finish(), CMD_SHADER_VARIABLES);
  ASSERT_EQ(blocks.size(), 3u);
  // The first operand is the address of the shader the block belongs to, the second the number of
  // variables in it.
  EXPECT_EQ(blocks[0].args[0], reinterpret_cast<uint64_t>(a));
  EXPECT_EQ(blocks[1].args[0], reinterpret_cast<uint64_t>(b));
  EXPECT_EQ(blocks[2].args[0], reinterpret_cast<uint64_t>(a));
  EXPECT_EQ(blocks[2].args[1], a->GetVariables().size());  // all of A's variables
}

TEST_F(RenderCoreTest, DroppedFrameLeavesNothingBehind) {
  Begin();
  GraphicsState s = BaseState();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  // Makes PrepareFrame refuse the next frame while the current one is still open, without EndScene
  // or Present.
  render->usable = false;
  render->SetWindowed(true);
  EXPECT_FALSE(render->PrepareFrame());
  // The refused frame's commands are thrown away, so they can never be replayed later.
  EXPECT_EQ(render->GetCommandBuffer().GetPosition(), 0u);
  EXPECT_EQ(render->sleeps, 0);  // a minimised window neither releases nor sleeps
  render->usable = true;
  // The next frame opens its caches again and records its state in full.
  Begin();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  std::vector<uint32_t> ops = Opcodes(Finish());
  // The dropped commands never reached the device. If the renderer still counted the shader and
  // the target as set, it would leave them out and this quad would be drawn without them.
  EXPECT_NE(std::find(ops.begin(), ops.end(), CMD_SET_SHADER), ops.end());
  EXPECT_NE(std::find(ops.begin(), ops.end(), CMD_SET_BACK_BUFFER), ops.end());
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  // One draw only: the quad of the dropped frame is not replayed with this one.
  EXPECT_EQ(d3d->Count("DrawIndexedPrimitive"), 1u);
}

TEST_F(RenderCoreTest, FailedReplayIsFollowedByACleanFrame) {
  Begin();
  GraphicsState s = BaseState();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  Finish();
  // From here the fake device fails this call, so the replay stops after the states have been sent
  // and before anything is drawn.
  d3d->failingCalls.insert("DrawIndexedPrimitive");
  EXPECT_NE(render->ExecuteCommands(), CX_OK);
  // The buffer is emptied on failure too, so the failing commands do not run again with the next
  // frame.
  EXPECT_EQ(render->GetCommandBuffer().GetPosition(), 0u);
  EXPECT_EQ(d3d->Count("EndScene"), 1u);  // the scene the replay opened is closed
  d3d->failingCalls.clear();
  d3d->Clear();
  Begin();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  Finish();
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  // Everything is sent again: the device may have stopped half way.
  EXPECT_EQ(d3d->Count("SetVertexShader vs"), 1u);
  EXPECT_EQ(d3d->Count("SetStreamSource"), 1u);
  EXPECT_EQ(d3d->Count("SetIndices"), 1u);
  EXPECT_EQ(d3d->Count("SetVertexShaderConstantF"), 1u);
  EXPECT_EQ(d3d->Count("DrawIndexedPrimitive"), 1u);
  EXPECT_EQ(d3d->Count("BeginScene"), 1u);
  EXPECT_EQ(d3d->Count("EndScene"), 1u);
}

// The mark of sprites that lie texel for pixel is recorded where it changes, splitting the run,
// and point-samples sampler 0 while it holds; after a failed replay, which may have left the
// device point-sampling, it is sent again with everything else.
TEST_F(RenderCoreTest, TexelExactMarkSwitchesSamplingWhereItChanges) {
  Begin();
  GraphicsState s = BaseState();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  s.texelExact = 1;
  ASSERT_EQ(DrawQuad(s), CX_OK);
  // A second marked quad joins the first one, so four quads end up as three draws.
  ASSERT_EQ(DrawQuad(s), CX_OK);
  s.texelExact = 0;
  ASSERT_EQ(DrawQuad(s), CX_OK);
  std::vector<Cmd> cmds = Finish();
  std::vector<uint32_t> tail;
  for (const Cmd& c : cmds)
    if (c.op == CMD_DRAW_INDEXED || c.op == CMD_TEXEL_EXACT) tail.push_back(c.op);
  // Nothing is recorded before the first draw, because unmarked is already the known setting.
  EXPECT_EQ(tail, (std::vector<uint32_t>{CMD_DRAW_INDEXED, CMD_TEXEL_EXACT, CMD_DRAW_INDEXED, CMD_TEXEL_EXACT,
                                         CMD_DRAW_INDEXED}));
  std::vector<Cmd> marks = Only(cmds, CMD_TEXEL_EXACT);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].args, std::vector<uint64_t>{1});
  EXPECT_EQ(marks[1].args, std::vector<uint64_t>{0});
  d3d->Clear();
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  // magnification (5) and minification (6) filters: point (1), then linear (2) again
  EXPECT_EQ(d3d->Calls("SetSamplerState"),
            (std::vector<std::string>{"SetSamplerState 0 6 1", "SetSamplerState 0 5 1", "SetSamplerState 0 6 2",
                                      "SetSamplerState 0 5 2"}));

  // This frame fails at its first draw, which is the marked one, so the device is left with point
  // sampling on.
  Begin();
  s.texelExact = 1;
  ASSERT_EQ(DrawQuad(s), CX_OK);
  s.texelExact = 0;
  ASSERT_EQ(DrawQuad(s), CX_OK);
  Finish();
  d3d->failingCalls.insert("DrawIndexedPrimitive");
  EXPECT_NE(render->ExecuteCommands(), CX_OK);
  d3d->failingCalls.clear();
  d3d->Clear();
  Begin();
  ASSERT_EQ(DrawQuad(s), CX_OK);
  marks = Only(Finish(), CMD_TEXEL_EXACT);
  // An unmarked quad normally records no mark, as in the first frame above. Here the 0 must be
  // recorded, because after the failure the renderer no longer knows the device's setting.
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].args, std::vector<uint64_t>{0});
  ASSERT_EQ(render->ExecuteCommands(), CX_OK);
  EXPECT_EQ(d3d->Calls("SetSamplerState"),
            (std::vector<std::string>{"SetSamplerState 0 6 2", "SetSamplerState 0 5 2"}));
}

TEST_F(RenderCoreTest, CachesLeftOpenByAFailedFrameAreEnded) {
  ASSERT_EQ(render->BeginScene(), CX_OK);  // a frame that never ended
  // Discards the commands but not the open caches, which is the state a frame that broke off
  // leaves behind.
  render->GetCommandBuffer().Rewind();
  // PrepareFrame has to end those caches, so that the following BeginScene can open them again.
  EXPECT_TRUE(render->PrepareFrame());
  EXPECT_EQ(render->BeginScene(), CX_OK);
  EXPECT_EQ(render->EndScene(), CX_OK);
}

TEST_F(RenderCoreTest, ShortReadEndsTheReplay) {
  CommandBuffer& b = render->GetCommandBuffer();
  b.WriteValue<uint32_t>(CMD_BLEND_MODE);
  b.WriteValue<uint16_t>(1);  // cut short
  // The end marker is read as the rest of the operand, then nothing follows.
  EXPECT_EQ(render->ExecuteCommands(), CX_FAIL);
  // A failed replay rewinds as well, so the writes below start at the front of the buffer.
  EXPECT_EQ(b.GetPosition(), 0u);
  // Unused and unknown opcodes pass without operands.
  b.WriteValue<uint32_t>(CMD_UNUSED);
  // An unknown opcode counts as having no operands, so the next four bytes are read as an opcode.
  // A new command with operands therefore needs its own case in the replay, or its operands would
  // be taken for commands.
  b.WriteValue<uint32_t>(99);
  EXPECT_EQ(render->ExecuteCommands(), CX_OK);
}

// Growth takes half as much again when that is enough: 1028 becomes 1542, which holds 1032.
// Otherwise it takes the needed size plus 1024: 4 gives 1028 and 2000 gives 3024.
TEST_F(RenderCoreTest, CommandBufferGrowthKeepsContents) {
  EXPECT_EQ(CommandBuffer::GrownSize(0, 4), 1028u);
  EXPECT_EQ(CommandBuffer::GrownSize(1028, 1032), 1542u);
  EXPECT_EQ(CommandBuffer::GrownSize(1028, 2000), 3024u);
  CommandBuffer b;
  // These 4000 bytes force several reallocations, so reading them back shows that each one carried
  // over the old contents.
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_TRUE(b.WriteValue(i));
  EXPECT_GE(b.GetSize(), 4000u);
  b.Restart();
  for (uint32_t i = 0; i < 1000; ++i) {
    uint32_t v = 0;
    ASSERT_TRUE(b.ReadValue(v));
    ASSERT_EQ(v, i);
  }
  const uint32_t size = b.GetSize();
  // Rewind starts writing from the front but keeps the memory, so later frames of the same size
  // need no allocation.
  b.Rewind();
  b.WriteValue<uint32_t>(1);
  EXPECT_EQ(b.GetSize(), size);  // never shrinks
}

// Pixel coordinates map to clip space with y turned over: the top left corner (0, 0) goes to (-1,
// 1) and (640, 480) to (1, -1).
TEST_F(RenderCoreTest, RenderTargetProjection) {
  RenderTarget* target = nullptr;
  ASSERT_EQ(render->CreateRenderTarget(640, 480, &target, 1), CX_OK);
  math::Point3 a(0, 0, 0), b(640, 480, 0);
  math::Point3 ta, tb;
  target->GetProjection()->TransformPoint(a, ta);
  target->GetProjection()->TransformPoint(b, tb);
  EXPECT_FLOAT_EQ(ta.x, -1.0f);
  EXPECT_FLOAT_EQ(ta.y, 1.0f);
  EXPECT_FLOAT_EQ(tb.x, 1.0f);
  EXPECT_FLOAT_EQ(tb.y, -1.0f);
  target->Release();
  delete target;
  // A width of 0 is refused, and the caller's pointer is still null afterwards.
  RenderTarget* none = nullptr;
  EXPECT_EQ(render->CreateRenderTarget(0, 16, &none, 1), CX_FAIL);
  EXPECT_EQ(none, nullptr);
}

TEST_F(RenderCoreTest, ATargetMadeWhereAnOldOneWasIsSetAgain) {
  // Two targets drawn outside the frame, the second built in the memory of the first.
  alignas(TextureDX9) unsigned char storage[sizeof(TextureDX9)];
  for (int round = 0; round < 2; ++round) {
    // Placement new gives both rounds the same address. A renderer that compared only the pointer
    // would find the target unchanged in the second round and record no command for it.
    auto* texture = new (storage) TextureDX9(render);
    ASSERT_EQ(texture->CreateRenderTarget(32, 16), CX_OK);
    ASSERT_EQ(render->BeginScene(), CX_OK);
    GraphicsState s = BaseState();
    s.target = texture;
    ASSERT_EQ(DrawQuad(s), CX_OK);
    ASSERT_EQ(render->EndScene(), CX_OK);
    EXPECT_EQ(Only(Decode(render->GetCommandBuffer()), CMD_SET_RENDER_TARGET).size(), 1u) << round;
    ASSERT_EQ(render->ExecuteCommands(), CX_OK);
    // The storage is a local array, so the destructor is called by hand and nothing is deleted. It
    // runs after the replay that uses the texture.
    texture->~TextureDX9();
  }
}

}  // namespace
}  // namespace rendertest
