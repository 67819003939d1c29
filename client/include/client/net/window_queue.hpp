#pragma once

// A queue that is appended at the back and drained at the front, in one vector: the drained
// front is reclaimed by moving the live entries down only when the vector is full and at least
// half of it is drained, so a window that keeps about the same length stops allocating once its
// vector has twice that room (a std::deque frees and allocates a block every few dozen entries).
#include <iterator>
#include <utility>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

template <class T>
class WindowQueue {
 public:
  using value_type = T;
  using const_iterator = typename std::vector<T>::const_iterator;

  game::usize size() const { return items_.size() - head_; }
  bool empty() const { return items_.size() == head_; }
  game::usize capacity() const { return items_.capacity(); }
  const T& front() const { return items_[head_]; }
  const T& back() const { return items_.back(); }
  const T& operator[](game::usize i) const { return items_[head_ + i]; }
  const_iterator begin() const { return items_.begin() + static_cast<std::ptrdiff_t>(head_); }
  const_iterator end() const { return items_.end(); }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (head_ > 0 && items_.size() == items_.capacity() && 2 * head_ >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    return items_.emplace_back(std::forward<Args>(args)...);
  }
  void push_back(T value) { emplace_back(std::move(value)); }
  // Not for an empty queue.
  void pop_front() {
    if (++head_ == items_.size()) clear();
  }
  void clear() {
    items_.clear();
    head_ = 0;
  }

 private:
  std::vector<T> items_;
  game::usize head_ = 0;
};

}  // namespace varlen::client
