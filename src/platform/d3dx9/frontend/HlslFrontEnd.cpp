#include "platform/d3dx9/frontend/HlslFrontEnd.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

namespace d3dx9 {
namespace {

struct ProcessScope {
  ProcessScope() { glslang::InitializeProcess(); }
  ~ProcessScope() { glslang::FinalizeProcess(); }
};

}  // namespace

bool CompileHlslToSpirv(const std::string& text, const char* entryPoint, bool vertex, std::vector<uint32_t>& spirv,
                        std::string& log) {
  static ProcessScope scope;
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
  std::vector<unsigned> words;
  glslang::GlslangToSpv(*program.getIntermediate(language), words, &spvLog, &options);
  log += spvLog.getAllMessages();
  spirv.assign(words.begin(), words.end());
  return !spirv.empty();
}

}  // namespace d3dx9
