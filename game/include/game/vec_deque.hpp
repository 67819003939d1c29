/*
 * Keeps elements in one raw buffer as a ring: a head position and a length mark which slots hold
 * live objects, and logical index i maps to head plus i, wrapped once at the capacity. Pushing and
 * popping at either end moves those two numbers and constructs or destroys one element. Only a
 * push into a full buffer or a larger reserve allocates, moving everything into a fresh buffer.
 * Indexing and iterators go through the same mapping, so callers see front-to-back order wherever
 * the ring wraps.
 */
#pragma once

// A double-ended queue in one ring buffer: unlike std::deque it can reserve room, so a queue
// that is filled every tick (a history, a one-second traffic window) never allocates once it
// has its room.
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "game/scalars.hpp"

namespace varlen::game {

template <class T>
class VecDeque {
 public:
  // Holds a queue and a logical index, not an address, so it still names the same position after
  // the buffer grows; adding or removing at the front shifts which element that is.
  template <bool Const>
  class Iter {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const T*, T*>;
    using reference = std::conditional_t<Const, const T&, T&>;
    using Owner = std::conditional_t<Const, const VecDeque, VecDeque>;

    Iter() = default;
    Iter(Owner* owner, usize index) : owner_(owner), index_(index) {}
    reference operator*() const { return (*owner_)[index_]; }
    pointer operator->() const { return &(*owner_)[index_]; }
    reference operator[](difference_type n) const { return (*owner_)[index_ + n]; }
    Iter& operator++() { return ++index_, *this; }
    Iter operator++(int) { return Iter(owner_, index_++); }
    Iter& operator--() { return --index_, *this; }
    Iter operator--(int) { return Iter(owner_, index_--); }
    Iter& operator+=(difference_type n) { return index_ += n, *this; }
    Iter& operator-=(difference_type n) { return index_ -= n, *this; }
    friend Iter operator+(Iter it, difference_type n) { return it += n; }
    friend Iter operator+(difference_type n, Iter it) { return it += n; }
    friend Iter operator-(Iter it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) {
      // Both sides become signed before subtracting, so 2 − 5 gives −3 and not a huge unsigned
      // number.
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    // Only the indices are compared, so both iterators must belong to the same queue.
    friend bool operator==(const Iter& a, const Iter& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iter& a, const Iter& b) { return a.index_ <=> b.index_; }

   private:
    Owner* owner_ = nullptr;
    usize index_ = 0;
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;
  using value_type = T;

  VecDeque() = default;
  VecDeque(const VecDeque& other) {
    // Reserves the length, not the source's capacity: a copy of 10 elements in a buffer of 192 has
    // room for 10.
    reserve(other.len_);
    for (const T& value : other) push_back(value);
  }
  VecDeque(VecDeque&& other) noexcept
      : buf_(std::exchange(other.buf_, nullptr)),
        cap_(std::exchange(other.cap_, 0)),
        head_(std::exchange(other.head_, 0)),
        len_(std::exchange(other.len_, 0)) {}
  // Taking the argument by value serves copy and move alike; the old elements and buffer leave
  // with the parameter. Copy-assigning therefore also replaces any room reserved here.
  VecDeque& operator=(VecDeque other) noexcept {
    swap(other);
    return *this;
  }
  ~VecDeque() {
    clear();
    std::allocator<T>().deallocate(buf_, cap_);
  }

  usize size() const { return len_; }
  bool empty() const { return len_ == 0; }
  usize capacity() const { return cap_; }
  void reserve(usize capacity) {
    if (capacity > cap_) regrow(capacity);
  }

  T& operator[](usize i) { return buf_[slot(i)]; }
  const T& operator[](usize i) const { return buf_[slot(i)]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[len_ - 1]; }
  const T& back() const { return (*this)[len_ - 1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    // Capacity grows 0, 4, 8, 16. This must precede slot(len_), which in a full ring would land on
    // the front element.
    if (len_ == cap_) regrow(std::max<usize>(4, cap_ * 2));
    T* at = std::construct_at(buf_ + slot(len_), std::forward<Args>(args)...);
    ++len_;
    return *at;
  }
  template <class... Args>
  T& emplace_front(Args&&... args) {
    if (len_ == cap_) regrow(std::max<usize>(4, cap_ * 2));
    const usize at = head_ == 0 ? cap_ - 1 : head_ - 1;
    T* value = std::construct_at(buf_ + at, std::forward<Args>(args)...);
    // The head moves only after construction, so a throwing constructor leaves the queue's
    // contents as they were.
    head_ = at;
    ++len_;
    return *value;
  }
  void push_back(T value) { emplace_back(std::move(value)); }
  // The front element becomes the back one with its storage kept, so that assigning into it
  // reuses the buffers it owns (a full ring only moves its head). Not for an empty queue.
  T& recycle_front() {
    if (len_ == cap_) {
      // In a full ring the old front slot is also the one after the back. With capacity 4 and head
      // 3, the head becomes 0 and logical index 3 is slot 3 again. The returned element still has
      // its old contents.
      T& slot = buf_[head_];
      head_ = head_ + 1 == cap_ ? 0 : head_ + 1;
      return slot;
    }
    T value = std::move(front());
    pop_front();
    return emplace_back(std::move(value));
  }
  void push_front(T value) { emplace_front(std::move(value)); }
  void pop_front() {
    std::destroy_at(buf_ + head_);
    head_ = head_ + 1 == cap_ ? 0 : head_ + 1;
    --len_;
  }
  void pop_back() {
    std::destroy_at(buf_ + slot(len_ - 1));
    --len_;
  }
  void clear() {
    while (len_ > 0) pop_back();
    head_ = 0;
  }

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, len_); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, len_); }

  void swap(VecDeque& other) noexcept {
    std::swap(buf_, other.buf_);
    std::swap(cap_, other.cap_);
    std::swap(head_, other.head_);
    std::swap(len_, other.len_);
  }
  friend bool operator==(const VecDeque& a, const VecDeque& b) {
    // Lengths are checked first because std::equal reads as many elements from b as a has.
    return a.len_ == b.len_ && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  // One subtraction is enough while i does not exceed the capacity: with capacity 4 and head 3,
  // index 2 gives 5, then slot 1.
  usize slot(usize i) const {
    const usize at = head_ + i;
    return at >= cap_ ? at - cap_ : at;
  }
  // The capacity must be at least the length. Elements land unwrapped from slot 0, and pointers
  // and references to them become invalid.
  void regrow(usize capacity) {
    std::allocator<T> allocator;
    T* fresh = allocator.allocate(capacity);
    for (usize i = 0; i < len_; ++i) {
      std::construct_at(fresh + i, std::move((*this)[i]));
      std::destroy_at(&(*this)[i]);
    }
    allocator.deallocate(buf_, cap_);
    // The members change only after the loop, which still finds the old elements through them.
    buf_ = fresh;
    cap_ = capacity;
    head_ = 0;
  }

  T* buf_ = nullptr;
  usize cap_ = 0;
  usize head_ = 0;
  usize len_ = 0;
};

}  // namespace varlen::game
