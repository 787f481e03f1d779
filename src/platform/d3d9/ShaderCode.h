#pragma once

// Shader code blob passed from the run-time compiler to the device: GLSL 410 text plus the
// sampler units and the size of the constant register array. Header-only so that the
// compiler layer can write it without linking the device layer.
//
// Conventions of the GLSL text:
// - vertex inputs sit at the attribute location of their semantic (SemanticLocation);
//   varyings sit at the location of their semantic (VaryingLocation), so a vertex and a
//   pixel shader compiled apart still match;
// - float constants are one array per stage, "dx_vs_c" / "dx_ps_c", register i at index i;
// - the vertex shader writes gl_Position in the original clip convention (y up, depth 0..1);
//   the device adds its own conversion.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace d3d9 {

enum class ShaderStage : uint32_t { Vertex = 0, Pixel = 1 };

constexpr uint32_t kShaderCodeMagic = 0x48534C47u;  // "GLSH"
constexpr const char* kVertexConstantsName = "dx_vs_c";
constexpr const char* kPixelConstantsName = "dx_ps_c";

// Attribute locations of the vertex elements of a flexible vertex format.
enum AttributeLocation : int {
  kAttribPosition = 0,
  kAttribNormal = 1,
  kAttribColor0 = 2,
  kAttribColor1 = 3,
  kAttribTexCoord0 = 4,  // .. 11
  kAttribPointSize = 12,
  kAttribCount = 13,
};

// Splits "TEXCOORD3" into ("TEXCOORD", 3); a missing index is 0. The name is upper-cased.
inline void SplitSemantic(std::string_view semantic, std::string& name, int& index) {
  size_t end = semantic.size();
  while (end > 0 && semantic[end - 1] >= '0' && semantic[end - 1] <= '9') --end;
  name.clear();
  for (size_t i = 0; i < end; ++i) {
    char c = semantic[i];
    name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  index = 0;
  for (size_t i = end; i < semantic.size() && i < end + 3; ++i) index = index * 10 + (semantic[i] - '0');
}

// Attribute location of a vertex input semantic; -1 when the device cannot feed it.
inline int SemanticLocation(std::string_view semantic) {
  std::string name;
  int index = 0;
  SplitSemantic(semantic, name, index);
  if ((name == "POSITION" || name == "SV_POSITION") && index == 0) return kAttribPosition;
  if (name == "NORMAL" && index == 0) return kAttribNormal;
  if (name == "COLOR" && index <= 1) return kAttribColor0 + index;
  if (name == "TEXCOORD" && index <= 7) return kAttribTexCoord0 + index;
  if (name == "PSIZE" && index == 0) return kAttribPointSize;
  return -1;
}

// Location of a varying (vertex output / pixel input) semantic; -1 when not supported.
inline int VaryingLocation(std::string_view semantic) {
  std::string name;
  int index = 0;
  SplitSemantic(semantic, name, index);
  if (name == "COLOR" && index <= 1) return index;
  if (name == "TEXCOORD" && index <= 7) return 2 + index;
  if (name == "NORMAL" && index == 0) return 10;
  if (name == "FOG" && index == 0) return 11;
  if (name == "PSIZE" && index == 0) return 12;
  return -1;
}

struct ShaderSampler {
  std::string name;
  uint32_t unit = 0;
};

struct ShaderCode {
  ShaderStage stage = ShaderStage::Vertex;
  uint32_t registerCount = 0;  // size of the stage's constant array
  std::string glsl;
  std::vector<ShaderSampler> samplers;
};

namespace detail {
inline void PutWord(std::vector<uint32_t>& out, uint32_t w) { out.push_back(w); }
inline void PutString(std::vector<uint32_t>& out, const std::string& s) {
  PutWord(out, static_cast<uint32_t>(s.size()));
  size_t words = (s.size() + 3) / 4;
  size_t at = out.size();
  out.resize(at + words, 0);
  if (!s.empty()) std::memcpy(out.data() + at, s.data(), s.size());
}
}  // namespace detail

// Layout: magic, total word count, stage, register count, GLSL string, sampler count,
// samplers (unit, name). Strings are a byte length then the bytes padded to words.
inline std::vector<uint32_t> WriteShaderCode(const ShaderCode& code) {
  std::vector<uint32_t> out;
  detail::PutWord(out, kShaderCodeMagic);
  detail::PutWord(out, 0);
  detail::PutWord(out, static_cast<uint32_t>(code.stage));
  detail::PutWord(out, code.registerCount);
  detail::PutString(out, code.glsl);
  detail::PutWord(out, static_cast<uint32_t>(code.samplers.size()));
  for (const ShaderSampler& s : code.samplers) {
    detail::PutWord(out, s.unit);
    detail::PutString(out, s.name);
  }
  out[1] = static_cast<uint32_t>(out.size());
  return out;
}

// Reads a blob written by WriteShaderCode; false when it is not one or is cut short.
inline bool ReadShaderCode(const uint32_t* words, ShaderCode& code) {
  if (words == nullptr || words[0] != kShaderCodeMagic) return false;
  const size_t total = words[1];
  if (total < 6) return false;
  size_t at = 2;
  auto word = [&](uint32_t& w) {
    if (at >= total) return false;
    w = words[at++];
    return true;
  };
  auto str = [&](std::string& s) {
    uint32_t len = 0;
    if (!word(len)) return false;
    size_t wordsNeeded = (static_cast<size_t>(len) + 3) / 4;
    if (wordsNeeded > total - at) return false;
    s.assign(reinterpret_cast<const char*>(words + at), len);
    at += wordsNeeded;
    return true;
  };
  uint32_t stage = 0, count = 0;
  if (!word(stage) || stage > 1 || !word(code.registerCount) || !str(code.glsl) || !word(count)) return false;
  code.stage = static_cast<ShaderStage>(stage);
  if (count > total) return false;
  code.samplers.clear();
  for (uint32_t i = 0; i < count; ++i) {
    ShaderSampler s;
    if (!word(s.unit) || !str(s.name)) return false;
    code.samplers.push_back(std::move(s));
  }
  return true;
}

}  // namespace d3d9
