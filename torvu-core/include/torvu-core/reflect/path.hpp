#pragma once

// Reflection paths: "a.b[3].c" names a value nested inside a reflected object. A field name runs
// up to the next '.' or '['; a bracketed part indexes an array (decimal, optional '+') or looks a
// text key up in a hash map. One leading '.' of every component is dropped, so "a..b" is "a.b".
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu {

// Where and why a walk stopped. `s` views the caller's path text.
struct ReflectPathError {
  enum class Kind : u8 {
    UnclosedBrackets,    // s: the rest of the path from its '['
    InvalidIndexSyntax,  // s: the bracket content, not a decimal index
    UnknownField,        // s: the field name
    NoItemForIndex,      // s: the bracket content; no element or no entry
    InvalidDowncast,     // not produced by path resolution
    NotAnArray,          // a bracketed part on a value that is neither array nor map
    TooDeep,             // s: the rest of the path; more components than a walk may nest
  };

  Kind kind;
  std::string_view s;

  static bool carries_text(Kind kind) { return kind != Kind::InvalidDowncast && kind != Kind::NotAnArray; }

  // UnknownField { s: "x" }, NotAnArray; the alternate form puts the field on its own line.
  std::string debug(bool alternate = false) const;
  std::string to_string() const { return debug(); }

  friend bool operator==(const ReflectPathError&, const ReflectPathError&) = default;
};

using PathResult = std::expected<ReflectMut, ReflectPathError>;
using PathRefResult = std::expected<ReflectRef, ReflectPathError>;

// One parsed component, viewing the path text.
struct Component {
  enum class Kind : u8 { Field, Index };
  Kind kind;
  std::string_view text;

  static Component field(std::string_view name) { return Component{Kind::Field, name}; }
  static Component index(std::string_view content) { return Component{Kind::Index, content}; }

  // Applies this component to `value`; calls `f` once with the inner value or the error.
  void resolve_mut(ReflectMut value, FunctionRef<void(PathResult)> f) const;

  friend bool operator==(const Component&, const Component&) = default;
};

// The walk never nests deeper than this many components ("x.self.self…" would otherwise recurse
// once per component of an arbitrarily long path).
inline constexpr usize kMaxPathComponents = 128;

// Splits off the first component of `path`: the component and the rest of the path, or
// UnclosedBrackets.
std::expected<std::pair<Component, std::string_view>, ReflectPathError> parse_component(
    std::string_view path);

// The index a bracket content names: an optional '+' and one or more ASCII digits, within 64 bits.
std::optional<u64> parse_path_index(std::string_view text);

// Walks `path` from `value`; calls `f` exactly once, with the value the path designates (open for
// writing, valid only during the call) or with the error where the walk stopped. Passing through
// an inheritable variable marks it modified, even when the walk then fails.
void resolve_path_mut(ReflectMut value, std::string_view path, FunctionRef<void(PathResult)> f);

// The same walk, read-only: nothing is marked modified on the way.
void resolve_path(ReflectRef value, std::string_view path, FunctionRef<void(PathRefResult)> f);

// Looks `key` up in a reflected map keyed by std::string, else by ImmutableString; calls `f` once.
void try_fetch_by_str_path_mut(ReflectHashMapMut map, std::string_view key,
                               FunctionRef<void(std::optional<ReflectMut>)> f);
void try_fetch_by_str_path(ReflectHashMapRef map, std::string_view key,
                           FunctionRef<void(std::optional<ReflectRef>)> f);

namespace path_cpp {
struct CompiledPathWalk;
}

// A path parsed once, for reading or writing the same place many times (an animation binding, an
// editor's row). Walking it answers exactly what walking its text answers, errors included (their
// texts view the path's own copy of the text).
//
// Made for a root type whose steps all lie in the value's own bytes at places fixed by the type
// ("data.0[3][2]" of a matrix: vectors, matrices, their storages and column arrays), it also adds
// those places up once: a value of that type is then answered without a walk, at its own address
// plus that offset, so a value that has moved is read where it is now.
class CompiledPath {
 public:
  explicit CompiledPath(std::string_view path);
  CompiledPath(std::string_view path, const ReflectVTable& root);

  // Call `f` exactly once, as resolve_path_mut / resolve_path do.
  void resolve_mut(ReflectMut value, FunctionRef<void(PathResult)> f) const;
  void resolve(ReflectRef value, FunctionRef<void(PathRefResult)> f) const;

  std::string_view text() const { return text_; }
  // Whether values of `root` are answered without a walk.
  bool is_in_place_for(const ReflectVTable& root) const { return in_place_root_ == &root; }

 private:
  struct Step {
    Component::Kind kind;
    u32 begin;
    u32 size;
  };
  friend struct path_cpp::CompiledPathWalk;

  std::string text_;
  std::vector<Step> steps_;
  // Where the walk stops after the last step without resolving further: a parse error or TooDeep.
  std::optional<ReflectPathError::Kind> stop_;
  u32 stop_begin_ = 0;
  u32 stop_size_ = 0;
  const ReflectVTable* in_place_root_ = nullptr;
  usize in_place_offset_ = 0;
  const ReflectVTable* in_place_leaf_ = nullptr;
};

}  // namespace torvu
