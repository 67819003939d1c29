# The one build identifier: 12 lower-case hex digits, made at configure time. In a git checkout
# it is the start of the commit id; elsewhere (an unpacked source tree) the start of a SHA-256
# over the tracked kinds of source files, so the same sources always give the same identifier.
# `--print-version`, the client's `Connect`, the server's version check and the update
# comparison all read it from the one generated source below.
find_package(Git QUIET)
set(VARLEN_BUILD_ID "")
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse HEAD WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE varlen_commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE varlen_git_rc
                  ERROR_QUIET)
  if(varlen_git_rc EQUAL 0 AND varlen_commit MATCHES "^[0-9a-f]+$")
    string(SUBSTRING ${varlen_commit} 0 12 VARLEN_BUILD_ID)
  endif()
endif()
if(NOT VARLEN_BUILD_ID)
  file(GLOB_RECURSE varlen_id_sources RELATIVE ${PROJECT_SOURCE_DIR}
       ${PROJECT_SOURCE_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/*.hpp ${PROJECT_SOURCE_DIR}/*.txt
       ${PROJECT_SOURCE_DIR}/*.cmake ${PROJECT_SOURCE_DIR}/*.map)
  list(FILTER varlen_id_sources EXCLUDE REGEX "^build/")
  list(SORT varlen_id_sources)
  set(varlen_id_digest "")
  foreach(f ${varlen_id_sources})
    file(SHA256 ${PROJECT_SOURCE_DIR}/${f} varlen_file_digest)
    string(APPEND varlen_id_digest "${f}:${varlen_file_digest}\n")
  endforeach()
  string(SHA256 varlen_id_digest "${varlen_id_digest}")
  string(SUBSTRING ${varlen_id_digest} 0 12 VARLEN_BUILD_ID)
endif()
message(STATUS "varlen build identifier: ${VARLEN_BUILD_ID}")
# Only this one small source depends on the identifier, so a new commit recompiles nothing else.
set(VARLEN_BUILD_ID_SOURCE ${CMAKE_BINARY_DIR}/generated/build_id.cpp)
file(CONFIGURE OUTPUT ${VARLEN_BUILD_ID_SOURCE} CONTENT
"// Generated at configure time by cmake/BuildId.cmake.
#include \"game/build_id.hpp\"

namespace varlen::game {
const char kBuildId[13] = \"${VARLEN_BUILD_ID}\";
}  // namespace varlen::game
")
