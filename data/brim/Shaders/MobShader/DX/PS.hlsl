// Unit sprites: the texel times the vertex colour, its rgb tinted by the unit's fill colour;
// the alpha is left alone, so white is neutral.
sampler2D TextureSampler;
float4 color2;

struct PS_INPUT {
  float4 color : COLOR0;
  float2 tex : TEXCOORD0;
};

float4 pixel_shader(PS_INPUT input) : COLOR0 {
  float4 result = input.color * tex2D(TextureSampler, input.tex);
  result.rgb = result.rgb * color2.rgb;
  return result;
}
