# Every external library, found once for the whole tree (installed by scripts/install-deps).
find_package(SDL2 REQUIRED)
find_package(tinyxml2 REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET GLOBAL epoxy)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET GLOBAL vorbisfile)
pkg_check_modules(VORBISENC REQUIRED IMPORTED_TARGET GLOBAL vorbisenc vorbis ogg)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo cairo-ft freetype2)
pkg_check_modules(DEVIL REQUIRED IMPORTED_TARGET GLOBAL IL)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET GLOBAL libdeflate)
pkg_check_modules(SPIRV_CROSS REQUIRED IMPORTED_TARGET GLOBAL spirv-cross-c-shared)
find_package(glslang CONFIG QUIET)

# SDL2's config gives SDL2::SDL2 on Debian 12; keep one name for our targets.
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED GLOBAL)
  target_include_directories(SDL2::SDL2 INTERFACE ${SDL2_INCLUDE_DIRS})
  target_link_libraries(SDL2::SDL2 INTERFACE ${SDL2_LIBRARIES})
endif()

# The HLSL front end of glslang goes with the SPIRV-Cross target: the shader compiler layer
# uses both. Its one glslang source is built here, without the sanitizer flags: glslang has
# no run-time type information, which their dynamic-type check needs.
if(glslang_FOUND)
  add_library(corvex_hlsl_frontend STATIC ${PROJECT_SOURCE_DIR}/src/platform/d3dx9/frontend/HlslFrontEnd.cpp)
  target_include_directories(corvex_hlsl_frontend PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(corvex_hlsl_frontend PRIVATE ENABLE_HLSL)
  target_compile_options(corvex_hlsl_frontend PRIVATE -Wall -Wextra)
  target_link_libraries(corvex_hlsl_frontend PUBLIC
    glslang::glslang glslang::SPIRV glslang::glslang-default-resource-limits)
  target_link_libraries(PkgConfig::SPIRV_CROSS INTERFACE corvex_hlsl_frontend)
endif()
