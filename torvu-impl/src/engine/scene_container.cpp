/*
 * Takes removed scenes out of the pool but keeps them alive, with their old handles, in
 * destruction_list until script teardown collects them.
 */
#include "torvu-impl/engine/scene_container.hpp"

namespace torvu {

void SceneContainer::remove(Handle<Scene> handle) {
  auto scene = pool.try_free(handle);
  if (scene) destruction_list.emplace_back(handle, std::move(*scene));
}

std::vector<Handle<Scene>> SceneContainer::live_handles() const {
  std::vector<Handle<Scene>> handles;
  for (auto [handle, scene] : pool.iter_with_handles()) handles.push_back(handle);
  return handles;
}

}  // namespace torvu
