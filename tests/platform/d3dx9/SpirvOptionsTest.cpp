#include <gtest/gtest.h>

#include "platform/d3dx9/frontend/SpirvOptions.h"

namespace {

// The translation never reaches the SPIR-V tools left out of the program, whatever a
// library update makes the defaults: every option on the way there is set by the compile.
TEST(SpirvOptions, EachOptionIsSetWhateverTheDefaults) {
  glslang::SpvOptions options;
  options.generateDebugInfo = true;
  options.stripDebugInfo = true;
  options.disableOptimizer = false;
  options.optimizeSize = true;
  options.disassemble = true;
  options.validate = true;
  options.emitNonSemanticShaderDebugInfo = true;
  options.emitNonSemanticShaderDebugSource = true;
  d3dx9::SetSpirvOptions(options);
  EXPECT_TRUE(options.disableOptimizer);
  EXPECT_FALSE(options.optimizeSize);
  EXPECT_FALSE(options.validate);
  EXPECT_FALSE(options.stripDebugInfo);
  EXPECT_FALSE(options.disassemble);
  EXPECT_FALSE(options.generateDebugInfo);
  EXPECT_FALSE(options.emitNonSemanticShaderDebugInfo);
  EXPECT_FALSE(options.emitNonSemanticShaderDebugSource);
}

}  // namespace
