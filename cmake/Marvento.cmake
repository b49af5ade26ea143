# Build settings shared by every target of the project.
add_library(marvento_options INTERFACE)
target_compile_options(marvento_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(MARVENTO_WERROR)
  target_compile_options(marvento_options INTERFACE -Werror)
endif()
target_include_directories(marvento_options INTERFACE ${PROJECT_SOURCE_DIR})

if(MARVENTO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MARVENTO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(MARVENTO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# lld links the hundred-odd test programs of each build several times faster than the default
# linker, with the same result.
find_program(MARVENTO_LLD ld.lld)
if(MARVENTO_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# One static library per layer, made of every source file in its folder tree. The layer's
# sources are compiled eight at a time as one unit, which parses their shared headers once
# instead of eight times and cuts the layers' build time by more than half; names private to a
# source file (its anonymous namespace) must therefore be unique within the layer.
function(marvento_layer name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES UNITY_BUILD ${MARVENTO_UNITY}
                                             UNITY_BUILD_BATCH_SIZE ${MARVENTO_UNITY_BATCH})
  else()
    add_library(${name} INTERFACE)
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${name} INTERFACE marvento_options ${ARGN})
  else()
    target_link_libraries(${name} PUBLIC marvento_options ${ARGN})
  endif()
endfunction()

# Every <name>_test.cpp under tests/<subsystem>/ is one test program; a name ending in
# _mt_test exercises threads and runs under ThreadSanitizer too.
# The kit every test program shares (tests/support/*.cpp) and the helpers of a subsystem's tests
# (tests/<subsystem>/support/*.cpp) are each compiled once and linked into the test programs.
# The test sources themselves are compiled without optimisation, which cuts their compile
# time by a third; the code under test keeps the build's own optimisation and sanitizers.
# Nothing fuzzes the tests, so their sources leave out the fuzzers' coverage instrumentation.
function(marvento_test_settings target)
  target_link_libraries(${target} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  target_compile_options(${target} PRIVATE -O0)
  # The kit is a library and the programs are executables: left to the compiler's default for
  # both, they are compiled alike and can share one precompiled header.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  if(NOT target STREQUAL "test_support")
    target_precompile_headers(${target} REUSE_FROM test_support)
  endif()
  if(MARVENTO_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  target_compile_definitions(${target} PRIVATE
    MARVENTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MARVENTO_BINARY_DIR="${PROJECT_BINARY_DIR}"
    MARVENTO_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# GoogleTest and the standard headers the tests use most are parsed once, into the kit's
# precompiled header, which every test program reuses: they were a third of each test
# program's compile.
function(marvento_test_kit)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  add_library(test_support OBJECT ${sources})
  marvento_test_settings(test_support marvento_platform)
  target_precompile_headers(test_support PRIVATE
    <gtest/gtest.h> <algorithm> <chrono> <filesystem> <fstream> <functional> <map> <memory>
    <optional> <sstream> <string> <thread> <vector>)
endfunction()

# A test takes two of ctest's slots (a core), or one (half a core) and one "realtime" resource
# when it mostly waits on real time: the shipped recorder replaying a receiver at its own pace,
# a real window, a launcher handing over. A test that computes also takes two slots of the
# "cores" resource, of which the suites give two for each core a run may use (Makefile): ctest's
# own slots cover the waiting tests too, and without that pool the computing tests would fill
# the waiting tests' slots whenever none of those ran.
function(marvento_test_share test waits)
  if(waits)
    set_property(TEST ${test} PROPERTY PROCESSORS 1)
    set_property(TEST ${test} PROPERTY RESOURCE_GROUPS realtime:1)
  else()
    set_property(TEST ${test} PROPERTY PROCESSORS 2)
    set_property(TEST ${test} PROPERTY RESOURCE_GROUPS cores:2)
  endif()
endfunction()

# marvento_shards(name target shards seconds waits)
# Registers the test program `target` as the test `name`, or, when `shards` is above 1, as
# the tests `name`.0 to `name`.<shards - 1>, each running its share of the program's cases. A
# program that runs long gives its `seconds`: ctest starts the longest first, so that those that
# mostly wait (`waits`) wait while the rest of the suite fills the cores.
function(marvento_shards name target shards seconds waits)
  if(NOT shards)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    if(shards GREATER 1)
      set(test ${name}.${shard})
    endif()
    add_test(NAME ${test} COMMAND ${target})
    string(REGEX MATCH "^[^.]+" subsystem ${name})
    set_tests_properties(${test} PROPERTIES TIMEOUT 300 LABELS ${subsystem})
    if(name MATCHES "_mt_test$")
      set_property(TEST ${test} APPEND PROPERTY LABELS threads)
    endif()
    if(shards GREATER 1)
      set_property(TEST ${test} PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=${shards}
                   GTEST_SHARD_INDEX=${shard})
    endif()
    if(seconds)
      set_property(TEST ${test} PROPERTY COST ${seconds})
    endif()
    marvento_test_share(${test} "${waits}")
  endforeach()
endfunction()

function(marvento_tests subsystem)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(helpers)
    add_library(test_support_${subsystem} OBJECT ${helpers})
    marvento_test_settings(test_support_${subsystem} ${ARGN})
  endif()
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target test_${subsystem}_${stem})
    add_executable(${target} ${source} $<TARGET_OBJECTS:test_support>)
    if(helpers)
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:test_support_${subsystem}>)
    endif()
    marvento_test_settings(${target} ${ARGN} GTest::gtest_main)
    # Each test program makes its own home, registry and runtime folder (tests/support), so
    # none reads or writes the user's, and shards of one program run side by side.
    marvento_shards(${subsystem}.${stem} ${target} "${${stem}_shards}" "${${stem}_seconds}"
                    "${${stem}_waits}")
    if(stem MATCHES "_mt_test$")
      add_dependencies(threads_tests ${target})
    endif()
    add_dependencies(all_tests ${target})
  endforeach()
endfunction()

# The stage folder <build>/stage/: the program folder as it ships, which `make run` starts the
# recorder from. cmake/Stage.cmake puts the skins, language files, help and pictures there.
set(MARVENTO_STAGE_DIR ${PROJECT_BINARY_DIR}/stage)
add_custom_target(stage ALL)

# marvento_stage_program(target)
# Copies the program `target` into the stage folder whenever it is built.
function(marvento_stage_program target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MARVENTO_STAGE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${MARVENTO_STAGE_DIR}/
    VERBATIM)
  add_dependencies(stage ${target})
endfunction()
