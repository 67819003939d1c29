/*
 * Turns what scene tests need to look at into plain vectors: log messages, node messages and node
 * names are pulled out of listeners, receivers and graphs so that a test can compare them at once.
 * Linker and CounterScript each carry a fixed type UUID, and make_context registers a constructor
 * under it, next to the one for Pivot. A reader with that context on its blackboard can rebuild
 * both from saved data. The add functions put named nodes into a graph and link them below a
 * parent if one is given.
 */
#pragma once

// Shared by the scene graph tests: log capture, a node type that holds handles, a script type,
// and the serialization context that knows them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "torvu-core/log.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visitor_file.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/serialization_context.hpp"

namespace torvu::scene_testing {

// What `writer` holds, written to a binary file in the temporary folder and read back from it.
inline std::vector<u8> through_binary_file(const Visitor& writer, std::string_view stem) {
  // The process id keeps test processes that run side by side apart. Within one process the stem
  // alone tells files apart, so two overlapping calls must not share one.
  const auto path = std::filesystem::temp_directory_path() /
                    (std::string(stem) + "_" + std::to_string(::getpid()) + ".bin");
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return bytes.
  EXPECT_TRUE(save_binary_to_file(writer, path));
  std::ifstream in(path, std::ios::binary);
  std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// Equality covers level and text, so a whole vector of these can be compared with the expected
// list.
struct Logged {
  LogLevel level;
  std::string text;  // without the final line feed
  friend bool operator==(const Logged&, const Logged&) = default;
};

// Empties the receiver without waiting. A second call returns only what was logged in between.
inline std::vector<Logged> drain(LogReceiver& log) {
  std::vector<Logged> out;
  while (auto message = log.try_recv()) {
    std::string text = message->text;
    // Strips one line feed at most: "a\n\n" becomes "a\n". The empty check comes first because
    // back() on an empty string is undefined.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    out.push_back({message->level, std::move(text)});
  }
  return out;
}

inline std::vector<std::string> texts_at(const std::vector<Logged>& logged, LogLevel level) {
  std::vector<std::string> out;
  for (const Logged& l : logged)
    if (l.level == level) out.push_back(l.text);
  return out;
}

// Everything logged while `f` runs.
inline std::vector<Logged> logged_during(const std::function<void()>& f) {
  // The listener has to exist before `f` runs, and it is drained once, after `f` returns.
  auto log = Log::add_listener();
  f();
  return drain(*log);
}

// A node type that refers to other nodes: directly, through a property that follows its prefab
// and through a list. Updating it counts calls; it can be told to die.
class Linker final : public NodeOf<Linker> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("7f1a34de-90c5-4a7b-9d0e-5a1c2b3d4e5f");

  Base base;
  Handle<Node> target;
  InheritableVariable<Handle<Node>> inherited_target;
  std::vector<Handle<Node>> targets;
  // The counters and `alive` are neither visited nor reflected, so a Linker read into a fresh
  // object starts with zero counts and alive.
  u32 updates = 0;
  u32 local_changes = 0;
  u32 global_changes = 0;
  u32 syncs = 0;
  bool alive = true;

  Linker() = default;
  explicit Linker(Base b) : base(std::move(b)) {}

  // Serves reading and writing alike, so the region names are part of the saved form. The first
  // failure ends the visit and leaves the later fields as they were.
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(base.visit("Base", visitor));
    // The qualified name is needed: inside the class a bare `visit` finds the member function,
    // which hides the free one.
    TORVU_VISIT_TRY(torvu::visit("Target", target, visitor));
    TORVU_VISIT_TRY(torvu::visit("InheritedTarget", inherited_target, visitor));
    return torvu::visit("Targets", targets, visitor);
  }
  bool is_alive() const override { return alive; }
  void update(NodeUpdateContext&) override { ++updates; }
  void on_local_transform_changed(NativeSyncContext&) override { ++local_changes; }
  void on_global_transform_changed(const glm::mat4&, NativeSyncContext&) override { ++global_changes; }
  void sync_native(Handle<Node>, NativeSyncContext&) override { ++syncs; }

  TORVU_REFLECT(Linker, "torvu_impl::scene::test::Linker", "torvu-impl-tests", reflect_derived<Node>(),
                TORVU_FIELD(base), TORVU_FIELD(target), TORVU_FIELD(inherited_target), TORVU_FIELD(targets))
};

// A script that remembers one number.
class CounterScript final : public ScriptTrait {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("3c9d8e7f-1a2b-4c3d-8e9f-0a1b2c3d4e5f");
  u32 count = 0;

  Uuid script_type_uuid() const override { return kTypeUuid; }
  // Goes through the copy constructor, so the clone starts with the same count and then changes on
  // its own.
  std::unique_ptr<ScriptTrait> clone_script() const override {
    return std::make_unique<CounterScript>(*this);
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Count", count, visitor);
  }
  std::string debug(bool) const override { return "CounterScript(" + std::to_string(count) + ")"; }
};

inline Script counter_script(u32 count = 0) {
  auto script = std::make_unique<CounterScript>();
  script->count = count;
  return Script(std::move(script));
}

inline std::shared_ptr<SerializationContext> make_context() {
  auto context = std::make_shared<SerializationContext>();
  context->node_constructors.add<Pivot>();
  context->node_constructors.add_entry(Linker::kTypeUuid,
                                       [] { return GraphNodeConstructor<Node, Graph>::of<Linker>(); });
  // Builds a script with count 0; the visit that follows then reads the saved number into it.
  context->script_constructors.add(CounterScript::kTypeUuid, [] { return counter_script(); });
  return context;
}

inline Handle<Node> add_pivot(Graph& graph, std::string_view name, Handle<Node> parent = {}) {
  const Handle<Node> handle = PivotBuilder(BaseBuilder().with_name(name)).build(graph);
  // A default handle is none, so a node added without a parent gets no link call. A failed link is
  // recorded, and the handle is still returned.
  if (parent.is_some()) {
    EXPECT_TRUE(graph.link_nodes(handle, parent));
  }
  return handle;
}

inline Handle<Node> add_linker(Graph& graph, std::string_view name, Handle<Node> parent = {}) {
  const Handle<Node> handle = graph.add_node(Node(Linker(BaseBuilder().with_name(name).build_base())));
  if (parent.is_some()) {
    EXPECT_TRUE(graph.link_nodes(handle, parent));
  }
  return handle;
}

inline std::vector<NodeMessage> drain_messages(Receiver<NodeMessage>& receiver) {
  std::vector<NodeMessage> out;
  while (auto message = receiver.try_recv()) out.push_back(*message);
  return out;
}

// Keeps the order of the handles and any duplicates, so a test can check a traversal order by
// name. The handles must belong to `graph`.
inline std::vector<std::string> names_of(const Graph& graph, std::span<const Handle<Node>> handles) {
  std::vector<std::string> out;
  for (const Handle<Node> h : handles) out.emplace_back(graph.node(h).name());
  return out;
}

// Warnings logged while `f` runs.
inline std::vector<std::string> warnings_during(const std::function<void()>& f) {
  // Unlike drain, this keeps each text as it was logged, with any final line feed, so expected
  // strings must include it.
  auto receiver = Log::add_listener();
  f();
  std::vector<std::string> out;
  while (auto message = receiver->try_recv())
    if (message->level == LogLevel::Warning) out.push_back(message->text);
  return out;
}

}  // namespace torvu::scene_testing
