#pragma once

#include <memory>
#include <unordered_map>
#include <utility>

#include "torvu-core/types.hpp"

namespace torvu {

namespace visitor_detail {
// One object per type whose address identifies the type for the whole program.
template <class T>
inline constexpr char type_key_tag = 0;
template <class T>
constexpr const void* type_key() {
  return &type_key_tag<T>;
}
}  // namespace visitor_detail

// Context objects that loaders and savers hand to the visits, one per type: the serialisation
// context with its constructors, the resource manager, and so on. The visitor never fills or
// reads it itself.
class Blackboard {
 public:
  // Stores `object` under its type, replacing one stored before for the same type.
  template <class T>
  void register_object(std::shared_ptr<T> object) {
    entries_[visitor_detail::type_key<T>()] = std::move(object);
  }

  // The object stored for T, or null.
  template <class T>
  std::shared_ptr<T> get() const {
    const auto it = entries_.find(visitor_detail::type_key<T>());
    if (it == entries_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

  template <class T>
  bool contains() const {
    return entries_.contains(visitor_detail::type_key<T>());
  }

  usize len() const { return entries_.size(); }
  bool is_empty() const { return entries_.empty(); }

 private:
  std::unordered_map<const void*, std::shared_ptr<void>> entries_;
};

}  // namespace torvu
