/*
 * Holds the HLSL source of three vertex and pixel shader pairs: plain coloured geometry, texture
 * times colour, and texture blended towards a colour. In each pair the vertex shader multiplies a
 * row-vector position by Proj and hands the interpolated values to the pixel shader through
 * matching semantics, so a change to one output struct needs the same change in its partner's
 * input.
 */
#include "corvex/render/BuiltinShaders.h"

namespace render {

// Positions arrive with three components, so w = 1 is supplied here to let the translation part of
// Proj take effect.
const char* const kGeomVertexShader = R"(
float4x4 Proj;

struct VS_INPUT
{
    float3 pos : POSITION;
    float4 color : COLOR0;
};

struct VS_OUTPUT
{
    float4 pos : POSITION;
    float4 color : COLOR0;
};

VS_OUTPUT vertex_shader(VS_INPUT input)
{
    VS_OUTPUT output;
    output.pos = mul(float4(input.pos, 1.0), Proj);
    output.color = input.color;
    return output;
}
)";

const char* const kGeomPixelShader = R"(
struct PS_INPUT
{
    float4 color : COLOR0;
};

float4 pixel_shader(PS_INPUT input) : COLOR0
{
    return input.color;
}
)";

// The position comes with its own w from the vertex. The input struct matches the tint version
// below, so both accept the same vertex layout.
const char* const kTexturedVertexShader = R"(
float4x4 Proj;

struct VS_INPUT
{
    float4 pos : POSITION;
    float4 color : COLOR0;
    float4 specular : COLOR1;
    float2 uv : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 pos : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

VS_OUTPUT vertex_shader(VS_INPUT input)
{
    VS_OUTPUT output;
    output.pos = mul(input.pos, Proj);
    output.color = input.color;
    output.uv = input.uv;
    return output;
}
)";

// Modulates all four channels: a vertex alpha of 0.5 on a texel alpha of 0.5 gives 0.25.
const char* const kTexturedMultPixelShader = R"(
sampler2D TextureSampler = sampler_state
{
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
};

struct PS_INPUT
{
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
};

float4 pixel_shader(PS_INPUT input) : COLOR0
{
    return input.color * tex2D(TextureSampler, input.uv);
}
)";

const char* const kTexturedTintVertexShader = R"(
float4x4 Proj;

struct VS_INPUT
{
    float4 pos : POSITION;
    float4 color : COLOR0;
    float4 specular : COLOR1;
    float2 uv : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 pos : POSITION;
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
    float2 tint : TEXCOORD1;
};

VS_OUTPUT vertex_shader(VS_INPUT input)
{
    VS_OUTPUT output;
    output.pos = mul(input.pos, Proj);
    output.color = input.color;
    output.uv = input.uv;
    // Green carries the tint factor, blue one minus it.
    output.tint = float2(input.specular.g, input.specular.b);
    return output;
}
)";

// Blends rgb only, while alpha is still a product. With tint (0.25, 0.75) the result is a quarter
// vertex colour and three quarters texel.
const char* const kTexturedTintPixelShader = R"(
sampler2D TextureSampler = sampler_state
{
    MinFilter = Linear;
    MagFilter = Linear;
    MipFilter = Linear;
};

struct PS_INPUT
{
    float4 color : COLOR0;
    float2 uv : TEXCOORD0;
    float2 tint : TEXCOORD1;
};

float4 pixel_shader(PS_INPUT input) : COLOR0
{
    float4 t = tex2D(TextureSampler, input.uv);
    return float4(t.rgb * input.tint.y + input.color.rgb * input.tint.x, t.a * input.color.a);
}
)";

}  // namespace render
