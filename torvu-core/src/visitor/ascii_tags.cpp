/*
 * Maps a field type to its tag word through a constant table indexed by the enum's ordinal.
 */
#include <array>

#include "torvu-core/visitor/ascii_format.hpp"

namespace torvu {

std::string_view ascii_kind_tag(FieldType type) {
  // Entries must stay in FieldType order: ordinal 0 gives "bool". A missing entry would still
  // compile, leaving an empty view at the end.
  static constexpr std::array<std::string_view, kFieldTypeCount> kTags = {
      "bool", "u8", "i8", "u16", "i16", "u32", "i32", "u64", "i64", "f32", "f64",
      "quat", "mat4", "data", "mat3", "uuid", "complex", "podarray", "mat2",
      "vec2f32", "vec3f32", "vec4f32", "vec2f64", "vec3f64", "vec4f64",
      "vec2u8", "vec3u8", "vec4u8", "vec2i8", "vec3i8", "vec4i8",
      "vec2u16", "vec3u16", "vec4u16", "vec2i16", "vec3i16", "vec4i16",
      "vec2u32", "vec3u32", "vec4u32", "vec2i32", "vec3i32", "vec4i32",
      "vec2u64", "vec3u64", "vec4u64", "vec2i64", "vec3i64", "vec4i64",
      "str",
  };
  return kTags[static_cast<usize>(type)];
}

}  // namespace torvu
