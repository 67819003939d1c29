#pragma once

// The JSON forms shared by the settings record and the records nested in it: one codec per value
// kind, and a record written once as a table of fields from which its object and array readers,
// its writer and its debug text are derived.
//
// Objects are read through a view sorted by key that keeps the last of repeated keys, so each key
// is met once, in ascending byte order (the first value that does not fit is the one reported).
#include <algorithm>
#include <array>
#include <bitset>
#include <cassert>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "client/config/crosshair_config.hpp"
#include "client/config/settings.hpp"
#include "game/axis.hpp"
#include "game/json.hpp"

namespace varlen::client::config_json {

namespace json = game::json;
using json::Value;
using Error = std::optional<json::Error>;

// The members of an object in ascending key order, the last of repeated keys kept.
std::vector<const json::Member*> sorted_members(const json::Object& object);

// Calls `visit(member)` for the members in that order until it returns an error. An object
// already in strict key order (as the small records' are) is walked as it stands.
template <class Visit>
std::optional<json::Error> for_each_sorted_member(const json::Object& object, Visit&& visit) {
  bool ascending = true;
  for (usize i = 1; i < object.size() && ascending; ++i) ascending = object[i - 1].first < object[i].first;
  if (ascending) {
    for (const json::Member& m : object)
      if (auto e = visit(m)) return e;
    return std::nullopt;
  }
  for (const json::Member* m : sorted_members(object))
    if (auto e = visit(*m)) return e;
  return std::nullopt;
}

// ---- Enumerations ---------------------------------------------------------------------------------

template <class E>
struct EnumNames;

template <>
struct EnumNames<DynamicMode> {
  static constexpr std::string_view type = "DynamicMode";
  static constexpr std::array<std::string_view, 4> names{"Static", "ExpandOnFire", "ExpandOnMove",
                                                         "ExpandAll"};
};
template <>
struct EnumNames<WindowMode> {
  static constexpr std::string_view type = "WindowMode";
  static constexpr std::array<std::string_view, 3> names{"Windowed", "Borderless", "Exclusive"};
};
template <>
struct EnumNames<VsyncMode> {
  static constexpr std::string_view type = "VsyncMode";
  static constexpr std::array<std::string_view, 3> names{"Off", "On", "Adaptive"};
};
template <>
struct EnumNames<HomeRankMode> {
  static constexpr std::string_view type = "HomeRankMode";
  static constexpr std::array<std::string_view, 3> names{"Auto", "Competitive", "Casual"};
};

template <class E>
std::string_view enum_name(E value) {
  const auto index = static_cast<usize>(value);
  return index < EnumNames<E>::names.size() ? EnumNames<E>::names[index] : std::string_view("?");
}

// "`Off`, `On`, `Adaptive`"
template <class E>
std::string enum_name_list() {
  std::string out;
  for (std::string_view name : EnumNames<E>::names) {
    if (!out.empty()) out += ", ";
    out += fmt::format("`{}`", name);
  }
  return out;
}

// A variant name as a string, or an object of exactly that one key holding null.
template <class E>
Error read_enum(const Value& v, E& out) {
  const std::string* name = nullptr;
  if (v.kind() == Value::Kind::String) {
    name = &v.as_string();
  } else if (v.kind() == Value::Kind::Object) {
    const json::Object& members = v.as_object();
    if (members.size() != 1) return json::invalid_value(v, "map with a single key");
    if (!members[0].second.is_null()) return json::invalid_type(members[0].second, "unit variant");
    name = &members[0].first;
  } else {
    return json::invalid_type(v, fmt::format("enum {}", EnumNames<E>::type));
  }
  const auto& names = EnumNames<E>::names;
  for (usize i = 0; i < names.size(); ++i) {
    if (names[i] == *name) {
      out = static_cast<E>(i);
      return std::nullopt;
    }
  }
  return json::unknown_variant(*name, enum_name_list<E>());
}

// ---- Codecs ---------------------------------------------------------------------------------------
//
// `read` decodes into `out` (left unspecified on failure), `write` gives the JSON form, `debug`
// appends the debug text. Codecs of containers, texts and records also have `write_text`, which
// writes the same form as text without building it; the others' text is that of their value.

template <class T>
struct Codec;

template <class T>
void write_text(json::Writer& w, const T& v) {
  if constexpr (requires { Codec<T>::write_text(w, v); }) {
    Codec<T>::write_text(w, v);
  } else {
    w.value(Codec<T>::write(v));
  }
}

template <class Range>
void write_sequence_text(json::Writer& w, const Range& items) {
  w.begin_array();
  for (const auto& item : items) write_text(w, item);
  w.end_array();
}

template <class T>
void debug_as_json(std::string& out, const T& v) {
  Codec<T>::write(v).dump_to(out, 0);
}

template <>
struct Codec<f32> {
  static Error read(const Value& v, f32& out) {
    if (v.kind() != Value::Kind::Number) return json::invalid_type(v, "f32");
    out = static_cast<f32>(v.as_number().as_f64());
    return std::nullopt;
  }
  static Value write(f32 v) { return Value::floating32(v); }
  static void debug(std::string& out, f32 v) { debug_as_json(out, v); }
};

template <>
struct Codec<game::Degrees> {
  static Error read(const Value& v, game::Degrees& out) {
    auto d = game::degrees_from_json(v);
    if (!d) return std::move(d).error();
    out = *d;
    return std::nullopt;
  }
  static Value write(game::Degrees v) { return game::to_json(v); }
  static void debug(std::string& out, game::Degrees v) { debug_as_json(out, v); }
};

template <class T, auto Read>
struct IntegerCodec {
  static Error read(const Value& v, T& out) {
    auto n = Read(v);
    if (!n) return std::move(n).error();
    out = *n;
    return std::nullopt;
  }
  static Value write(T v) { return Value::unsigned_integer(v); }
  static void debug(std::string& out, T v) { debug_as_json(out, v); }
};

template <>
struct Codec<u32> : IntegerCodec<u32, &json::read_u32> {};
template <>
struct Codec<u8> : IntegerCodec<u8, &json::read_u8> {};

template <>
struct Codec<bool> {
  static Error read(const Value& v, bool& out) {
    if (v.kind() != Value::Kind::Bool) return json::invalid_type(v, "a boolean");
    out = v.as_bool();
    return std::nullopt;
  }
  static Value write(bool v) { return Value::boolean(v); }
  static void debug(std::string& out, bool v) { out += v ? "true" : "false"; }
};

template <>
struct Codec<std::string> {
  static Error read(const Value& v, std::string& out) {
    if (v.kind() != Value::Kind::String) return json::invalid_type(v, "a string");
    out = v.as_string();
    return std::nullopt;
  }
  static Value write(const std::string& v) { return Value::string(v); }
  static void write_text(json::Writer& w, const std::string& v) { w.string(v); }
  static void debug(std::string& out, const std::string& v) { debug_as_json(out, v); }
};

template <class T>
struct Codec<std::optional<T>> {
  static Error read(const Value& v, std::optional<T>& out) {
    if (v.is_null()) {
      out.reset();
      return std::nullopt;
    }
    T inner{};
    if (Error e = Codec<T>::read(v, inner)) return e;
    out = std::move(inner);
    return std::nullopt;
  }
  static Value write(const std::optional<T>& v) { return v ? Codec<T>::write(*v) : Value::null(); }
  static void write_text(json::Writer& w, const std::optional<T>& v) {
    if (v) {
      config_json::write_text(w, *v);
    } else {
      w.null();
    }
  }
  static void debug(std::string& out, const std::optional<T>& v) {
    if (!v) {
      out += "None";
      return;
    }
    out += "Some(";
    Codec<T>::debug(out, *v);
    out += ')';
  }
};

// An array of exactly `n` elements (`what` names it in the error texts).
inline Error check_array(const Value& v, usize n, std::string_view what) {
  if (v.kind() != Value::Kind::Array) return json::invalid_type(v, what);
  const usize size = v.as_array().size();
  if (size < n) return json::invalid_length(size, what);
  if (size > n) return json::invalid_length(size, "fewer elements in array");
  return std::nullopt;
}

template <class T, usize N>
struct Codec<std::array<T, N>> {
  static Error read(const Value& v, std::array<T, N>& out) {
    if (Error e = check_array(v, N, fmt::format("an array of length {}", N))) return e;
    for (usize i = 0; i < N; ++i)
      if (Error e = Codec<T>::read(v.as_array()[i], out[i])) return e;
    return std::nullopt;
  }
  static Value write(const std::array<T, N>& v) {
    json::Array items;
    items.reserve(N);
    for (const T& e : v) items.push_back(Codec<T>::write(e));
    return Value::array(std::move(items));
  }
  static void write_text(json::Writer& w, const std::array<T, N>& v) { write_sequence_text(w, v); }
  static void debug(std::string& out, const std::array<T, N>& v) { debug_as_json(out, v); }
};

template <class A, class B>
struct Codec<std::pair<A, B>> {
  static Error read(const Value& v, std::pair<A, B>& out) {
    if (Error e = check_array(v, 2, "a tuple of size 2")) return e;
    if (Error e = Codec<A>::read(v.as_array()[0], out.first)) return e;
    return Codec<B>::read(v.as_array()[1], out.second);
  }
  static Value write(const std::pair<A, B>& v) {
    return Value::array({Codec<A>::write(v.first), Codec<B>::write(v.second)});
  }
  static void write_text(json::Writer& w, const std::pair<A, B>& v) {
    w.begin_array();
    config_json::write_text(w, v.first);
    config_json::write_text(w, v.second);
    w.end_array();
  }
  static void debug(std::string& out, const std::pair<A, B>& v) {
    out += '(';
    Codec<A>::debug(out, v.first);
    out += ", ";
    Codec<B>::debug(out, v.second);
    out += ')';
  }
};

template <class T>
struct VectorCodec {
  static Error read(const Value& v, std::vector<T>& out) {
    if (v.kind() != Value::Kind::Array) return json::invalid_type(v, "a sequence");
    out.clear();
    out.reserve(v.as_array().size());
    for (const Value& item : v.as_array()) {
      T element{};
      if (Error e = Codec<T>::read(item, element)) return e;
      out.push_back(std::move(element));
    }
    return std::nullopt;
  }
  static Value write(const std::vector<T>& v) {
    json::Array items;
    items.reserve(v.size());
    for (const T& e : v) items.push_back(Codec<T>::write(e));
    return Value::array(std::move(items));
  }
  static void write_text(json::Writer& w, const std::vector<T>& v) { write_sequence_text(w, v); }
  static void debug(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (usize i = 0; i < v.size(); ++i) {
      if (i > 0) out += ", ";
      Codec<T>::debug(out, v[i]);
    }
    out += ']';
  }
};

template <class T>
struct Codec<std::vector<T>> : VectorCodec<T> {};

// The kick list is a set of ids: a repeated id is kept once, where it first stands.
template <>
struct Codec<KickList> : VectorCodec<std::string> {
  static Error read(const Value& v, KickList& out) {
    if (Error e = VectorCodec<std::string>::read(v, out)) return e;
    std::unordered_set<std::string_view> seen;
    KickList unique;
    unique.reserve(out.size());
    for (const std::string& id : out)
      if (seen.insert(id).second) unique.push_back(id);
    out = std::move(unique);
    return std::nullopt;
  }
};

template <class E>
requires std::is_enum_v<E>
struct Codec<E> {
  static Error read(const Value& v, E& out) { return read_enum(v, out); }
  static Value write(E v) { return Value::string(std::string(enum_name(v))); }
  static void write_text(json::Writer& w, E v) { w.string(enum_name(v)); }
  static void debug(std::string& out, E v) { out += enum_name(v); }
};

template <>
struct Codec<VoiceOverrides> {
  static Error read(const Value& v, VoiceOverrides& out);
  static Value write(const VoiceOverrides& v);
  static void write_text(json::Writer& w, const VoiceOverrides& v);
  static void debug(std::string& out, const VoiceOverrides& v);
};

// The text writers of the records below, beside their field tables.
void write_record_text(json::Writer& w, const CrosshairConfig& v);
void write_record_text(json::Writer& w, const CrosshairLoadout& v);
void write_record_text(json::Writer& w, const ServerEntry& v);
void write_record_text(json::Writer& w, const PlayerVoiceOverride& v);

// Records with a public reader and writer of their own.
template <class T, auto Read>
struct RecordCodec {
  static Error read(const Value& v, T& out) {
    auto r = Read(v);
    if (!r) return std::move(r).error();
    out = std::move(*r);
    return std::nullopt;
  }
  static Value write(const T& v) { return to_json(v); }
  static void write_text(json::Writer& w, const T& v) { write_record_text(w, v); }
  static void debug(std::string& out, const T& v) { out += v.debug(); }
};

template <>
struct Codec<CrosshairConfig> : RecordCodec<CrosshairConfig, &crosshair_config_from_json> {};
template <>
struct Codec<CrosshairLoadout> : RecordCodec<CrosshairLoadout, &crosshair_loadout_from_json> {};
template <>
struct Codec<ServerEntry> : RecordCodec<ServerEntry, &server_entry_from_json> {};
template <>
struct Codec<PlayerVoiceOverride> : RecordCodec<PlayerVoiceOverride, &player_voice_override_from_json> {};

// ---- Records as field tables --------------------------------------------------------------------

template <class R>
struct FieldSpec {
  std::string_view key;
  bool required;
  Error (*read)(const Value&, R&);
  Value (*write)(const R&);
  void (*write_text)(json::Writer&, const R&);
  void (*debug)(std::string&, const R&);
};

template <class>
struct MemberOf;
template <class R, class M>
struct MemberOf<M R::*> {
  using Record = R;
  using Type = M;
};

template <auto Member>
constexpr FieldSpec<typename MemberOf<decltype(Member)>::Record> field(std::string_view key, bool required) {
  using R = typename MemberOf<decltype(Member)>::Record;
  using M = typename MemberOf<decltype(Member)>::Type;
  return FieldSpec<R>{
      key,
      required,
      [](const Value& v, R& r) -> Error { return Codec<M>::read(v, r.*Member); },
      [](const R& r) { return Codec<M>::write(r.*Member); },
      [](json::Writer& w, const R& r) { config_json::write_text(w, r.*Member); },
      [](std::string& out, const R& r) { Codec<M>::debug(out, r.*Member); },
  };
}

inline constexpr bool kRequired = true;
inline constexpr bool kOptional = false;
inline constexpr usize kMaxFields = 96;
using Present = std::bitset<kMaxFields>;

template <class R>
struct RecordSpec {
  std::string_view name;  // "GameSettings": the error texts say "struct GameSettings"
  std::span<const FieldSpec<R>> fields;
  std::vector<usize> by_key;  // field indices in ascending key order

  RecordSpec(std::string_view name_, std::span<const FieldSpec<R>> fields_) : name(name_), fields(fields_) {
    assert(fields.size() <= kMaxFields);
    for (usize i = 0; i < fields.size(); ++i) by_key.push_back(i);
    std::sort(by_key.begin(), by_key.end(), [&](usize a, usize b) { return fields[a].key < fields[b].key; });
  }

  // The field with that key, or the field count.
  usize index_of(std::string_view key) const {
    const auto it = std::lower_bound(by_key.begin(), by_key.end(), key,
                                     [&](usize index, std::string_view k) { return fields[index].key < k; });
    return it != by_key.end() && fields[*it].key == key ? *it : fields.size();
  }
};

// Decodes an object or the array form into `out`, which must hold the absent-key values; sets in
// `present` the fields the value gave. A missing required field fails ("missing field `{}`", the
// first in declaration order; in the array form an invalid length naming where the array ended).
template <class R>
Error read_record(const Value& v, const RecordSpec<R>& spec, R& out, Present& present) {
  const usize n = spec.fields.size();
  if (v.kind() == Value::Kind::Array) {
    const json::Array& items = v.as_array();
    for (usize i = 0; i < n; ++i) {
      if (i >= items.size()) {
        if (spec.fields[i].required)
          return json::invalid_length(i, fmt::format("struct {} with {} elements", spec.name, n));
        continue;
      }
      if (Error e = spec.fields[i].read(items[i], out)) return e;
      present.set(i);
    }
    if (items.size() > n) return json::invalid_length(items.size(), "fewer elements in array");
    return std::nullopt;
  }
  if (v.kind() != Value::Kind::Object) return json::invalid_type(v, fmt::format("struct {}", spec.name));

  // The last value of each known key, then read in ascending key order: what the sorted view
  // gives, without building it. Files list the keys in declaration order, so the field after
  // the previous one is tried first.
  std::array<const Value*, kMaxFields> given;
  std::fill_n(given.begin(), n, nullptr);
  usize next = 0;
  for (const json::Member& member : v.as_object()) {
    const usize index =
        next < n && spec.fields[next].key == member.first ? next : spec.index_of(member.first);
    if (index == n) continue;
    given[index] = &member.second;
    next = index + 1;
  }
  for (const usize index : spec.by_key) {
    if (given[index] == nullptr) continue;
    if (Error e = spec.fields[index].read(*given[index], out)) return e;
    present.set(index);
  }
  for (usize i = 0; i < n; ++i)
    if (spec.fields[i].required && !present.test(i)) return json::missing_field(spec.fields[i].key);
  return std::nullopt;
}

template <class R>
Value write_record(const R& r, const RecordSpec<R>& spec) {
  json::Object members;
  members.reserve(spec.fields.size());
  for (const FieldSpec<R>& f : spec.fields) members.emplace_back(std::string(f.key), f.write(r));
  return Value::object(std::move(members));
}

// The object `write_record` gives, as text.
template <class R>
void write_record_text(json::Writer& w, const R& r, const RecordSpec<R>& spec) {
  w.begin_object();
  for (const FieldSpec<R>& f : spec.fields) {
    w.key(f.key);
    f.write_text(w, r);
  }
  w.end_object();
}

// "Name { key: value, ... }"; `hide` names a field whose value is shown as "<hidden>".
template <class R>
std::string debug_record(const R& r, const RecordSpec<R>& spec, std::string_view hide = {}) {
  std::string out(spec.name);
  out += " { ";
  for (usize i = 0; i < spec.fields.size(); ++i) {
    if (i > 0) out += ", ";
    out += spec.fields[i].key;
    out += ": ";
    if (!hide.empty() && spec.fields[i].key == hide) {
      out += "<hidden>";
    } else {
      spec.fields[i].debug(out, r);
    }
  }
  out += " }";
  return out;
}

// A whole record (starting from its absent-key values) or the first failure.
template <class R>
std::expected<R, json::Error> record_from_json(const Value& value, const RecordSpec<R>& spec) {
  R out{};
  Present present;
  if (Error e = read_record(value, spec, out, present)) return std::unexpected(std::move(*e));
  return out;
}

template <class E>
std::expected<E, json::Error> enum_from_json(const Value& value) {
  E out{};
  if (Error e = read_enum(value, out)) return std::unexpected(std::move(*e));
  return out;
}

}  // namespace varlen::client::config_json
