/*
 * Gives nodes that share a name distinct names, and logs the duplicates that remain. Nodes are
 * first grouped by name; in a group of two or more, a node nested under members of its own group
 * gets its nesting depth as a suffix, and those still equal get the name of an ancestor. New names
 * are gathered in a list and written to the graph when the whole group is done. Groups are handled
 * in the order their names first appear in the pool, so a later group may already see renamed
 * ancestors.
 */
#include "torvu-impl/import/gltf/node_names.hpp"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/log.hpp"

namespace torvu::gltf {

namespace node_names_cpp {

using NodeHandle = Handle<torvu::Node>;

// A handle that resolves to no node gives NONE, just as a node without a parent does, so upward
// walks end in both cases.
NodeHandle parent_of(const Graph& graph, NodeHandle handle) {
  auto node = graph.try_get_node(handle);
  return node ? (*node)->parent() : NodeHandle::NONE;
}

// How many consecutive ancestors of `handle`, from its parent up, are in `members`.
usize nesting_depth(const Graph& graph, NodeHandle handle, const std::unordered_set<NodeHandle>& members) {
  usize depth = 0;
  NodeHandle at = parent_of(graph, handle);
  // Bounded by the group: a chain of members cannot be longer than the group.
  while (at.is_some() && members.contains(at) && depth < members.size()) {
    ++depth;
    at = parent_of(graph, at);
  }
  return depth;
}

// Tells apart members that share an extended name by their ancestors' names, level by level.
void add_ancestor_suffix(const Graph& graph, std::vector<NodeName>& names, const std::vector<usize>& subgroup) {
  // Starts as the members themselves and moves up one parent per level, in step with `subgroup`.
  std::vector<NodeHandle> ancestors;
  ancestors.reserve(subgroup.size());
  for (usize member : subgroup) ancestors.push_back(names[member].node);
  // A chain of ancestors cannot be longer than the pool holds nodes.
  const usize levels = graph.pool().record_count();
  for (usize level = 1; level <= levels; ++level) {
    // The views point into names held by the graph, which stay unchanged until resolve_group
    // writes the new ones.
    std::unordered_set<std::string_view> seen;
    for (NodeHandle& ancestor : ancestors) {
      ancestor = parent_of(graph, ancestor);
      // One chain has run out, so no further level can cover the whole subgroup; the names stay
      // equal and the final pass logs them.
      if (ancestor.is_none()) return;
      seen.insert(graph.node(ancestor).name());
    }
    // The level must separate the whole subgroup. Two "Hand" nodes under parents both named "Arm"
    // go on to the grandparents "L" and "R" and become "Hand+L" and "Hand+R".
    if (seen.size() != ancestors.size()) continue;
    for (usize i = 0; i < subgroup.size(); ++i) {
      std::string& name = names[subgroup[i]].name;
      name += '+';
      name += graph.node(ancestors[i]).name();
    }
    return;
  }
}

void resolve_group(Graph& graph, const std::vector<NodeHandle>& group) {
  const std::unordered_set<NodeHandle> members(group.begin(), group.end());
  std::vector<NodeName> names;
  names.reserve(group.size());
  for (NodeHandle handle : group) {
    std::string name(graph.node(handle).name());
    // With "Arm" as the parent of another "Arm", the outer keeps its name and the inner becomes
    // "Arm+1".
    if (const usize depth = nesting_depth(graph, handle, members); depth >= 1) name += fmt::format("+{}", depth);
    names.push_back(NodeName{std::move(name), handle});
  }

  // Maps an extended name to its position in `subgroups`; the vector keeps the order of first
  // appearance, which the map would not.
  std::unordered_map<std::string, usize> subgroup_of;
  std::vector<std::vector<usize>> subgroups;
  for (usize i = 0; i < names.size(); ++i) {
    const auto [it, added] = subgroup_of.try_emplace(names[i].name, subgroups.size());
    if (added) subgroups.emplace_back();
    subgroups[it->second].push_back(i);
  }
  for (const std::vector<usize>& subgroup : subgroups) {
    if (subgroup.size() >= 2) add_ancestor_suffix(graph, names, subgroup);
  }

  for (const NodeName& name : names) graph.node_mut(name.node).base_mut().set_name(name.name);
}

}  // namespace node_names_cpp

void resolve_name_conflicts(const std::filesystem::path& resource_path, Graph& graph) {
  using namespace node_names_cpp;
  std::unordered_map<std::string, usize> group_of;
  std::vector<std::vector<NodeHandle>> groups;
  for (const auto& [handle, node] : graph.pool().iter_with_handles()) {
    const auto [it, added] = group_of.try_emplace(std::string(node.name()), groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(handle);
  }
  for (const std::vector<NodeHandle>& group : groups) {
    if (group.size() >= 2) resolve_group(graph, group);
  }

  std::unordered_set<std::string> seen;
  // Runs over the whole pool again, since a new name can also match that of a node outside its
  // group.
  for (const torvu::Node& node : graph.pool()) {
    if (seen.insert(std::string(node.name())).second) continue;
    Log::err(fmt::format("A node with existing name {} was found during the load of {} resource! Do **NOT IGNORE** "
                         "this message, please fix names in your model, otherwise engine won't be able to correctly "
                         "restore data from your resource!",
                         node.name(), resource_path.string()));
  }
}

}  // namespace torvu::gltf
