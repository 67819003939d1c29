// The process's table of field names. Entries are written once, under the lock, before their
// number is handed out; whoever holds a number got it after the entry was complete, so reading
// an entry takes no lock. Each thread keeps the numbers of the names it used last, so a reader or
// a writer of millions of fields takes the lock once per name and thread.
#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/field.hpp"

namespace torvu {
namespace field_detail {
namespace {

constexpr usize kMaxNames = kFieldNameChunks * kFieldNameChunkEntries;
// Name bytes are kept in slabs of this size; longer names get a slab of their own.
constexpr usize kSlabBytes = usize{64} << 10;

FieldNameEntry first_chunk[kFieldNameChunkEntries] = {{"", 0}};

struct Table {
  std::mutex mutex;
  std::unordered_map<std::string_view, u32> ids;
  u32 next = 1;
  char* slab = nullptr;
  usize slab_left = 0;

  const char* keep(std::string_view text) {
    if (text.size() > slab_left) {
      const usize bytes = std::max(kSlabBytes, text.size());
      // Never freed, as the numbers handed out may be used until the process ends.
      slab = new char[bytes];
      slab_left = bytes;
    }
    char* at = slab;
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    slab += text.size();
    slab_left -= text.size();
    return at;
  }

  bool intern(std::string_view text, u32& id) {
    std::lock_guard lock(mutex);
    if (const auto it = ids.find(text); it != ids.end()) {
      id = it->second;
      return true;
    }
    if (next == kMaxNames) return false;
    const u32 number = next;
    FieldNameEntry*& chunk = field_name_chunks[number >> kFieldNameChunkBits];
    if (chunk == nullptr) chunk = new FieldNameEntry[kFieldNameChunkEntries];
    const char* kept = keep(text);
    chunk[number & (kFieldNameChunkEntries - 1)] = {kept, text.size()};
    ids.emplace(std::string_view(kept, text.size()), number);
    ++next;
    id = number;
    return true;
  }

};

Table& table() {
  // Never destroyed: names may be read while other statics are torn down.
  static Table* const instance = new Table;
  return *instance;
}

// The names a thread used last, by a hash of their bytes.
struct Recent {
  struct Word {
    u64 word = 0;
    u32 id = 0;
  };
  struct Text {
    u64 hash = 0;
    u32 id = 0;
  };
  std::array<Word, 256> words{};
  std::array<Text, 64> texts{};
};
thread_local Recent recent;

usize word_slot(u64 word) { return static_cast<usize>((word * 0x9E3779B97F4A7C15ull) >> 56); }

}  // namespace

FieldNameEntry* field_name_chunks[kFieldNameChunks] = {first_chunk};

bool try_intern_field_name_word(u64 word, u32& id) {
  Recent::Word& slot = recent.words[word_slot(word)];
  if (slot.word == word) {
    id = slot.id;
    return true;
  }
  char bytes[8];
  std::memcpy(bytes, &word, 8);
  const usize size = (64 - static_cast<usize>(std::countl_zero(word)) + 7) / 8;
  u32 number = 0;
  if (!table().intern(std::string_view(bytes, size), number)) return false;
  slot = {word, number};
  id = number;
  return true;
}

bool try_intern_field_name(std::string_view text, u32& id) {
  const usize n = text.size();
  if (n == 0) {
    id = 0;
    return true;
  }
  // Up to 8 bytes not ending in a zero byte are told apart by their word alone.
  if (n <= 8 && text[n - 1] != '\0') {
    u64 word = 0;
    std::memcpy(&word, text.data(), n);
    return try_intern_field_name_word(word, id);
  }
  const u64 hash = std::hash<std::string_view>{}(text) | 1;
  Recent::Text& slot = recent.texts[hash & (recent.texts.size() - 1)];
  if (slot.hash == hash) {
    const FieldNameEntry& entry = field_name_entry(slot.id);
    if (std::string_view(entry.data, entry.size) == text) {
      id = slot.id;
      return true;
    }
  }
  u32 number = 0;
  if (!table().intern(text, number)) return false;
  slot = {hash, number};
  id = number;
  return true;
}

}  // namespace field_detail

void FieldName::assign(std::string_view text) {
  if (!field_detail::try_intern_field_name(text, id_)) panic("the table of field names is full");
}

}  // namespace torvu
