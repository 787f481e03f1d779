#pragma once

namespace render {

// HLSL texts of the three built-in shaders (vertex shader 1.1 / pixel shader 2.0 style,
// entry points "vertex_shader" and "pixel_shader", a float4x4 "Proj" applied to row vectors).
extern const char* const kGeomVertexShader;
extern const char* const kGeomPixelShader;
extern const char* const kTexturedVertexShader;
extern const char* const kTexturedMultPixelShader;
extern const char* const kTexturedTintVertexShader;
extern const char* const kTexturedTintPixelShader;

}  // namespace render
