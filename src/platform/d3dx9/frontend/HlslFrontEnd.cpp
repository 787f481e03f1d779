#include "platform/d3dx9/frontend/HlslFrontEnd.h"
#include "platform/d3dx9/frontend/SpirvOptions.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <thread>

// The SPIR-V tools' entry points that the translation to SPIR-V calls only when asked to
// optimise, validate, strip or print the words, which Compile below never asks for.
// Defined here, they keep the library's own definitions, and the tools' optimiser and
// validator with them (some 3 MB of code, all of it resident once mapped), out of the
// program. Reaching one means the options changed: stop loudly. SetSpirvOptions sets
// each option on the way to them, so that the library's defaults play no part.
namespace glslang {
class TIntermediate;
namespace {
[[noreturn]] void ToolsLeftOut(const char* what) {
  std::fprintf(stderr, "HLSL front end: the SPIR-V tools are not in this program (%s)\n", what);
  std::abort();
}
}  // namespace
void SpirvToolsValidate(const TIntermediate&, std::vector<unsigned int>&, spv::SpvBuildLogger*, bool) {
  ToolsLeftOut("validate");
}
void SpirvToolsTransform(const TIntermediate&, std::vector<unsigned int>&, spv::SpvBuildLogger*, const SpvOptions*) {
  ToolsLeftOut("optimise");
}
void SpirvToolsStripDebugInfo(const TIntermediate&, std::vector<unsigned int>&, spv::SpvBuildLogger*) {
  ToolsLeftOut("strip");
}
void SpirvToolsDisassemble(std::ostream&, const std::vector<unsigned int>&) { ToolsLeftOut("disassemble"); }
}  // namespace glslang

namespace d3dx9 {

// The options as glslang 12 has them: a library with other options must be looked at before
// the translation runs with it (one of them may lead into the tools).
static_assert(sizeof(glslang::SpvOptions) == 8, "glslang::SpvOptions changed: set each of its options here");

void SetSpirvOptions(glslang::SpvOptions& options) {
  // glslang hands every HLSL translation to the optimiser ("legalisation") unless this is
  // set; asking for size would too.
  options.disableOptimizer = true;
  options.optimizeSize = false;
  options.validate = false;
  options.stripDebugInfo = false;
  options.disassemble = false;
  // No debug information: nothing reads it, and stripping it would need the tools.
  options.generateDebugInfo = false;
  options.emitNonSemanticShaderDebugInfo = false;
  options.emitNonSemanticShaderDebugSource = false;
}

namespace {

bool Compile(const std::string& text, const char* entryPoint, bool vertex, std::vector<uint32_t>& spirv,
             std::string& log);

// glslang's process state and the warm-up worker; the worker ends before the process state.
class Compiler {
 public:
  static Compiler& Get() {
    static Compiler compiler;
    return compiler;
  }
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  void StartWarmUp() {
    if (mStarted) return;
    mStarted = true;
    mWarm = std::thread([] {
      static const char* const kVertex = "float4 vs(float4 p : POSITION) : POSITION { return p; }";
      static const char* const kPixel = "float4 ps(float4 c : COLOR0) : COLOR0 { return c; }";
      std::vector<uint32_t> spirv;
      std::string log;
      (void)Compile(kVertex, "vs", true, spirv, log);
      (void)Compile(kPixel, "ps", false, spirv, log);
      // This thread's parse left free memory in an allocator arena of its own, which no
      // other thread reuses: give it back to the system.
      malloc_trim(0);
    });
  }
  // After this the tables are built or being built here: a later start is not needed.
  void AwaitWarmUp() {
    mStarted = true;
    if (mWarm.joinable()) mWarm.join();
  }
  // Before a compile: the tables come back after a release (built again by the parse).
  void Acquire() {
    AwaitWarmUp();
    if (!mInitialised) glslang::InitializeProcess();
    mInitialised = true;
  }
  void Release() {
    AwaitWarmUp();
    if (!mInitialised) return;
    glslang::FinalizeProcess();
    mInitialised = false;
  }

 private:
  Compiler() { glslang::InitializeProcess(); }
  ~Compiler() { Release(); }

  bool mStarted = false;
  bool mInitialised = true;
  std::thread mWarm;
};

bool Compile(const std::string& text, const char* entryPoint, bool vertex, std::vector<uint32_t>& spirv,
             std::string& log) {
  const EShLanguage language = vertex ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(language);
  const char* strings[] = {text.c_str()};
  const int lengths[] = {static_cast<int>(text.size())};
  shader.setStringsWithLengths(strings, lengths, 1);
  shader.setEntryPoint(entryPoint);
  shader.setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
  shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();  // keeps the semantics in the output
  shader.setAutoMapLocations(true);
  shader.setAutoMapBindings(true);
  const EShMessages rules = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgSpvRules);
  bool ok = shader.parse(GetDefaultResources(), 100, false, rules);
  log += shader.getInfoLog();
  if (!ok) return false;
  glslang::TProgram program;
  program.addShader(&shader);
  ok = program.link(rules);
  log += program.getInfoLog();
  if (!ok || program.getIntermediate(language) == nullptr) return false;
  // A missing entry point is only a warning to glslang; here it is an error.
  if (log.find("Entry point not found") != std::string::npos) return false;
  spv::SpvBuildLogger spvLog;
  glslang::SpvOptions options;
  SetSpirvOptions(options);
  std::vector<unsigned> words;
  glslang::GlslangToSpv(*program.getIntermediate(language), words, &spvLog, &options);
  log += spvLog.getAllMessages();
  spirv.assign(words.begin(), words.end());
  return !spirv.empty();
}

}  // namespace

void WarmUpHlslCompiler() { Compiler::Get().StartWarmUp(); }

bool CompileHlslToSpirv(const std::string& text, const char* entryPoint, bool vertex, std::vector<uint32_t>& spirv,
                        std::string& log) {
  Compiler::Get().Acquire();
  return Compile(text, entryPoint, vertex, spirv, log);
}

void ReleaseHlslCompilerTables() { Compiler::Get().Release(); }

}  // namespace d3dx9
