#pragma once

// Which light nodes turned out hidden behind scene geometry, per observer and per half-unit cell
// of the observer's position. Answers come from GPU occlusion queries that are polled, never
// waited for; cells farther than 100 units from the observer are forgotten.
#include <expected>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-graphics/error.hpp"
#include "torvu-graphics/query.hpp"

namespace torvu {

class GraphicsServer;
class Graph;
class Node;
class Scene;

enum class Visibility : u8 {
  Undetermined = 0,  // a query is in flight, nothing known yet
  Invisible = 1,     // every answered query found no visible sample
  Visible = 2,       // at least one answered query found a visible sample
};

struct VisibilityCellKey {
  i32 x = 0;
  i32 y = 0;
  i32 z = 0;
  friend bool operator==(const VisibilityCellKey&, const VisibilityCellKey&) = default;
};

struct VisibilityCellKeyHash {
  usize operator()(const VisibilityCellKey& k) const;
};

// granularity × p per axis, rounded half away from zero, saturated to i32 (NaN gives 0).
VisibilityCellKey visibility_cell_key(glm::vec3 position, glm::uvec3 granularity);

class ObserverVisibilityCache {
 public:
  struct PendingQuery {
    GpuQuery query;
    Handle<Node> node;
    glm::vec3 observer_position{0.0f};
  };
  using Cell = std::unordered_map<Handle<Node>, Visibility>;

  explicit ObserverVisibilityCache(glm::vec3 observer_position) : observer_position_(observer_position) {}

  // The node's state in the cell of `observer_position`; null when the cell or the node is not listed.
  const Visibility* visibility_info(glm::vec3 observer_position, Handle<Node> node) const;
  // Begins an any-samples-passed query; the caller draws, then calls `end_query`. A node new to
  // the cell is listed as undetermined.
  std::expected<void, FrameworkError> begin_query(GraphicsServer& server, glm::vec3 observer_position,
                                                  Handle<Node> node);
  // Ends the query begun last; without one the program stops.
  void end_query();
  // Collects answered queries and forgets the cells not closer than the discard distance to
  // `observer_position`.
  void update(glm::vec3 observer_position);

  const std::unordered_map<VisibilityCellKey, Cell, VisibilityCellKeyHash>& cells() const { return cells_; }
  const std::vector<PendingQuery>& pending_queries() const { return pending_queries_; }
  glm::vec3 observer_position() const { return observer_position_; }

  static constexpr glm::uvec3 kGranularity{2, 2, 2};
  static constexpr f32 kDiscardDistance = 100.0f;

 private:
  std::unordered_map<VisibilityCellKey, Cell, VisibilityCellKeyHash> cells_;
  std::vector<PendingQuery> pending_queries_;
  glm::vec3 observer_position_{0.0f};
};

// Per scene and observer node: node handles of two scenes may be equal, their answers are not.
class VisibilityCache {
 public:
  // The observer's cache, made on first use at `observer_position`.
  ObserverVisibilityCache& get_or_register(Handle<Scene> scene, Handle<Node> observer, glm::vec3 observer_position);
  ObserverVisibilityCache* find(Handle<Scene> scene, Handle<Node> observer);
  // After a scene's observers were rendered: caches of observers no longer in `graph` go, the
  // others take their observer's position and collect their answers.
  void update(Handle<Scene> scene, const Graph& graph);
  // Caches of scenes that `is_alive` rejects go.
  template <class IsAlive>
  void retain_scenes(IsAlive&& is_alive) {
    std::erase_if(caches_, [&](const auto& kv) { return !is_alive(kv.first.scene); });
  }
  usize size() const { return caches_.size(); }

 private:
  struct Key {
    Handle<Scene> scene;
    Handle<Node> observer;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    usize operator()(const Key& k) const;
  };
  std::unordered_map<Key, ObserverVisibilityCache, KeyHash> caches_;
};

}  // namespace torvu
