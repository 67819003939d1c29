#pragma once

// The fields of one visitor node: a small vector of Field whose storage may be a share of a block
// that many lists use (FieldArena), so that a loaded tree keeps the fields of all its nodes in a
// few large allocations instead of one per node. A block lives until the last list in it is gone,
// so lists move, copy and outlive their tree like any vector. A list is 16 bytes: a share of a
// block keeps its place in the block beside its room, in the word that holds the room.
#include <atomic>
#include <new>
#include <utility>

#include "torvu-core/types.hpp"
#include "torvu-core/visitor/field.hpp"

namespace torvu {

class FieldArena;

namespace field_list_detail {

struct Block {
  std::atomic<u64> users;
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
  usize capacity() const { return (capacity_ & kShare) != 0 ? capacity_ & kShareRoomMask : capacity_ & kRoomMask; }

  // Any access that can change a field counts as one that may give it heap storage.
  Field* data() { return mutable_data(); }
  const Field* data() const { return data_; }
  Field* begin() { return mutable_data(); }
  Field* end() { return data_ + size_; }
  const Field* begin() const { return data_; }
  const Field* end() const { return data_ + size_; }
  Field& operator[](usize i) { return mutable_data()[i]; }
  const Field& operator[](usize i) const { return data_[i]; }
  Field& front() { return mutable_data()[0]; }
  const Field& front() const { return data_[0]; }
  Field& back() { return mutable_data()[size_ - 1]; }
  const Field& back() const { return data_[size_ - 1]; }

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

  Field* mutable_data() {
    capacity_ |= kMayOwnHeap;
    return data_;
  }
  usize next_capacity() const;
  void grow_to(usize count);
  void destroy_all() {
    if ((capacity_ & kMayOwnHeap) == 0) return;
    for (u32 i = 0; i < size_; ++i) data_[i].~Field();
  }
  void release_storage() {
    if ((capacity_ & kShare) != 0) {
      release_share();
    } else if (data_ != nullptr) {
      ::operator delete(static_cast<void*>(data_));
    }
  }
  void release_share();

  Field* data_ = nullptr;
  u32 size_ = 0;
  u32 capacity_ = 0;  // room, with kMayOwnHeap and kShare (and the share's offset)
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
  // Many fields are to come (a reader of a large file): the next block is the largest.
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

}  // namespace torvu
