#include <array>

#include "torvu-core/visitor/binary_format.hpp"

namespace torvu {
namespace binary_tags {

// Indexed by FieldType ordinal.
constexpr std::array<u8, kFieldTypeCount> kTagOfType = {
    15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,  // Bool, U8 .. F64
    12, 13, 14, 16, 19, 20, 21, 22,     // UnitQuaternion, Matrix4, BinaryBlob, Matrix3, Uuid, UnitComplex, PodArray, Matrix2
    17, 11, 18,                         // Vector{2,3,4}F32
    23, 24, 25,                         // F64
    29, 30, 31,                         // U8
    26, 27, 28,                         // I8
    35, 36, 37,                         // U16
    32, 33, 34,                         // I16
    41, 42, 43,                         // U32
    38, 39, 40,                         // I32
    47, 48, 49,                         // U64
    44, 45, 46,                         // I64
    50,                                 // String
};

constexpr std::array<i8, 256> make_type_of_tag() {
  std::array<i8, 256> table{};
  for (auto& v : table) v = -1;
  for (usize i = 0; i < kTagOfType.size(); ++i) table[kTagOfType[i]] = static_cast<i8>(i);
  return table;
}
constexpr std::array<i8, 256> kTypeOfTag = make_type_of_tag();

}  // namespace binary_tags


u8 binary_tag_of(FieldType type) { return binary_tags::kTagOfType[static_cast<usize>(type)]; }

std::optional<FieldType> field_type_of_binary_tag(u8 tag) {
  if (binary_tags::kTypeOfTag[tag] < 0) return std::nullopt;
  return static_cast<FieldType>(binary_tags::kTypeOfTag[tag]);
}

}  // namespace torvu
