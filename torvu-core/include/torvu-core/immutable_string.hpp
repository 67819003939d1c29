#pragma once

#include <fmt/core.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// The 64-bit key under which a text is interned: a rotate-xor-multiply over little-endian
// 8-byte, 4-byte and single-byte steps, closed by an 0xFF end marker.
u64 interning_hash(std::string_view text);

// An interned, immutable text. Every distinct text exists once in a process-wide storage shared
// by all threads, so copies are a reference count and comparing or hashing is one 64-bit
// operation. The storage keeps every entry until the program ends.
class ImmutableString {
 public:
  // One interned entry; never changes after creation.
  struct State {
    std::string text;
    u64 key = 0;
  };

  // The empty text: there is no null value, every ImmutableString refers to an entry.
  ImmutableString();
  explicit ImmutableString(std::string_view text);
  explicit ImmutableString(const char* text) : ImmutableString(std::string_view(text)) {}
  // A new text takes over the given string's buffer instead of copying it.
  explicit ImmutableString(std::string&& text);
  explicit ImmutableString(const std::string& text) : ImmutableString(std::string_view(text)) {}

  std::string_view as_str() const { return state_->text; }
  operator std::string_view() const { return state_->text; }
  u64 key() const { return state_->key; }
  // The values sharing this entry, the storage's own reference included.
  usize use_count() const { return static_cast<usize>(state_.use_count()); }

  // Each distinct text has exactly one entry (texts whose keys collide get entries of their own),
  // so comparing entries is exact and never touches the characters.
  friend bool operator==(const ImmutableString& a, const ImmutableString& b) { return a.state_ == b.state_; }

  // The text in double quotes with quotes, backslashes and control characters escaped.
  std::string debug() const;

  // A string field under `name`; loading interns the text that was read. A failed load keeps
  // the value as it was.
  VisitResult visit(std::string_view name, Visitor& visitor);

 private:
  friend struct ImmutableStringStorage;
  std::shared_ptr<const State> state_;
};

// The process-wide storage of interned entries.
struct ImmutableStringStorage {
  // Number of entries interned so far in this process.
  static usize entry_count();
  // Whether `text` has been interned, without interning it.
  static bool contains(std::string_view text);
  // Interns `text` under `key` instead of its own hash, so that tests can make two texts collide.
  static ImmutableString intern_with_key_for_testing(std::string_view text, u64 key);
};

}  // namespace torvu

template <>
struct std::hash<torvu::ImmutableString> {
  // The key alone: the text is not hashed again.
  size_t operator()(const torvu::ImmutableString& s) const noexcept { return static_cast<size_t>(s.key()); }
};

// Written as the text alone; width, fill and alignment are ignored.
template <>
struct fmt::formatter<torvu::ImmutableString> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  template <class FormatContext>
  auto format(const torvu::ImmutableString& s, FormatContext& ctx) const {
    auto out = ctx.out();
    for (const char c : s.as_str()) *out++ = c;
    return out;
  }
};
