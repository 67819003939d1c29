#pragma once

#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "torvu-core/visitor/field.hpp"
#include "torvu-core/visitor/field_list.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// The children of one node: a vector of handles in 16 bytes (loaded trees are mostly leaves,
// each paying for an empty list). The binary reader gives a long list room in a block of its
// packed records (see PackedFieldArena), which the list then holds as a packed field list does:
// a fresh allocation of its own would be faulted in 4 KiB at a time.
class VisitorChildList {
 public:
  using value_type = VisitorNodeHandle;
  using iterator = VisitorNodeHandle*;
  using const_iterator = const VisitorNodeHandle*;

  VisitorChildList() noexcept = default;
  VisitorChildList(std::initializer_list<VisitorNodeHandle> handles);
  VisitorChildList(const VisitorChildList& other);
  VisitorChildList(VisitorChildList&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  VisitorChildList& operator=(const VisitorChildList& other);
  VisitorChildList& operator=(VisitorChildList&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
  }
  ~VisitorChildList() { release(); }

  usize size() const { return size_; }
  bool empty() const { return size_ == 0; }
  usize capacity() const { return capacity_ & kRoomMask; }
  VisitorNodeHandle* data() { return data_; }
  const VisitorNodeHandle* data() const { return data_; }
  VisitorNodeHandle* begin() { return data_; }
  VisitorNodeHandle* end() { return data_ + size_; }
  const VisitorNodeHandle* begin() const { return data_; }
  const VisitorNodeHandle* end() const { return data_ + size_; }
  VisitorNodeHandle& operator[](usize i) { return data_[i]; }
  const VisitorNodeHandle& operator[](usize i) const { return data_[i]; }
  // Past the end throws std::out_of_range, as a vector's does.
  const VisitorNodeHandle& at(usize i) const;
  VisitorNodeHandle& front() { return data_[0]; }
  const VisitorNodeHandle& front() const { return data_[0]; }
  VisitorNodeHandle& back() { return data_[size_ - 1]; }
  const VisitorNodeHandle& back() const { return data_[size_ - 1]; }

  void reserve(usize count) {
    if (count > capacity()) grow_to(count);
  }
  void push_back(VisitorNodeHandle handle) {
    if (size_ == capacity()) [[unlikely]] grow_to(capacity() < 4 ? 4 : capacity() * 2);
    data_[size_++] = handle;
  }
  void clear() { size_ = 0; }

  friend bool operator==(const VisitorChildList& a, const VisitorChildList& b);

 private:
  friend class BinaryReader;
  // In `capacity_`: the room is lent from a block of packed records; the rest is the room.
  static constexpr u32 kLent = u32{1} << 31;
  static constexpr u32 kRoomMask = kLent - 1;
  void grow_to(usize count);
  // Most nodes are leaves, so an empty list is known without a call.
  void release() {
    if (data_ == nullptr) return;
    if ((capacity_ & kLent) != 0) [[unlikely]] {
      release_lent();
    } else {
      ::operator delete(static_cast<void*>(data_));
    }
  }
  void release_lent();

  VisitorNodeHandle* data_ = nullptr;
  u32 size_ = 0;
  u32 capacity_ = 0;
};
static_assert(sizeof(VisitorChildList) == 16);

// One region of a visitor's tree.
struct VisitorNode {
  VisitorName name;           // "__ROOT__" for the root of a new visitor
  FieldList fields;           // in the order they were added
  VisitorChildList children;  // in the order they were added
  VisitorNodeHandle parent;   // none for the root

  VisitorNode() = default;
  explicit VisitorNode(VisitorName node_name) : name(std::move(node_name)) {}

  // The first field of that name, or null.
  const Field* find_field(std::string_view field_name) const;
  Field* find_field(std::string_view field_name);
};

}  // namespace torvu
