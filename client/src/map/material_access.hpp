#pragma once

// Reading and changing the data of a material or shader resource under its lock, for the map's
// material passes: a resource that is not loaded, or holds data of another type, yields none.
#include <optional>
#include <utility>

#include "torvu-material/material.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace varlen::client::map_detail {

template <class T>
const T* loaded_as(const torvu::UntypedResource::Guard& guard) {
  const auto* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().type_uuid() != T::kTypeUuid) return nullptr;
  return static_cast<const T*>(&ok->data.get());
}

template <class T>
T* loaded_as_mut(torvu::UntypedResource::Guard& guard) {
  auto* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().type_uuid() != T::kTypeUuid) return nullptr;
  return static_cast<T*>(&ok->data.get());
}

// `f(const Material&)` under the lock when the resource holds a loaded material.
template <class F>
bool with_material(const torvu::UntypedResource& resource, F&& f) {
  auto guard = resource.lock();
  const torvu::Material* material = loaded_as<torvu::Material>(guard);
  if (material == nullptr) return false;
  std::forward<F>(f)(*material);
  return true;
}

// A new embedded resource holding the material, in the loaded state under a fresh UUID.
inline torvu::UntypedResource embed(torvu::Material material) {
  return torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material)));
}

}  // namespace varlen::client::map_detail
