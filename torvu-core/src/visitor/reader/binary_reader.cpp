#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/binary_format.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/reader/normalize.hpp"
#include "visitor/visit_text.hpp"

namespace torvu {

namespace binary_reader {

// Kept out of line so that the reads on the success path stay small enough to inline.
[[gnu::cold, gnu::noinline]] VisitError end_of_input() { return VisitError::unexpected_eof(); }

}  // namespace binary_reader

std::expected<std::span<const u8>, VisitError> BinaryReader::take(usize count) {
  // Announced lengths are compared with what is left before anything is reserved.
  if (count > data_.size() - position_) [[unlikely]] {
    position_ = data_.size();
    return std::unexpected(binary_reader::end_of_input());
  }
  const auto bytes = data_.subspan(position_, count);
  position_ += count;
  return bytes;
}

std::expected<void, VisitError> BinaryReader::read_exact(std::span<u8> out) {
  auto bytes = take(out.size());
  if (!bytes) return std::unexpected(std::move(bytes).error());
  if (!out.empty()) std::memcpy(out.data(), bytes->data(), out.size());
  return {};
}

template <class T>
std::expected<T, VisitError> BinaryReader::read_scalar() {
  if (sizeof(T) > data_.size() - position_) [[unlikely]] {
    position_ = data_.size();
    return std::unexpected(binary_reader::end_of_input());
  }
  T value;
  std::memcpy(&value, data_.data() + position_, sizeof(T));
  position_ += sizeof(T);
  return value;
}

std::expected<u32, VisitError> BinaryReader::read_u32() { return read_scalar<u32>(); }

template <class V>
std::expected<V, VisitError> BinaryReader::read_components() {
  // Vectors and matrices are their components in storage order, packed.
  static_assert(std::is_trivially_copyable_v<V>);
  if (sizeof(V) > data_.size() - position_) [[unlikely]] {
    position_ = data_.size();
    return std::unexpected(binary_reader::end_of_input());
  }
  V value;
  std::memcpy(static_cast<void*>(&value), data_.data() + position_, sizeof(V));
  position_ += sizeof(V);
  return value;
}

namespace binary_reader {

// The smallest records the format has: a field of one-byte value with an empty name, and a node
// with an empty name, no fields and no children.
constexpr usize kMinFieldRecordBytes = 4 + 1 + 1;
constexpr usize kMinNodeRecordBytes = 4 + 4 + 4;
// Reservations stop here (longer lists grow as they are read): nested nodes each reserve before
// their records are read, and a deep crafted tree must not multiply the file's size.
constexpr usize kMaxReservedRecords = 1024;

usize reservable(u32 count, usize bytes_left, usize min_record_bytes) {
  return std::min({static_cast<usize>(count), bytes_left / min_record_bytes, kMaxReservedRecords});
}

template <class T>
FieldKind make_kind(T value) {
  return FieldKind(std::in_place_type<T>, std::move(value));
}

}  // namespace binary_reader

std::expected<Field, VisitError> BinaryReader::read_field() {
  Field field;
  if (auto r = read_field_into(field); !r) return std::unexpected(std::move(r).error());
  return field;
}

std::expected<void, VisitError> BinaryReader::read_field_into(Field& field) {
  using binary_reader::make_kind;
  auto name_length = read_u32();
  if (!name_length) return std::unexpected(std::move(name_length).error());
  auto name_bytes = take(*name_length);
  if (!name_bytes) return std::unexpected(std::move(name_bytes).error());
  auto tag = read_scalar<u8>();
  if (!tag) return std::unexpected(std::move(tag).error());
  const std::string_view name(reinterpret_cast<const char*>(name_bytes->data()), name_bytes->size());
  if (!visit_text::is_valid_utf8(name)) return std::unexpected(VisitError::invalid_name());

  const auto type = field_type_of_binary_tag(*tag);
  if (!type) return std::unexpected(VisitError::unknown_field_type(*tag));

  // Reads the value of kind V and wraps it.
  const auto component = [&]<class V>(std::type_identity<V>) -> std::expected<FieldKind, VisitError> {
    auto value = read_components<V>();
    if (!value) return std::unexpected(std::move(value).error());
    return make_kind(*value);
  };
  const auto counted_bytes = [&](usize count) -> std::expected<std::vector<u8>, VisitError> {
    auto bytes = take(count);
    if (!bytes) return std::unexpected(std::move(bytes).error());
    return std::vector<u8>(bytes->begin(), bytes->end());
  };

  // Every kind below assigns it; an error value is built only when one occurs.
  std::expected<FieldKind, VisitError> kind;
  switch (*type) {
    case FieldType::Bool: {
      auto byte = read_scalar<u8>();
      if (!byte) return std::unexpected(std::move(byte).error());
      kind = make_kind(*byte != 0);
      break;
    }
    case FieldType::U8: kind = component(std::type_identity<u8>{}); break;
    case FieldType::I8: kind = component(std::type_identity<i8>{}); break;
    case FieldType::U16: kind = component(std::type_identity<u16>{}); break;
    case FieldType::I16: kind = component(std::type_identity<i16>{}); break;
    case FieldType::U32: kind = component(std::type_identity<u32>{}); break;
    case FieldType::I32: kind = component(std::type_identity<i32>{}); break;
    case FieldType::U64: kind = component(std::type_identity<u64>{}); break;
    case FieldType::I64: kind = component(std::type_identity<i64>{}); break;
    case FieldType::F32: kind = component(std::type_identity<f32>{}); break;
    case FieldType::F64: kind = component(std::type_identity<f64>{}); break;
    case FieldType::UnitQuaternion: {
      auto c = read_components<glm::vec4>();
      if (!c) return std::unexpected(std::move(c).error());
      kind = make_kind(visitor_normalize::unit_quaternion(*c, name));
      break;
    }
    case FieldType::Matrix4: kind = component(std::type_identity<glm::mat4>{}); break;
    case FieldType::Matrix3: kind = component(std::type_identity<glm::mat3>{}); break;
    case FieldType::Matrix2: kind = component(std::type_identity<glm::mat2>{}); break;
    case FieldType::BinaryBlob: {
      auto count = read_u32();
      if (!count) return std::unexpected(std::move(count).error());
      auto bytes = counted_bytes(*count);
      if (!bytes) return std::unexpected(std::move(bytes).error());
      kind = make_kind(std::move(*bytes));
      break;
    }
    case FieldType::Uuid: {
      Uuid::Bytes raw{};
      if (auto r = read_exact(raw); !r) return std::unexpected(std::move(r).error());
      kind = make_kind(Uuid(raw));
      break;
    }
    case FieldType::UnitComplex: {
      auto c = read_components<glm::vec2>();
      if (!c) return std::unexpected(std::move(c).error());
      kind = make_kind(visitor_normalize::unit_complex(*c, name));
      break;
    }
    case FieldType::PodArray: {
      auto type_id = read_scalar<u8>();
      if (!type_id) return std::unexpected(std::move(type_id).error());
      auto element_size = read_scalar<u32>();
      if (!element_size) return std::unexpected(std::move(element_size).error());
      auto count = read_scalar<u64>();
      if (!count) return std::unexpected(std::move(count).error());
      if (*count > data_.size() - position_) {
        position_ = data_.size();
        return std::unexpected(VisitError::unexpected_eof());
      }
      auto bytes = counted_bytes(static_cast<usize>(*count));
      if (!bytes) return std::unexpected(std::move(bytes).error());
      kind = make_kind(PodArray{*type_id, *element_size, std::move(*bytes)});
      break;
    }
    case FieldType::String: {
      auto count = read_u32();
      if (!count) return std::unexpected(std::move(count).error());
      auto bytes = take(*count);
      if (!bytes) return std::unexpected(std::move(bytes).error());
      std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      if (!visit_text::is_valid_utf8(text)) return std::unexpected(VisitError::invalid_name());
      kind = make_kind(std::move(text));
      break;
    }
#define TORVU_VECTOR_CASES(Name, T)                                                                  \
  case FieldType::Vector2##Name: kind = component(std::type_identity<FieldVec<2, T>>{}); break;      \
  case FieldType::Vector3##Name: kind = component(std::type_identity<FieldVec<3, T>>{}); break;      \
  case FieldType::Vector4##Name: kind = component(std::type_identity<FieldVec<4, T>>{}); break;
      TORVU_VECTOR_CASES(F32, f32)
      TORVU_VECTOR_CASES(F64, f64)
      TORVU_VECTOR_CASES(U8, u8)
      TORVU_VECTOR_CASES(I8, i8)
      TORVU_VECTOR_CASES(U16, u16)
      TORVU_VECTOR_CASES(I16, i16)
      TORVU_VECTOR_CASES(U32, u32)
      TORVU_VECTOR_CASES(I32, i32)
      TORVU_VECTOR_CASES(U64, u64)
      TORVU_VECTOR_CASES(I64, i64)
#undef TORVU_VECTOR_CASES
  }
  if (!kind) return std::unexpected(std::move(kind).error());
  field.name.assign(name);
  field.kind = std::move(*kind);
  return {};
}

std::expected<VisitorNodeHandle, VisitError> BinaryReader::read_node(Visitor& visitor) {
  return read_node_at(visitor, 1);
}

std::expected<VisitorNodeHandle, VisitError> BinaryReader::read_node_at(Visitor& visitor, usize depth) {
  using binary_reader::kMinFieldRecordBytes;
  using binary_reader::kMinNodeRecordBytes;
  using binary_reader::reservable;
  if (depth > kMaxObjectTreeDepth) {
    return std::unexpected(
        VisitError::io(fmt::format("object tree is nested deeper than {} levels", kMaxObjectTreeDepth)));
  }
  auto name_length = read_u32();
  if (!name_length) return std::unexpected(std::move(name_length).error());
  auto name_bytes = take(*name_length);
  if (!name_bytes) return std::unexpected(std::move(name_bytes).error());
  VisitorNode node(std::string(reinterpret_cast<const char*>(name_bytes->data()), name_bytes->size()));
  if (!visit_text::is_valid_utf8(node.name)) return std::unexpected(VisitError::invalid_name());

  // Counts are trusted for reservations only as far as the bytes left could hold that many
  // records, so a crafted count cannot make the reader allocate what the file does not hold.
  auto field_count = read_u32();
  if (!field_count) return std::unexpected(std::move(field_count).error());
  node.fields.reserve(reservable(*field_count, data_.size() - position_, kMinFieldRecordBytes));
  for (u32 i = 0; i < *field_count; ++i) {
    if (auto r = read_field_into(node.fields.emplace_back()); !r) return std::unexpected(std::move(r).error());
  }

  auto child_count = read_u32();
  if (!child_count) return std::unexpected(std::move(child_count).error());
  node.children.reserve(reservable(*child_count, data_.size() - position_, kMinNodeRecordBytes));
  for (u32 i = 0; i < *child_count; ++i) {
    auto child = read_node_at(visitor, depth + 1);
    if (!child) return std::unexpected(std::move(child).error());
    node.children.push_back(*child);
  }

  const VisitorNodeHandle handle = visitor.spawn_node(std::move(node));
  const std::vector<VisitorNodeHandle>& children = visitor.node(handle).children;
  for (const VisitorNodeHandle child : children) visitor.node(child).parent = handle;
  return handle;
}

}  // namespace torvu
