#pragma once

// Unique node names for models found by name: instances find their prefab nodes by name, so
// nodes that share one are told apart by how deep they nest in each other, then by the name of
// the nearest ancestors that differ. Names that stay equal are reported.
#include <filesystem>
#include <string>

#include "torvu-impl/scene/graph.hpp"

namespace torvu::gltf {

struct NodeName {
  std::string name;
  Handle<torvu::Node> node;
};

// Renames nodes of `graph` in place: a node below k nodes of its own name gets "+k"; nodes that
// still share a name get "+" and the name of their ancestor at the first level where all of
// theirs differ. Every node whose name repeats an earlier one (in pool order) afterwards is
// logged as an error naming `resource_path`.
void resolve_name_conflicts(const std::filesystem::path& resource_path, Graph& graph);

}  // namespace torvu::gltf
