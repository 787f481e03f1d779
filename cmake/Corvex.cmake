# Shared build rules: flags for our own code, one library per source folder,
# one GoogleTest executable per test folder, fuzz targets and benchmarks.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

set(CORVEX_SRC_ROOT ${PROJECT_SOURCE_DIR}/src)
set(CORVEX_SUPPRESSIONS ${PROJECT_SOURCE_DIR}/sanitizers)

# Flags applied to our targets only (never to system libraries). Warnings are on everywhere;
# they become errors where a preset asks for it (CMAKE_COMPILE_WARNING_AS_ERROR in "dev"), so
# a packager's configure with another compiler or build type is not stopped by a new warning.
add_library(corvex_flags INTERFACE)
target_compile_options(corvex_flags INTERFACE
  -Wall -Wextra -ffp-contract=off -fno-fast-math
  $<$<COMPILE_LANGUAGE:CXX>:-Wshadow -Wnon-virtual-dtor -Wold-style-cast>)
# GCC 12 reports false -Wrestrict overlaps inside std::string at -O2/-O3, and use-after-free
# through handles that share one count; the sanitizers of the dev build check the real thing.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(corvex_flags INTERFACE -Wno-restrict -Wno-error=use-after-free)
endif()
if(BUILD_FUZZERS)
  # Coverage for libFuzzer in every library a target links, not only in the target itself.
  target_compile_options(corvex_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
# lld links our many test, fuzz and bench programs several times faster than ld.bfd; an
# edit to one source mostly costs relinks. Without lld the default linker is used.
if(CORVEX_FAST_LINK)
  find_program(CORVEX_LLD ld.lld)
  if(CORVEX_LLD)
    target_link_options(corvex_flags INTERFACE -fuse-ld=lld)
  endif()
endif()
if(CORVEX_SANITIZE)
  target_compile_options(corvex_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(corvex_flags INTERFACE -fsanitize=address,undefined)
endif()

# Environment every test runs with: sanitizer settings and a private home, so no test
# ever touches the developer's real per-user folder. The software rasteriser's thread count
# follows the machine's cores unless fixed; fixed, every machine runs the pixel tests alike
# (with 8 or 10 raster threads LeakSanitizer's exit check crashed in its own tracer).
set(CORVEX_TEST_ENV
  "LP_NUM_THREADS=4"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
  "LSAN_OPTIONS=suppressions=${CORVEX_SUPPRESSIONS}/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${CORVEX_SUPPRESSIONS}/ubsan.supp"
  "SDL_AUDIODRIVER=dummy"
  "HOME=${CMAKE_BINARY_DIR}/test-home"
  "XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/.local/share")
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-home)

# corvex_layer(<target> DIRS <dir>... [DEPS <target>...] [PRIVATE_DEPS <target>...]): records
# which folders of src/ make <target> and what it links, for the layering check
# (tools/layering), which reads the map that corvex_write_layers writes.
function(corvex_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS;PRIVATE_DEPS" ${ARGN})
  string(REPLACE ";" " " dirs "${L_DIRS}")
  string(REPLACE ";" " " deps "${L_DEPS}")
  string(REPLACE ";" " " private_deps "${L_PRIVATE_DEPS}")
  set_property(GLOBAL APPEND PROPERTY CORVEX_LAYERS "${name}: ${dirs} | ${deps} | ${private_deps}")
endfunction()

# Writes the map of every recorded library: one line "target: dir... | dep... | private dep...".
function(corvex_write_layers file)
  get_property(layers GLOBAL PROPERTY CORVEX_LAYERS)
  list(JOIN layers "\n" text)
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}\n" @ONLY)
endfunction()

# corvex_header_tree(<target> <dir>...): the headers of the folders, linked one by one into
# build/include/<target>/<dir>/, the only include root the library hands out. A library
# therefore sees the headers of the libraries it links and nothing else: an include of a
# header from above does not compile. New headers are picked up at the next build.
function(corvex_header_tree name out)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  foreach(d IN LISTS ARGN)
    file(GLOB headers CONFIGURE_DEPENDS ${CORVEX_SRC_ROOT}/${d}/*.h ${CORVEX_SRC_ROOT}/${d}/*.inl)
    file(MAKE_DIRECTORY ${root}/${d})
    foreach(h IN LISTS headers)
      get_filename_component(leaf ${h} NAME)
      file(CREATE_LINK ${h} ${root}/${d}/${leaf} SYMBOLIC)
    endforeach()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# corvex_library(<target> [DIRS <dir>...] [DEPS <target>...] [PRIVATE_DEPS <target>...]
#                [PUBLIC_LIBS <lib>...] [PRIVATE_LIBS <lib>...])
# Sources are every .cpp/.c of the listed folders (relative to src/); headers are
# included as "folder/Name.h" through the library's header tree. A folder without sources
# yet gives an interface target so the link graph is fixed from the start. A library of
# ours (DEPS) or a third-party library (PUBLIC_LIBS) is handed on only when a header of the
# folders names it; otherwise it is PRIVATE (PRIVATE_DEPS, PRIVATE_LIBS), so the libraries
# above do not see it.
function(corvex_library name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS;PRIVATE_DEPS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  corvex_layer(${name} DIRS ${L_DIRS} DEPS ${L_DEPS} PRIVATE_DEPS ${L_PRIVATE_DEPS})
  corvex_header_tree(${name} headers ${L_DIRS})
  set(srcs "")
  foreach(d IN LISTS L_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CORVEX_SRC_ROOT}/${d}/*.cpp ${CORVEX_SRC_ROOT}/${d}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${headers})
    target_link_libraries(${name} PUBLIC ${L_DEPS} ${L_PUBLIC_LIBS}
                          PRIVATE ${L_PRIVATE_DEPS} ${L_PRIVATE_LIBS} corvex_flags)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${headers})
    target_link_libraries(${name} INTERFACE ${L_DEPS} ${L_PUBLIC_LIBS})
  endif()
endfunction()

find_package(GTest)

# corvex_test(<target> LABEL <label> [LIBS <target>...] [DISPLAY])
# Every .cpp of the calling folder becomes one test executable; each test case is a
# CTest test with the given label.
function(corvex_test name)
  cmake_parse_arguments(T "DISPLAY" "LABEL" "LIBS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${T_SOURCES})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main corvex_flags)
  set(env ${CORVEX_TEST_ENV})
  if(T_DISPLAY)
    list(APPEND env "CORVEX_NEEDS_DISPLAY=1")
  endif()
  # The environment reaches both test discovery and every test through env(1): a list
  # given as a test property does not survive the generated test script.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT 300)
endfunction()
include(GoogleTest)

# corvex_fuzzer(<name> SOURCES <file>... [LIBS <target>...] [SEEDS <generator target>])
# With BUILD_FUZZERS (clang) the target links libFuzzer, and CTest fuzzes it for
# CORVEX_FUZZ_SECONDS over its seed corpus (fuzz/run_fuzzer; label fuzz): a finding fails
# the test and shows its input. Otherwise it links a replay driver and CTest runs it once
# over the seed corpus. The corpus is what <generator target> writes (the generator is run
# with the corpus folder as its only argument). Target "fuzzers" builds every fuzz target
# with its seed generator.
set(CORVEX_FUZZ_SECONDS 25 CACHE STRING "Seconds each fuzz target is fuzzed for by its test (BUILD_FUZZERS)")
if(NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()
function(corvex_fuzzer name)
  cmake_parse_arguments(F "" "SEEDS" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  if(BUILD_FUZZERS)
    add_executable(${target} ${F_SOURCES})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
  endif()
  target_link_libraries(${target} PRIVATE ${F_LIBS} corvex_flags)
  add_dependencies(fuzzers ${target})
  set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  if(F_SEEDS)
    add_dependencies(fuzzers ${F_SEEDS})
    add_test(NAME fuzz_${name}_seeds COMMAND ${F_SEEDS} ${corpus})
    set_tests_properties(fuzz_${name}_seeds PROPERTIES
      FIXTURES_SETUP fuzz_${name}_corpus LABELS fuzz ENVIRONMENT "${CORVEX_TEST_ENV}")
    if(BUILD_FUZZERS)
      add_test(NAME fuzz_${name}_run
        COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run_fuzzer $<TARGET_FILE:${target}> ${CORVEX_FUZZ_SECONDS} ${corpus}
                ${CMAKE_BINARY_DIR}/fuzz-runs/${name})
      math(EXPR limit "${CORVEX_FUZZ_SECONDS} + 300")
      set_tests_properties(fuzz_${name}_run PROPERTIES
        FIXTURES_REQUIRED fuzz_${name}_corpus LABELS fuzz ENVIRONMENT "${CORVEX_TEST_ENV}" TIMEOUT ${limit})
    else()
      add_test(NAME fuzz_${name}_replay COMMAND ${target} ${corpus})
      set_tests_properties(fuzz_${name}_replay PROPERTIES
        FIXTURES_REQUIRED fuzz_${name}_corpus LABELS fuzz ENVIRONMENT "${CORVEX_TEST_ENV}" TIMEOUT 600)
    endif()
  endif()
endfunction()

# corvex_bench(<target> SOURCES <file>... LIBS <target>...): built, never run as a test.
find_package(benchmark)
function(corvex_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark corvex_flags)
endfunction()

# Adds every immediate subfolder of the calling folder that has a CMakeLists.txt.
function(corvex_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(c IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${c} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${c}/CMakeLists.txt)
      add_subdirectory(${c})
    endif()
  endforeach()
endfunction()
