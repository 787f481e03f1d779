#pragma once

// HLSL text to SPIR-V through glslang's HLSL front end (DX9-compatible mode), keeping the
// semantics as decorations. Built apart from the rest of the layer: glslang carries no
// run-time type information, which the sanitizers' dynamic-type check would need.

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx9 {

// Parses a small shader of each stage on a worker thread: glslang builds its built-in symbol
// tables on the first parse of a stage and shares them, under its own lock, with every later
// parse. The next CompileHlslToSpirv waits for the worker. Call both from one thread.
void WarmUpHlslCompiler();

bool CompileHlslToSpirv(const std::string& text, const char* entryPoint, bool vertex, std::vector<uint32_t>& spirv,
                        std::string& log);

// Frees the built-in symbol tables (some megabytes); the next CompileHlslToSpirv builds them
// again on its own thread. Call from the thread that compiles.
void ReleaseHlslCompilerTables();

}  // namespace d3dx9
