/*
 * Follows a textual path such as `a.b[2]` from a reflected value to an inner one, and hands the
 * callback that value or an error. parse_component cuts one component off the front,
 * resolve_component applies it as a field, array element or map entry, and the walk goes on inside
 * the callback, while the view it was given is still in use. A compiled path is cut once, in its
 * constructor. It then replays its steps, or jumps by a fixed byte offset when the value has the
 * table it was built for.
 */
#include "torvu-core/reflect/path.hpp"

#include <limits>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/text.hpp"
#include "in_place.hpp"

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

// The two kinds of walk, writable and read-only, over the same steps.
struct MutAccess {
  using View = ReflectMut;
  using Result = PathResult;
  static void field(ReflectMut value, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
    value.field_mut(name, f);
  }
  static void as_array(ReflectMut value, FunctionRef<void(std::optional<ReflectArrayMut>)> f) {
    value.as_array_mut(f);
  }
  static std::optional<ReflectMut> element(const ReflectArrayMut& array, usize index) {
    return array.reflect_index_mut(index);
  }
  static void as_map(ReflectMut value, FunctionRef<void(std::optional<ReflectHashMapMut>)> f) {
    value.as_hash_map_mut(f);
  }
  static void fetch(ReflectHashMapMut map, std::string_view key, FunctionRef<void(std::optional<ReflectMut>)> f) {
    try_fetch_by_str_path_mut(std::move(map), key, f);
  }
};

struct RefAccess {
  using View = ReflectRef;
  using Result = PathRefResult;
  static void field(ReflectRef value, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
    value.field(name, f);
  }
  static void as_array(ReflectRef value, FunctionRef<void(std::optional<ReflectArrayRef>)> f) {
    value.as_array(f);
  }
  static std::optional<ReflectRef> element(const ReflectArrayRef& array, usize index) {
    return array.reflect_index(index);
  }
  static void as_map(ReflectRef value, FunctionRef<void(std::optional<ReflectHashMapRef>)> f) {
    value.as_hash_map(f);
  }
  static void fetch(ReflectHashMapRef map, std::string_view key, FunctionRef<void(std::optional<ReflectRef>)> f) {
    try_fetch_by_str_path(std::move(map), key, f);
  }
};

// One component applied to `value`; `f` gets the inner value or the error.
template <class A>
void resolve_component(typename A::View value, Component::Kind kind, std::string_view text,
                       FunctionRef<void(typename A::Result)> f) {
  using ErrorKind = ReflectPathError::Kind;
  if (kind == Component::Kind::Field) {
    A::field(value, text, [&](auto field) {
      if (field) return f(*field);
      f(std::unexpected(ReflectPathError{ErrorKind::UnknownField, text}));
    });
    return;
  }
  // An array view wins over a map view; only arrays parse the text as a number.
  bool was_array = false;
  // as_array returns nothing itself, so the flag records that `f` has been answered, with an
  // element or an error. Without it an array would go on to the map lookup and `f` would be called
  // a second time.
  A::as_array(value, [&](auto array) {
    if (!array) return;
    was_array = true;
    // For an array `[+2]` and `[02]` both mean element 2. A map gets the text unparsed, so there
    // they are two different keys.
    const std::optional<u64> index = parse_path_index(text);
    if (!index) return f(std::unexpected(ReflectPathError{ErrorKind::InvalidIndexSyntax, text}));
    if (auto element = A::element(*array, static_cast<usize>(*index))) return f(*element);
    f(std::unexpected(ReflectPathError{ErrorKind::NoItemForIndex, text}));
  });
  if (was_array) return;
  A::as_map(value, [&](auto map) {
    // Neither an array nor a map: the value's type is what failed, so the error carries no
    // component text.
    if (!map) return f(std::unexpected(ReflectPathError{ErrorKind::NotAnArray, {}}));
    A::fetch(std::move(*map), text, [&](auto entry) {
      if (entry) return f(*entry);
      f(std::unexpected(ReflectPathError{ErrorKind::NoItemForIndex, text}));
    });
  });
}

template <class A>
void resolve_from(typename A::View value, std::string_view path, usize depth,
                  FunctionRef<void(typename A::Result)> f) {
  auto parsed = parse_component(path);
  if (!parsed) return f(std::unexpected(parsed.error()));
  // Tested after parsing, so a malformed component beyond the limit reports its parse error and
  // not TooDeep. Depth starts at 0, so exactly kMaxPathComponents components are accepted.
  if (depth >= kMaxPathComponents) {
    return f(std::unexpected(ReflectPathError{ReflectPathError::Kind::TooDeep, path}));
  }
  const auto [component, rest] = *parsed;
  resolve_component<A>(value, component.kind, component.text, [&, rest = rest](typename A::Result inner) {
    // An empty rest ends the walk, which makes `a.` the same path as `a`.
    if (!inner || rest.empty()) return f(std::move(inner));
    resolve_from<A>(*inner, rest, depth + 1, f);
  });
}

// `part` must be a view into `whole`, as the pointers are subtracted. An empty part may point
// nowhere (a default string_view), so it gets 0 without the subtraction.
u32 offset_in(std::string_view whole, std::string_view part) {
  return part.empty() ? 0 : static_cast<u32>(part.data() - whole.data());
}

struct CompiledPathWalk {
  // Replays the steps from `step` on. A stored stop is reported only once the steps before it have
  // succeeded, so in `x[1` an unknown field `x` is reported ahead of the unclosed bracket, just as
  // in a walk of the text.
  template <class A>
  static void walk(const CompiledPath& path, typename A::View value, usize step,
                   FunctionRef<void(typename A::Result)> f) {
    const std::string_view text = path.text_;
    if (step == path.steps_.size()) {
      if (path.stop_) {
        return f(std::unexpected(ReflectPathError{*path.stop_, text.substr(path.stop_begin_, path.stop_size_)}));
      }
      return f(value);
    }
    const CompiledPath::Step& s = path.steps_[step];
    resolve_component<A>(value, s.kind, text.substr(s.begin, s.size), [&](typename A::Result inner) {
      if (!inner) return f(std::move(inner));
      walk<A>(path, *inner, step + 1, f);
    });
  }

  // Apart from the in-place answer: inlined there, the walk's frame and its copy of the view (two
  // stores read back as one) cost more than the answer itself.
  template <class A>
  [[gnu::noinline]] static void walk_from_root(const CompiledPath& path, typename A::View value,
                                               FunctionRef<void(typename A::Result)> f) {
    walk<A>(path, value, 0, f);
  }

  // The offset and table the steps reach from a value of `root`, when every step lies in place.
  static void add_up_places(CompiledPath& path, const ReflectVTable& root) {
    // Such a path ends in an error, so there is no place to add up.
    if (path.stop_) return;
    const std::string_view text = path.text_;
    const ReflectVTable* table = &root;
    usize offset = 0;
    for (const CompiledPath::Step& s : path.steps_) {
      const reflect_detail::InPlaceParts* parts = reflect_detail::in_place_parts(*table);
      // Any early return leaves the in-place members unset, and the path is then resolved by
      // walking.
      if (parts == nullptr) return;
      const std::string_view part = text.substr(s.begin, s.size);
      if (s.kind == Component::Kind::Field) {
        // A named field lies at its owner's own address, so only the table changes and the offset
        // stays.
        if (parts->field == nullptr || part != parts->field_name) return;
        table = parts->field;
      } else {
        if (!parts->indexed) return;
        const std::optional<u64> index = parse_path_index(part);
        // A bad or too large index is left to the walk, which makes the error for it.
        if (!index || *index >= parts->length) return;
        // For `data.0[1][2]` on a matrix with 16-byte columns of 4-byte scalars, the two fields
        // add 0 and the indices add 1 * 16 and 2 * 4, giving offset 24.
        offset += static_cast<usize>(*index) * parts->stride;
        table = parts->element;
      }
    }
    // Set only after the last step, so a matching root means the whole path lies in place.
    path.in_place_root_ = &root;
    path.in_place_offset_ = offset;
    path.in_place_leaf_ = table;
  }
};

}  // namespace path_cpp

std::string ReflectPathError::debug(bool alternate) const {
  std::string out(path_cpp::path_error_name(kind));
  if (!carries_text(kind)) return out;
  std::string text;
  debug_text::append_quoted(text, s);
  const std::array<debug_text::Field, 1> fields{{{"s", std::move(text)}}};
  return debug_text::struct_text(out, fields, alternate);
}

// Cuts `a.b[2].c` into field `a`, field `b`, index `2` and field `c`, over four calls. The
// returned views, and the text of an error, point into `path`.
std::expected<std::pair<Component, std::string_view>, ReflectPathError> parse_component(
    std::string_view path) {
  // After a closing bracket the rest may start with a dot, as in `.c`; one such dot is dropped.
  if (!path.empty() && path.front() == '.') path.remove_prefix(1);
  const auto split = path.find_first_of(".[");
  // An empty path also ends here, as a field with an empty name and not as an error.
  if (split == std::string_view::npos) return std::pair(Component::field(path), std::string_view());
  // A dot is consumed with the component before it, while a bracket stays at the front of the
  // rest, where the next call needs it to recognise an index.
  if (path[split] == '.') return std::pair(Component::field(path.substr(0, split)), path.substr(split + 1));
  if (split > 0) return std::pair(Component::field(path.substr(0, split)), path.substr(split));
  // The bracket is now the first character. `[]` passes as an index with empty text, which an
  // array later refuses.
  const auto close = path.find(']');
  if (close == std::string_view::npos) {
    return std::unexpected(ReflectPathError{ReflectPathError::Kind::UnclosedBrackets, path});
  }
  return std::pair(Component::index(path.substr(1, close - 1)), path.substr(close + 1));
}

// Accepts decimal digits after at most one `+`. Empty text, a lone `+`, a minus sign or a space
// gives nullopt.
std::optional<u64> parse_path_index(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  u64 value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const u64 digit = static_cast<u64>(c - '0');
    // Tests before multiplying, so the sum cannot wrap: after 1844674407370955161 a last digit of
    // 5 gives the largest u64, and 6 is refused.
    if (value > (std::numeric_limits<u64>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

void Component::resolve_mut(ReflectMut value, FunctionRef<void(PathResult)> f) const {
  path_cpp::resolve_component<path_cpp::MutAccess>(value, kind, text, f);
}

void resolve_path_mut(ReflectMut value, std::string_view path, FunctionRef<void(PathResult)> f) {
  path_cpp::resolve_from<path_cpp::MutAccess>(value, path, 0, f);
}

void resolve_path(ReflectRef value, std::string_view path, FunctionRef<void(PathRefResult)> f) {
  path_cpp::resolve_from<path_cpp::RefAccess>(value, path, 0, f);
}

// The components are split off as a walk splits them, up to where a walk of the text would stop
// without looking at the value (a parse error, or too many components).
CompiledPath::CompiledPath(std::string_view path) : text_(path) {
  std::string_view rest = path;
  for (usize depth = 0;; ++depth) {
    auto parsed = parse_component(rest);
    if (!parsed) {
      // Kept as kind, offset and size instead of being raised here, since a step before it may
      // fail first on a given value.
      stop_ = parsed.error().kind;
      stop_begin_ = path_cpp::offset_in(path, parsed.error().s);
      stop_size_ = static_cast<u32>(parsed.error().s.size());
      return;
    }
    if (depth >= kMaxPathComponents) {
      stop_ = ReflectPathError::Kind::TooDeep;
      stop_begin_ = path_cpp::offset_in(path, rest);
      stop_size_ = static_cast<u32>(rest.size());
      return;
    }
    const auto& [component, next] = *parsed;
    // Steps hold offsets and not views, because they are applied to text_ and not to the caller's
    // `path`.
    steps_.push_back(Step{component.kind, path_cpp::offset_in(path, component.text),
                          static_cast<u32>(component.text.size())});
    if (next.empty()) return;
    rest = next;
  }
}

// The delegated constructor must run first, as the places are added up from its steps.
CompiledPath::CompiledPath(std::string_view path, const ReflectVTable& root) : CompiledPath(path) {
  path_cpp::CompiledPathWalk::add_up_places(*this, root);
}

void CompiledPath::resolve_mut(ReflectMut value, FunctionRef<void(PathResult)> f) const {
  // Tables are compared by address. A value of another type takes the walk, so the path still
  // works on it.
  if (value.vtable() == in_place_root_) {
    return f(ReflectMut(static_cast<unsigned char*>(value.data()) + in_place_offset_, in_place_leaf_));
  }
  path_cpp::CompiledPathWalk::walk_from_root<path_cpp::MutAccess>(*this, value, f);
}

void CompiledPath::resolve(ReflectRef value, FunctionRef<void(PathRefResult)> f) const {
  if (value.vtable() == in_place_root_) {
    return f(ReflectRef(static_cast<const unsigned char*>(value.data()) + in_place_offset_, in_place_leaf_));
  }
  path_cpp::CompiledPathWalk::walk_from_root<path_cpp::RefAccess>(*this, value, f);
}

// Looks the key up as a std::string, then as an ImmutableString. The first lookup keeps a miss to
// itself; the second gets `f` directly, so `f` hears of a miss only when both have failed.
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
  // Without this return, a hit on the first key would be followed by a second answer to `f`.
  if (found) return;
  const ImmutableString interned(key);
  map.reflect_get_mut(ReflectRef::of(interned), f);
}

// The read-only twin of the lookup above, with the same order of key types; keep the two alike, so
// that both kinds of walk find the same entry.
void try_fetch_by_str_path(ReflectHashMapRef map, std::string_view key,
                           FunctionRef<void(std::optional<ReflectRef>)> f) {
  bool found = false;
  {
    const std::string owned_key(key);
    map.reflect_get(ReflectRef::of(owned_key), [&](std::optional<ReflectRef> entry) {
      if (!entry) return;
      found = true;
      f(*entry);
    });
  }
  if (found) return;
  const ImmutableString interned(key);
  map.reflect_get(ReflectRef::of(interned), f);
}

}  // namespace torvu
