/*
 * Saves and loads the leaf values of the visitor's tree: numbers, characters, strings, vectors,
 * matrices, Uuids and byte arrays. Each value is one named field of the visitor's current node,
 * and nearly all of them pass through visit_field, which looks the field up when reading and adds
 * it when writing. Types without a saved form of their own are first converted by visit_as. Byte
 * arrays being written go through write_field, which takes over the vector it is given. Strings
 * are the exception on reading: a region in the older layout is tried before the field.
 */
#include <array>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visit_blob.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/visit_text.hpp"

namespace torvu {
namespace visit_plain {

// Indexed by kFieldTypeOf<V>, so the order has to follow that numbering. A missing entry would
// compile and leave an empty text at the end, while one too many would not compile.
constexpr std::array<std::string_view, kFieldTypeCount> kExpectedTexts = {
    "FieldKind::Bool", "FieldKind::U8", "FieldKind::I8", "FieldKind::U16", "FieldKind::I16",
    "FieldKind::U32", "FieldKind::I32", "FieldKind::U64", "FieldKind::I64", "FieldKind::F32",
    "FieldKind::F64", "FieldKind::UnitQuaternion", "FieldKind::Matrix4", "FieldKind::BinaryBlob",
    "FieldKind::Matrix3", "FieldKind::Uuid", "FieldKind::UnitComplex", "FieldKind::PodArray",
    "FieldKind::Matrix2",
    "FieldKind::Vector2F32", "FieldKind::Vector3F32", "FieldKind::Vector4F32",
    "FieldKind::Vector2F64", "FieldKind::Vector3F64", "FieldKind::Vector4F64",
    "FieldKind::Vector2U8", "FieldKind::Vector3U8", "FieldKind::Vector4U8",
    "FieldKind::Vector2I8", "FieldKind::Vector3I8", "FieldKind::Vector4I8",
    "FieldKind::Vector2U16", "FieldKind::Vector3U16", "FieldKind::Vector4U16",
    "FieldKind::Vector2I16", "FieldKind::Vector3I16", "FieldKind::Vector4I16",
    "FieldKind::Vector2U32", "FieldKind::Vector3U32", "FieldKind::Vector4U32",
    "FieldKind::Vector2I32", "FieldKind::Vector3I32", "FieldKind::Vector4I32",
    "FieldKind::Vector2U64", "FieldKind::Vector3U64", "FieldKind::Vector4U64",
    "FieldKind::Vector2I64", "FieldKind::Vector3I64", "FieldKind::Vector4I64",
    "FieldKind::String",
};

// The common protocol: one field of the current node, found or added by name.
template <class V>
VisitResult visit_field(std::string_view name, V& value, Visitor& visitor) {
  constexpr usize kIndex = static_cast<usize>(kFieldTypeOf<V>);
  VisitorNode& node = visitor.current_node();
  if (visitor.is_reading()) {
    const Field* field = node.find_field(name);
    if (field == nullptr) return std::unexpected(VisitError::field_does_not_exist(name, visitor));
    if constexpr (std::is_same_v<V, std::string>) {
      // A string is copied out of the text view; the other types come from get_if, and a null
      // result there falls through to the mismatch error.
      if (const auto text = field->kind.text()) {
        value.assign(*text);
        return {};
      }
    } else if (const V* stored = field->kind.get_if<V>()) {
      value = *stored;
      return {};
    }
    return std::unexpected(VisitError::field_type_does_not_match(kExpectedTexts[kIndex], field->kind.debug()));
  }
  // Names are unique within a node: a second write under the same name fails and leaves the first
  // field as it was.
  if (node.find_field(name) != nullptr) return std::unexpected(VisitError::field_already_exists(std::string(name)));
  // as_const makes this a copy, so the object being saved keeps its value.
  node.fields.emplace_back(name, FieldKind(std::as_const(value)));
  return {};
}

// Writing only, taking the value over (byte lists are not copied twice).
template <class V>
VisitResult write_field(std::string_view name, V&& value, Visitor& visitor) {
  VisitorNode& node = visitor.current_node();
  if (node.find_field(name) != nullptr) return std::unexpected(VisitError::field_already_exists(std::string(name)));
  node.fields.emplace_back(name, FieldKind(std::forward<V>(value)));
  return {};
}

// Through a value of the saved type W: usize as u64, isize as i64, 64-bit vectors likewise.
template <class W, class T>
VisitResult visit_as(std::string_view name, T& value, Visitor& visitor) {
  // When reading, wide is overwritten by the stored value, and value changes once that has
  // succeeded.
  W wide = static_cast<W>(value);
  TORVU_VISIT_TRY(visit_field(name, wide, visitor));
  if (visitor.is_reading()) value = static_cast<T>(wide);
  return {};
}

// Picks the saved component type by size and signedness, so distinct C++ types of one layout share
// a saved form: an 8-byte unsigned long becomes u64.
template <class T>
struct Canonical;
template <class T>
  requires std::is_floating_point_v<T>
struct Canonical<T> {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8, "only f32 and f64 components are saved");
  using type = std::conditional_t<sizeof(T) == 4, f32, f64>;
};
template <class T>
  requires std::is_integral_v<T>
struct Canonical<T> {
  template <class S, class U>
  using pick = std::conditional_t<std::is_signed_v<T>, S, U>;
  using type = std::conditional_t<
      sizeof(T) == 1, pick<i8, u8>,
      std::conditional_t<sizeof(T) == 2, pick<i16, u16>, std::conditional_t<sizeof(T) == 4, pick<i32, u32>, pick<i64, u64>>>>;
};

}  // namespace visit_plain

#define TORVU_DEFINE_DIRECT_VISIT(T) \
  VisitResult VisitTraits<T>::visit(std::string_view name, T& value, Visitor& visitor) { \
    return visit_plain::visit_field(name, value, visitor);                                          \
  }

TORVU_DEFINE_DIRECT_VISIT(bool)
TORVU_DEFINE_DIRECT_VISIT(u8)
TORVU_DEFINE_DIRECT_VISIT(i8)
TORVU_DEFINE_DIRECT_VISIT(u16)
TORVU_DEFINE_DIRECT_VISIT(i16)
TORVU_DEFINE_DIRECT_VISIT(u32)
TORVU_DEFINE_DIRECT_VISIT(i32)
TORVU_DEFINE_DIRECT_VISIT(u64)
TORVU_DEFINE_DIRECT_VISIT(i64)
TORVU_DEFINE_DIRECT_VISIT(f32)
TORVU_DEFINE_DIRECT_VISIT(f64)
TORVU_DEFINE_DIRECT_VISIT(Uuid)
TORVU_DEFINE_DIRECT_VISIT(glm::mat2)
TORVU_DEFINE_DIRECT_VISIT(glm::mat3)
TORVU_DEFINE_DIRECT_VISIT(glm::mat4)
TORVU_DEFINE_DIRECT_VISIT(glm::quat)

#undef TORVU_DEFINE_DIRECT_VISIT

VisitResult VisitTraits<usize>::visit(std::string_view name, usize& value, Visitor& visitor) {
  // This stands beside the u64 specialisation, so usize and u64 have to be distinct C++ types
  // here; were they the same, the two definitions would collide.
  return visit_plain::visit_as<u64>(name, value, visitor);
}

VisitResult VisitTraits<isize>::visit(std::string_view name, isize& value, Visitor& visitor) {
  return visit_plain::visit_as<i64>(name, value, visitor);
}

VisitResult VisitTraits<char32_t>::visit(std::string_view name, char32_t& value, Visitor& visitor) {
  u32 code = value;
  TORVU_VISIT_TRY(visit_plain::visit_field(name, code, visitor));
  if (visitor.is_reading()) {
    // Surrogates and codes past the last code point are refused before value is touched: 0xD7FF
    // (55295) passes, 0xD800 (55296) does not.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return std::unexpected(
          VisitError::user(fmt::format("character code {} is not a Unicode scalar value", code)));
    }
    value = code;
  }
  return {};
}

namespace visit_plain {

// The older layout of a string: a region with "Length" (unused) and the UTF-8 bytes in "Data".
std::optional<std::string> read_legacy_string(std::string_view name, Visitor& visitor) {
  // Any failure gives nullopt instead of an error, because a name without this layout is normal:
  // the caller then tries a plain field. The region guard is a local, so the visitor is back at
  // the original node by that time.
  auto region = visitor.enter_region(name);
  if (!region) return std::nullopt;
  u32 length = 0;
  std::vector<u8> bytes;
  if (!visit_plain::visit_field("Length", length, visitor)) return std::nullopt;
  if (!visit_plain::visit_field("Data", bytes, visitor)) return std::nullopt;
  std::string text(bytes.begin(), bytes.end());
  if (!visit_text::is_valid_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace visit_plain

VisitResult VisitTraits<std::string>::visit(std::string_view name, std::string& value, Visitor& visitor) {
  if (visitor.is_reading()) {
    // The region is tried first, so it wins over a field of the same name. If neither can be read,
    // the error reported is the one from the field lookup.
    if (auto legacy = visit_plain::read_legacy_string(name, visitor)) {
      value = std::move(*legacy);
      return {};
    }
  }
  return visit_plain::visit_field(name, value, visitor);
}

template <glm::length_t N, class T>
  requires(N >= 2 && N <= 4 && std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
VisitResult VisitTraits<glm::vec<N, T, glm::defaultp>>::visit(std::string_view name,
                                                              glm::vec<N, T, glm::defaultp>& value,
                                                              Visitor& visitor) {
  using C = typename visit_plain::Canonical<T>::type;
  // A component type that is its own canonical type needs no conversion; the others go through a
  // vector of canonical components, cast one by one both ways.
  if constexpr (std::is_same_v<C, T>) {
    return visit_plain::visit_field(name, value, visitor);
  } else {
    return visit_plain::visit_as<glm::vec<N, C, glm::defaultp>>(name, value, visitor);
  }
}

// The member is defined in this source file, so other translation units can link just against the
// component types instantiated here; a new one needs its own line.
#define TORVU_INSTANTIATE_VECTOR_VISITS(T)                  \
  template struct VisitTraits<glm::vec<2, T, glm::defaultp>>; \
  template struct VisitTraits<glm::vec<3, T, glm::defaultp>>; \
  template struct VisitTraits<glm::vec<4, T, glm::defaultp>>;

TORVU_INSTANTIATE_VECTOR_VISITS(f32)
TORVU_INSTANTIATE_VECTOR_VISITS(f64)
TORVU_INSTANTIATE_VECTOR_VISITS(u8)
TORVU_INSTANTIATE_VECTOR_VISITS(i8)
TORVU_INSTANTIATE_VECTOR_VISITS(u16)
TORVU_INSTANTIATE_VECTOR_VISITS(i16)
TORVU_INSTANTIATE_VECTOR_VISITS(u32)
TORVU_INSTANTIATE_VECTOR_VISITS(i32)
TORVU_INSTANTIATE_VECTOR_VISITS(u64)
TORVU_INSTANTIATE_VECTOR_VISITS(i64)
TORVU_INSTANTIATE_VECTOR_VISITS(usize)
TORVU_INSTANTIATE_VECTOR_VISITS(isize)

#undef TORVU_INSTANTIATE_VECTOR_VISITS

// ---- Byte views ---------------------------------------------------------------------------

std::string_view pod_type_name(u8 type_id) {
  static constexpr std::array<std::string_view, 10> kNames = {"u8",  "i8",  "u16", "i16", "u32",
                                                              "i32", "u64", "i64", "f32", "f64"};
  // The id may come from stored data, so it is checked before indexing: 9 gives f64, 10 gives the
  // fallback text.
  return type_id < kNames.size() ? kNames[type_id] : std::string_view("Invalid Type");
}

namespace visit_blob_detail {

VisitResult visit_blob(std::string_view name, std::span<const u8> bytes, std::vector<u8>& out,
                       usize element_size, Visitor& visitor) {
  // Reading fills out and ignores bytes; writing copies bytes and ignores out.
  if (visitor.is_reading()) {
    TORVU_VISIT_TRY(visit_plain::visit_field(name, out, visitor));
    // Element sizes 0 and 1 skip the check, which also avoids dividing by zero. With 4-byte
    // elements, 10 bytes leave a remainder of 2 and fail; out already holds those bytes by then.
    if (element_size > 1 && out.size() % element_size != 0) {
      return std::unexpected(VisitError::user(fmt::format(
          "binary blob {} holds {} bytes, not a whole number of {}-byte elements", name, out.size(), element_size)));
    }
    return {};
  }
  return visit_plain::write_field(name, std::vector<u8>(bytes.begin(), bytes.end()), visitor);
}

VisitResult visit_pod(std::string_view name, u8 type_id, u32 element_size, std::span<const u8> bytes,
                      std::vector<u8>& out, Visitor& visitor) {
  if (visitor.is_reading()) {
    PodArray stored;
    TORVU_VISIT_TRY(visit_plain::visit_field(name, stored, visitor));
    // stored is local, so out stays as it was until all three checks have passed.
    if (stored.type_id != type_id) {
      return std::unexpected(VisitError::type_mismatch(pod_type_name(type_id), std::string(pod_type_name(stored.type_id))));
    }
    // The element size and the byte count must fit the element type, or the copy would read
    // a different layout than the one written.
    if (stored.element_size != element_size) {
      return std::unexpected(VisitError::user(fmt::format("pod array {} has {}-byte elements, {} needs {}", name,
                                                          stored.element_size, pod_type_name(type_id), element_size)));
    }
    // element_size is the divisor, so a caller must pass a non-zero one.
    if (stored.bytes.size() % element_size != 0) {
      return std::unexpected(VisitError::user(fmt::format("pod array {} holds {} bytes, not a whole number of {}",
                                                          name, stored.bytes.size(), pod_type_name(type_id))));
    }
    out = std::move(stored.bytes);
    return {};
  }
  return visit_plain::write_field(name, PodArray{type_id, element_size, std::vector<u8>(bytes.begin(), bytes.end())},
                                  visitor);
}

}  // namespace visit_blob_detail

}  // namespace torvu
