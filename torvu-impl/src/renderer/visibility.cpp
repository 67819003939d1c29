/*
 * Remembers, per scene and observer, which nodes were seen from which part of space, so that
 * rendering need not wait for occlusion queries. A query opened by begin_query and closed by
 * end_query stays pending until an update finds its result, which then goes into the grid cell the
 * query was made from. The scene-level update feeds observer positions to the per-observer caches,
 * and each of those also drops the cells that are too far away.
 */
#include "torvu-impl/renderer/visibility.hpp"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "torvu-core/panic.hpp"
#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace visibility_cpp {

// NaN becomes 0 and values outside i32 go to its limits, because casting a float that does not fit
// is undefined. 2147483520 is the largest float below 2^31.
i32 saturating_round(f32 v) {
  if (std::isnan(v)) return 0;
  const f32 r = std::round(v);  // halves away from zero
  if (r >= 2147483520.0f) return std::numeric_limits<i32>::max();
  if (r <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(r);
}

}  // namespace visibility_cpp

usize VisibilityCellKeyHash::operator()(const VisibilityCellKey& k) const {
  u64 h = fx_hash_word(0, static_cast<u32>(k.x));
  h = fx_hash_word(h, static_cast<u32>(k.y));
  return static_cast<usize>(fx_hash_word(h, static_cast<u32>(k.z)));
}

// Rounding centres a cell on key / granularity: with g.x = 2, p.x = 1.3 gives 2.6 and key 3, whose
// centre is 1.5.
VisibilityCellKey visibility_cell_key(glm::vec3 p, glm::uvec3 g) {
  using visibility_cpp::saturating_round;
  return {saturating_round(static_cast<f32>(g.x) * p.x), saturating_round(static_cast<f32>(g.y) * p.y),
          saturating_round(static_cast<f32>(g.z) * p.z)};
}

// Null means the cell holds no entry for the node, which differs from Undetermined. The pointer
// leads into the cache, so do not keep it across update, which may erase the cell.
const Visibility* ObserverVisibilityCache::visibility_info(glm::vec3 observer_position, Handle<Node> node) const {
  const auto cell = cells_.find(visibility_cell_key(observer_position, kGranularity));
  if (cell == cells_.end()) return nullptr;
  const auto it = cell->second.find(node);
  return it == cell->second.end() ? nullptr : &it->second;
}

std::expected<void, FrameworkError> ObserverVisibilityCache::begin_query(GraphicsServer& server,
                                                                         glm::vec3 observer_position,
                                                                         Handle<Node> node) {
  auto query = server.create_query();
  if (!query) return std::unexpected(query.error());
  (*query)->begin(QueryKind::AnySamplesPassed);
  pending_queries_.push_back({std::move(*query), node, observer_position});
  // An earlier verdict is kept: a node queried again stays Invisible until a result says
  // otherwise.
  cells_[visibility_cell_key(observer_position, kGranularity)].try_emplace(node, Visibility::Undetermined);
  return {};
}

// Closes the newest query, so end each query before beginning the next.
void ObserverVisibilityCache::end_query() {
  if (pending_queries_.empty()) panic("begin_query/end_query calls mismatch!");
  pending_queries_.back().query->end();
}

void ObserverVisibilityCache::update(glm::vec3 observer_position) {
  observer_position_ = observer_position;
  std::erase_if(pending_queries_, [&](PendingQuery& pending) {
    const std::optional<QueryResult> result = pending.query->try_get_result();
    if (!result) return false;
    bool passed = false;
    if (const auto* any = std::get_if<QueryResult::AnySamplesPassed>(&result->value)) passed = any->any;
    if (const auto* count = std::get_if<QueryResult::SamplesPassed>(&result->value)) passed = count->count > 0;
    // The position saved with the query picks the cell, as the observer may have moved since. If
    // the cell is gone, the result is dropped.
    const auto cell = cells_.find(visibility_cell_key(pending.observer_position, kGranularity));
    if (cell != cells_.end()) {
      if (const auto entry = cell->second.find(pending.node); entry != cell->second.end()) {
        // Visible sticks for as long as the cell lives; a query without samples changes just
        // Undetermined.
        if (passed) entry->second = Visibility::Visible;
        else if (entry->second == Visibility::Undetermined) entry->second = Visibility::Invisible;
      }
    }
    return true;
  });
  std::erase_if(cells_, [&](const auto& kv) {
    const glm::vec3 centre(static_cast<f32>(kv.first.x) / static_cast<f32>(kGranularity.x),
                           static_cast<f32>(kv.first.y) / static_cast<f32>(kGranularity.y),
                           static_cast<f32>(kv.first.z) / static_cast<f32>(kGranularity.z));
    // Written as a negated less-than so that a NaN distance discards the cell too.
    return !(glm::distance(centre, observer_position_) < kDiscardDistance);
  });
}

usize VisibilityCache::KeyHash::operator()(const Key& k) const {
  u64 h = fx_hash_word(0, (u64(k.scene.index()) << 32) | k.scene.generation());
  return static_cast<usize>(fx_hash_word(h, (u64(k.observer.index()) << 32) | k.observer.generation()));
}

// The position is used just when a new cache is made; an existing one keeps its own until update.
ObserverVisibilityCache& VisibilityCache::get_or_register(Handle<Scene> scene, Handle<Node> observer,
                                                          glm::vec3 observer_position) {
  return caches_.try_emplace(Key{scene, observer}, observer_position).first->second;
}

ObserverVisibilityCache* VisibilityCache::find(Handle<Scene> scene, Handle<Node> observer) {
  const auto it = caches_.find(Key{scene, observer});
  return it == caches_.end() ? nullptr : &it->second;
}

void VisibilityCache::update(Handle<Scene> scene, const Graph& graph) {
  for (auto it = caches_.begin(); it != caches_.end();) {
    if (it->first.scene != scene) {
      ++it;
      continue;
    }
    auto node = graph.try_get_node(it->first.observer);
    if (!node) {
      // The observer's node has left the graph, so its cache goes with it.
      it = caches_.erase(it);
      continue;
    }
    it->second.update((*node)->base().global_position());
    ++it;
  }
}

}  // namespace torvu
