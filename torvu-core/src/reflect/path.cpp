#include "torvu-core/reflect/path.hpp"

#include <limits>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/text.hpp"

namespace torvu {
namespace path_cpp {

std::string_view path_error_name(ReflectPathError::Kind kind) {
  switch (kind) {
    case ReflectPathError::Kind::UnclosedBrackets:
      return "UnclosedBrackets";
    case ReflectPathError::Kind::InvalidIndexSyntax:
      return "InvalidIndexSyntax";
    case ReflectPathError::Kind::UnknownField:
      return "UnknownField";
    case ReflectPathError::Kind::NoItemForIndex:
      return "NoItemForIndex";
    case ReflectPathError::Kind::InvalidDowncast:
      return "InvalidDowncast";
    case ReflectPathError::Kind::NotAnArray:
      return "NotAnArray";
    case ReflectPathError::Kind::TooDeep:
      return "TooDeep";
  }
  return "";
}

void resolve_from(ReflectMut value, std::string_view path, usize depth, FunctionRef<void(PathResult)> f) {
  auto parsed = parse_component(path);
  if (!parsed) return f(std::unexpected(parsed.error()));
  if (depth >= kMaxPathComponents) {
    return f(std::unexpected(ReflectPathError{ReflectPathError::Kind::TooDeep, path}));
  }
  const auto [component, rest] = *parsed;
  component.resolve_mut(value, [&, rest = rest](PathResult inner) {
    if (!inner || rest.empty()) return f(std::move(inner));
    resolve_from(*inner, rest, depth + 1, f);
  });
}

}  // namespace path_cpp

std::string ReflectPathError::debug(bool alternate) const {
  std::string out(path_cpp::path_error_name(kind));
  if (!carries_text(kind)) return out;
  std::string text;
  debug_text::append_quoted(text, s);
  const std::array<debug_text::Field, 1> fields{{{"s", std::move(text)}}};
  return debug_text::struct_text(out, fields, alternate);
}

std::expected<std::pair<Component, std::string_view>, ReflectPathError> parse_component(
    std::string_view path) {
  if (!path.empty() && path.front() == '.') path.remove_prefix(1);
  const auto split = path.find_first_of(".[");
  if (split == std::string_view::npos) return std::pair(Component::field(path), std::string_view());
  if (path[split] == '.') return std::pair(Component::field(path.substr(0, split)), path.substr(split + 1));
  if (split > 0) return std::pair(Component::field(path.substr(0, split)), path.substr(split));
  const auto close = path.find(']');
  if (close == std::string_view::npos) {
    return std::unexpected(ReflectPathError{ReflectPathError::Kind::UnclosedBrackets, path});
  }
  return std::pair(Component::index(path.substr(1, close - 1)), path.substr(close + 1));
}

std::optional<u64> parse_path_index(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  u64 value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const u64 digit = static_cast<u64>(c - '0');
    if (value > (std::numeric_limits<u64>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

void Component::resolve_mut(ReflectMut value, FunctionRef<void(PathResult)> f) const {
  using ErrorKind = ReflectPathError::Kind;
  if (kind == Kind::Field) {
    value.field_mut(text, [&](std::optional<ReflectMut> field) {
      if (field) return f(*field);
      f(std::unexpected(ReflectPathError{ErrorKind::UnknownField, text}));
    });
    return;
  }
  // An array view wins over a map view; only arrays parse the text as a number.
  bool was_array = false;
  value.as_array_mut([&](std::optional<ReflectArrayMut> array) {
    if (!array) return;
    was_array = true;
    const std::optional<u64> index = parse_path_index(text);
    if (!index) return f(std::unexpected(ReflectPathError{ErrorKind::InvalidIndexSyntax, text}));
    if (auto element = array->reflect_index_mut(static_cast<usize>(*index))) return f(*element);
    f(std::unexpected(ReflectPathError{ErrorKind::NoItemForIndex, text}));
  });
  if (was_array) return;
  value.as_hash_map_mut([&](std::optional<ReflectHashMapMut> map) {
    if (!map) return f(std::unexpected(ReflectPathError{ErrorKind::NotAnArray, {}}));
    try_fetch_by_str_path_mut(*map, text, [&](std::optional<ReflectMut> entry) {
      if (entry) return f(*entry);
      f(std::unexpected(ReflectPathError{ErrorKind::NoItemForIndex, text}));
    });
  });
}

void resolve_path_mut(ReflectMut value, std::string_view path, FunctionRef<void(PathResult)> f) {
  path_cpp::resolve_from(value, path, 0, f);
}

void try_fetch_by_str_path_mut(ReflectHashMapMut map, std::string_view key,
                               FunctionRef<void(std::optional<ReflectMut>)> f) {
  bool found = false;
  {
    const std::string owned_key(key);
    map.reflect_get_mut(ReflectRef::of(owned_key), [&](std::optional<ReflectMut> entry) {
      if (!entry) return;
      found = true;
      f(*entry);
    });
  }
  if (found) return;
  const ImmutableString interned(key);
  map.reflect_get_mut(ReflectRef::of(interned), f);
}

}  // namespace torvu
