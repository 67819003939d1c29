#pragma once

// Default-data constructors by type UUID: reading an embedded resource from an object tree
// creates an empty value of its data type from the stored UUID, then reads the data into it.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "torvu-core/panic.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

struct ResourceDataConstructor {
  std::string data_type_name;  // the full type name, "torvu_texture::Texture"
  std::function<std::unique_ptr<ResourceData>()> callback;  // may be called from any thread
};

// Behind its own lock; a constructor runs while the lock is held.
class ResourceConstructorContainer {
 public:
  // Registers T's default constructor under T's type UUID. Registering a type twice stops the
  // program: each data type is registered exactly once per manager.
  template <class T>
  void add() {
    add_untyped(T::kTypeUuid, ResourceDataConstructor{std::string(resource_type_name<T>()),
                                                      [] { return std::make_unique<T>(); }});
  }
  void add_untyped(const Uuid& type_uuid, ResourceDataConstructor constructor);

  // A new default value of the type, or null when no constructor is registered for it.
  std::unique_ptr<ResourceData> try_create(const Uuid& type_uuid) const;
  bool contains(const Uuid& type_uuid) const;
  usize len() const;

 private:
  mutable std::timed_mutex mutex_;
  std::unordered_map<Uuid, ResourceDataConstructor> constructors_;
};

}  // namespace torvu
