#pragma once

// The diagnostic text of the game's record: each value in the usual record notation ("Name {
// field: value, .. }", "Some(x)", "[a, b]", "{key: value}", "(a, b)", quoted texts), through the
// value's own `debug()` where it has one and its type's name where nothing more is known.
#include <array>
#include <atomic>
#include <chrono>
#include <concepts>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "client/state/optional_box.hpp"
#include "game/vec_deque.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace varlen::client::debug_text {

// The type's unqualified name, from the compiler's spelling of this function.
template <class T>
constexpr std::string_view type_name() {
  std::string_view f = __PRETTY_FUNCTION__;
  const auto start = f.find("T = ") + 4;
  auto name = f.substr(start, f.find_first_of(";]", start) - start);
  // Template arguments and namespaces are left out: the bare name reads best in a long record.
  if (const auto lt = name.find('<'); lt != std::string_view::npos) name = name.substr(0, lt);
  if (const auto colon = name.rfind("::"); colon != std::string_view::npos) name = name.substr(colon + 2);
  return name;
}

void write_f32(std::string& out, float v);
void write_f64(std::string& out, double v);
void write_text(std::string& out, std::string_view text);

template <class T>
concept HasDebug = requires(const T& t) {
  { t.debug() } -> std::convertible_to<std::string>;
};
template <class T>
concept HasDebugFlag = requires(const T& t) {
  { t.debug(false) } -> std::convertible_to<std::string>;
};
template <class T>
concept Iterable = requires(const T& t) {
  t.begin();
  t.end();
};
template <class T>
concept MapLike = Iterable<T> && requires {
  typename T::mapped_type;
};
template <class T>
concept SetLike = Iterable<T> && requires {
  typename T::key_type;
} && !MapLike<T>;

// A small record of queued values that prints as the tuple it names (`tie()`).
template <class T>
concept TiesValues = requires(const T& t) { std::tuple_size<decltype(t.tie())>::value; };

template <class T>
struct IsTuple : std::false_type {};
template <class... A>
struct IsTuple<std::tuple<A...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsOptional<OptionalBox<T>> : std::true_type {};

template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

template <class T>
struct IsVariant : std::false_type {};
template <class... A>
struct IsVariant<std::variant<A...>> : std::true_type {};

template <class T>
struct IsResource : std::false_type {};
template <class T>
struct IsResource<torvu::Resource<T>> : std::true_type {};

// Enumerator names, for the enumerations whose users specialise this before printing; the
// others print their type's name and number.
template <class E>
struct EnumNames {
  static std::optional<std::string_view> name(E) { return std::nullopt; }
};

template <class T>
void write(std::string& out, const T& value);

// A text already in the notation, written as it is.
struct Raw {
  std::string_view text;
};

template <class T>
void write_sequence(std::string& out, const T& items, char open, char close) {
  out += open;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    write(out, item);
  }
  out += close;
}

// Decimal digits, 128 bits wide.
inline void write_u128(std::string& out, unsigned __int128 value) {
  std::string digits;
  unsigned __int128 v = value;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  out += digits;
}

template <class T>
void write_enum(std::string& out, T value) {
  if (const auto name = EnumNames<T>::name(value)) {
    out += *name;
  } else {
    out += fmt::format("{}({})", type_name<T>(), static_cast<long long>(value));
  }
}

template <class T>
void write_vector(std::string& out, const T& value) {
  out += '[';
  for (int i = 0; i < T::length(); ++i) {
    if (i > 0) out += ", ";
    write_f32(out, value[i]);
  }
  out += ']';
}

template <class T>
void write_optional(std::string& out, const T& value) {
  if (value) {
    out += "Some(";
    write(out, *value);
    out += ')';
  } else {
    out += "None";
  }
}

template <class T>
void write_shared(std::string& out, const T& value) {
  if (value) {
    write(out, *value);
  } else {
    out += "None";
  }
}

template <class T>
void write_tuple(std::string& out, const T& value) {
  out += '(';
  bool first = true;
  std::apply([&](const auto&... item) { ((out += first ? "" : ", ", first = false, write(out, item)), ...); },
             value);
  out += ')';
}

template <class T>
void write_map(std::string& out, const T& value) {
  out += '{';
  bool first = true;
  for (const auto& [key, mapped] : value) {
    if (!first) out += ", ";
    first = false;
    write(out, key);
    out += ": ";
    write(out, mapped);
  }
  out += '}';
}

// The notation of one value, by the first kind of value its type is in this order.
template <class T>
void write(std::string& out, const T& value) {
  if constexpr (std::same_as<T, Raw>) {
    out += value.text;
  } else if constexpr (std::same_as<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::same_as<T, float>) {
    write_f32(out, value);
  } else if constexpr (std::same_as<T, double>) {
    write_f64(out, value);
  } else if constexpr (std::same_as<T, unsigned __int128>) {
    write_u128(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    out += fmt::format("{}", value);
  } else if constexpr (std::is_enum_v<T>) {
    write_enum(out, value);
  } else if constexpr (std::same_as<T, std::string> || std::same_as<T, std::string_view>) {
    write_text(out, value);
  } else if constexpr (std::same_as<T, std::chrono::steady_clock::time_point>) {
    out += fmt::format("Instant {{ nanos: {} }}", value.time_since_epoch().count());
  } else if constexpr (std::same_as<T, glm::vec2> || std::same_as<T, glm::vec3> ||
                       std::same_as<T, glm::vec4> || std::same_as<T, glm::quat>) {
    write_vector(out, value);  // a quaternion's components index as x, y, z, w
  } else if constexpr (IsOptional<T>::value) {
    write_optional(out, value);
  } else if constexpr (IsShared<T>::value) {
    write_shared(out, value);
  } else if constexpr (std::is_same_v<T, std::atomic<bool>> || std::is_same_v<T, std::atomic<unsigned>>) {
    write(out, value.load());
  } else if constexpr (IsResource<T>::value) {
    out += value.untyped.debug();
  } else if constexpr (HasDebug<T>) {
    out += value.debug();
  } else if constexpr (HasDebugFlag<T>) {
    out += value.debug(false);
  } else if constexpr (TiesValues<T>) {
    write(out, value.tie());
  } else if constexpr (IsTuple<T>::value) {
    write_tuple(out, value);
  } else if constexpr (IsVariant<T>::value) {
    std::visit([&](const auto& alternative) { write(out, alternative); }, value);
  } else if constexpr (MapLike<T>) {
    write_map(out, value);
  } else if constexpr (SetLike<T>) {
    write_sequence(out, value, '{', '}');
  } else if constexpr (Iterable<T>) {
    write_sequence(out, value, '[', ']');
  } else {
    out += type_name<T>();
    out += " { .. }";
  }
}

// "Name { a: 1, b: 2 }" from pairs of field names and values.
class Record {
 public:
  Record(std::string& out, std::string_view name) : out_(out) {
    out_ += name;
    out_ += " {";
  }
  // Out of line per value type, so that a record of many fields stays a short run of calls.
  template <class T>
  [[gnu::noinline]] Record& field(std::string_view name, const T& value) {
    out_ += first_ ? " " : ", ";
    first_ = false;
    out_ += name;
    out_ += ": ";
    write(out_, value);
    return *this;
  }
  void finish() { out_ += first_ ? "}" : " }"; }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace varlen::client::debug_text
