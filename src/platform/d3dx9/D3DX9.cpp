/*
 * Compiles HLSL text into device shader code plus a table that sets constants by name.
 * D3DXCompileShader removes sampler_state initialisers, has the front end produce SPIR-V, then
 * lets Translate turn that into GLSL and collect the constants on the way. Translate places inputs
 * and outputs by semantic and packs the loose uniforms into one register array. The resulting
 * ConstantTable hands out handles that point at its own stored names, and its setters look a
 * handle up again before writing registers of the shader's stage.
 */
#include "platform/d3dx9/D3DX9.h"

#include <spirv_cross_c.h>

#include <cstring>

#include "platform/d3d9/ShaderCode.h"
#include "platform/d3dx9/frontend/HlslFrontEnd.h"
#include "platform/win32/Heap.h"

namespace d3dx9 {
namespace {

// The terminating zero counts in the buffer size, so "abc" gives a buffer of 4 bytes that can be
// read as a C string.
Buffer* TextBuffer(const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  bytes.push_back(0);
  return new Buffer(std::move(bytes));
}

// An empty string counts as blank too. Serves both to refuse a source without text and to drop a
// compiler log that holds only white space.
bool Blank(const std::string& s) {
  for (char c : s)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return false;
  return true;
}

// Owns a SPIRV-Cross context for the scope of one translation.
struct CrossContext {
  // Null until creation succeeds, hence the test in the destructor. The parsed module, the
  // compiler, the resource lists and the GLSL text all belong to the context and die with it, so
  // whatever outlives Translate has to be copied out.
  spvc_context ctx = nullptr;
  ~CrossContext() {
    if (ctx) spvc_context_destroy(ctx);
  }
};

constexpr uint32_t kConstantRegisters = 256;

struct Translation {
  d3d9::ShaderCode code;
  std::vector<ConstantTable::Constant> constants;
  std::string error;
};

// Turns a null result into an empty string, so callers can build error texts from it directly.
const char* Semantic(spvc_compiler c, spvc_variable_id id) {
  const char* s = spvc_compiler_get_decoration_string(c, id, SpvDecorationUserSemantic);
  return s ? s : "";
}

// Works in a fixed order: inputs, outputs, uniforms and samplers are reflected and redecorated
// first, then the GLSL is generated, because the compile step reads the decorations, names and
// flattening set before it. After a failure, out may be partly filled and only its error is of
// use.
bool Translate(const std::vector<uint32_t>& spirv, d3d9::ShaderStage stage, Translation& out) {
  CrossContext cc;
  if (spvc_context_create(&cc.ctx) != SPVC_SUCCESS) return false;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler c = nullptr;
  // With TAKE_OWNERSHIP the compiler object takes over the parsed module, so ir must not be used
  // after this call.
  if (spvc_context_parse_spirv(cc.ctx, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(cc.ctx, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &c) !=
          SPVC_SUCCESS) {
    out.error = spvc_context_get_last_error_string(cc.ctx);
    return false;
  }
  spvc_resources res = nullptr;
  if (spvc_compiler_create_shader_resources(c, &res) != SPVC_SUCCESS) return false;
  const spvc_reflected_resource* list = nullptr;
  size_t n = 0;
  const bool vertex = stage == d3d9::ShaderStage::Vertex;

  // Inputs and varyings sit where their semantic says, never in declaration order.
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &n);
  for (size_t i = 0; i < n; ++i) {
    const char* sem = Semantic(c, list[i].id);
    // Vertex inputs are attributes and pixel inputs are varyings. Vertex outputs go through the
    // same VaryingLocation as pixel inputs, which is what makes separately compiled stages meet at
    // the same location.
    int loc = vertex ? d3d9::SemanticLocation(sem) : d3d9::VaryingLocation(sem);
    if (loc < 0) {
      out.error = std::string("unsupported input semantic '") + sem + "' of " + list[i].name;
      return false;
    }
    spvc_compiler_set_decoration(c, list[i].id, SpvDecorationLocation, static_cast<unsigned>(loc));
  }
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &n);
  for (size_t i = 0; i < n; ++i) {
    std::string name;
    int index = 0;
    d3d9::SplitSemantic(Semantic(c, list[i].id), name, index);
    if (vertex && name == "POSITION" && index == 0) {
      // The original pipeline takes the POSITION output as the clip position.
      spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationLocation);
      // A built-in variable carries no location, so the one it had has to go before this
      // decoration is set.
      spvc_compiler_set_decoration(c, list[i].id, SpvDecorationBuiltIn, SpvBuiltInPosition);
      continue;
    }
    // Stays negative for a pixel output that is not a colour, or a colour index above 3, and the
    // check below then refuses the shader. An accepted colour index is the location itself: COLOR
    // with index 2 goes to location 2.
    int loc = -1;
    if (vertex) loc = d3d9::VaryingLocation(Semantic(c, list[i].id));
    else if ((name == "COLOR" || name == "SV_TARGET") && index <= 3) loc = index;
    if (loc < 0) {
      out.error = std::string("unsupported output semantic '") + Semantic(c, list[i].id) + "' of " + list[i].name;
      return false;
    }
    spvc_compiler_set_decoration(c, list[i].id, SpvDecorationLocation, static_cast<unsigned>(loc));
  }

  // Loose uniforms: one block, flattened into the stage's register array.
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &n);
  // A shader without uniforms has no block at all; the loop below is then skipped and no constant
  // is recorded for it.
  if (n > 1) {
    out.error = "constant buffers are not supported";
    return false;
  }
  for (size_t i = 0; i < n; ++i) {
    spvc_type block = spvc_compiler_get_type_handle(c, list[i].base_type_id);
    size_t blockSize = 0;
    spvc_compiler_get_declared_struct_size(c, block, &blockSize);
    unsigned members = spvc_type_get_num_member_types(block);
    for (unsigned m = 0; m < members; ++m) {
      unsigned offset = 0;
      size_t size = 0;
      spvc_compiler_type_struct_member_offset(c, block, m, &offset);
      spvc_compiler_get_declared_struct_member_size(c, block, m, &size);
      spvc_type member = spvc_compiler_get_type_handle(c, spvc_type_get_member_type(block, m));
      ConstantTable::Constant k;
      k.name = spvc_compiler_get_member_name(c, list[i].base_type_id, m);
      k.desc.RegisterSet = D3DXRS_FLOAT4;
      // Registers are 16 bytes wide and sizes round up. A float4x4 at offset 0 has 64 bytes and
      // takes registers 0 to 3; a float4 behind it at offset 64 gets register 4; a float3 of 12
      // bytes still counts as (12 + 15) / 16 = 1 register.
      k.desc.RegisterIndex = offset / 16;
      k.desc.RegisterCount = static_cast<uint32_t>((size + 15) / 16);
      k.desc.Bytes = static_cast<uint32_t>(size);
      unsigned columns = spvc_type_get_columns(member);
      unsigned rows = spvc_type_get_vector_size(member);
      k.desc.Rows = rows;
      k.desc.Columns = columns;
      // A member declared as an array of 8 gives 8 here, and one that is no array gives 1.
      k.desc.Elements = spvc_type_get_num_array_dimensions(member) ? spvc_type_get_array_dimension(member, 0) : 1;
      if (columns > 1) {
        k.desc.Class = D3DXPC_MATRIX_COLUMNS;
        // Column-major storage keeps a matrix column per register, so setting a matrix
        // given by rows writes its transpose; row-major storage keeps the rows.
        k.transposeOnSet = !spvc_compiler_has_member_decoration(c, list[i].base_type_id, m, SpvDecorationColMajor);
      } else {
        k.desc.Class = rows > 1 ? D3DXPC_VECTOR : D3DXPC_SCALAR;
      }
      out.constants.push_back(std::move(k));
    }
    // Taken from the whole block rather than summed over members, so gaps between members count as
    // well: 68 bytes need 5 registers, and the limit of 256 is reached at 4096 bytes.
    out.code.registerCount = static_cast<uint32_t>((blockSize + 15) / 16);
    // Devices hold 256 constant registers per stage and upload the whole used range.
    if (out.code.registerCount > kConstantRegisters) {
      out.error = "constants need " + std::to_string(out.code.registerCount) + " registers, more than " +
                  std::to_string(kConstantRegisters);
      return false;
    }
    // Flattening replaces the block with a plain vec4 array named after the block type. The fixed
    // name for each stage lets the array be found whatever the source called its uniforms.
    spvc_compiler_set_name(c, list[i].base_type_id, vertex ? d3d9::kVertexConstantsName : d3d9::kPixelConstantsName);
    if (spvc_compiler_flatten_buffer_block(c, list[i].id) != SPVC_SUCCESS) {
      out.error = spvc_context_get_last_error_string(cc.ctx);
      return false;
    }
  }

  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &n);
  for (size_t i = 0; i < n; ++i) {
    // The same unit goes into the shader code and into the constant table, so a caller who asks
    // the table for a sampler's register gets the unit the code was built with.
    unsigned unit = spvc_compiler_get_decoration(c, list[i].id, SpvDecorationBinding);
    out.code.samplers.push_back({list[i].name, unit});
    ConstantTable::Constant k;
    k.name = list[i].name;
    // This register set makes the value setters refuse the constant; a sampler's entry only tells
    // its unit.
    k.desc.RegisterSet = D3DXRS_SAMPLER;
    k.desc.RegisterIndex = unit;
    k.desc.RegisterCount = 1;
    k.desc.Class = D3DXPC_OBJECT;
    out.constants.push_back(std::move(k));
  }

  spvc_compiler_options options = nullptr;
  spvc_compiler_create_compiler_options(c, &options);
  // Desktop GLSL 4.10 is the first core version to allow locations on the varyings between two
  // stages, which the placement by semantic above depends on.
  spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 410);
  spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
  spvc_compiler_install_compiler_options(c, options);
  const char* glsl = nullptr;
  if (spvc_compiler_compile(c, &glsl) != SPVC_SUCCESS || glsl == nullptr) {
    out.error = spvc_context_get_last_error_string(cc.ctx);
    return false;
  }
  out.code.stage = stage;
  out.code.glsl = glsl;
  return true;
}

}  // namespace

// Copies the text character by character and jumps over each match. For example "sampler s =
// sampler_state { Texture = <t>; };" becomes "sampler s ;", the semicolon being kept to end the
// declaration. An '=' that starts no such initialiser is copied like other text.
std::string StripSamplerStates(const std::string& source) {
  // Finds "= sampler_state { ... }" and drops it, up to and including the closing brace.
  static const std::string kWord = "sampler_state";
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::string out;
  out.reserve(source.size());
  size_t i = 0;
  while (i < source.size()) {
    if (source[i] == '=') {
      size_t j = i + 1;
      while (j < source.size() && space(source[j])) ++j;
      // Here j is at most the length of the source, which compare accepts; at the very end it
      // compares an empty rest and finds no match.
      if (source.compare(j, kWord.size(), kWord) == 0) {
        size_t k = j + kWord.size();
        while (k < source.size() && space(source[k])) ++k;
        if (k < source.size() && source[k] == '{') {
          size_t close = source.find('}', k);
          // Without a closing brace nothing is removed, and the text goes on to the compiler as
          // written.
          if (close != std::string::npos) {
            i = close + 1;
            continue;
          }
        }
      }
    }
    out += source[i++];
  }
  return out;
}

ConstantTable::ConstantTable(d3d9::ShaderStage stage, std::vector<Constant> constants)
    : mStage(stage), mConstants(std::move(constants)) {
  // Each description points into the string stored beside it, so this must run after the vector
  // has its final place. Adding, copying or moving entries later would leave these pointers and
  // all handles given out dangling.
  for (Constant& k : mConstants) k.desc.Name = k.name.c_str();
}

// The handle is the address of the stored name, valid as long as the table lives. If a name occurs
// twice, the first entry wins.
Handle ConstantTable::GetConstantByName(Handle parent, const char* name) const {
  if (parent != nullptr || name == nullptr) return nullptr;
  for (const Constant& k : mConstants)
    if (k.name == name) return k.name.c_str();
  return nullptr;
}

// Compares addresses, not text: a string literal with the right spelling is not a handle, and
// neither is a handle from another table. Callers must go through GetConstantByName first.
const ConstantTable::Constant* ConstantTable::Find(Handle constant) const {
  if (constant == nullptr) return nullptr;
  for (const Constant& k : mConstants)
    if (k.name.c_str() == constant) return &k;
  return nullptr;
}

// The Name in the copied description still points into this table, so it must not be used after
// the table is gone.
HRESULT ConstantTable::GetConstantDesc(Handle constant, ConstantDesc* desc, uint32_t* count) const {
  const Constant* k = Find(constant);
  if (k == nullptr || desc == nullptr) return d3d9::D3DERR_INVALIDCALL;
  *desc = k->desc;
  if (count) *count = 1;
  return d3d9::D3D_OK;
}

HRESULT ConstantTable::SetRegisters(d3d9::Device* device, uint32_t start, const float* data, uint32_t count) const {
  if (device == nullptr) return d3d9::D3DERR_INVALIDCALL;
  return mStage == d3d9::ShaderStage::Vertex ? device->SetVertexShaderConstantF(start, data, count)
                                             : device->SetPixelShaderConstantF(start, data, count);
}

HRESULT ConstantTable::SetMatrix(d3d9::Device* device, Handle constant, const float* m) const {
  const Constant* k = Find(constant);
  if (k == nullptr || m == nullptr || k->desc.RegisterSet != D3DXRS_FLOAT4) return d3d9::D3DERR_INVALIDCALL;
  float regs[16];
  // With transposeOnSet, register r receives column r of the caller's matrix. For instance regs[3]
  // is then m[12], so a translation kept in the fourth row ends up in the w parts of the first
  // three registers.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) regs[r * 4 + c] = k->transposeOnSet ? m[c * 4 + r] : m[r * 4 + c];
  // A matrix that occupies only 3 registers gets only 3 written, which keeps the constant behind
  // it intact. For an array of matrices only the first is set.
  uint32_t count = k->desc.RegisterCount < 4 ? k->desc.RegisterCount : 4;
  return SetRegisters(device, k->desc.RegisterIndex, regs, count);
}

HRESULT ConstantTable::SetVector(d3d9::Device* device, Handle constant, const float* v) const {
  const Constant* k = Find(constant);
  if (k == nullptr || v == nullptr || k->desc.RegisterSet != D3DXRS_FLOAT4) return d3d9::D3DERR_INVALIDCALL;
  // Writes one full register, so v must hold four floats even when the constant is narrower.
  return SetRegisters(device, k->desc.RegisterIndex, v, 1);
}

HRESULT ConstantTable::SetFloat(d3d9::Device* device, Handle constant, float value) const {
  float v[4] = {value, 0.0f, 0.0f, 0.0f};
  return SetVector(device, constant, v);
}

HRESULT ConstantTable::SetFloatArray(d3d9::Device* device, Handle constant, const float* values, uint32_t count) const {
  const Constant* k = Find(constant);
  if (k == nullptr || values == nullptr || k->desc.RegisterSet != D3DXRS_FLOAT4) return d3d9::D3DERR_INVALIDCALL;
  // Five values need (5 + 3) / 4 = 2 registers. They are copied into 8 floats with the last three
  // zero, since the device reads whole registers and would otherwise read beyond the caller's
  // array.
  uint32_t regs = (count + 3) / 4;
  if (regs > k->desc.RegisterCount) return d3d9::D3DERR_INVALIDCALL;
  std::vector<float> padded(static_cast<size_t>(regs) * 4, 0.0f);
  std::memcpy(padded.data(), values, count * sizeof(float));
  return SetRegisters(device, k->desc.RegisterIndex, padded.data(), regs);
}

void WarmUpCompiler() { WarmUpHlslCompiler(); }

// The tables were built on the warm-up thread, in that thread's allocator arena. The
// compiler's code (megabytes: SPIRV-Cross and the front end, which is part of the program)
// was only run by the compiles: its pages go as well, and come back with the next compile.
void ReleaseCompilerTables() {
  win32::ReturnMemoryFreedBy(&ReleaseHlslCompilerTables);
  // The functions in these two lines are passed as addresses and not called; they tell which code
  // is meant.
  win32::ReturnCodePagesOf(reinterpret_cast<const void*>(&spvc_context_create));
  win32::ReturnCodePagesOf(reinterpret_cast<const void*>(&ReleaseHlslCompilerTables));
}

// Gives D3DERR_INVALIDCALL for unusable arguments, with messages left null, and E_FAIL with a text
// for a source that does not compile. The outputs code and table are written only on success.
HRESULT D3DXCompileShader(const char* source, uint32_t length, const void* defines, void* include,
                          const char* entryPoint, const char* profile, uint32_t, Buffer** code, Buffer** messages,
                          ConstantTable** table) {
  if (messages) *messages = nullptr;
  if (code == nullptr || entryPoint == nullptr || profile == nullptr || defines != nullptr || include != nullptr)
    return d3d9::D3DERR_INVALIDCALL;
  d3d9::ShaderStage stage;
  // Only the prefix selects the stage; the version behind it has no effect on the compile.
  if (std::strncmp(profile, "vs_", 3) == 0) {
    stage = d3d9::ShaderStage::Vertex;
  } else if (std::strncmp(profile, "ps_", 3) == 0) {
    stage = d3d9::ShaderStage::Pixel;
  } else {
    return d3d9::D3DERR_INVALIDCALL;
  }
  // Exactly length bytes are taken, so the source needs no terminator. A null source becomes an
  // empty text and fails as blank below.
  const std::string text = StripSamplerStates(source ? std::string(source, length) : std::string());
  auto fail = [&](const std::string& why) {
    if (messages) *messages = TextBuffer(why);
    return d3d9::E_FAIL;
  };
  if (Blank(text)) return fail("error: empty shader source\n");

  std::string log;
  std::vector<uint32_t> spirv;
  if (!CompileHlslToSpirv(text, entryPoint, stage == d3d9::ShaderStage::Vertex, spirv, log)) return fail(log);

  Translation tr;
  // The front end's log goes in front, so its warnings are still seen when the second step fails.
  if (!Translate(spirv, stage, tr)) return fail(log + "error: " + tr.error + "\n");

  std::vector<uint32_t> words = d3d9::WriteShaderCode(tr.code);
  std::vector<uint8_t> bytes(words.size() * 4);
  // The words keep the machine's byte order, so the buffer can be handed to the device as an array
  // of uint32_t.
  std::memcpy(bytes.data(), words.data(), bytes.size());
  *code = new Buffer(std::move(bytes));
  if (table) *table = new ConstantTable(stage, std::move(tr.constants));
  // After a clean compile messages stays null, so callers must test it before reading.
  if (messages && !Blank(log)) *messages = TextBuffer(log);
  return d3d9::D3D_OK;
}

}  // namespace d3dx9
