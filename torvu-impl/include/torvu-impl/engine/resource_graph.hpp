#pragma once

// The models that contain instances of a reloaded model, directly or through other models: a
// tree built afresh for each reload and walked depth first, so that every dependant is resolved
// after what it depends on.
#include <unordered_set>
#include <vector>

#include "torvu-resource/manager.hpp"

namespace torvu {

class ResourceGraphVertex {
 public:
  // The tree rooted at `model`. A model met a second time on the way down (models that
  // instantiate each other) is not expanded again.
  ResourceGraphVertex(UntypedResource model, const ResourceManager& resource_manager);

  UntypedResource resource;
  std::vector<ResourceGraphVertex> children;

  // Waits for each model to finish loading and logs it, depth first; the children of a model
  // that failed to load are not visited.
  void resolve() const;

 private:
  ResourceGraphVertex(UntypedResource model, const ResourceManager& resource_manager,
                      std::unordered_set<const void*>& visited);
};

}  // namespace torvu
