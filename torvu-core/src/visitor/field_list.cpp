#include "torvu-core/visitor/field_list.hpp"

#include <algorithm>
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
  auto* storage = static_cast<Field*>(::operator new(count * sizeof(Field)));
  // Fields move by their bytes (names and values hold no pointers into themselves), so the old
  // elements are relocated without being destroyed one by one.
  if (size_ != 0) std::memcpy(static_cast<void*>(storage), static_cast<const void*>(data_), size_ * sizeof(Field));
  release_storage();
  data_ = storage;
  capacity_ = static_cast<u32>(count) | (capacity_ & kMayOwnHeap);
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
    start_block(std::max(count, std::min(field_list::kLargestBlockFields,
                                         std::max(field_list::kFirstBlockFields, last_block_fields_ * 2))));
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
  last_block_fields_ = fields;
}

void FieldArena::expect_many() { last_block_fields_ = field_list::kLargestBlockFields; }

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
