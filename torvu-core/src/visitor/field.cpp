/*
 * Gives field values their debug text, their equality and their heap storage. FieldKind::debug
 * joins the type's name with the text that the ValueDebug visitor builds for the held value. A
 * heap value sits behind an untyped pointer, so copying and releasing first turn the runtime type
 * back into a C++ type through with_field_type. VisitorName keeps heap text in a char array of its
 * own and marks that in the size word.
 */
#include "torvu-core/visitor/field.hpp"

#include <array>
#include <cstdint>
#include <ostream>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "visitor/visit_text.hpp"

namespace torvu {
namespace field_debug {

// Indexed by FieldType ordinal, so the order must follow the enum.
constexpr std::array<std::string_view, kFieldTypeCount> kFieldTypeNames = {
    "Bool", "U8", "I8", "U16", "I16", "U32", "I32", "U64", "I64", "F32", "F64",
    "UnitQuaternion", "Matrix4", "BinaryBlob", "Matrix3", "Uuid", "UnitComplex", "PodArray", "Matrix2",
    "Vector2F32", "Vector3F32", "Vector4F32",
    "Vector2F64", "Vector3F64", "Vector4F64",
    "Vector2U8", "Vector3U8", "Vector4U8",
    "Vector2I8", "Vector3I8", "Vector4I8",
    "Vector2U16", "Vector3U16", "Vector4U16",
    "Vector2I16", "Vector3I16", "Vector4I16",
    "Vector2U32", "Vector3U32", "Vector4U32",
    "Vector2I32", "Vector3I32", "Vector4I32",
    "Vector2U64", "Vector3U64", "Vector4U64",
    "Vector2I64", "Vector3I64", "Vector4I64",
    "String",
};

template <class T>
std::string scalar_debug(T value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    return visit_text::debug_float(value);
  } else {
    // Unary plus promotes u8 and i8 to int, so they print as numbers and not characters: a u8 of
    // 65 gives 65.
    return fmt::format("{}", +value);
  }
}

// Columns as bracketed lists inside brackets: [[x, y]] for a vector, [[a, b], [c, d]] for a matrix.
template <class T>
std::string column_debug(const T* components, usize columns, usize rows) {
  std::string out = "[";
  for (usize c = 0; c < columns; ++c) {
    if (c != 0) out += ", ";
    out += '[';
    for (usize r = 0; r < rows; ++r) {
      if (r != 0) out += ", ";
      // Components lie column after column: in a 2x2 matrix, column 1 row 0 is components[2].
      out += scalar_debug(components[c * rows + r]);
    }
    out += ']';
  }
  out += ']';
  return out;
}

std::string bytes_debug(const std::vector<u8>& bytes) {
  std::string out = "[";
  for (usize i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ", ";
    out += fmt::format("{}", bytes[i]);
  }
  out += ']';
  return out;
}

struct ValueDebug {
  std::string operator()(const glm::quat& q) const {
    // Components are read by name, so w comes last whatever order glm stores them in.
    return fmt::format("[{}, {}, {}, {}]", scalar_debug(q.x), scalar_debug(q.y), scalar_debug(q.z),
                       scalar_debug(q.w));
  }
  std::string operator()(const glm::mat2& m) const { return column_debug(&m[0][0], 2, 2); }
  std::string operator()(const glm::mat3& m) const { return column_debug(&m[0][0], 3, 3); }
  std::string operator()(const glm::mat4& m) const { return column_debug(&m[0][0], 4, 4); }
  std::string operator()(const std::vector<u8>& bytes) const { return bytes_debug(bytes); }
  std::string operator()(const Uuid& uuid) const { return uuid.to_string(); }
  std::string operator()(const UnitComplex& c) const {
    return fmt::format("Complex {{ re: {}, im: {} }}", scalar_debug(c.re), scalar_debug(c.im));
  }
  std::string operator()(const PodArray& a) const {
    // Doubled braces are fmt's escape for a literal brace.
    return fmt::format("PodArray {{ type_id: {}, element_size: {}, bytes: {} }}", a.type_id, a.element_size,
                       bytes_debug(a.bytes));
  }
  std::string operator()(std::string_view s) const { return visit_text::debug_quote(s); }
  template <glm::length_t N, class T>
  std::string operator()(const glm::vec<N, T, glm::defaultp>& v) const {
    // A vector counts as one column, hence the double brackets: (1, 2) of integers gives [[1, 2]].
    return column_debug(&v[0], 1, N);
  }
  template <class T>
    requires std::is_arithmetic_v<T>
  std::string operator()(T value) const {
    return scalar_debug(value);
  }
};

}  // namespace field_debug


std::string_view field_type_name(FieldType type) { return field_debug::kFieldTypeNames[static_cast<usize>(type)]; }

// A Bool holding true gives Bool(true).
std::string FieldKind::debug() const {
  std::string out(field_type_name(type()));
  out += '(';
  out += visit(field_debug::ValueDebug{});
  out += ')';
  return out;
}

namespace field_storage {

// Calls `f` with std::type_identity<T> of the kind's type.
template <class F, usize... I>
void with_field_type(FieldType type, F&& f, std::index_sequence<I...>) {
  ((static_cast<usize>(type) == I ? (f(std::type_identity<FieldAlternative<I>>{}), true) : false) || ...);
}

template <class F>
void with_field_type(FieldType type, F&& f) {
  // The fold stops at the first matching ordinal, so f runs once, with the type whose index equals
  // the ordinal.
  with_field_type(type, std::forward<F>(f), std::make_index_sequence<kFieldTypeCount>{});
}

}  // namespace field_storage

// Expects storage_.heap to own an object of type_'s alternative; type_ itself is left as it was.
void FieldKind::release_heap() {
  field_storage::with_field_type(type_, [&]<class T>(std::type_identity<T>) {
    // Deleting through the real type runs its destructor. For types stored in place this compiles
    // to nothing.
    if constexpr (!kStoredInPlace<T>) delete static_cast<T*>(storage_.heap);
  });
  heap_ = false;
  storage_.heap = nullptr;
}

// Makes a deep copy. The previous storage is overwritten without being freed, so this object must
// own no heap value on entry.
void FieldKind::copy_heap_from(const FieldKind& other) {
  type_ = other.type_;
  text_size_ = other.text_size_;
  field_storage::with_field_type(type_, [&]<class T>(std::type_identity<T>) {
    if constexpr (!kStoredInPlace<T>) storage_.heap = new T(*static_cast<const T*>(other.storage_.heap));
  });
  heap_ = true;
}

bool operator==(const FieldKind& a, const FieldKind& b) {
  // Types are compared first, so a U8 of 1 differs from a U32 of 1, and b can then be read as a's
  // type without a null test.
  if (a.type() != b.type()) return false;
  return a.visit([&]<class V>(const V& value) -> bool {
    if constexpr (std::is_same_v<V, std::string_view>) {
      return value == *b.text();
    } else {
      // Uses the type's own ==, so an F32 holding NaN is unequal even to its copy.
      return value == *b.get_if<V>();
    }
  });
}

// Copies the bytes without a terminator; an earlier heap array is not freed here.
void VisitorName::init_heap(std::string_view text) {
  heap_.data = new char[text.size()];
  std::memcpy(heap_.data, text.data(), text.size());
  // The flag shares the word with the length, so it has to be masked off to get the length back.
  heap_.size = static_cast<u64>(text.size()) | kHeapFlag;
}

void VisitorName::release_heap() {
  // Pairs with new char[] in init_heap. The pointer dangles from here until the name is reset.
  delete[] heap_.data;
  clear_inline();
}


std::ostream& operator<<(std::ostream& out, const VisitorName& name) { return out << name.view(); }
std::ostream& operator<<(std::ostream& out, const FieldName& name) { return out << name.view(); }


}  // namespace torvu
