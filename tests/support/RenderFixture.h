#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvex/render/Buffer.h"
#include "corvex/render/Render.h"
#include "corvex/render/RenderDX9.h"
#include "corvex/render/Shader.h"
#include "corvex/render/Texture.h"
#include "platform/headless/RecordingDevice.h"

namespace rendertest {

// The back end with its waits, window and application hook under the test's control.
class TestRender : public render::RenderDX9 {
 public:
  int sleeps = 0;
  bool usable = true;
  bool shaderFailure = false;
  void SetWindowed(bool windowed) { mWindowed = windowed ? 1 : 0; }

 protected:
  void Sleep(uint32_t) override { ++sleeps; }
  bool IsWindowUsable() const override { return usable; }
  void OnShaderSupportFailure() override { shaderFailure = true; }
};

struct Cmd {
  uint32_t op;
  std::vector<uint64_t> args;
};

// Walks the recorded commands (up to the write position) into opcodes and operands.
std::vector<Cmd> Decode(render::CommandBuffer& buffer);
std::vector<uint32_t> Opcodes(const std::vector<Cmd>& cmds);

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  CXResultEnum Init(uint32_t width = 64, uint32_t height = 32, bool windowed = true);

  // One quad from the 2D caches with the multiply shader; the state is handed over with force.
  CXResultEnum DrawQuad(render::GraphicsState& state, render::ShaderImpl* shader = nullptr);
  render::GraphicsState BaseState();

  d3d9::RecordingDirect3D* d3d = nullptr;
  TestRender* render = nullptr;
};

}  // namespace rendertest
