#pragma once

// The fields of one visitor node: a small vector of Field whose storage may be a share of a block
// that many lists use (FieldArena), so that a loaded tree keeps the fields of all its nodes in a
// few large allocations instead of one per node. A block lives until the last list in it is gone,
// so lists move, copy and outlive their tree like any vector. A list is 16 bytes: a share of a
// block keeps its place in the block beside its room, in the word that holds the room.
//
// A list the binary reader filled may instead hold its fields packed (a few bytes of name number
// and kind, then the value's bytes) in a block of such records (PackedFieldArena): a first load
// writes far fewer bytes that way. The first access to the fields other than their count makes
// them Fields of the list's own; the records' block lives until the last list packed in it is
// gone or unpacked; the Fields of the lists of one block are made in one block of their own,
// shared as a FieldArena's are. A list read at once from several threads is unpacked by one of
// them; the others wait for its Fields.
#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "torvu-core/types.hpp"
#include "torvu-core/visitor/field.hpp"

namespace torvu {

class FieldArena;

class PackedFieldArena;

namespace field_list_detail {

struct Block {
  std::atomic<u64> users;
};

// Before a block of packed records: its users and the size of its mapping (0: from the
// allocator); the block its lists' Fields are made in when they are unpacked (made with the
// first, for all the fields packed in the block, and held by it), and how much of it is taken.
struct PackedBlock {
  std::atomic<u64> users;
  usize mapped_bytes;
  std::atomic<Block*> unpacked;
  std::atomic<u32> unpacked_taken;
  u32 fields;  // packed in the block
};

}  // namespace field_list_detail

class FieldList {
 public:
  using value_type = Field;
  using iterator = Field*;
  using const_iterator = const Field*;

  FieldList() noexcept = default;
  FieldList(const FieldList& other);
  FieldList(FieldList&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  FieldList& operator=(const FieldList& other);
  FieldList& operator=(FieldList&& other) noexcept {
    if (this != &other) {
      FieldList taken(std::move(other));
      swap(taken);
    }
    return *this;
  }
  ~FieldList() {
    destroy_all();
    release_storage();
  }
  void swap(FieldList& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  usize size() const { return size_; }
  bool empty() const { return size_ == 0; }
  usize capacity() const {
    if (is_packed(data_)) return size_;
    return (capacity_ & kShare) != 0 ? capacity_ & kShareRoomMask : capacity_ & kRoomMask;
  }
  // Whether the fields are still packed records (see above).
  bool packed() const { return is_packed(std::atomic_ref<Field*>(data_).load(std::memory_order_acquire)); }

  // Any access that can change a field counts as one that may give it heap storage.
  Field* data() { return mutable_data(); }
  const Field* data() const { return fields(); }
  Field* begin() { return mutable_data(); }
  Field* end() { return fields() + size_; }
  const Field* begin() const { return fields(); }
  const Field* end() const { return fields() + size_; }
  Field& operator[](usize i) { return mutable_data()[i]; }
  const Field& operator[](usize i) const { return fields()[i]; }
  Field& front() { return mutable_data()[0]; }
  const Field& front() const { return fields()[0]; }
  Field& back() { return mutable_data()[size_ - 1]; }
  const Field& back() const { return fields()[size_ - 1]; }

  void reserve(usize count) {
    if (count > capacity()) grow_to(count);
  }
  template <class... Args>
  Field& emplace_back(Args&&... args) {
    if (size_ == capacity()) [[unlikely]] grow_to(next_capacity());
    Field* field = ::new (static_cast<void*>(mutable_data() + size_)) Field(std::forward<Args>(args)...);
    ++size_;
    return *field;
  }
  // For readers: the room past the last field when it takes `count` more, else null. Fields the
  // caller makes there become the list's with `add_made`.
  Field* room_for(usize count) { return capacity() - size_ >= count && data_ != nullptr ? data_ + size_ : nullptr; }
  // The `count` fields made in the room past the last; `may_own_heap` unless none of them holds
  // heap storage.
  void add_made(usize count, bool may_own_heap) {
    size_ += static_cast<u32>(count);
    if (may_own_heap) capacity_ |= kMayOwnHeap;
  }
  void push_back(const Field& field) { emplace_back(field); }
  void push_back(Field&& field) { emplace_back(std::move(field)); }
  void clear() {
    if (is_packed(data_)) {
      release_storage();
      data_ = nullptr;
      capacity_ = 0;
    }
    destroy_all();
    size_ = 0;
    capacity_ &= ~kMayOwnHeap;
  }
  // Looks whether any field holds heap storage; when none does, destroying the list need not
  // touch its fields (loaded trees are mostly small values and short names). The readers call it
  // once a node's fields are read, while they are still in cache.
  void settle() {
    for (u32 i = 0; i < size_; ++i) {
      if (data_[i].owns_heap()) return;
    }
    capacity_ &= ~kMayOwnHeap;
  }

 private:
  friend class FieldArena;
  friend class PackedFieldArena;
  // In `capacity_`: set unless no field holds heap storage.
  static constexpr u32 kMayOwnHeap = u32{1} << 31;
  // In `capacity_`: the storage is a share of a block. Its room (at most kShareRoomMask) is
  // then in the low bits, and above them where the share starts among the block's fields.
  static constexpr u32 kShare = u32{1} << 30;
  static constexpr u32 kShareRoomBits = 11;
  static constexpr u32 kShareRoomMask = (u32{1} << kShareRoomBits) - 1;
  static constexpr u32 kShareOffsetMask = kShare - 1 - kShareRoomMask;
  // Room of a list with storage of its own: below 2^30 fields.
  static constexpr u32 kRoomMask = kShare - 1;

  // A packed list's pointer is its records' address with the lowest bit set (records start at
  // multiples of 4, Fields at multiples of 8); the next bit is set while one thread unpacks it.
  // It is the one word that changes when a list read from several threads is unpacked.
  static constexpr std::uintptr_t kPackedBit = 1;
  static constexpr std::uintptr_t kUnpackingBit = 2;
  static bool is_packed(const Field* data) { return (reinterpret_cast<std::uintptr_t>(data) & kPackedBit) != 0; }
  Field* fields() const {
    Field* const data = std::atomic_ref<Field*>(data_).load(std::memory_order_acquire);
    if (is_packed(data)) [[unlikely]] return unpack();
    return data;
  }
  Field* mutable_data() {
    Field* const data = fields();
    capacity_ |= kMayOwnHeap;
    return data;
  }
  // Makes the packed records the list's own Fields; the list's storage from then on. One thread
  // unpacks; others reading the list at the same time wait for its Fields.
  Field* unpack() const;
  usize next_capacity() const;
  void grow_to(usize count);
  void destroy_all() {
    if ((capacity_ & kMayOwnHeap) == 0) return;
    for (u32 i = 0; i < size_; ++i) data_[i].~Field();
  }
  void release_storage() {
    if (is_packed(data_)) {
      release_packed(data_);
    } else if ((capacity_ & kShare) != 0) {
      release_share();
    } else if (data_ != nullptr) {
      ::operator delete(static_cast<void*>(data_));
    }
  }
  void release_share();
  static void release_packed(const Field* data);

  // Mutable for the unpacking of a list only read.
  mutable Field* data_ = nullptr;
  u32 size_ = 0;
  mutable u32 capacity_ = 0;  // room, with kMayOwnHeap and kShare (and the share's offset); 0 packed
};
static_assert(sizeof(FieldList) == 16);

// Hands out field storage for many lists from shared blocks (a reader gives each node's list room
// for the fields it announces). The arena and every list given room hold the block; the last of
// them frees it.
class FieldArena {
 public:
  FieldArena() = default;
  FieldArena(const FieldArena&) = delete;
  FieldArena& operator=(const FieldArena&) = delete;
  ~FieldArena() { finish(); }

  // Gives the empty `list` room for `count` fields. Large requests get an allocation of their own.
  void reserve(FieldList& list, usize count);
  // Many fields are to come (a reader of a large file): the block after the first is the largest.
  void expect_many();
  // Lends no more from the current block and gives back the part of it no list was given, where
  // that part is whole pages of a mapping (a reader calls it once its tree is complete).
  void finish();

 private:
  void drop_block();
  void start_block(usize fields);

  field_list_detail::Block* block_ = nullptr;
  Field* next_ = nullptr;
  usize left_ = 0;    // fields free at `next_`
  u64 lent_ = 0;      // lists given room in the current block, not yet counted in its users
  usize last_block_fields_ = 0;
};

// Blocks of packed field records for many lists (the binary reader packs the fields of nodes
// whose fields are all small: short names, numbers, small vectors, unit rotations, short texts).
// A record is the offset of its block's start (u32), the offset in the block of its fields' words
// (u32, one word per field: name number << 8 | kind), then the values' bytes: those of the kind's
// type kept in place, one byte for a Bool, a length byte and the bytes for a text of up to 16
// bytes. Nodes of one list mostly have the same names and kinds: records one after the other
// share one set of words in their block, written after the first of them.
class PackedFieldArena {
 public:
  // Bytes kept writable and readable past a record's end: a field's value is copied, and read
  // back, 16 bytes at a time.
  static constexpr usize kSlack = 16;
  // The most bytes one packed field takes (a length byte and 16 bytes of text after its word).
  static constexpr usize kMaxFieldBytes = 4 + 1 + 16;
  // A record's offset words, before its values.
  static constexpr usize kRecordHeadBytes = 2 * sizeof(u32);

  PackedFieldArena() = default;
  PackedFieldArena(const PackedFieldArena&) = delete;
  PackedFieldArena& operator=(const PackedFieldArena&) = delete;
  ~PackedFieldArena() { finish(); }

  // Where a record of at most `bytes` bytes (its offset word included) may be written, with
  // kSlack bytes to spare past it, or null when no block holds that many. `bytes_to_come` bounds
  // the bytes of all the records still to come, this one included, and sizes a new block.
  u8* room(usize bytes, usize bytes_to_come) {
    if (bytes + kSlack <= left_) [[likely]] return next_;
    return new_room(bytes, bytes_to_come);
  }
  // The empty `list` takes the `count` (at least one) fields whose values were packed from
  // `record` + kRecordHeadBytes to `end`, with their words `heads` (written after `end` unless
  // the record before has the same; `as_before`: the caller knows they are those of the record
  // lent before); `bytes` given to `room` must leave 3 more for that.
  void lend(FieldList& list, u8* record, u8* end, const u32* heads, u32 count, bool as_before);
  // `bytes` bytes (at a multiple of 4) lent from the current block, or from a new one as `room`
  // makes it, for storage other than records (a long child list): the block is held until the
  // address is given to `give_back`. Null when no block holds that many.
  void* lend_bytes(usize bytes, usize bytes_to_come);
  static void give_back(const void* lent);
  // Lends no more from the current block and gives back the whole pages of its mapping past the
  // last record (a reader calls it once its tree is complete).
  void finish();

 private:
  u8* new_room(usize bytes, usize bytes_to_come);
  void drop_block();

  field_list_detail::PackedBlock* block_ = nullptr;
  u8* next_ = nullptr;
  usize left_ = 0;  // bytes free at `next_`
  u64 lent_ = 0;    // lists packed in the current block, not yet counted in its users
  u32 heads_at_ = 0;     // where in the current block the last record's words are (0: none yet)
  u32 heads_count_ = 0;  // how many
};

}  // namespace torvu
