/*
 * Writes a visitor tree as little-endian binary: the magic, the version, then one record per node.
 * A record holds the node's name, its fields and its child count; the children's records follow
 * later in the order an explicit stack yields them. Each field is a name, a type tag and a value,
 * and ValueWriter picks the value's layout by type. Lengths and counts go through put_length,
 * whose error stops the write and leaves the output vector partly filled.
 */
#include <bit>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/visitor/binary_format.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace torvu {
namespace binary_writer {

static_assert(std::endian::native == std::endian::little, "the binary encoding is written as memory holds it");

// Appends the value's bytes as they lie in memory, so the argument's type fixes the width: a u32
// of 2 becomes 02 00 00 00. The copy is by memcpy because the end of the vector need not be
// aligned for T.
template <class T>
void put(std::vector<u8>& out, T value) {
  const usize at = out.size();
  out.resize(at + sizeof(T));
  std::memcpy(out.data() + at, &value, sizeof(T));
}

// The data must not lie inside out itself, since insert may move the vector's storage while it
// still reads the source range.
void put_bytes(std::vector<u8>& out, const void* data, usize size) {
  const auto* bytes = static_cast<const u8*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// A length counted in 32 bits; longer ones cannot be written truthfully.
VisitResult put_length(std::vector<u8>& out, usize length, std::string_view what) {
  // The largest length that passes is 4294967295. Without this check the cast below would wrap,
  // and 4294967296 would be written as 0.
  if (length > std::numeric_limits<u32>::max()) {
    return std::unexpected(VisitError::io(fmt::format("{} of {} bytes is too long for the binary format", what, length)));
  }
  put(out, static_cast<u32>(length));
  return {};
}

VisitError too_deep() {
  return VisitError::io(fmt::format("object tree is nested deeper than {} levels", kMaxObjectTreeDepth));
}

// Every overload returns a VisitResult so that visit has one return type, although only the blob
// and string overloads can fail.
struct ValueWriter {
  std::vector<u8>& out;

  VisitResult operator()(bool v) const {
    put<u8>(out, v ? 1 : 0);
    return {};
  }
  VisitResult operator()(const glm::quat& q) const {
    // The components are named one by one, so the order x, y, z, w does not depend on how glm lays
    // out a quaternion in memory.
    for (f32 c : {q.x, q.y, q.z, q.w}) put(out, c);
    return {};
  }
  VisitResult operator()(const glm::mat2& m) const { return components(&m[0][0], 4); }
  VisitResult operator()(const glm::mat3& m) const { return components(&m[0][0], 9); }
  VisitResult operator()(const glm::mat4& m) const { return components(&m[0][0], 16); }
  VisitResult operator()(const std::vector<u8>& bytes) const {
    TORVU_VISIT_TRY(put_length(out, bytes.size(), "binary blob"));
    put_bytes(out, bytes.data(), bytes.size());
    return {};
  }
  VisitResult operator()(std::string_view text) const {
    TORVU_VISIT_TRY(put_length(out, text.size(), "string"));
    put_bytes(out, text.data(), text.size());
    return {};
  }
  VisitResult operator()(const Uuid& uuid) const {
    put_bytes(out, uuid.as_bytes().data(), 16);
    return {};
  }
  VisitResult operator()(const UnitComplex& c) const {
    put(out, c.re);
    put(out, c.im);
    return {};
  }
  VisitResult operator()(const PodArray& a) const {
    put(out, a.type_id);
    put(out, a.element_size);
    // This length has 64 bits, unlike the others, so it needs no put_length check.
    put(out, static_cast<u64>(a.bytes.size()));
    put_bytes(out, a.bytes.data(), a.bytes.size());
    return {};
  }
  template <glm::length_t N, class T>
  VisitResult operator()(const glm::vec<N, T, glm::defaultp>& v) const {
    return components(&v[0], N);
  }
  template <class T>
    requires std::is_arithmetic_v<T>
  VisitResult operator()(T value) const {
    put(out, value);
    return {};
  }

  // No count is written: the field's type tag, put before the value, is what tells how many
  // components follow.
  template <class T>
  VisitResult components(const T* values, usize count) const {
    for (usize i = 0; i < count; ++i) put(out, values[i]);
    return {};
  }
};

}  // namespace binary_writer

// A u8 field "R" with value 1 becomes 01 00 00 00 for the name length, 52 for the letter, the type
// tag, and 01.
VisitResult BinaryWriter::write_field(const Field& field, std::vector<u8>& out) {
  using namespace binary_writer;
  TORVU_VISIT_TRY(put_length(out, field.name.size(), "field name"));
  put_bytes(out, field.name.data(), field.name.size());
  put(out, binary_tag_of(field.kind.type()));
  return field.kind.visit(ValueWriter{out});
}

VisitResult BinaryWriter::write(const Visitor& visitor, std::vector<u8>& out) {
  using namespace binary_writer;
  put_bytes(out, kBinaryMagic.data(), kBinaryMagic.size());
  // The width comes from the type that version() returns. The loader reads a u32 at this place, so
  // the two must stay in step.
  put(out, visitor.version());
  // Depth-first with an explicit stack. Children are pushed in list order, so the last child's
  // subtree is written first. A tree deeper than the readers accept is refused rather than
  // written as a file that cannot be loaded.
  std::vector<std::pair<VisitorNodeHandle, usize>> stack{{visitor.root_node_handle(), 1}};
  while (!stack.empty()) {
    // This must be a copy: a reference into the stack would dangle after the pop_back below.
    const auto [handle, depth] = stack.back();
    stack.pop_back();
    // The root counts as depth 1 here and as 0 in the text writer, which compares with >=, so both
    // accept the same number of levels.
    if (depth > kMaxObjectTreeDepth) return std::unexpected(too_deep());
    const VisitorNode& node = visitor.node(handle);
    TORVU_VISIT_TRY(put_length(out, node.name.size(), "node name"));
    put_bytes(out, node.name.data(), node.name.size());
    TORVU_VISIT_TRY(put_length(out, node.fields.size(), "field count"));
    for (const Field& field : node.fields) TORVU_VISIT_TRY(write_field(field, out));
    TORVU_VISIT_TRY(put_length(out, node.children.size(), "child count"));
    // With children A and B under the root, B is popped first: the records come out as root, B,
    // everything below B, then A. A reader has to rebuild the tree with the same stack order.
    for (const VisitorNodeHandle child : node.children) stack.emplace_back(child, depth + 1);
  }
  return {};
}

}  // namespace torvu
