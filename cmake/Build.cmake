# Build types, warnings, ccache and the one helper every library folder uses.
set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

option(VARLEN_BENCH "Build the Google Benchmark binaries under bench/" ON)
option(VARLEN_FUZZ "Build the libFuzzer targets under fuzz/ (needs clang)" OFF)
# 32 sources a unit measured 14 % less compile CPU than 16 (64: 19 %, at more memory per compile).
set(CMAKE_UNITY_BUILD_BATCH_SIZE 32 CACHE STRING "Sources per unity translation unit")

# Checked: optimised with assertions on (the default, and what CI runs).
# Debug: no optimisation. sanitize: AddressSanitizer + UndefinedBehaviorSanitizer. tsan: below.
set(CMAKE_CXX_FLAGS_CHECKED "-O2" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_CHECKED "-O2" CACHE STRING "" FORCE)
# Line tables with inline frames (-g1) are all a report's stack needs, and a unit compiles in a
# quarter less time and a fifth less memory than with -g (the game library: 246 s and 3.6 GB
# against 327 s and 4.5 GB). Decided at a folder's first configure, so that a folder built with
# -g before keeps it rather than compile every unit again.
if(NOT DEFINED CACHE{VARLEN_SANITIZE_DEBUG})
  set(varlen_san_debug -g1)
  if(DEFINED CACHE{CMAKE_CXX_FLAGS_SANITIZE} AND " $CACHE{CMAKE_CXX_FLAGS_SANITIZE} " MATCHES " -g ")
    set(varlen_san_debug -g)
  endif()
  set(VARLEN_SANITIZE_DEBUG ${varlen_san_debug} CACHE STRING "Debug information of the sanitize build (-g1 or -g)")
endif()
set(_san "-O1 ${VARLEN_SANITIZE_DEBUG} -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_SANITIZE "${_san}" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_SANITIZE "${_san}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_SANITIZE "-fsanitize=address,undefined" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_CHECKED "" CACHE STRING "" FORCE)
# tsan: ThreadSanitizer alone (it cannot share a process with AddressSanitizer), for the races of
# the threads beside the game tick; scripts/tsan.supp holds what it reports inside system libraries.
set(_tsan "-O1 ${VARLEN_SANITIZE_DEBUG} -fsanitize=thread -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_TSAN "${_tsan}" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_TSAN "${_tsan}" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_TSAN "-fsanitize=thread" CACHE STRING "" FORCE)
string(TOLOWER "${CMAKE_BUILD_TYPE}" varlen_build_type)
if(varlen_build_type STREQUAL "tsan")
  # Every target after this one links the stand-ins for the lock calls GCC 12's sanitizer misses.
  add_library(varlen_tsan_clocklock STATIC ${CMAKE_CURRENT_LIST_DIR}/tsan_clocklock.c)
  link_libraries(varlen_tsan_clocklock)
endif()
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE Checked CACHE STRING "Checked, Debug, sanitize or tsan" FORCE)
endif()

# GCC collects its garbage from 128 MB of heap on, again each time the heap doubles. A unity unit
# here grows to 2-4 GB, and those collections took a tenth to a fifth of its CPU. Where each core
# has 6 GB or more (a 2-core machine with 24 GB), none below 4 GB, which no unit reaches: none
# collects at all. Elsewhere none below 1 GB: part of that saving with no higher peak, so that a
# machine with many cores for its memory still fits as many compiles. The objects come out byte for
# byte the same either way. Decided at a build folder's first configure (VARLEN_GC_HEAP_MB), so
# that a later one never changes every unit's flags.
include(${CMAKE_CURRENT_LIST_DIR}/CompileMemory.cmake)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  if(NOT VARLEN_GC_HEAP_MB)
    varlen_memory_limit_mb(varlen_total_mb TOTAL_PHYSICAL_MEMORY)
    varlen_usable_cores(varlen_cores)
    varlen_gc_heap_mb(varlen_heap_mb ${varlen_total_mb} ${varlen_cores})
    set(VARLEN_GC_HEAP_MB ${varlen_heap_mb} CACHE STRING
        "Heap (MB) below which GCC collects no garbage (from the memory per core at the first configure)")
  endif()
  math(EXPR varlen_gc_heap_kb "${VARLEN_GC_HEAP_MB} * 1024")
  add_compile_options(--param=ggc-min-heapsize=${varlen_gc_heap_kb})
  message(STATUS "GCC collects no garbage below ${VARLEN_GC_HEAP_MB} MB of heap")
endif()

# ccache with paths relative to the source tree, so that clones at different places (and CI's clean
# clone) share hits; the build directory's name does not enter the hash either.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(varlen_ccache env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=true ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${varlen_ccache})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${varlen_ccache})
endif()

# A unity unit of the tests takes up to 3.5 GB in the compiler (4.1 GB where it collects no garbage):
# no more compiles at once than the memory free at configure time holds, whatever -j says (a machine
# with many cores and 24 GB killed compilers at -j15). VARLEN_COMPILE_JOBS overrides the count.
if(NOT VARLEN_COMPILE_JOBS)
  varlen_memory_limit_mb(varlen_free_mb AVAILABLE_PHYSICAL_MEMORY)
  varlen_mb_per_compile(varlen_compile_mb "${VARLEN_GC_HEAP_MB}" "${CMAKE_BUILD_TYPE}")
  math(EXPR VARLEN_COMPILE_JOBS "${varlen_free_mb} / ${varlen_compile_mb}")
  if(VARLEN_COMPILE_JOBS LESS 1)
    set(VARLEN_COMPILE_JOBS 1)
  endif()
endif()
message(STATUS "At most ${VARLEN_COMPILE_JOBS} compiles at once (memory)")
set_property(GLOBAL PROPERTY JOB_POOLS varlen_compile=${VARLEN_COMPILE_JOBS})
set(CMAKE_JOB_POOL_COMPILE varlen_compile)

# Source paths in __FILE__ and std::source_location relative to the checkout: a unit compiles to
# the same object in every checkout (a second clone's build is served by the compiler cache) and
# panic texts name "torvu-core/src/..." rather than one machine's folders.
add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)

add_library(varlen_warnings INTERFACE)
target_compile_options(varlen_warnings INTERFACE -Wall -Wextra)

# Unity units of about CMAKE_UNITY_BUILD_BATCH_SIZE sources, filled evenly: the number of units is
# the rounded quotient, so that a remainder of a few sources joins the others instead of paying for
# every header of the library in a unit of its own (36 sources: one unit, not 32 and 4). Runs at the
# end of the folder's CMakeLists.txt, so that sources added after the library count too. A target
# whose sources are heavy sets VARLEN_UNITY_BATCH_SIZE to a smaller batch of its own, so that no
# single unit holds a 2-core build's critical path.
function(varlen_even_unity_batches target)
  set(batch ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  get_target_property(own_batch ${target} VARLEN_UNITY_BATCH_SIZE)
  if(own_batch)
    set(batch ${own_batch})
  endif()
  get_target_property(sources ${target} SOURCES)
  set(count 0)
  foreach(source ${sources})
    get_source_file_property(skip ${source} SKIP_UNITY_BUILD_INCLUSION)
    if(source MATCHES "\\.(cpp|cxx)$" AND NOT skip)
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(NOT batch OR count EQUAL 0)
    return()
  endif()
  math(EXPR units "(${count} + ${batch} / 2) / ${batch}")
  if(units LESS 1)
    set(units 1)
  endif()
  math(EXPR even "(${count} + ${units} - 1) / ${units}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${even})
endfunction()

# varlen_unity_groups_evenly(<prefix> <units> <sources...>): for a target in UNITY_BUILD_MODE GROUP,
# the sources in order into <units> groups of even size, named <prefix>_0, <prefix>_1, ...
function(varlen_unity_groups_evenly prefix units)
  list(LENGTH ARGN count)
  set(index 0)
  foreach(source ${ARGN})
    math(EXPR unit "${units} * ${index} / ${count}")
    set_source_files_properties(${source} PROPERTIES UNITY_GROUP ${prefix}_${unit})
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# torvu_add_library(<target> [DEPS <libs...>] [PRIVATE_DEPS <libs...>] [TEST_DEPS <libs...>])
# Called from a layout folder: builds src/ into a static library with include/ public,
# and tests/ into one GoogleTest binary <target>_tests registered with CTest.
function(torvu_add_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  torvu_add_layer(${target} DIR "" DEPS ${ARG_DEPS} PRIVATE_DEPS ${ARG_PRIVATE_DEPS} TEST_DEPS ${ARG_TEST_DEPS})
endfunction()

# torvu_add_layer(<target> DIR <subfolder> [EXCLUDE <names...>] [ALSO <globs...>] [DEPS ...]
#                 [PRIVATE_DEPS ...] [TEST_DEPS ...])
# One layer of a large layout folder: src/<subfolder>/ into a static library and
# tests/<subfolder>/ into its own test binary. Every layer of the folder shares include/ (headers
# sit in include/<folder>/<subfolder>/), so which layer may include which is kept by the
# include check (scripts/check-includes), not by the include path. An empty DIR is the whole folder.
# EXCLUDE leaves subfolders of DIR with those names to another library; ALSO adds the subfolders
# of src/ and tests/ that match (e.g. "*/game": every subsystem's `Game` part).
function(torvu_add_layer target)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;ALSO;DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VARLEN_LIBRARIES ${target})
  if(ARG_DIR)
    set(src_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/${ARG_DIR})
    set(test_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests/${ARG_DIR})
  else()
    set(src_dir ${CMAKE_CURRENT_SOURCE_DIR}/src)
    set(test_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${src_dir}/*.cpp)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${test_dir}/*.cpp)
  foreach(name ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${src_dir}/${name}/")
    list(FILTER tests EXCLUDE REGEX "^${test_dir}/${name}/")
  endforeach()
  foreach(pattern ${ARG_ALSO})
    file(GLOB_RECURSE more_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/${pattern}/*.cpp)
    file(GLOB_RECURSE more_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${pattern}/*.cpp)
    list(APPEND srcs ${more_srcs})
    list(APPEND tests ${more_tests})
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL varlen_even_unity_batches [[${target}]])")
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                         PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE varlen_warnings ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()

  if(tests)
    add_executable(${target}_tests ${tests})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL varlen_even_unity_batches [[${target}_tests]])")
    target_include_directories(${target}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
                               ${PROJECT_SOURCE_DIR}/torvu-core/tests/support)
    # Test code needs checks, not speed: -Og compiles it a quarter faster than -O2, while the
    # libraries under test keep -O2.
    target_compile_options(${target}_tests PRIVATE $<$<CONFIG:Checked>:-Og>)
    target_link_libraries(${target}_tests PRIVATE ${target} ${ARG_TEST_DEPS} varlen_warnings
                          GTest::gmock GTest::gtest_main)
    if(NOT target STREQUAL "torvu_core")
      target_link_libraries(${target}_tests PRIVATE torvu_test_field_rows)
    endif()
    # Tests find shared test data relative to the project root (torvu::test::source_dir).
    target_link_libraries(${target}_tests PRIVATE torvu_test_source_dir)
    # Each binary fails at its end when a test left something in the folder it runs in.
    target_link_libraries(${target}_tests PRIVATE torvu_test_working_folder)
    # Tests that may use the data tool copy its output from the data set the build made
    # (varlen-tools-test/made_data.hpp) rather than generate it in each process.
    if(target STREQUAL "varlen_tools" OR "varlen_tools" IN_LIST ARG_TEST_DEPS)
      target_link_libraries(${target}_tests PRIVATE varlen_tools_test_support)
    endif()
    gtest_discover_tests(${target}_tests DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
endfunction()

# The data set the build makes once for the tests (tools/CMakeLists.txt): its data/ folder.
set(VARLEN_MADE_DATA_DIR ${CMAKE_BINARY_DIR}/made-data/data)
set(VARLEN_MADE_DATA_STAMP ${CMAKE_BINARY_DIR}/made-data/made.stamp)

# varlen_game_root_fixture(<fixture> <root>)
# A CTest fixture that lays <root> out afresh before the tests that require it: an empty folder
# holding a copy of the made data set as data/. The game writes into its root (settings.json, the
# resource registry), so every such test run starts from what the generator wrote.
function(varlen_game_root_fixture fixture root)
  add_test(NAME ${fixture}_root COMMAND ${CMAKE_COMMAND} -DFROM=${VARLEN_MADE_DATA_DIR} -DROOT=${root}
                                        -P ${PROJECT_SOURCE_DIR}/cmake/game_root.cmake)
  set_tests_properties(${fixture}_root PROPERTIES FIXTURES_SETUP ${fixture})
endfunction()
