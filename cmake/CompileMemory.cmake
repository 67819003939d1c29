# How much memory a compile may take here: the rules, kept apart from Build.cmake so that they run
# in script mode too (cmake/compile_memory_test.cmake).

# The memory (MB) this process may use of the machine's: TOTAL_PHYSICAL_MEMORY or
# AVAILABLE_PHYSICAL_MEMORY, held under a container's own limit where one is set.
function(varlen_memory_limit_mb out query)
  cmake_host_system_information(RESULT mb QUERY ${query})
  if(EXISTS /sys/fs/cgroup/memory.max AND EXISTS /sys/fs/cgroup/memory.current)
    file(READ /sys/fs/cgroup/memory.max cg_max)
    string(STRIP "${cg_max}" cg_max)
    if(cg_max MATCHES "^[0-9]+$")
      if(query STREQUAL "AVAILABLE_PHYSICAL_MEMORY")
        file(READ /sys/fs/cgroup/memory.current cg_used)
        string(STRIP "${cg_used}" cg_used)
        math(EXPR cg_mb "(${cg_max} - ${cg_used}) / 1048576")
      else()
        math(EXPR cg_mb "${cg_max} / 1048576")
      endif()
      if(cg_mb LESS mb)
        set(mb ${cg_mb})
      endif()
    endif()
  endif()
  set(${out} ${mb} PARENT_SCOPE)
endfunction()

# The cores this process may run on: taskset narrows them, and nproc sees that where CMake's own
# count does not.
function(varlen_usable_cores out)
  execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT cores MATCHES "^[1-9][0-9]*$")
    cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
  set(${out} ${cores} PARENT_SCOPE)
endfunction()

# The heap (MB) below which GCC collects no garbage, for a machine of total_mb and cores: 4 GB,
# which no unit here reaches, where each core has 6 GB or more; 1 GB elsewhere, where a unit's
# peak must stay near 3.6 GB for as many compiles to fit.
function(varlen_gc_heap_mb out total_mb cores)
  if(NOT cores GREATER 0)
    set(cores 1)
  endif()
  math(EXPR per_core "${total_mb} / ${cores}")
  if(per_core GREATER_EQUAL 6000)
    set(${out} 4096 PARENT_SCOPE)
  else()
    set(${out} 1024 PARENT_SCOPE)
  endif()
endfunction()

# The memory (MB) one compile is counted at, for the compile pool, with that heap; an optional
# build type: under the sanitizers (sanitize, tsan) a unit peaks near half as high again (5.1 GB seen
# collecting from 1 GB, where the four compiles the plain figure let in were killed for memory).
function(varlen_mb_per_compile out heap_mb)
  set(build_type "${ARGV2}")
  string(TOLOWER "${build_type}" build_type)
  if(heap_mb GREATER 1024)
    # A unit that collects nothing below 4 GB peaks up to about 0.8 GB higher (4.1 GB seen).
    set(mb 4600)
    set(sanitized_mb 6400)
  else()
    set(mb 3600)
    set(sanitized_mb 5600)
  endif()
  if(build_type STREQUAL "sanitize" OR build_type STREQUAL "tsan")
    set(mb ${sanitized_mb})
  endif()
  set(${out} ${mb} PARENT_SCOPE)
endfunction()
