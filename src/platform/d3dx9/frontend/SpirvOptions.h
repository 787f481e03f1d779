#pragma once

// The options of the HLSL front end's translation to SPIR-V, apart from the front end's
// interface so that the rest of the layer needs no glslang header.

#include <glslang/SPIRV/SpvTools.h>

namespace d3dx9 {

// Sets every option the translation reads, whatever the library's defaults: none leads into
// the SPIR-V tools, which this program leaves out (reaching one of them aborts).
void SetSpirvOptions(glslang::SpvOptions& options);

}  // namespace d3dx9
