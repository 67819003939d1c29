# Writes OUTPUT: a C++ source holding every map description under MAPS_DIR as raw string
# literals, ordered by path so that the table (and the data set) does not depend on the file
# system's listing order. Run by the build whenever a description changes.
file(GLOB_RECURSE map_files RELATIVE "${MAPS_DIR}" "${MAPS_DIR}/*.map")
list(SORT map_files)
set(body "")
foreach(relative IN LISTS map_files)
  file(READ "${MAPS_DIR}/${relative}" text)
  string(FIND "${text}" ")varlen_map\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${relative}: the text may not contain the literal's end marker")
  endif()
  string(REGEX REPLACE "\\.map$" "" folder "${relative}")
  string(APPEND body "    {\"${folder}\", R\"varlen_map(${text})varlen_map\"},\n")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated from tools/maps/*.map by tools/cmake/embed_maps.cmake; do not edit.
#include \"varlen-tools/map_library.hpp\"

namespace varlen::tools {

namespace shipped_maps_embedded {
constexpr ShippedMap kShippedMaps[] = {
${body}};
}  // namespace shipped_maps_embedded

std::span<const ShippedMap> shipped_maps() { return shipped_maps_embedded::kShippedMaps; }

const ShippedMap* find_shipped_map(std::string_view folder) {
  for (const ShippedMap& map : shipped_maps_embedded::kShippedMaps)
    if (map.folder == folder) return &map;
  return nullptr;
}

}  // namespace varlen::tools
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
