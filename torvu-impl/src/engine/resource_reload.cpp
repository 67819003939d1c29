/*
 * Carries the reload of a model on to the models that instantiate it and then to the scenes. For
 * each reload event a tree of dependants is built from the resources the manager currently holds,
 * walked from the reloaded model downwards, and followed by a resolve of the scenes. One visited
 * set is shared by the whole tree, so a resource appears in it once and circular references come
 * to an end.
 */
#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/engine/resource_graph.hpp"
#include "torvu-impl/scene/model.hpp"

namespace torvu {

namespace {
// Whether any node of the loaded model `candidate` was instantiated from `model`.
bool model_instantiates(const UntypedResource& candidate, const UntypedResource& model) {
  // Checked before locking, so resources of other types are never locked here.
  if (candidate.type_uuid() != Model::kTypeUuid) return false;
  const auto header = candidate.lock();
  const auto* ok = header->state.as_ok();
  const auto* data = ok ? dynamic_cast<const Model*>(&ok->data.get()) : nullptr;
  if (data == nullptr) return false;
  for (const Node& node : data->scene.graph.pool()) {
    const auto& prefab = node.base().resource();
    if (prefab && prefab->untyped == model) return true;
  }
  return false;
}
}  // namespace

ResourceGraphVertex::ResourceGraphVertex(UntypedResource model, const ResourceManager& resource_manager) {
  std::unordered_set<const void*> visited;
  *this = ResourceGraphVertex(std::move(model), resource_manager, visited);
}

ResourceGraphVertex::ResourceGraphVertex(UntypedResource model, const ResourceManager& resource_manager,
                                         std::unordered_set<const void*>& visited)
    : resource(std::move(model)) {
  // Marked before the scan, so a model cannot become its own dependant.
  visited.insert(resource.identity());
  std::vector<UntypedResource> dependants;
  {
    // The manager's state is held in this block only, because building the children below asks for
    // it again.
    const auto state = resource_manager.state();
    for (const TimedEntry& entry : state->resources()) {
      if (visited.contains(entry.value.identity())) continue;
      if (model_instantiates(entry.value, resource)) dependants.push_back(entry.value);
    }
  }
  for (UntypedResource& dependant : dependants) {
    // A sibling's subtree may have reached it meanwhile.
    if (visited.contains(dependant.identity())) continue;
    // If B instantiates A, and C instantiates both, a reload of A finds B and C; when B comes
    // first, C is placed under B and then skipped under A.
    children.push_back(ResourceGraphVertex(std::move(dependant), resource_manager, visited));
  }
}

void ResourceGraphVertex::resolve() const {
  Log::info(fmt::format("Resolving {} resource from dependency graph...", resource.resource_uuid().to_string()));
  // Blocks the calling thread until the resource has finished loading; on failure its dependants
  // are not walked.
  const UntypedResource::WaitResult result = block_on(resource.wait());
  if (!result) return;
  for (const ResourceGraphVertex& child : children) child.resolve();
}

void Engine::propagate_model_reloads() {
  while (std::optional<ResourceEvent> event = resource_event_receiver.try_recv()) {
    if (event->kind != ResourceEvent::Kind::Reloaded) continue;
    if (event->resource.type_uuid() != Model::kTypeUuid) continue;
    Log::info(fmt::format("A model resource {} was reloaded, propagating changes...",
                          event->resource.resource_uuid().to_string()));
    ResourceGraphVertex(event->resource, resource_manager).resolve();
    Log::info("Propagating changes to active scenes...");
    // Disabled scenes are included.
    for (Scene& scene : scenes.pool) scene.resolve();
  }
}

}  // namespace torvu
