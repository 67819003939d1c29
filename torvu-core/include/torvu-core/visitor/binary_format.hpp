#pragma once

// The binary encoding of a visitor's tree (magic "QXBN"): little-endian, packed, each node
// followed by its children's subtrees in reverse order.
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "torvu-core/visitor/field.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

inline constexpr std::string_view kBinaryMagic = "QXBN";

// The format's own tag of a field kind (not its ordinal), and back; tags 0 and 51..255 name none.
u8 binary_tag_of(FieldType type);
std::optional<FieldType> field_type_of_binary_tag(u8 tag);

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
  std::expected<std::span<const u8>, VisitError> take(usize count);
  template <class T>
  std::expected<T, VisitError> read_scalar();
  template <class V>
  std::expected<V, VisitError> read_components();

  std::span<const u8> data_;
  usize position_ = 0;
};

}  // namespace torvu
