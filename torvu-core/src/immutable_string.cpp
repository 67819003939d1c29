#include "torvu-core/immutable_string.hpp"

#include <bit>
#include <mutex>
#include <unordered_map>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/sync.hpp"

namespace torvu {
namespace immutable_string_detail {

constexpr u64 kHashMultiplier = 0x517CC1B727220A95ull;
constexpr u64 kEndMarker = 0xFF;

constexpr u64 hash_step(u64 h, u64 word) { return (std::rotl(h, 5) ^ word) * kHashMultiplier; }

// Assembled byte by byte so the key is the same on any host byte order.
u64 read_le(const unsigned char* bytes, usize count) {
  u64 word = 0;
  for (usize i = 0; i < count; ++i) word |= static_cast<u64>(bytes[i]) << (8 * i);
  return word;
}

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
std::shared_ptr<const ImmutableString::State> intern(Text&& text) {
  auto& s = storage();
  auto guard = safe_lock(s.mutex);
  const std::string_view view(text);
  const u64 key = interning_hash(view);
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
  using namespace immutable_string_detail;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  usize remaining = text.size();
  u64 h = 0;
  while (remaining >= 8) {
    h = hash_step(h, read_le(bytes, 8));
    bytes += 8;
    remaining -= 8;
  }
  if (remaining >= 4) {
    h = hash_step(h, read_le(bytes, 4));
    bytes += 4;
    remaining -= 4;
  }
  for (usize i = 0; i < remaining; ++i) h = hash_step(h, bytes[i]);
  return hash_step(h, kEndMarker);
}

ImmutableString::ImmutableString() : ImmutableString(std::string_view()) {}

ImmutableString::ImmutableString(std::string_view text) : state_(immutable_string_detail::intern(text)) {}

ImmutableString::ImmutableString(std::string&& text)
    : state_(immutable_string_detail::intern(std::move(text))) {}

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
