/*
 * Converts FBX attribute values between types, stores attribute lists and searches the node tree.
 * A list is kept either as separate attributes or as one typed array, with typed_ telling which,
 * and the accessors hide the difference by building attributes on demand. Single values go through
 * convert and whole arrays through typed_numbers, and the two have to agree on every numeric
 * conversion because callers use one as the fallback of the other. Failures come back as message
 * strings, which the scene reader wraps in its own error type.
 */
#include "torvu-impl/import/fbx/document/node.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "torvu-core/decimal_text.hpp"
#include "torvu-core/utf8.hpp"

namespace torvu::fbx {

namespace fbx_node_cpp {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An optional sign and at least one digit, nothing else.
template <class T>
std::optional<T> parse_integer(std::string_view text) {
  // Spaces, a second sign or a decimal point make the text fail, so "+12" parses while " 12" and
  // "1.0" do not.
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (!is_digit(c)) return std::nullopt;
  }
  // from_chars takes '-' but not '+'.
  const std::string_view number = text.front() == '+' ? digits : text;
  T value{};
  // The digits are known to be valid here, so the error left to catch is a number that does not
  // fit T; it gives no value instead of a clamped one.
  const auto [at, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || at != number.data() + number.size()) return std::nullopt;
  return value;
}

// Folds the letters of a alone, so b has to be given in lower case.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (usize i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

// Sign, then digits with an optional point and fraction (a digit on either side of it) and an
// optional exponent; or inf, infinity or nan in any letter case.
bool is_float_text(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity") ||
      equals_ignoring_case(text, "nan")) {
    return true;
  }
  usize i = 0;
  usize digits = 0;
  while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
  }
  // The count covers both sides of the point: "1." and ".5" pass, a lone "." does not.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    usize exponent = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

template <class T>
std::optional<T> parse_float(std::string_view text) {
  if (!is_float_text(text)) return std::nullopt;
  const std::string_view number = text.front() == '+' ? text.substr(1) : text;
  T value{};
  const auto [at, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The syntax was checked above, so what remains after this line is the out-of-range case, where
  // from_chars leaves value unset. As f64, "1e400" then becomes infinity and "1e-400" becomes 0.
  if (error == std::errc()) return value;
  // Out of range: the C library rounds to infinity or into the subnormals, as the nearest value.
  const std::string copy(number);
  if constexpr (std::is_same_v<T, f32>) {
    return std::strtof(copy.c_str(), nullptr);
  } else {
    return std::strtod(copy.c_str(), nullptr);
  }
}

// Truncation toward zero, saturating at the range; NaN gives 0.
template <class T>
T saturate(f64 value) {
  if (std::isnan(value)) return 0;
  // Derived from the minimum because the maximum of a 64-bit integer has no exact f64. The range
  // tests have to come before the cast, which is undefined for values that do not fit: for i32,
  // 3e9 gives 2147483647 and -2.9 gives -2.
  constexpr f64 upper = -static_cast<f64>(std::numeric_limits<T>::min());  // 2^(bits-1), exact
  if (value >= upper) return std::numeric_limits<T>::max();
  if (value <= -upper) return std::numeric_limits<T>::min();
  return static_cast<T>(value);
}

template <class T>
std::string float_text(T value) {
  return decimal_text::positional(value);
}

template <class T>
FbxTextResult<T> text_to(const std::string& text, std::string_view type) {
  std::optional<T> value;
  if constexpr (std::is_floating_point_v<T>) {
    value = parse_float<T>(text);
  } else {
    value = parse_integer<T>(text);
  }
  if (!value) return std::unexpected(fmt::format("Unable to convert string {} to {}", text, type));
  return *value;
}

// Text has to be a full literal of the target type, while stored numbers are converted leniently:
// the f64 12.5 read as i32 gives 12, but the string "12.5" is an error. The type argument is used
// in the messages alone.
template <class T>
FbxTextResult<T> convert(const FbxAttribute::Value& value, std::string_view type) {
  return std::visit(
      [&]<class V>(const V& v) -> FbxTextResult<T> {
        if constexpr (std::is_same_v<V, std::string>) {
          return text_to<T>(v, type);
        } else if constexpr (std::is_same_v<V, std::vector<u8>>) {
          return std::unexpected(fmt::format("Unable to convert raw data to {}", type));
        } else if constexpr (std::is_same_v<V, bool>) {
          return static_cast<T>(v ? 1 : 0);
        } else if constexpr (std::is_floating_point_v<T>) {
          return static_cast<T>(v);
        } else if constexpr (std::is_floating_point_v<V>) {
          return saturate<T>(static_cast<f64>(v));
        } else {
          // Integers widen; a Long narrows to its low 32 bits.
          return static_cast<T>(v);
        }
      },
      value);
}

}  // namespace fbx_node_cpp

std::string fbx_float_text(f64 value) { return fbx_node_cpp::float_text(value); }
std::string fbx_float_text(f32 value) { return fbx_node_cpp::float_text(value); }

FbxTextResult<i32> FbxAttribute::as_i32() const { return fbx_node_cpp::convert<i32>(value_, "i32"); }
FbxTextResult<i64> FbxAttribute::as_i64() const { return fbx_node_cpp::convert<i64>(value_, "i64"); }
FbxTextResult<f32> FbxAttribute::as_f32() const { return fbx_node_cpp::convert<f32>(value_, "f32"); }
FbxTextResult<f64> FbxAttribute::as_f64() const { return fbx_node_cpp::convert<f64>(value_, "f64"); }

// Unlike the numeric conversions this cannot report a failure: raw bytes that are not valid UTF-8
// are replaced by the lossy conversion.
std::string FbxAttribute::as_string() const {
  return std::visit(
      []<class V>(const V& v) -> std::string {
        if constexpr (std::is_same_v<V, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<V, std::vector<u8>>) {
          return utf8::to_lossy(std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
        } else if constexpr (std::is_same_v<V, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_floating_point_v<V>) {
          return fbx_node_cpp::float_text(v);
        } else {
          return fmt::format("{}", v);
        }
      },
      value_);
}

usize FbxAttributes::size() const {
  if (!typed_) return values_.size();
  return std::visit([](const auto& list) { return list.size(); }, array_);
}

// Returns a copy, and index has to be below size(), which is not checked here; get_attrib is the
// checked way in. Bytes of a typed array come out as bool, so the u8 value 2 reads as true.
FbxAttribute FbxAttributes::operator[](usize index) const {
  if (!typed_) return values_[index];
  return std::visit(
      [&]<class V>(const std::vector<V>& list) {
        if constexpr (std::is_same_v<V, u8>) {
          return FbxAttribute(FbxAttribute::Value(list[index] != 0));
        } else {
          return FbxAttribute(FbxAttribute::Value(list[index]));
        }
      },
      array_);
}

void FbxAttributes::push_back(FbxAttribute value) {
  if (typed_) {
    // to_vector reads array_ while typed_ is still set, so the copy has to be made before both are
    // reset.
    values_ = to_vector();
    array_ = {};
    typed_ = false;
  }
  values_.push_back(std::move(value));
}

std::vector<FbxAttribute> FbxAttributes::to_vector() const {
  if (!typed_) return values_;
  std::vector<FbxAttribute> out;
  out.reserve(size());
  for (usize i = 0; i < size(); ++i) out.push_back((*this)[i]);
  return out;
}

namespace fbx_node_cpp {

// Bulk counterpart of convert with the same results per element. False means there is no typed
// array; out is then untouched and the caller has to convert attribute by attribute.
template <class T>
bool typed_numbers(const FbxAttributes::Array* array, std::vector<T>& out) {
  if (array == nullptr) return false;
  std::visit(
      [&]<class V>(const std::vector<V>& list) {
        out.resize(list.size());
        for (usize i = 0; i < list.size(); ++i) {
          if constexpr (std::is_same_v<V, u8>) {
            out[i] = static_cast<T>(list[i] != 0 ? 1 : 0);
          } else if constexpr (std::is_floating_point_v<T> || !std::is_floating_point_v<V>) {
            out[i] = static_cast<T>(list[i]);
          } else {
            out[i] = saturate<T>(static_cast<f64>(list[i]));
          }
        }
      },
      *array);
  return true;
}

}  // namespace fbx_node_cpp

bool FbxAttributes::numbers_as(std::vector<f32>& out) const {
  return fbx_node_cpp::typed_numbers(array(), out);
}
bool FbxAttributes::numbers_as(std::vector<i32>& out) const {
  return fbx_node_cpp::typed_numbers(array(), out);
}
// Moves the storage out when the array already holds i32 and otherwise converts a copy, leaving
// the list as it was.
bool FbxAttributes::take_numbers(std::vector<i32>& out) {
  if (auto* list = typed_ ? std::get_if<std::vector<i32>>(&array_) : nullptr) {
    out = std::move(*list);
    // A moved-from vector has no specified content; clearing it makes the list reliably empty.
    // typed_ stays set, so a second call succeeds with no elements.
    list->clear();
    return true;
  }
  return numbers_as(out);
}

FbxTextResult<FbxAttribute> FbxNode::get_attrib(usize index) const {
  if (index >= attributes.size()) {
    return std::unexpected(fmt::format("Unable to get {} attribute because index out of bounds.", index));
  }
  return attributes[index];
}

// Reads the attributes index to index + 2 and returns the first failure, be it a missing attribute
// or one that is not a number.
FbxTextResult<glm::vec3> FbxNode::get_vec3_at(usize index) const {
  glm::vec3 out{0.0f};
  for (usize k = 0; k < 3; ++k) {
    auto attribute = get_attrib(index + k);
    if (!attribute) return std::unexpected(std::move(attribute).error());
    auto value = attribute->as_f32();
    if (!value) return std::unexpected(std::move(value).error());
    out[static_cast<glm::length_t>(k)] = *value;
  }
  return out;
}

// Depth-first search in document order that tests the start node too, so the match may be from
// itself or lie at any depth below it.
FbxTextResult<Handle<FbxNode>> FbxNodeContainer::find(Handle<FbxNode> from, std::string_view name) const {
  std::vector<Handle<FbxNode>> stack{from};
  while (!stack.empty()) {
    const Handle<FbxNode> at = stack.back();
    stack.pop_back();
    const FbxNode& node = borrow(at);
    if (node.name == name) return at;
    // Pushed in reverse so that the first child is popped first, and its whole subtree is searched
    // before the second child.
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child) stack.push_back(*child);
  }
  return std::unexpected(fmt::format("FBX DOM: Unable to find {} node", name));
}

FbxTextResult<const FbxNode*> FbxNodeContainer::get_by_name(Handle<FbxNode> from,
                                                            std::string_view name) const {
  auto found = find(from, name);
  if (!found) return std::unexpected(std::move(found).error());
  // Points into the container, so the result must not be used after the node is gone.
  return &borrow(*found);
}

}  // namespace torvu::fbx
