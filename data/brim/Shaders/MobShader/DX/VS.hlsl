// Unit sprites: position through the projection, colour and texture coordinate passed on.
float4x4 Proj;

struct VS_INPUT {
  float4 pos : POSITION;
  float4 color : COLOR0;
  float4 specular : COLOR1;
  float2 tex : TEXCOORD0;
};

struct VS_OUTPUT {
  float4 pos : POSITION;
  float4 color : COLOR0;
  float2 tex : TEXCOORD0;
};

VS_OUTPUT vertex_shader(VS_INPUT input) {
  VS_OUTPUT output;
  output.pos = mul(input.pos, Proj);
  output.color = input.color;
  output.tex = input.tex;
  return output;
}
