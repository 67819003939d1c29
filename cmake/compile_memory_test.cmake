# cmake -P cmake/compile_memory_test.cmake: the compile-memory rules on a table of machines.
include(${CMAKE_CURRENT_LIST_DIR}/CompileMemory.cmake)

set(failures "")
# machine: total MB, cores, heap MB below which nothing is collected, MB a compile is counted at
foreach(row
    "2-core CI machine with 24 GB;24000;2;4096;4600"
    "this workplace, 15 cores and 23 GB;23500;15;1024;3600"
    "4 cores and 24 GB, just 6 GB a core;24000;4;4096;4600"
    "4 cores and 23.9 GB, just under;23996;4;1024;3600"
    "one core and 8 GB;8000;1;4096;4600"
    "one core and 4 GB;4000;1;1024;3600"
    "64 cores and 256 GB;262144;64;1024;3600"
    "no core count;16000;0;4096;4600")
  list(GET row 0 name)
  list(GET row 1 total)
  list(GET row 2 cores)
  list(GET row 3 want_heap)
  list(GET row 4 want_compile)
  varlen_gc_heap_mb(heap ${total} ${cores})
  varlen_mb_per_compile(compile ${heap})
  if(NOT heap EQUAL want_heap OR NOT compile EQUAL want_compile)
    string(APPEND failures "\n  ${name}: heap ${heap} MB, a compile ${compile} MB"
                           " (want ${want_heap} and ${want_compile})")
  endif()
endforeach()

# The sanitize build's compiles are counted higher, whatever the case of its name.
foreach(row "sanitize;1024;5600" "sanitize;4096;6400" "Sanitize;1024;5600" "tsan;1024;5600" "Checked;1024;3600" "Debug;4096;4600")
  list(GET row 0 type)
  list(GET row 1 heap)
  list(GET row 2 want_compile)
  varlen_mb_per_compile(compile ${heap} ${type})
  if(NOT compile EQUAL want_compile)
    string(APPEND failures "\n  ${type} with heap ${heap} MB: a compile ${compile} MB (want ${want_compile})")
  endif()
endforeach()

# A build that never learnt the heap (another compiler) counts a compile at the collecting figure.
varlen_mb_per_compile(compile "")
if(NOT compile EQUAL 3600)
  string(APPEND failures "\n  no heap set: a compile ${compile} MB (want 3600)")
endif()

# The live figures of this machine: a positive core count, and free memory within the total.
varlen_usable_cores(cores)
varlen_memory_limit_mb(total TOTAL_PHYSICAL_MEMORY)
varlen_memory_limit_mb(free AVAILABLE_PHYSICAL_MEMORY)
if(NOT cores GREATER 0)
  string(APPEND failures "\n  usable cores: '${cores}'")
endif()
if(NOT total GREATER 0 OR free GREATER total)
  string(APPEND failures "\n  memory: total '${total}' MB, free '${free}' MB")
endif()

if(failures)
  message(FATAL_ERROR "compile memory rules:${failures}")
endif()
message(STATUS "compile memory rules: all cases hold")
