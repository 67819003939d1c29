#pragma once

// The compact little-endian encoding every protocol value follows, written once for three
// passes: counting the exact size, writing into a buffer of that size, and reading. A record
// declares its fields once (a walker, `VARLEN_WIRE_RECORD`) and the same walker feeds all three,
// so they cannot drift apart. A fourth pass finds the smallest encoding a type can have, which
// bounds what a list count may reserve.
//
// Reading stops at the first error and leaves the rest untouched; it never allocates more than
// the remaining bytes could fill, and envelopes nest at most one deep.
#include <algorithm>
#include <array>
#include <bit>
#include <concepts>
#include <cstring>
#include <expected>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/protocol/box.hpp"
#include "game/protocol/wire_error.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::game::protocol::wire {

enum class Pass : u8 { Count, Write, Read, MinSize };

template <class T>
concept Integer = std::is_integral_v<T> && !std::same_as<T, bool>;
template <class T>
concept Scalar = Integer<T> || std::same_as<T, f32> || std::same_as<T, f64>;

// The value kinds as a walker sees them: const while encoding.
template <class T>
concept ScalarValue = Scalar<std::remove_const_t<T>>;
template <class T>
concept BoolValue = std::same_as < std::remove_const_t<T>,
bool > ;
template <class T>
concept TextValue = std::same_as<std::remove_const_t<T>, std::string>;
template <class T>
concept GlmValue =
    std::same_as<std::remove_const_t<T>, glm::vec3> || std::same_as<std::remove_const_t<T>, glm::vec2>;
template <class T>
concept EnumValue = std::is_enum_v<std::remove_const_t<T>>;

// ---- The passes ----------------------------------------------------------------------------------

template <class Self, Pass P>
struct IoBase {
  static constexpr Pass kPass = P;
  // Envelopes currently open around the value being walked.
  int envelope_depth = 0;

  template <class... T>
  void operator()(T&&... values) {
    (walk(static_cast<Self&>(*this), values), ...);
  }
};

struct Counter : IoBase<Counter, Pass::Count> {
  usize size = 0;
  bool nested_envelope = false;
  void skip(usize n) { size += n; }
};

struct MinSizer : IoBase<MinSizer, Pass::MinSize> {
  usize size = 0;
  void skip(usize n) { size += n; }
};

struct PoseMemo;

struct Writer : IoBase<Writer, Pass::Write> {
  // Where the next byte goes: one pointer, so that each write reloads one word after its bytes,
  // which may alias anything.
  u8* out = nullptr;
  // The players' poses of the last snapshot written, when the caller keeps them (wire_quant.hpp).
  PoseMemo* poses = nullptr;
  // Kept inline: its size is nearly always a constant, which makes the copy a move or two.
  [[gnu::always_inline]] void put(const void* data, usize n) {
    if (n != 0) std::memcpy(out, data, n);
    out += n;
  }
};

struct Reader : IoBase<Reader, Pass::Read> {
  std::span<const u8> in;
  usize pos = 0;
  std::optional<WireError> error;

  explicit Reader(std::span<const u8> bytes) : in(bytes) {}
  bool ok() const { return !error.has_value(); }
  usize remaining() const { return in.size() - pos; }
  void fail(WireError::Kind kind, std::string message) {
    if (!error) error = WireError{kind, std::move(message)};
  }
  void fail_end() { fail(WireError::Kind::UnexpectedEnd, "unexpected end of input"); }
  // Copies n bytes, or fails when fewer remain.
  [[gnu::always_inline]] bool take(void* dst, usize n) {
    if (!ok()) return false;
    if (n > remaining()) {
      fail_end();
      return false;
    }
    if (n != 0) std::memcpy(dst, in.data() + pos, n);
    pos += n;
    return true;
  }
};

template <class Io>
constexpr bool kSizing = Io::kPass == Pass::Count || Io::kPass == Pass::MinSize;

// The refusals, out of the read paths: a field read stays small enough to be inlined.
template <class Io>
[[gnu::cold, gnu::noinline]] void fail_invalid_bool(Io& io, u8 b) {
  io.fail(WireError::Kind::InvalidBool, fmt::format("invalid value: integer `{}`, expected a boolean", b));
}
template <class Io>
[[gnu::cold, gnu::noinline]] void fail_invalid_tag(Io& io, u8 tag) {
  io.fail(WireError::Kind::InvalidTag, fmt::format("invalid value: integer `{}`, expected an option tag", tag));
}
template <class Io>
[[gnu::cold, gnu::noinline]] void fail_invalid_variant(Io& io, u32 index, u32 count);

// ---- Scalars --------------------------------------------------------------------------------------

template <class U>
using UnsignedOf =
    std::conditional_t<sizeof(U) == 1, u8,
                       std::conditional_t<sizeof(U) == 2, u16, std::conditional_t<sizeof(U) == 4, u32, u64>>>;

template <class Io, ScalarValue T>
void walk(Io& io, T& value) {
  using U = std::remove_const_t<T>;
  using Bits = UnsignedOf<U>;
  if constexpr (kSizing<Io>) {
    io.skip(sizeof(U));
  } else if constexpr (std::endian::native == std::endian::little) {
    // The value's own bytes are the encoding: one fixed-size copy, not a loop over its bytes.
    if constexpr (Io::kPass == Pass::Write) {
      io.put(&value, sizeof(U));
    } else {
      U read;
      if (io.take(&read, sizeof(U))) value = read;
    }
  } else if constexpr (Io::kPass == Pass::Write) {
    const Bits bits = std::bit_cast<Bits>(value);
    u8 bytes[sizeof(U)];
    for (usize i = 0; i < sizeof(U); ++i) bytes[i] = static_cast<u8>(bits >> (8 * i));
    io.put(bytes, sizeof(U));
  } else {
    u8 bytes[sizeof(U)];
    if (!io.take(bytes, sizeof(U))) return;
    Bits bits = 0;
    for (usize i = 0; i < sizeof(U); ++i) bits |= static_cast<Bits>(Bits(bytes[i]) << (8 * i));
    value = std::bit_cast<U>(bits);
  }
}

template <class Io, BoolValue T>
void walk(Io& io, T& value) {
  if constexpr (kSizing<Io>) {
    io.skip(1);
  } else if constexpr (Io::kPass == Pass::Write) {
    const u8 b = value ? 1 : 0;
    io.put(&b, 1);
  } else {
    u8 b = 0;
    if (!io.take(&b, 1)) return;
    if (b > 1) return fail_invalid_bool(io, b);
    value = b == 1;
  }
}

// Counts and lengths.
template <class Io>
bool read_count(Io& io, u64& count) {
  walk(io, count);
  return io.ok();
}

// ---- Texts, lists, arrays, options ------------------------------------------------------------------

template <class Io, TextValue T>
void walk(Io& io, T& text) {
  if constexpr (kSizing<Io>) {
    io.skip(8 + (Io::kPass == Pass::Count ? text.size() : 0));
  } else if constexpr (Io::kPass == Pass::Write) {
    const u64 n = text.size();
    walk(io, n);
    io.put(text.data(), text.size());
  } else {
    u64 n = 0;
    if (!read_count(io, n)) return;
    if (n > io.remaining()) return io.fail_end();
    const std::string_view bytes(reinterpret_cast<const char*>(io.in.data() + io.pos), static_cast<usize>(n));
    const usize bad = torvu::utf8::first_invalid(bytes);
    if (bad != torvu::utf8::kValid)
      return io.fail(WireError::Kind::InvalidUtf8,
                     fmt::format("invalid utf-8 sequence at byte {} of a text", bad));
    text.assign(bytes);
    io.pos += static_cast<usize>(n);
  }
}

template <class T>
usize min_wire_size();

template <class Io, class E>
void walk(Io& io, std::vector<E>& list);
template <class Io, class E>
void walk(Io& io, const std::vector<E>& list);

template <class Io, class E>
void wire_list(Io& io, std::vector<E>& list, u64 limit = std::numeric_limits<u64>::max()) {
  // Reading.
  u64 n = 0;
  if (!read_count(io, n)) return;
  if (n > limit)
    return io.fail(WireError::Kind::InvalidValue,
                   fmt::format("a list of {} entries, more than the {} it may hold", n, limit));
  // A count the remaining bytes cannot hold can never complete: refused before anything is
  // reserved.
  const usize smallest = min_wire_size<E>();
  if (smallest == 0 || n > io.remaining() / smallest) return io.fail_end();
  list.clear();
  if constexpr (std::same_as<E, u8>) {
    list.resize(static_cast<usize>(n));
    io.take(list.data(), list.size());
  } else {
    list.reserve(static_cast<usize>(n));
    for (u64 i = 0; i < n && io.ok(); ++i) {
      list.emplace_back();
      walk(io, list.back());
    }
  }
}

template <class Io, class E>
void walk(Io& io, const std::vector<E>& list) {
  static_assert(Io::kPass != Pass::Read);
  if constexpr (Io::kPass == Pass::MinSize) {
    io.skip(8);
  } else {
    const u64 n = list.size();
    walk(io, n);
    if constexpr (std::same_as<E, u8>) {
      if constexpr (Io::kPass == Pass::Count) {
        io.skip(list.size());
      } else {
        io.put(list.data(), list.size());
      }
    } else {
      for (const E& e : list) walk(io, e);
    }
  }
}

template <class Io, class E>
void walk(Io& io, std::vector<E>& list) {
  if constexpr (Io::kPass == Pass::Read) {
    wire_list(io, list);
  } else {
    walk(io, static_cast<const std::vector<E>&>(list));
  }
}

// A list whose count past `limit` the reader refuses before reading an entry: `capped(s.players,
// kMaxPlayers)` in a walker. The other passes walk the list as it is.
template <class V>
struct Capped {
  V& list;
  u64 limit;
};
template <class V>
Capped<V> capped(V& list, u64 limit) {
  return {list, limit};
}

template <class Io, class V>
void walk(Io& io, Capped<V>& c) {
  if constexpr (Io::kPass == Pass::Read) {
    wire_list(io, c.list, c.limit);
  } else {
    walk(io, std::as_const(c.list));
  }
}

template <class Io, class E, usize N>
void walk(Io& io, std::array<E, N>& a) {
  for (E& e : a) walk(io, e);
}
template <class Io, class E, usize N>
void walk(Io& io, const std::array<E, N>& a) {
  for (const E& e : a) walk(io, e);
}

template <class Io, GlmValue T>
void walk(Io& io, T& v) {
  for (int i = 0; i < std::remove_const_t<T>::length(); ++i) walk(io, v[i]);
}

template <class Io, class E>
void walk(Io& io, std::optional<E>& option) {
  if constexpr (Io::kPass == Pass::Read) {
    u8 tag = 0;
    if (!io.take(&tag, 1)) return;
    if (tag > 1) return fail_invalid_tag(io, tag);
    if (tag == 0) {
      option.reset();
      return;
    }
    option.emplace();
    walk(io, *option);
  } else {
    walk(io, static_cast<const std::optional<E>&>(option));
  }
}
template <class Io, class E>
void walk(Io& io, const std::optional<E>& option) {
  static_assert(Io::kPass != Pass::Read);
  if constexpr (Io::kPass == Pass::MinSize) {
    io.skip(1);
  } else {
    const bool present = option.has_value();
    walk(io, present);
    if (present) walk(io, *option);
  }
}

template <class Io, class A, class B>
void walk(Io& io, std::pair<A, B>& p) {
  walk(io, p.first);
  walk(io, p.second);
}
template <class Io, class A, class B>
void walk(Io& io, const std::pair<A, B>& p) {
  walk(io, p.first);
  walk(io, p.second);
}
template <class Io, class... T>
void walk(Io& io, std::tuple<T...>& t) {
  std::apply([&](auto&... e) { (walk(io, e), ...); }, t);
}
template <class Io, class... T>
void walk(Io& io, const std::tuple<T...>& t) {
  std::apply([&](const auto&... e) { (walk(io, e), ...); }, t);
}

// ---- Enumerations and variants ---------------------------------------------------------------------

inline std::string variant_range_text(u32 count) { return fmt::format("variant index 0 <= i < {}", count); }

template <class Io>
bool read_variant_index(Io& io, u32 count, u32& index) {
  walk(io, index);
  if (!io.ok()) return false;
  if (index >= count) {
    fail_invalid_variant(io, index, count);
    return false;
  }
  return true;
}

template <class Io>
void fail_invalid_variant(Io& io, u32 index, u32 count) {
  io.fail(WireError::Kind::InvalidVariant,
          fmt::format("invalid value: integer `{}`, expected {}", index, variant_range_text(count)));
}

// Field-less enumerations: `variant_count(E{})` is found next to each one.
template <class Io, EnumValue T>
void walk(Io& io, T& value) {
  using E = std::remove_const_t<T>;
  if constexpr (Io::kPass == Pass::Read) {
    u32 index = 0;
    if (!read_variant_index(io, variant_count(E{}), index)) return;
    value = static_cast<E>(index);
  } else {
    const u32 index = static_cast<u32>(value);
    walk(io, index);
  }
}

template <class Io, class... Alt>
void walk(Io& io, const std::variant<Alt...>& v) {
  static_assert(Io::kPass != Pass::Read);
  if constexpr (Io::kPass == Pass::MinSize) {
    // The index and the smallest alternative.
    io.skip(4 + std::min({min_wire_size<Alt>()...}));
  } else {
    const u32 index = static_cast<u32>(v.index());
    walk(io, index);
    std::visit([&](const auto& alternative) { walk(io, alternative); }, v);
  }
}

// An alternative the reader may read into in place when a variant already holds it, so that its
// lists keep their room: its walker sets every field. Off unless the type's own file says so,
// before any reader of it.
template <class T>
inline constexpr bool kReadInPlace = false;

template <usize I, class Io, class... Alt>
void read_alternative(Io& io, std::variant<Alt...>& v) {
  if constexpr (kReadInPlace<std::variant_alternative_t<I, std::variant<Alt...>>>) {
    if (auto* held = std::get_if<I>(&v)) return walk(io, *held);
  }
  walk(io, v.template emplace<I>());
}

template <class Io, class... Alt>
void walk(Io& io, std::variant<Alt...>& v) {
  if constexpr (Io::kPass != Pass::Read) {
    walk(io, static_cast<const std::variant<Alt...>&>(v));
  } else {
    u32 index = 0;
    if (!read_variant_index(io, static_cast<u32>(sizeof...(Alt)), index)) return;
    [&]<usize... I>(std::index_sequence<I...>) {
      ((index == I ? (read_alternative<I>(io, v), true) : false) || ...);
    }
    (std::index_sequence_for<Alt...>{});
  }
}

// ---- Envelopes ------------------------------------------------------------------------------------

inline constexpr std::string_view kNestedEnvelopeText = "a reliable envelope inside another one";

template <class Io, class T>
void walk(Io& io, const Box<T>& box) {
  static_assert(Io::kPass != Pass::Read);
  if constexpr (Io::kPass == Pass::MinSize) {
    io.skip(4);  // at least the inner message's index; never walked, it would recurse
  } else {
    if constexpr (Io::kPass == Pass::Count) {
      if (io.envelope_depth > 0) io.nested_envelope = true;
    }
    ++io.envelope_depth;
    walk(io, *box);
    --io.envelope_depth;
  }
}

template <class Io, class T>
void walk(Io& io, Box<T>& box) {
  if constexpr (Io::kPass != Pass::Read) {
    walk(io, static_cast<const Box<T>&>(box));
  } else {
    if (io.envelope_depth > 0)
      return io.fail(WireError::Kind::NestedEnvelope, std::string(kNestedEnvelopeText));
    ++io.envelope_depth;
    walk(io, *box);
    --io.envelope_depth;
  }
}

// ---- Records ----------------------------------------------------------------------------------------

// A record's walker: `wire_fields(io, record)`, found next to the record's type.
template <class Io, class T>
concept HasWalker = requires(Io& io, T& value) {
  wire_fields(io, value);
};

template <class Io, class T>
requires HasWalker<Io, T>
void walk(Io& io, T& value) { wire_fields(io, value); }

template <class T>
usize min_wire_size() {
  static const usize size = [] {
    MinSizer sizer;
    const T value{};
    walk(sizer, value);
    return sizer.size;
  }();
  return size;
}

// ---- Whole values -----------------------------------------------------------------------------------

// Into a buffer the caller keeps, so that its capacity serves the next value too.
template <class T>
std::expected<void, WireError> encode_into(const T& value, std::vector<u8>& out, PoseMemo* poses = nullptr) {
  Counter counter;
  walk(counter, value);
  if (counter.nested_envelope)
    return std::unexpected(WireError{WireError::Kind::NestedEnvelope, std::string(kNestedEnvelopeText)});
  out.resize(counter.size);
  Writer writer;
  writer.out = out.data();
  writer.poses = poses;
  walk(writer, value);
  return {};
}

template <class T>
std::expected<std::vector<u8>, WireError> encode(const T& value) {
  std::vector<u8> out;
  if (auto written = encode_into(value, out); !written) return std::unexpected(std::move(written).error());
  return out;
}

// Into a value the caller keeps; what it held is replaced, but for the room of alternatives read
// in place. After a refusal the value is of no use.
template <class T>
std::optional<WireError> decode_into(std::span<const u8> bytes, T& value) {
  Reader reader(bytes);
  walk(reader, value);
  return std::move(reader.error);
}

// Bytes after a complete value are ignored.
template <class T>
std::expected<T, WireError> decode(std::span<const u8> bytes) {
  Reader reader(bytes);
  T value{};
  walk(reader, value);
  if (reader.error) return std::unexpected(std::move(*reader.error));
  return value;
}

}  // namespace varlen::game::protocol::wire

// The walker of a record type: `VARLEN_WIRE_RECORD(Type) { io(s.first, s.second, ...); }`, at
// namespace scope in the type's namespace. `s` is the record, const while encoding.
#define VARLEN_WIRE_RECORD(Type)                      \
  template <class Io, class S>                        \
  requires std::same_as<std::remove_const_t<S>, Type> \
  void wire_fields([[maybe_unused]] Io& io, [[maybe_unused]] S& s)
