#pragma once

// The binary encoding of a visitor's tree (magic "QXBN"): little-endian, packed, each node
// followed by its children's subtrees in reverse order.
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "torvu-core/visitor/field.hpp"
#include "torvu-core/visitor/field_list.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

class VisitorChildList;

inline constexpr std::string_view kBinaryMagic = "QXBN";

// From this size on, a file is loaded as a large tree from the start: its nodes and fields go
// straight into mapped blocks, whose unused tails are given back once it is read.
inline constexpr usize kLargeObjectTreeFileBytes = usize{4} << 20;

namespace binary_tag_detail {

// Tag by field type ordinal.
inline constexpr std::array<u8, kFieldTypeCount> kTagOfType = {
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

// Field type ordinal by tag, -1 for none; looked up once for every field of a file.
inline constexpr std::array<i8, 256> kTypeOfTag = [] {
  std::array<i8, 256> table{};
  for (auto& v : table) v = -1;
  for (usize i = 0; i < kTagOfType.size(); ++i) table[kTagOfType[i]] = static_cast<i8>(i);
  return table;
}();

}  // namespace binary_tag_detail

// The format's own tag of a field kind (not its ordinal), and back; tags 0 and 51..255 name none.
inline u8 binary_tag_of(FieldType type) { return binary_tag_detail::kTagOfType[static_cast<usize>(type)]; }
inline std::optional<FieldType> field_type_of_binary_tag(u8 tag) {
  const i8 type = binary_tag_detail::kTypeOfTag[tag];
  if (type < 0) return std::nullopt;
  return static_cast<FieldType>(type);
}

class BinaryWriter {
 public:
  // The magic, the version and the tree from the root. Refuses names and values whose length
  // the format cannot count.
  static VisitResult write(const Visitor& visitor, std::vector<u8>& out);
  static VisitResult write_field(const Field& field, std::vector<u8>& out);
};

// Reads records from bytes in memory. Every announced length is checked against the bytes left
// before anything is allocated, and nesting deeper than kMaxObjectTreeDepth is refused.
class BinaryReader {
 public:
  explicit BinaryReader(std::span<const u8> data) : data_(data) {}

  // One node record with its whole subtree, spawned into `visitor` children first; the handle
  // of the node read.
  std::expected<VisitorNodeHandle, VisitError> read_node(Visitor& visitor);
  std::expected<Field, VisitError> read_field();

  std::expected<u32, VisitError> read_u32();
  std::expected<void, VisitError> read_exact(std::span<u8> out);
  usize position() const { return position_; }

 private:
  std::expected<VisitorNodeHandle, VisitError> read_node_at(Visitor& visitor, usize depth);
  std::expected<void, VisitError> read_field_into(Field& field);
  // `count` fields into the list (given room beforehand), each made in its slot.
  std::expected<void, VisitError> read_fields_into(FieldList& fields, u32 count);
  // The `count` fields packed into the empty list when all are of the kinds packed (see
  // PackedFieldArena), the reader past them; else false, the reader where it was.
  bool pack_fields(FieldList& fields, u32 count);
  // The values packed at `record` (room from the arena, not yet lent) when the node's records
  // have the shape of the last node packed whole, the reader past them: the values' end; else
  // null, the reader where it was.
  u8* pack_like_last(u8* record);
  // Leaves of short ASCII names whose fields have the shape of the last node packed, at most
  // `count` of them one after the other, spawned into `visitor` and appended to `children`; how
  // many, the reader past them and where the next one is not such a leaf. Lists of like entries
  // are read so, with no call per entry.
  u32 read_leaves_like_last(Visitor& visitor, VisitorChildList& children, u32 count);
  // Gives the new node's empty `children` room for `count` handles beside the packed records;
  // false when no block holds that many.
  bool lend_child_room(VisitorChildList& children, usize count);
  std::expected<std::span<const u8>, VisitError> take(usize count);
  template <class T>
  std::expected<T, VisitError> read_scalar();

  // The field name of the `length` (at most 8) ASCII bytes at `at`, which has 8 bytes to read;
  // false, the name unchanged, for any other.
  bool take_short_name(FieldName& name, const u8* at, u32 length);
  // Names of up to 8 bytes read before, by a hash of their word.
  struct NameSlot {
    u64 word = 0;
    FieldName name;
  };
  static constexpr usize kNameSlotBits = 6;
  // What the field at each place of the last node packed was: nodes of one list mostly repeat
  // the names and kinds of the one before, so where the next record starts is known before its
  // bytes are read (they are checked against it).
  struct FieldShape {
    u64 word = 0;         // the name's bytes, as for the name slots
    u32 name_length = 0;
    u32 head = 0;         // the packed field's word
    u8 tag = 0;
    u8 how = 0;           // none yet: that of tags the quick path does not read
    u8 size = 0;          // of a value kept in place
    u8 text_length = 0;
  };
  static constexpr usize kShapeFields = 32;
  // The last node packed whose records all had a shape, kept so that the next node of that
  // shape is checked against its bytes whole and its values copied to where they go, with no
  // branch per field: the bytes of its records where the shape fixes them, the mask of those
  // bytes (of a text's bytes only the high bit, which must be clear), where each value is taken
  // from and put, and the texts' lengths and the rotations, seen to after.
  static constexpr usize kNodeShapeBytes = 512;
  static constexpr usize kNodeShapeChecks = 4;
  struct NodeShape {
    alignas(16) std::array<u8, kNodeShapeBytes> fixed{};
    alignas(16) std::array<u8, kNodeShapeBytes> mask{};
    std::array<u16, kShapeFields> copy_from{};  // each value's offset in the records
    std::array<u16, kShapeFields> copy_to{};    // and in the values
    std::array<u32, kShapeFields> heads{};
    std::array<u32, kNodeShapeChecks> texts{};  // the length's offset << 16 | the values' offset
    std::array<u8, kNodeShapeChecks> text_lengths{};
    std::array<u32, kNodeShapeChecks> rotations{};  // the offset in the records << 16 | in the values
    u32 count = 0;  // fields; 0: none yet
    u32 bytes = 0;  // of the records
    u32 values = 0;  // bytes of the values packed
    u8 text_count = 0;
    u8 rotation_count = 0;
  };
  // Makes the node shape that of the `count` records just packed from `start` (with their
  // words `heads`); else there is none.
  void keep_node_shape(usize start, usize end, const u32* heads, u32 count);

  std::span<const u8> data_;
  usize position_ = 0;
  std::array<NameSlot, usize{1} << kNameSlotBits> names_{};
  std::array<FieldShape, kShapeFields> shapes_{};
  NodeShape node_shape_;
  FieldArena field_storage_;  // the nodes' fields
  PackedFieldArena packed_fields_;  // the nodes' fields when packed
  // Child lists are given room for the count they announce up to this many handles in all, as
  // many as the file could hold nodes: a long list is allocated once, and nested crafted counts
  // cannot reserve more than the file's size allows.
  usize child_room_left_ = 0;
};

}  // namespace torvu
