#include "torvu-core/immutable_string.hpp"

#include <mutex>
#include <optional>
#include <unordered_map>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/sync.hpp"

namespace torvu {
namespace immutable_string_detail {

constexpr u64 kEndMarker = 0xFF;

struct Storage {
  std::timed_mutex mutex;
  // Keyed by the hash alone; texts whose keys collide share a key but keep entries of their own.
  std::unordered_multimap<u64, std::shared_ptr<const ImmutableString::State>> entries;
};

Storage& storage() {
  // Never destroyed: values held by other static objects may outlive any destruction order.
  static Storage* const instance = new Storage;
  return *instance;
}

template <class Text>
std::shared_ptr<const ImmutableString::State> intern(Text&& text,
                                                     std::optional<u64> forced_key = std::nullopt) {
  auto& s = storage();
  auto guard = safe_lock(s.mutex);
  const std::string_view view(text);
  const u64 key = forced_key ? *forced_key : interning_hash(view);
  auto [first, last] = s.entries.equal_range(key);
  for (auto it = first; it != last; ++it) {
    if (it->second->text == view) return it->second;
  }
  auto state = std::make_shared<const ImmutableString::State>(
      ImmutableString::State{std::string(std::forward<Text>(text)), key});
  s.entries.emplace(key, state);
  return state;
}

}  // namespace immutable_string_detail

u64 interning_hash(std::string_view text) {
  EngineHasher hasher;
  hasher.write_bytes({reinterpret_cast<const u8*>(text.data()), text.size()});
  return hasher.write_word(immutable_string_detail::kEndMarker).finish();
}

namespace immutable_string_detail {

// Entries live as long as the process, so the empty text's entry can be kept at hand: every
// widget, node and record starts with empty names, and each used to take the storage's lock.
const std::shared_ptr<const ImmutableString::State>& empty_state() {
  static const std::shared_ptr<const ImmutableString::State> empty = intern(std::string_view());
  return empty;
}

}  // namespace immutable_string_detail

ImmutableString::ImmutableString() : state_(immutable_string_detail::empty_state()) {}

ImmutableString::ImmutableString(std::string_view text)
    : state_(text.empty() ? immutable_string_detail::empty_state() : immutable_string_detail::intern(text)) {}

ImmutableString::ImmutableString(std::string&& text)
    : state_(text.empty() ? immutable_string_detail::empty_state() : immutable_string_detail::intern(std::move(text))) {}

std::string ImmutableString::debug() const {
  std::string out;
  debug_text::append_quoted(out, state_->text);
  return out;
}

VisitResult ImmutableString::visit(std::string_view name, Visitor& visitor) {
  std::string text = state_->text;
  TORVU_VISIT_TRY(torvu::visit(name, text, visitor));
  if (visitor.is_reading()) state_ = immutable_string_detail::intern(std::move(text));
  return {};
}

usize ImmutableStringStorage::entry_count() {
  auto& s = immutable_string_detail::storage();
  auto guard = safe_lock(s.mutex);
  return s.entries.size();
}

ImmutableString ImmutableStringStorage::intern_with_key_for_testing(std::string_view text, u64 key) {
  ImmutableString value;
  value.state_ = immutable_string_detail::intern(text, key);
  return value;
}

bool ImmutableStringStorage::contains(std::string_view text) {
  auto& s = immutable_string_detail::storage();
  auto guard = safe_lock(s.mutex);
  auto [first, last] = s.entries.equal_range(interning_hash(text));
  for (auto it = first; it != last; ++it) {
    if (it->second->text == text) return true;
  }
  return false;
}

}  // namespace torvu
