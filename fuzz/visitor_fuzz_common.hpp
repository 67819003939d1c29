#pragma once

// What both reader fuzzers do with a tree that loaded: every visit over it must fail cleanly or
// succeed, and the binary form of any loaded tree must load again.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_path.hpp"
#include "torvu-core/visitor/visit_shared.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace varlen_fuzz {

using namespace torvu;

// Normalised zero quaternions warn once per field; millions of inputs would drown the output.
inline void quiet_log() { Log::set_level_enabled(LogLevel::Warning, false); }

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

struct Probe {
  u32 number = 0;
  std::string text;
  std::vector<std::string> list;
  std::vector<Probe> children;
  std::optional<f32> maybe;
  std::map<std::string, f32> map;
  std::array<u8, 2> pair{};
  std::filesystem::path path;
  std::shared_ptr<Locked<u32>> shared;

  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    // Each member is tried on its own so that one failure does not hide the others.
    (void)torvu::visit("Number", number, visitor);
    (void)torvu::visit("Text", text, visitor);
    (void)torvu::visit("List", list, visitor);
    (void)torvu::visit("Maybe", maybe, visitor);
    (void)torvu::visit("Map", map, visitor);
    (void)torvu::visit("Pair", pair, visitor);
    (void)torvu::visit("Path", path, visitor);
    (void)torvu::visit("Shared", shared, visitor);
    if (visitor.node_count() < 10000) (void)torvu::visit("Children", children, visitor);
    return {};
  }
};

inline void exercise(Visitor& visitor) {
  // Visits by the names of whatever the root holds.
  const VisitorNode& root = visitor.node(visitor.root_node_handle());
  std::vector<std::string> names;
  for (auto child : root.children) names.push_back(visitor.node(child).name.str());
  for (const auto& field : root.fields) names.push_back(field.name.str());
  for (const auto& name : names) {
    Probe probe;
    (void)torvu::visit(name, probe, visitor);
    if (visitor.current_node_handle() != visitor.root_node_handle()) fail("a visit did not leave its regions");
  }

  // A text with a backslash before "n" or at its end has no text form: the save says so.
  (void)visitor.try_save_ascii_to_string();
  auto binary = visitor.save_binary_to_vec();
  if (!binary) fail("a loaded tree could not be saved");
  auto again = Visitor::load_from_memory(std::span<const u8>(*binary));
  if (!again) fail("the binary form of a loaded tree did not load");
  if (again->node_count() != visitor.node_count()) fail("the reloaded tree has another size");
}

}  // namespace varlen_fuzz
