/*
 * Checks the packing of translated shaders into 32-bit words and the mapping of HLSL semantics to
 * GLSL locations. WriteShaderCode and ReadShaderCode must be inverses, and the reader, which gets
 * a bare pointer, must refuse words that contradict themselves.
 */
#include <gtest/gtest.h>

#include "platform/d3d9/ShaderCode.h"

namespace {

TEST(ShaderCode, RoundTrip) {
  d3d9::ShaderCode code;
  code.stage = d3d9::ShaderStage::Pixel;
  code.registerCount = 5;
  code.glsl = "void main() {}";
  code.samplers = {{"TextureSampler", 0}, {"Mask", 3}};
  std::vector<uint32_t> words = d3d9::WriteShaderCode(code);
  d3d9::ShaderCode back;
  ASSERT_TRUE(d3d9::ReadShaderCode(words.data(), back));
  EXPECT_EQ(back.stage, d3d9::ShaderStage::Pixel);
  EXPECT_EQ(back.registerCount, 5u);
  EXPECT_EQ(back.glsl, code.glsl);
  ASSERT_EQ(back.samplers.size(), 2u);
  EXPECT_EQ(back.samplers[1].name, "Mask");
  EXPECT_EQ(back.samplers[1].unit, 3u);
}

TEST(ShaderCode, CutShortOrForeignIsRefused) {
  d3d9::ShaderCode code;
  code.glsl = std::string(40, 'x');
  std::vector<uint32_t> words = d3d9::WriteShaderCode(code);
  d3d9::ShaderCode back;
  std::vector<uint32_t> cut = words;
  // The 40 characters alone fill ten words. The vector keeps its full length, so only the claimed
  // count is short.
  cut[1] = 6;  // claims fewer words than the text needs
  EXPECT_FALSE(d3d9::ReadShaderCode(cut.data(), back));
  std::vector<uint32_t> foreign = words;
  // Only the first word differs, so the refusal must come from it.
  foreign[0] = 0x07230203;
  EXPECT_FALSE(d3d9::ReadShaderCode(foreign.data(), back));
  EXPECT_FALSE(d3d9::ReadShaderCode(nullptr, back));
}

// A semantic without a digit means index 0, case is ignored, and -1 means no location. Varyings
// for TEXCOORDn start after the two colours: TEXCOORD7 gives 2 + 7 = 9.
TEST(ShaderCode, SemanticLocations) {
  struct Case {
    const char* semantic;
    int attribute;
    int varying;
  } cases[] = {
      {"POSITION", d3d9::kAttribPosition, -1},
      {"position0", d3d9::kAttribPosition, -1},
      {"COLOR", d3d9::kAttribColor0, 0},
      {"COLOR1", d3d9::kAttribColor1, 1},
      {"TEXCOORD0", d3d9::kAttribTexCoord0, 2},
      {"TEXCOORD7", d3d9::kAttribTexCoord0 + 7, 9},
      {"TEXCOORD8", -1, -1},
      {"BINORMAL", -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d3d9::SemanticLocation(c.semantic), c.attribute) << c.semantic;
    EXPECT_EQ(d3d9::VaryingLocation(c.semantic), c.varying) << c.semantic;
  }
}

}  // namespace
