// Transform queries that strip scale, the summary and debug texts and the reflection of a graph.
#include <fmt/format.h>

#include <array>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace graph_query_cpp {

// The chain from `handle` up to the node without a parent, `handle` first. `node_of` answers
// the node of a handle or stops the program.
template <class NodeOf>
std::vector<const Node*> chain_to_root(Handle<Node> handle, NodeOf&& node_of) {
  // Walks upwards through `parent()`, so the chain holds at least the start node and ends at the
  // root; callers that multiply matrices must read it backwards. The pointers refer to the nodes
  // themselves, so they serve only while the pool's nodes stay in place. The parent links must not
  // form a cycle, or the loop would not end.
  std::vector<const Node*> chain;
  while (true) {
    const Node& node = node_of(handle);
    chain.push_back(&node);
    handle = node.parent();
    // Only a none parent ends the walk. A parent handle that is set but dead goes to `node_of`,
    // which stops the program instead of treating the node as a root.
    if (handle.is_none()) return chain;
  }
}

// Passes on only position, rotation, pre-rotation and post-rotation. Anything else the transform
// holds, scale included, stays at the builder's defaults, whereas `no_scale_matrix` resets the
// scale alone and keeps the rest.
glm::mat4 isometric_matrix(const Transform& transform) {
  return TransformBuilder()
      .with_local_position(transform.position().get())
      .with_local_rotation(transform.rotation().get())
      .with_pre_rotation(transform.pre_rotation().get())
      .with_post_rotation(transform.post_rotation().get())
      .build()
      .matrix();
}

// Works on a copy because `set_scale` changes the transform it is called on, and the node's own
// must stay as it is.
glm::mat4 no_scale_matrix(const Transform& transform) {
  Transform copy = transform;
  copy.set_scale(glm::vec3(1.0f));
  return copy.matrix();
}

const Node& live_or_stop(const NodePool& nodes, Handle<Node> handle) {
  auto node = nodes.try_borrow(handle);
  if (!node) panic("The handle must be valid!");
  return **node;
}

// The whole count of nanoseconds, never a larger unit: 1.5 ms reads "1500000ns".
std::string duration_text(std::chrono::nanoseconds duration) { return fmt::format("{}ns", duration.count()); }

constexpr FieldDescriptor describe(std::string_view name, std::string_view display_name, std::string_view doc,
                                   bool read_only = false) {
  FieldDescriptor d;
  d.name = name;
  d.display_name = display_name;
  d.doc = doc;
  d.read_only = read_only;
  return d;
}

// The position in this table is the index that `fields_ref` and `fields_mut` pass to `field_of`. A
// field added or moved here must be added or moved in both of them, or a value would appear under
// another field's name.
constexpr std::array<FieldDescriptor, 6> kGraphFields{{
    describe("pool", "Pool", ""),
    describe("user_data", "User Data", " User-defined data of any registered dynamic type."),
    describe("physics", "Physics",
             " Backing physics \"world\". It is responsible for the physics simulation."),
    describe("physics2d", "Physics 2 D",
             " Backing 2D physics \"world\". It is responsible for the 2D physics simulation."),
    describe("lightmap", "Lightmap", " Current lightmap."),
    describe("instance_id_map", "Instance Id Map", "", true),
}};

// `Value` is deduced as const when called from `fields_ref`. Removing the const lets both kinds of
// access use the same vtable of the plain type.
template <class Field, class Graph, class Value>
Field field_of(usize index, Value& value) {
  using V = std::remove_const_t<Value>;
  // The branch not taken is not instantiated, so no mutable value is ever formed from a const
  // member.
  if constexpr (std::is_same_v<Field, FieldRef>) {
    return FieldRef{&kGraphFields[index], FieldValueRef(&value, &reflect_vtable<V>)};
  } else {
    return FieldMut{&kGraphFields[index], FieldValueMut(&value, &reflect_vtable<V>)};
  }
}

}  // namespace graph_query_cpp

using namespace graph_query_cpp;

glm::mat4 Graph::local_transform_no_scale(Handle<Node> handle) const {
  return no_scale_matrix(pool_.borrow(handle).base().local_transform());
}

// Built from the local transforms on each call, not from the stored global one, so it doesn't
// depend on an update having run.
glm::mat4 Graph::global_transform_no_scale(Handle<Node> handle) const {
  const std::vector<const Node*> chain =
      chain_to_root(handle, [&](Handle<Node> h) -> const Node& { return pool_.borrow(h); });
  glm::mat4 result(1.0f);
  // Root first: for root R, parent P and node N the result is R * P * N. Scale is dropped at each
  // level before multiplying, so an ancestor's scale doesn't stretch offsets either: under a
  // parent scaled by 2, a child at x = 1 stays 1 away, not 2.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) result = result * no_scale_matrix((*it)->base().local_transform());
  return result;
}

glm::quat Graph::global_rotation(Handle<Node> handle) const {
  // With every scale removed the upper-left block is a rotation already.
  return glm::normalize(glm::quat_cast(glm::mat3(global_transform_no_scale(handle))));
}

glm::mat4 Graph::isometric_local_transform(const NodePool& nodes, Handle<Node> handle) {
  return isometric_matrix(live_or_stop(nodes, handle).base().local_transform());
}

// The same root-first product as `global_transform_no_scale`, but from the isometric matrices, and
// a dead handle anywhere on the way up panics through `live_or_stop`.
glm::mat4 Graph::isometric_global_transform(const NodePool& nodes, Handle<Node> handle) {
  const std::vector<const Node*> chain =
      chain_to_root(handle, [&](Handle<Node> h) -> const Node& { return live_or_stop(nodes, h); });
  glm::mat4 result(1.0f);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) result = result * isometric_matrix((*it)->base().local_transform());
  return result;
}

// ---- Texts ---------------------------------------------------------------------------------

void Graph::recursive_summary(usize depth, Handle<Node> handle, std::string& text) const {
  struct Entry {
    usize depth;
    Handle<Node> handle;
  };
  // An explicit stack replaces recursion, so the depth of the hierarchy doesn't use up the call
  // stack.
  std::vector<Entry> stack{{depth, handle}};
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    text.append(2 * entry.depth, ' ');
    auto node = pool_.try_borrow(entry.handle);
    // A dead handle still gets its own line at its depth, and the walk goes on with the remaining
    // entries.
    if (!node) {
      text += fmt::format("{}: Failed to get\n", entry.handle);
      continue;
    }
    text += (**node)->summary();
    text += '\n';
    for (const ScriptRecord& record : (*node)->base().scripts()) {
      if (!record.script) continue;
      // Scripts are indented like the node's children, one level deeper: for a node at depth 1
      // that is 4 spaces.
      text.append(2 * (entry.depth + 1), ' ');
      text += "+ Script: ";
      if (record.script->initialized) text += "init ";
      if (record.script->started) text += "start ";
      text += record.script->debug();
      text += '\n';
    }
    const std::span<const Handle<Node>> children = (*node)->children();
    // Pushed in reverse so that the first child is popped first: for children A and B, A and its
    // whole subtree are printed before B.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({entry.depth + 1, *it});
  }
}

std::string GraphPerformanceStatistics::debug(bool alternate) const {
  const std::array<debug_text::Field, 5> fields{{
      {"hierarchical_properties_time", duration_text(hierarchical_properties_time)},
      {"sync_time", duration_text(sync_time)},
      {"physics", physics.debug(alternate)},
      {"physics2d", physics2d.debug(alternate)},
      {"sound_update_time", duration_text(sound_update_time)},
  }};
  return debug_text::struct_text("GraphPerformanceStatistics", fields, alternate);
}

std::string Graph::debug(bool alternate) const {
  const std::array<debug_text::Field, 7> fields{{
      {"physics", "PhysicsWorld"},
      {"physics2d", "PhysicsWorld"},
      {"sound_context", sound_context.debug(alternate)},
      {"performance_statistics", performance_statistics.debug(alternate)},
      {"event_broadcaster", event_broadcaster.debug(alternate)},
      {"lightmap", ReflectRef::of(lightmap).debug(alternate)},
      {"instance_id_map", ReflectRef::of(instance_id_map_).debug(alternate)},
  }};
  std::string text = debug_text::struct_text("Graph", fields, alternate);
  text += '\n';
  // The struct text has no line for the nodes; their tree follows it, starting at the root with no
  // indent.
  recursive_summary(0, root_, text);
  return text;
}

// ---- Reflection -------------------------------------------------------------------------------

void Reflector<Graph>::fields_ref(const Graph& graph, FieldsRefCallback f) {
  const std::array<FieldRef, 6> fields{
      field_of<FieldRef, Graph>(0, graph.pool_),   field_of<FieldRef, Graph>(1, graph.user_data),
      field_of<FieldRef, Graph>(2, graph.physics), field_of<FieldRef, Graph>(3, graph.physics2d),
      field_of<FieldRef, Graph>(4, graph.lightmap), field_of<FieldRef, Graph>(5, graph.instance_id_map_),
  };
  // The array lives only for this call, so the callback must not keep a view of it.
  f(fields);
}

// `read_only` is just a mark in the descriptor: the instance id map is handed out as a mutable
// value like the others, and honouring the mark is up to the callback.
void Reflector<Graph>::fields_mut(Graph& graph, FieldsMutCallback f) {
  std::array<FieldMut, 6> fields{
      field_of<FieldMut, Graph>(0, graph.pool_),   field_of<FieldMut, Graph>(1, graph.user_data),
      field_of<FieldMut, Graph>(2, graph.physics), field_of<FieldMut, Graph>(3, graph.physics2d),
      field_of<FieldMut, Graph>(4, graph.lightmap), field_of<FieldMut, Graph>(5, graph.instance_id_map_),
  };
  f(fields);
}

std::optional<ReflectBox> Reflector<Graph>::try_clone_box(const Graph& graph) {
  return ReflectBox(std::make_unique<Graph>(graph.clone()));
}

}  // namespace torvu
