#include "torvu-resource/constructor.hpp"

namespace torvu {

void ResourceConstructorContainer::add_untyped(const Uuid& type_uuid, ResourceDataConstructor constructor) {
  auto lock = safe_lock(mutex_);
  const bool inserted = constructors_.emplace(type_uuid, std::move(constructor)).second;
  if (!inserted) {
    lock.unlock();
    panic("assertion failed: previous.is_none()");
  }
}

std::unique_ptr<ResourceData> ResourceConstructorContainer::try_create(const Uuid& type_uuid) const {
  auto lock = safe_lock(mutex_);
  const auto it = constructors_.find(type_uuid);
  if (it == constructors_.end()) return nullptr;
  return it->second.callback();
}

bool ResourceConstructorContainer::contains(const Uuid& type_uuid) const {
  auto lock = safe_lock(mutex_);
  return constructors_.contains(type_uuid);
}

usize ResourceConstructorContainer::len() const {
  auto lock = safe_lock(mutex_);
  return constructors_.size();
}

}  // namespace torvu
