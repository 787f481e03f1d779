#pragma once

// HLSL text to SPIR-V through glslang's HLSL front end (DX9-compatible mode), keeping the
// semantics as decorations. Built apart from the rest of the layer: glslang carries no
// run-time type information, which the sanitizers' dynamic-type check would need.

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx9 {

bool CompileHlslToSpirv(const std::string& text, const char* entryPoint, bool vertex, std::vector<uint32_t>& spirv,
                        std::string& log);

}  // namespace d3dx9
