# Precompiled headers for the targets whose many units parse the same heavy headers (the UI
# toolkit's units spent 8-11 s of their 14-18 s parsing them). A PCH is built with the target's own
# flags and only a unit compiled with exactly those flags may use it, so a source with flags of its
# own (-O1, -ffp-contract=off) is compiled without it. Headers still compile alone: the include
# check (scripts/check-includes) compiles them without any PCH, and VARLEN_PCH=OFF builds the
# sources as they are written.
option(VARLEN_PCH "Precompiled headers for the targets that list them (cmake/Pch.cmake)" ON)

# ccache caches a PCH and its users only when told that the PCH's own macros may differ from the
# command line's (pch_defines) and that __TIME__ in a PCH is not a reason to refuse (time_macros).
# It hashes the .gch's bytes into every user's key, so a changed header makes a new PCH and every
# user misses; GCC's .gch is not byte-for-byte reproducible, so a PCH built again (not a hit) makes
# its users miss too: only slower. Only the targets with a PCH get this looser setting.
set(varlen_pch_sloppiness pch_defines,time_macros)

# varlen_precompile(<target> HEADERS <headers...> | REUSE_FROM <target>  [SKIP <sources...>])
# HEADERS: what most of the target's units include (<std>, "torvu-ui/...": as written in a source).
# REUSE_FROM: the PCH of another target whose compile flags are the same. SKIP: sources to compile
# without the PCH (ones that must see their own declarations before a header the PCH holds).
function(varlen_precompile target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "HEADERS;SKIP" ${ARGN})
  if(NOT VARLEN_PCH)
    return()
  endif()
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${ARG_HEADERS})
  endif()
  if(ARG_SKIP)
    set_source_files_properties(${ARG_SKIP} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(varlen_ccache)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                          "env;CCACHE_SLOPPINESS=${varlen_pch_sloppiness};${varlen_ccache}")
  endif()
  # Run at the end of the folder's CMakeLists.txt, after its per-source options are set.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL varlen_pch_skip_own_flags [[${target}]])")
endfunction()

# Sources with compile flags of their own cannot use the target's PCH (GCC would reject it, or
# worse accept one built at another optimisation level): they parse their headers themselves.
function(varlen_pch_skip_own_flags target)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    foreach(property COMPILE_OPTIONS COMPILE_FLAGS COMPILE_DEFINITIONS)
      get_source_file_property(value ${source} ${property})
      if(value)
        set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
endfunction()
