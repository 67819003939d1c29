#pragma once

// The node hierarchy of a glTF document: children lists that must form a forest. Checked
// without recursion, so that a long chain of nodes cannot exhaust the stack.
#include <expected>
#include <optional>
#include <vector>

#include "torvu-impl/import/gltf/document.hpp"

namespace torvu::gltf {

// Refuses (with a `Graph` error) a node listed as a child twice or by two parents, a node
// that is its own ancestor, a node more than `kMaxNodeDepth` levels below its root, and a
// scene that lists a node that has a parent. Child indices must already be in range.
std::expected<void, DocumentError> check_node_hierarchy(const Document& document);

// The parent of every node, in node order; none for roots. For a checked document.
std::vector<std::optional<usize>> node_parents(const Document& document);

// Every node after its parent: roots in node order, each followed by its subtree in
// pre-order. For a checked document.
std::vector<usize> nodes_parents_first(const Document& document);

}  // namespace torvu::gltf
