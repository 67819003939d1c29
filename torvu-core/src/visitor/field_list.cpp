#include "torvu-core/visitor/field_list.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>
#include <cstring>
#include <new>

#include "torvu-core/panic.hpp"
#include "visitor/huge_pages.hpp"

namespace torvu {
namespace field_list {

using field_list_detail::Block;

// Fields start after the block's header, at their own alignment.
constexpr usize kHeaderBytes = (sizeof(Block) + alignof(Field) - 1) / alignof(Field) * alignof(Field);
// Blocks grow with the tree, to a bound: a few allocations for a whole file, none of them far
// larger than what is in use.
constexpr usize kFirstBlockFields = 1024;
// The largest block fills one huge page whole (see new_block).
constexpr usize kLargestBlockFields = 65535;
// In an arena's last block size: many fields are to come, so the block after its first is the
// largest. The first is not: a large file of packed nodes leaves few fields to a field arena
// (its first and last nodes), and a largest block is a huge page faulted in for them.
constexpr usize kExpectMany = usize{1} << 62;
// Requests above this get their own allocation instead of a share of a block.
constexpr usize kLargestShare = 1024;
// The arena's own hold on its current block: far more than any count of lists, so that lists
// freed while the arena still lends from the block never bring the count to zero.
constexpr u64 kArenaHold = u64{1} << 62;
constexpr usize kMaxFields = usize{1} << 30;
// Where a share starts in its block is kept in the list's room word, which bounds a block's size.
constexpr usize kMaxBlockFields = usize{1} << 19;


Field* fields_of(Block* block) { return reinterpret_cast<Field*>(reinterpret_cast<std::byte*>(block) + kHeaderBytes); }

// Before each block sits the size of its mapping, or zero for a block from the allocator.
// Blocks of 1 MiB and more are mapped in whole huge pages (see huge_pages.hpp) and given all the
// room of their mapping.
constexpr usize kPrefixBytes = 16;
constexpr usize kSmallestMappedBlock = usize{1} << 20;
static_assert(kPrefixBytes >= sizeof(usize) && kPrefixBytes % alignof(Block) == 0);

usize& mapped_bytes_of(Block* block) {
  return *reinterpret_cast<usize*>(reinterpret_cast<std::byte*>(block) - kPrefixBytes);
}

// A block with room for at least `fields` fields; `fields` becomes the room it has.
Block* new_block(usize& fields) {
  const usize wanted = kPrefixBytes + kHeaderBytes + fields * sizeof(Field);
  if (wanted < kSmallestMappedBlock) {
    auto* raw = static_cast<std::byte*>(::operator new(wanted));
    auto* block = reinterpret_cast<Block*>(raw + kPrefixBytes);
    mapped_bytes_of(block) = 0;
    return block;
  }
  const usize mapped = huge_pages::round_up(wanted);
  auto* block = reinterpret_cast<Block*>(static_cast<std::byte*>(huge_pages::map(mapped)) + kPrefixBytes);
  mapped_bytes_of(block) = mapped;
  fields = std::min(kMaxBlockFields, (mapped - kPrefixBytes - kHeaderBytes) / sizeof(Field));
  return block;
}

void delete_block(Block* block) {
  const usize mapped = mapped_bytes_of(block);
  std::byte* raw = reinterpret_cast<std::byte*>(block) - kPrefixBytes;
  if (mapped == 0) {
    ::operator delete(static_cast<void*>(raw));
  } else {
    huge_pages::unmap(raw, mapped);
  }
}

}  // namespace field_list

FieldList::FieldList(const FieldList& other) {
  reserve(other.size_);
  for (const Field& field : other) emplace_back(field);
}

FieldList& FieldList::operator=(const FieldList& other) {
  if (this != &other) *this = FieldList(other);
  return *this;
}

void FieldList::release_share() {
  const usize offset = (capacity_ & kShareOffsetMask) >> kShareRoomBits;
  auto* block = reinterpret_cast<field_list_detail::Block*>(reinterpret_cast<std::byte*>(data_ - offset) - field_list::kHeaderBytes);
  if (block->users.fetch_sub(1, std::memory_order_acq_rel) == 1) field_list::delete_block(block);
}

usize FieldList::next_capacity() const { return std::max<usize>(4, capacity() * 2); }

void FieldList::grow_to(usize count) {
  if (count >= field_list::kMaxFields) panic("a visitor node holds more than 2^31 fields");
  if (is_packed(data_)) unpack();
  auto* storage = static_cast<Field*>(::operator new(count * sizeof(Field)));
  // Fields move by their bytes (names and values hold no pointers into themselves), so the old
  // elements are relocated without being destroyed one by one.
  if (size_ != 0) std::memcpy(static_cast<void*>(storage), static_cast<const void*>(data_), size_ * sizeof(Field));
  release_storage();
  data_ = storage;
  capacity_ = static_cast<u32>(count) | (capacity_ & kMayOwnHeap);
}

namespace field_list {

using field_list_detail::PackedBlock;

constexpr usize kPackedHeaderBytes = sizeof(PackedBlock);
static_assert(kPackedHeaderBytes % 4 == 0);
// Blocks of packed records fill one huge page at most, so that a record's offset in its block
// fits its word; from 1 MiB on they are mapped in whole huge pages (see huge_pages.hpp).
constexpr usize kLargestPackedBlock = huge_pages::kPageBytes;
constexpr usize kSmallestMappedPackedBlock = usize{1} << 20;
// A packed field takes at least 5 bytes: the Fields of a block's lists fit one block of Fields.
static_assert(kLargestPackedBlock / 5 <= kMaxBlockFields);

// By kind: the bytes of a packed value kept in place as it is (the kinds the reader packs so).
template <usize... I>
constexpr std::array<u8, kFieldTypeCount> packed_value_bytes(std::index_sequence<I...>) {
  constexpr auto size_of = []<class T>(std::type_identity<T>) -> u8 {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || !std::is_trivially_copyable_v<T>) {
      return 0;
    } else {
      return sizeof(T) <= 16 ? static_cast<u8>(sizeof(T)) : 0;
    }
  };
  return {size_of(std::type_identity<FieldAlternative<I>>{})...};
}
constexpr auto kPackedValueBytes = packed_value_bytes(std::make_index_sequence<kFieldTypeCount>{});
static_assert(kPackedValueBytes[static_cast<usize>(FieldType::UnitQuaternion)] == 16);
static_assert(kPackedValueBytes[static_cast<usize>(FieldType::Vector3F32)] == 12);

PackedBlock* packed_block_of(const u8* record) {
  u32 offset;
  std::memcpy(&offset, record, sizeof offset);
  return reinterpret_cast<PackedBlock*>(const_cast<u8*>(record) - offset);
}

void release_block(Block* block) {
  if (block->users.fetch_sub(1, std::memory_order_acq_rel) == 1) delete_block(block);
}

void delete_packed_block(PackedBlock* block) {
  if (Block* unpacked = block->unpacked.load(std::memory_order_acquire)) release_block(unpacked);
  if (block->mapped_bytes == 0) {
    ::operator delete(static_cast<void*>(block));
  } else {
    huge_pages::unmap(block, block->mapped_bytes);
  }
}

void release_packed_block(PackedBlock* block, u64 count) {
  if (block->users.fetch_sub(count, std::memory_order_acq_rel) == count) delete_packed_block(block);
}

const u8* record_of(const Field* data) {
  return reinterpret_cast<const u8*>(reinterpret_cast<std::uintptr_t>(data) & ~std::uintptr_t{3});
}

}  // namespace field_list

void FieldList::release_packed(const Field* data) {
  field_list::release_packed_block(field_list::packed_block_of(field_list::record_of(data)), 1);
}

Field* FieldList::unpack() const {
  std::atomic_ref<Field*> word(data_);
  Field* packed = word.load(std::memory_order_acquire);
  // Claim the unpacking, or wait for the thread that has: the records and the block's reference
  // this list holds are given up by the one that unpacks, so no other may read them after.
  for (;;) {
    if (!is_packed(packed)) return packed;
    const auto bits = reinterpret_cast<std::uintptr_t>(packed);
    if ((bits & kUnpackingBit) != 0) {
      word.wait(packed, std::memory_order_acquire);
      packed = word.load(std::memory_order_acquire);
      continue;
    }
    if (word.compare_exchange_weak(packed, reinterpret_cast<Field*>(bits | kUnpackingBit), std::memory_order_acquire,
                                   std::memory_order_acquire)) {
      break;
    }
  }
  const u8* const record = field_list::record_of(packed);
  const u8* at = record + PackedFieldArena::kRecordHeadBytes;
  // The Fields go to the share of the block made for those of all lists packed beside this one:
  // a tree read once through makes them in a few fresh mappings, one after the other.
  field_list::PackedBlock* const packed_block = field_list::packed_block_of(record);
  u32 heads_at;
  std::memcpy(&heads_at, record + sizeof(u32), sizeof heads_at);
  const u8* const heads = reinterpret_cast<const u8*>(packed_block) + heads_at;
  field_list_detail::Block* block = packed_block->unpacked.load(std::memory_order_acquire);
  if (block == nullptr) {
    usize room = packed_block->fields;
    field_list_detail::Block* made = field_list::new_block(room);
    ::new (static_cast<void*>(made)) field_list_detail::Block{1};
    if (packed_block->unpacked.compare_exchange_strong(block, made, std::memory_order_acq_rel)) {
      block = made;
    } else {
      field_list::delete_block(made);
    }
  }
  // Each list is unpacked once, so the lists of a block take at most its fields; the test is a
  // guard only.
  const u32 first = packed_block->unpacked_taken.fetch_add(size_, std::memory_order_relaxed);
  const bool shared = usize{first} + size_ <= packed_block->fields;
  Field* storage = nullptr;
  if (shared) {
    block->users.fetch_add(1, std::memory_order_relaxed);
    storage = field_list::fields_of(block) + first;
  } else {
    storage = static_cast<Field*>(::operator new(size_ * sizeof(Field)));
  }
  for (u32 i = 0; i < size_; ++i) {
    u32 head;
    std::memcpy(&head, heads + usize{i} * sizeof head, sizeof head);
    const auto type = static_cast<FieldType>(head & 0xff);
    Field* const field = ::new (static_cast<void*>(storage + i)) Field();
    field->name = FieldName::from_id(head >> 8);
    if (type == FieldType::String) {
      field->kind.assign_short_text(at + 1, *at);
      at += 1 + *at;
    } else if (type == FieldType::Bool) {
      field->kind.emplace<bool>(*at != 0);
      at += 1;
    } else {
      const usize bytes = field_list::kPackedValueBytes[static_cast<usize>(type)];
      field->kind.assign_in_place_bytes(type, at, bytes);
      at += bytes;
    }
  }
  // Packed values hold nothing on the heap. The room is set before the Fields are published, so
  // a thread that sees them sees it too.
  capacity_ = shared ? size_ | (first << kShareRoomBits) | kShare : size_;
  release_packed(packed);
  word.store(storage, std::memory_order_release);
  word.notify_all();
  return storage;
}

u8* PackedFieldArena::new_room(usize bytes, usize bytes_to_come) {
  using field_list::kPackedHeaderBytes;
  const usize needed = kPackedHeaderBytes + bytes + kSlack;
  if (needed > field_list::kLargestPackedBlock) return nullptr;
  drop_block();
  // Records take no more bytes than the file's records they come from, so a block as large as
  // what is left to read (a little more for the offset words) holds the rest of a small file.
  const usize wanted =
      std::max(needed, std::min(field_list::kLargestPackedBlock, kPackedHeaderBytes + bytes_to_come + 8 + kSlack));
  usize block_bytes = wanted;
  void* raw = nullptr;
  usize mapped = 0;
  if (wanted >= field_list::kSmallestMappedPackedBlock) {
    mapped = huge_pages::round_up(wanted);
    raw = huge_pages::map(mapped);
    block_bytes = mapped;
  } else {
    raw = ::operator new(wanted);
  }
  block_ = ::new (raw) field_list_detail::PackedBlock{{field_list::kArenaHold}, mapped, {nullptr}, {0}, 0};
  next_ = static_cast<u8*>(raw) + kPackedHeaderBytes;
  left_ = block_bytes - kPackedHeaderBytes;
  heads_at_ = 0;
  heads_count_ = 0;
  return next_;
}

void PackedFieldArena::lend(FieldList& list, u8* record, u8* end, const u32* heads, u32 count,
                            bool as_before) {
  u8* const base = reinterpret_cast<u8*>(block_);
  // Lists of like nodes mostly reuse the words written after an earlier record.
  const usize heads_bytes = usize{count} * sizeof(u32);
  const bool same_heads = heads_at_ != 0 && heads_count_ == count &&
                          (as_before || std::memcmp(base + heads_at_, heads, heads_bytes) == 0);
  if (!same_heads) [[unlikely]] {
    end = base + ((static_cast<usize>(end - base) + 3) & ~usize{3});
    heads_at_ = static_cast<u32>(end - base);
    heads_count_ = count;
    std::memcpy(end, heads, heads_bytes);
    end += heads_bytes;
  }
  const u32 words[2] = {static_cast<u32>(record - base), heads_at_};
  std::memcpy(record, words, sizeof words);
  // A list the reader just made holds nothing.
  if (list.data_ != nullptr) [[unlikely]] list.release_storage();
  list.data_ = reinterpret_cast<Field*>(reinterpret_cast<std::uintptr_t>(record) | FieldList::kPackedBit);
  list.size_ = count;
  list.capacity_ = 0;
  block_->fields += count;
  // The next record starts at a multiple of 4 (its offset word).
  const auto used = (static_cast<usize>(end - next_) + 3) & ~usize{3};
  next_ += used;
  left_ -= used;
  ++lent_;
}

void* PackedFieldArena::lend_bytes(usize bytes, usize bytes_to_come) {
  // Before the bytes, as before a record: the offset of their block's start.
  u8* const head = room(sizeof(u32) + bytes, bytes_to_come);
  if (head == nullptr) return nullptr;
  const auto offset = static_cast<u32>(head - reinterpret_cast<u8*>(block_));
  std::memcpy(head, &offset, sizeof offset);
  const usize used = (sizeof(u32) + bytes + 3) & ~usize{3};
  next_ += used;
  left_ -= used;
  ++lent_;
  return head + sizeof(u32);
}

void PackedFieldArena::give_back(const void* lent) {
  const u8* const head = static_cast<const u8*>(lent) - sizeof(u32);
  field_list::release_packed_block(field_list::packed_block_of(head), 1);
}

void PackedFieldArena::finish() {
  if (block_ == nullptr) return;
  if (block_->mapped_bytes != 0) {
    const auto used = static_cast<usize>(next_ - reinterpret_cast<u8*>(block_)) + kSlack;
    block_->mapped_bytes = huge_pages::trim(block_, block_->mapped_bytes, used);
  }
  drop_block();
}

void PackedFieldArena::drop_block() {
  if (block_ == nullptr) return;
  field_list::release_packed_block(block_, field_list::kArenaHold - lent_);
  block_ = nullptr;
  next_ = nullptr;
  left_ = 0;
  lent_ = 0;
  heads_at_ = 0;
  heads_count_ = 0;
}

void FieldArena::reserve(FieldList& list, usize count) {
  static_assert(FieldList::kShareOffsetMask >> FieldList::kShareRoomBits == field_list::kMaxBlockFields - 1);
  static_assert(field_list::kLargestShare <= FieldList::kShareRoomMask);
  if (!list.empty() || count <= list.capacity()) return;
  if (count > field_list::kLargestShare) {
    list.reserve(count);
    return;
  }
  if (count > left_) {
    const usize last = last_block_fields_ & ~field_list::kExpectMany;
    const bool many = (last_block_fields_ & field_list::kExpectMany) != 0 && last != 0;
    start_block(std::max(count, many ? field_list::kLargestBlockFields
                                     : std::min(field_list::kLargestBlockFields,
                                                std::max(field_list::kFirstBlockFields, last * 2))));
  }
  list.release_storage();
  list.data_ = next_;
  const auto offset = static_cast<u32>(next_ - field_list::fields_of(block_));
  list.capacity_ = static_cast<u32>(count) | (offset << FieldList::kShareRoomBits) | FieldList::kShare |
                   (list.capacity_ & FieldList::kMayOwnHeap);
  next_ += count;
  left_ -= count;
  ++lent_;
}

void FieldArena::start_block(usize fields) {
  drop_block();
  field_list_detail::Block* block = field_list::new_block(fields);
  block_ = ::new (static_cast<void*>(block)) field_list_detail::Block{field_list::kArenaHold};
  next_ = field_list::fields_of(block_);
  left_ = fields;
  last_block_fields_ = fields | (last_block_fields_ & field_list::kExpectMany);
}

void FieldArena::expect_many() { last_block_fields_ |= field_list::kExpectMany; }

void FieldArena::finish() {
  if (block_ == nullptr) return;
  if (const usize mapped = field_list::mapped_bytes_of(block_); mapped != 0) {
    std::byte* raw = reinterpret_cast<std::byte*>(block_) - field_list::kPrefixBytes;
    const auto used = static_cast<usize>(reinterpret_cast<std::byte*>(next_) - raw);
    field_list::mapped_bytes_of(block_) = huge_pages::trim(raw, mapped, used);
  }
  drop_block();
}

void FieldArena::drop_block() {
  if (block_ == nullptr) return;
  // The lists given room become the block's users in place of the arena's hold.
  const u64 release = field_list::kArenaHold - lent_;
  if (block_->users.fetch_sub(release, std::memory_order_acq_rel) == release) field_list::delete_block(block_);
  block_ = nullptr;
  next_ = nullptr;
  left_ = 0;
  lent_ = 0;
}

}  // namespace torvu
