/*
 * Measures saving and loading a list of scene-like records through the visitor, in binary and in
 * text form. One `visit` method per record describes its fields for both directions, and the
 * visitor passed in decides whether they are written or read. The save runs time building the tree
 * as well as turning it into output. The load runs prepare their input once, then time parsing it
 * and filling a new vector. Throughput is counted in bytes of the serialized form, so binary and
 * text rates refer to different sizes.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace {

using namespace torvu;

// A scene-like record: about 250 of them make a tree of some 3000 fields.
struct BenchNode {
  std::string name = "Node";
  glm::vec3 position{1.5f, -2.0f, 3.25f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f, 1.0f, 1.0f};
  u32 flags = 7;
  f32 weight = 0.125f;
  bool visible = true;
  std::vector<u32> children = {1, 2, 3};

  // The region is held in a local until the function returns, so it outlives the last field's
  // visit. If it can't be entered, its error is returned and no field is touched.
  VisitResult visit(std::string_view region_name, Visitor& visitor) {
    auto region = visitor.enter_region(region_name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
    TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
    TORVU_VISIT_TRY(torvu::visit("Rotation", rotation, visitor));
    TORVU_VISIT_TRY(torvu::visit("Scale", scale, visitor));
    TORVU_VISIT_TRY(torvu::visit("Flags", flags, visitor));
    TORVU_VISIT_TRY(torvu::visit("Weight", weight, visitor));
    TORVU_VISIT_TRY(torvu::visit("Visible", visible, visitor));
    return torvu::visit("Children", children, visitor);
  }
};

// The records differ only in name, "Node0" to "Node249" for a count of 250; the other fields keep
// their defaults.
std::vector<BenchNode> make_nodes(usize count) {
  std::vector<BenchNode> nodes(count);
  for (usize i = 0; i < count; ++i) nodes[i].name = "Node" + std::to_string(i);
  return nodes;
}

// Takes the nodes by mutable reference because the same `visit` also serves reading. A failure
// aborts, so no run can measure a partial tree.
Visitor write_tree(std::vector<BenchNode>& nodes) {
  Visitor visitor;
  if (!torvu::visit("Nodes", nodes, visitor)) std::abort();
  return visitor;
}

void BM_VisitorSaveBinary(benchmark::State& state) {
  auto nodes = make_nodes(static_cast<usize>(state.range(0)));
  usize bytes = 0;
  for (auto _ : state) {
    Visitor visitor = write_tree(nodes);
    auto out = visitor.save_binary_to_vec();
    // The nodes don't change between iterations, so the last size stands for all of them in the
    // total below.
    bytes = out->size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * bytes));
}
BENCHMARK(BM_VisitorSaveBinary)->Arg(250);

void BM_VisitorLoadBinary(benchmark::State& state) {
  auto nodes = make_nodes(static_cast<usize>(state.range(0)));
  const auto bytes = write_tree(nodes).save_binary_to_vec().value();
  for (auto _ : state) {
    auto visitor = Visitor::load_from_memory(std::span<const u8>(bytes));
    // A new vector each time makes creating the records part of the measured load.
    std::vector<BenchNode> read;
    if (!visitor || !torvu::visit("Nodes", read, *visitor)) std::abort();
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_VisitorLoadBinary)->Arg(250);

void BM_VisitorSaveText(benchmark::State& state) {
  auto nodes = make_nodes(static_cast<usize>(state.range(0)));
  usize bytes = 0;
  for (auto _ : state) {
    Visitor visitor = write_tree(nodes);
    std::string text = visitor.save_ascii_to_string();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * bytes));
}
BENCHMARK(BM_VisitorSaveText)->Arg(250);

void BM_VisitorLoadText(benchmark::State& state) {
  auto nodes = make_nodes(static_cast<usize>(state.range(0)));
  const std::string text = write_tree(nodes).save_ascii_to_string();
  for (auto _ : state) {
    // The string view selects text input, where the binary run passes a span of bytes.
    auto visitor = Visitor::load_from_memory(std::string_view(text));
    std::vector<BenchNode> read;
    if (!visitor || !torvu::visit("Nodes", read, *visitor)) std::abort();
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * text.size()));
}
BENCHMARK(BM_VisitorLoadText)->Arg(250);

}  // namespace
