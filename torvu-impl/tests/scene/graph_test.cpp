/*
 * Exercises the scene graph from structure through copying to the per-step update. Most update
 * cases use Linker nodes, whose counters record how often the sync, update and transform hooks
 * ran. The cases usually run one update to consume the messages sent while building the tree,
 * reset the counters they need, change or message some nodes, update again and compare. An update
 * first syncs nodes and works through the messages, then updates nodes and removes the dead, and
 * several expected counts depend on that order.
 */
#include "torvu-impl/scene/graph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "scene/scene_test_support.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::graph_test {
namespace {

using namespace scene_testing;

// Records the events of one graph.
struct EventLog {
  // Events queue up here from construction on, so a log made after the tree is built holds nothing
  // of the building.
  Receiver<GraphEvent<Node>> receiver;
  explicit EventLog(Graph& graph) : receiver(subscribe(graph)) {}
  static Receiver<GraphEvent<Node>> subscribe(Graph& graph) {
    auto [sender, receiver] = make_channel<GraphEvent<Node>>();
    // The broadcaster takes over the sending end, and the receiving end goes to the caller. One
    // channel serves one log, so two logs do not take events from each other.
    graph.event_broadcaster.subscribe(std::move(sender));
    return std::move(receiver);
  }
  // Empties the queue without waiting, oldest event first. A second call returns only what was
  // sent since the first.
  std::vector<GraphEvent<Node>> take() {
    std::vector<GraphEvent<Node>> out;
    while (auto e = receiver.try_recv()) out.push_back(*e);
    return out;
  }
};

std::vector<Handle<Node>> children_of(const Graph& graph, Handle<Node> handle) {
  // Copied into a vector, since the span looks into the node's own child list and would not
  // survive changes to it.
  const auto span = graph.node(handle).children();
  return {span.begin(), span.end()};
}

// Dereferences without a check: the handle must name a live node that is a Linker at this moment.
// The reference must not be kept across anything that can move, replace or remove the node.
Linker& linker(Graph& graph, Handle<Node> handle) { return *graph.try_get_as_mut<Linker>(handle); }

// ---- Structural operations ----------------------------------------------------------------------

TEST(GraphStructure, TheFirstNodeBecomesTheRootAndLaterOnesHangBelowIt) {
  Graph graph;
  EventLog events(graph);
  const Handle<Node> root = add_pivot(graph, "Root");
  EXPECT_EQ(graph.root(), root);
  EXPECT_TRUE(graph.node(root).parent().is_none());
  const Handle<Node> a = add_pivot(graph, "A");
  EXPECT_EQ(graph.node(a).parent(), root);
  EXPECT_EQ(children_of(graph, root), (std::vector<Handle<Node>>{a}));
  // Linking A under the root adds no event of its own: two additions give exactly two events, in
  // the order of the calls.
  EXPECT_EQ(events.take(), (std::vector{GraphEvent<Node>::node_added(root), GraphEvent<Node>::node_added(a)}));
  EXPECT_EQ(graph.find_by_instance_id(graph.node(a).base().instance_id()), a);
}

TEST(GraphStructure, AddingANodeAdoptsTheChildrenItLists) {
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> x = add_pivot(graph, "X");
  const Handle<Node> y = add_pivot(graph, "Y");
  // X and Y were the root's children until now. They are listed as Y, X, the reverse of their
  // creation, to show that the order comes from the builder and not from the handles.
  const Handle<Node> parent = graph.add_node(Node(Pivot(BaseBuilder().with_children({y, x}).build_base())));
  EXPECT_EQ(children_of(graph, root), (std::vector<Handle<Node>>{parent}));
  EXPECT_EQ(children_of(graph, parent), (std::vector<Handle<Node>>{y, x}));
  EXPECT_EQ(graph.node(x).parent(), parent);
}

// The walk behaves like a stack: a node is removed, its children are pushed, and the last one
// pushed comes off next. From Node that gives B with B1 and then A with A1, as the event log
// shows.
TEST(GraphStructure, RemovalGoesDownThePreOrderWithTheLastChildFirst) {
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> node = add_pivot(graph, "Node", root);
  const Handle<Node> a = add_pivot(graph, "A", node);
  const Handle<Node> a1 = add_pivot(graph, "A1", a);
  const Handle<Node> b = add_pivot(graph, "B", node);
  const Handle<Node> b1 = add_pivot(graph, "B1", b);
  // The id is read while the node still exists, to prove afterwards that the lookup by id forgets
  // removed descendants too and not just the node passed to remove_node.
  const SceneNodeId id = graph.node(a1).base().instance_id();
  EventLog events(graph);
  graph.remove_node(node);
  std::vector<Handle<Node>> removed;
  for (const GraphEvent<Node>& e : events.take()) removed.push_back(e.node);
  EXPECT_EQ(removed, (std::vector<Handle<Node>>{node, b, b1, a, a1}));
  EXPECT_TRUE(children_of(graph, root).empty());
  EXPECT_EQ(graph.node_count(), 1u);
  EXPECT_TRUE(graph.find_by_instance_id(id).is_none());
}

TEST(GraphStructure, LinkingMovesToTheEndAndReportsTheTransform) {
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> a = add_linker(graph, "A");
  const Handle<Node> b = add_pivot(graph, "B");
  // Consumes the messages sent while the nodes were added, so that after the reset below the
  // counter shows just the effect of the new link.
  graph.update({1, 1}, 0.0f, {});
  linker(graph, a).local_changes = 0;
  // A is already a child of the root. Linking it again turns the order A, B into B, A and still
  // sends a transform message, which the next update delivers as one local change.
  ASSERT_TRUE(graph.link_nodes(a, root));
  EXPECT_EQ(children_of(graph, root), (std::vector<Handle<Node>>{b, a}));
  EXPECT_EQ(graph.node(a).parent(), root);
  graph.update({1, 1}, 0.0f, {});
  EXPECT_EQ(linker(graph, a).local_changes, 1u);
}

TEST(GraphStructure, ALinkUnderItselfOrADescendantIsRefused) {
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> a = add_pivot(graph, "A");
  const Handle<Node> a1 = add_pivot(graph, "A1", a);
  const Handle<Node> a11 = add_pivot(graph, "A11", a1);
  // The three pairs are a node under itself, under its grandchild, and the root under a node two
  // levels down. The last one matters because the root has no parent that a check could start
  // from.
  for (const auto& [child, parent] : {std::pair{a, a}, std::pair{a, a11}, std::pair{root, a1}}) {
    const LinkResult result = graph.link_nodes(child, parent);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), (LinkError{child, parent}));
  }
  // The text gives index and generation: A was added second and A11 fourth, so they are 1:1 and
  // 3:1, counting from zero.
  EXPECT_EQ(graph.link_nodes(a, a11).error().to_string(),
            "Unable to link node 1:1 under node 3:1: the node would become its own ancestor!");
  // Nothing moved.
  EXPECT_EQ(graph.node(a).parent(), root);
  EXPECT_EQ(children_of(graph, a), (std::vector<Handle<Node>>{a1}));
  EXPECT_TRUE(graph.node(root).parent().is_none());

  // A new node that lists the root as its child cannot take it.
  const auto logged = logged_during(
      [&] { graph.add_node(Node(Pivot(BaseBuilder().with_name("Thief").with_children({root}).build_base()))); });
  // Adoption has no result to return, so the refusal shows up as one logged error, and the root
  // keeps its place.
  EXPECT_EQ(texts_at(logged, LogLevel::Error).size(), 1u);
  EXPECT_TRUE(graph.node(root).parent().is_none());
}

TEST(GraphStructure, IsolatingDetachesButKeepsTheNode) {
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> a = add_pivot(graph, "A");
  const Handle<Node> b = add_pivot(graph, "B");
  // The node loses its parent and its place in the root's child list but stays in the pool, so its
  // handle remains valid.
  graph.isolate_node(a);
  EXPECT_TRUE(graph.node(a).parent().is_none());
  EXPECT_EQ(children_of(graph, root), (std::vector<Handle<Node>>{b}));
  EXPECT_TRUE(graph.is_valid_handle(a));
}

TEST(GraphStructure, DeadHandlesAreBrokenInvariants) {
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  // The pool holds a single record, so index 7 has never been in use.
  const Handle<Node> dead(7, 1);
  EXPECT_PANIC((void)graph.link_nodes(dead, root), "The handle must be valid!");
  EXPECT_PANIC((void)graph.link_nodes(root, dead), "The handle must be valid!");
  EXPECT_PANIC(graph.remove_node(dead), "The handle must be valid!");
  EXPECT_PANIC(graph.isolate_node(dead), "The handle must be valid!");
  // This handle is alive, and that is what is wrong here: a node can be placed at a given handle
  // only where no node stands.
  EXPECT_PANIC(graph.add_node_at_handle(Node(Pivot()), root), "The handle must be valid!");
}

TEST(GraphStructure, ScriptsOfANewNodeAreAnnouncedForInitialisation) {
  Graph graph;
  const Handle<Node> handle =
      graph.add_node(Node(Pivot(BaseBuilder().with_script(counter_script()).with_script(counter_script()).build_base())));
  std::vector<usize> slots;
  while (auto message = graph.script_message_receiver().try_recv()) {
    // The message carries the script's slot, not the script. The get also asserts the kind, since
    // std::get throws when the variant holds another alternative.
    slots.push_back(std::get<NodeScriptMessage::InitScript>(message->value).index);
    EXPECT_EQ(std::get<NodeScriptMessage::InitScript>(message->value).node, handle);
  }
  EXPECT_EQ(slots, (std::vector<usize>{0, 1}));
}

// ---- Copies and remapping -------------------------------------------------------------------

TEST(GraphCopy, CopiesKeepTheChildOrderAndTakeFreshHandlesInPreOrder) {
  Graph source;
  const Handle<Node> root = add_pivot(source, "Root");
  const Handle<Node> top = add_pivot(source, "Top", root);
  const Handle<Node> a = add_pivot(source, "A", top);
  add_pivot(source, "A1", a);
  add_pivot(source, "B", top);
  add_pivot(source, "C", top);

  Graph destination;
  // Occupies slot 0, so the copies start at 1: Top 1, A 2, A1 3, B 4, C 5. It also becomes the
  // parent of a copy that comes without one.
  const Handle<Node> destination_root = add_pivot(destination, "Other");
  NodeHandleMap<Node> map;
  const Handle<Node> copy = source.copy_node(top, destination, map);
  EXPECT_EQ(map.size(), 5u);
  EXPECT_EQ(copy, Handle<Node>(1, 1));
  EXPECT_EQ(destination.node(copy).parent(), destination_root);
  EXPECT_EQ(names_of(destination, destination.node(copy).children()), (std::vector<std::string>{"A", "B", "C"}));
  // A is copied with its child before B: A1 gets the handle after A's.
  EXPECT_EQ(destination.node(Handle<Node>(3, 1)).name(), "A1");
  EXPECT_EQ(*map.get(a), Handle<Node>(2, 1));

  NodeHandleMap<Node> single;
  // In the source, 3:1 is A1, which has no children. The map has one entry, and the copy hangs
  // below the destination's root although A1 had A as its parent.
  const Handle<Node> leaf = source.copy_node(Handle<Node>(3, 1), destination, single);
  EXPECT_EQ(single.size(), 1u);
  EXPECT_TRUE(destination.node(leaf).children().empty());
  EXPECT_EQ(destination.node(leaf).parent(), destination_root);
}

TEST(GraphCopy, HandlesInsideTheCopiesFollowThemAndOutsideOnesAreCleared) {
  // The targets cover three situations: a handle to a node that is copied too, a handle to one
  // that stays behind, and an empty handle.
  Graph source;
  const Handle<Node> root = add_pivot(source, "Root");
  const Handle<Node> outside = add_pivot(source, "Outside", root);
  const Handle<Node> top = add_linker(source, "Top", root);
  const Handle<Node> inner = add_pivot(source, "Inner", top);
  linker(source, top).target = inner;
  linker(source, top).targets = {inner, outside, Handle<Node>::NONE};

  Graph destination;
  add_pivot(destination, "Other");
  NodeHandleMap<Node> map;
  std::vector<Logged> logged;
  Handle<Node> copy;
  logged = logged_during([&] { copy = source.copy_node(top, destination, map); });
  const Linker& copied = linker(destination, copy);
  EXPECT_EQ(copied.target, *map.get(inner));
  EXPECT_EQ(copied.targets, (std::vector<Handle<Node>>{*map.get(inner), Handle<Node>::NONE, Handle<Node>::NONE}));
  // One warning for three targets: the inner handle was mapped and the empty one had nothing to
  // map. Outside was added second, hence 1:1, and the text names the original handle.
  EXPECT_EQ(texts_at(logged, LogLevel::Warning),
            (std::vector<std::string>{"Failed to remap handle 1:1 of node Top! The handle is set to none."}));
}

TEST(GraphCopy, InheritanceDataMakesACopyFollowItsPrefab) {
  Node node(Pivot(BaseBuilder().with_name("N").build_base()));
  // Set so that the later check proves that taking on inheritance data clears the flag: a node
  // that follows a prefab node is no longer the root of an instance by itself.
  node.base_mut().set_is_resource_instance_root(true);
  node.set_inheritance_data(Handle<Node>(4, 2), std::nullopt);
  EXPECT_EQ(node.base().original_handle_in_resource(), Handle<Node>(4, 2));
  EXPECT_FALSE(node.base().is_resource_instance_root());
  // Builder values start out as modified. If any kept that flag, the copy would hold on to its own
  // value and not follow the prefab, so the walk looks through the inheritable variables for a
  // single one still marked.
  bool any_modified = false;
  do_with_inheritable_variables(
      ReflectMut::of(node), [&](ReflectInheritableVariableMut v) { any_modified = any_modified || v.is_modified(); },
      {});
  EXPECT_FALSE(any_modified);
}

TEST(GraphClone, KeepsEveryHandleAndTheWorldSettings) {
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> a = add_linker(graph, "A", root);
  const Handle<Node> b = add_pivot(graph, "B", root);
  const Handle<Node> gone = add_pivot(graph, "Gone", root);
  graph.remove_node(gone);  // leaves a vacant record between live ones
  const Handle<Node> late = add_pivot(graph, "Late", a);
  const Handle<Node> detached = add_pivot(graph, "Detached");
  // Leaves a live node that cannot be reached from the root. The clone starts at the root, so this
  // node is not carried over, and neither is its lightmap entry.
  graph.isolate_node(detached);
  linker(graph, a).target = b;
  graph.physics.gravity = InheritableVariable<glm::vec3>(glm::vec3(0, -1, 0));
  // Stores a value without the modified mark. The clone must carry over both halves, the value
  // false and the missing mark.
  graph.physics.enabled = InheritableVariable<bool>::new_non_modified(false);
  graph.lightmap = Lightmap();
  // The second light names a slot that does not exist in this graph. It has no mapped counterpart
  // and is kept as it is, unlike the handles of copied nodes, which are set to none.
  graph.lightmap->map[b] = {LightmapEntry{std::nullopt, {a, Handle<Node>(30, 1)}}};
  graph.lightmap->map[detached] = {LightmapEntry{}};

  // The map sends each surviving handle to itself, which is what allows handles held outside the
  // graph to be used with the clone.
  const auto [copy, map] = graph.clone_with_map();
  EXPECT_EQ(copy.root(), root);
  for (const Handle<Node> h : {root, a, b, late}) {
    ASSERT_TRUE(copy.is_valid_handle(h));
    EXPECT_EQ(copy.node(h).name(), graph.node(h).name());
    EXPECT_EQ(copy.node(h).parent(), graph.node(h).parent());
    EXPECT_EQ(children_of(copy, h), children_of(graph, h));
    EXPECT_EQ(*map.get(h), h);
  }
  EXPECT_FALSE(copy.is_valid_handle(detached));
  EXPECT_EQ(copy.try_get_as<Linker>(a)->target, b);
  EXPECT_EQ(copy.physics.gravity.get(), glm::vec3(0, -1, 0));
  EXPECT_FALSE(copy.physics.enabled.get());
  EXPECT_FALSE(copy.physics.enabled.is_modified());
  ASSERT_TRUE(copy.lightmap);
  EXPECT_EQ(copy.lightmap->map.size(), 1u);
  EXPECT_EQ(copy.lightmap->map.at(b)[0].lights, (std::vector<Handle<Node>>{a, Handle<Node>(30, 1)}));
  // Subscriptions belong to the original graph; whoever wants events from the clone must subscribe
  // again.
  EXPECT_EQ(copy.event_broadcaster.subscriber_count(), 0u);
}

// ---- Per-step update --------------------------------------------------------------------------

class RecordingEngine final : public PhysicsEngine<glm::vec3> {
 public:
  // The vector belongs to the test and must outlive the graph that owns this engine. The cases
  // therefore declare it before the graph.
  explicit RecordingEngine(std::vector<f32>* steps) : steps_(steps) {}
  // Reads the optional step length without a check, so the world has to fill it in before it steps
  // the engine, even where the settings leave it empty.
  void step(const glm::vec3&, const IntegrationParameters& parameters) override { steps_->push_back(*parameters.dt); }

 private:
  std::vector<f32>* steps_;
};


// root { parent { child { grandchild } } }, all linkers, updated once so that every cache is set.
struct Chain {
  // Members are initialised in the order of declaration: the graph must come before the handles,
  // and each parent before its child, as the initialisers use them.
  Graph graph;
  Handle<Node> root = add_linker(graph, "Root");
  Handle<Node> parent = add_linker(graph, "Parent", root);
  Handle<Node> child = add_linker(graph, "Child", parent);
  Handle<Node> grandchild = add_linker(graph, "Grandchild", child);

  Chain() {
    // The first update uses up the messages sent while building. The counters are then zeroed
    // except syncs, which stays at 1, so cases that update once more expect 2.
    update();
    for (const Handle<Node> h : {root, parent, child, grandchild}) {
      linker(graph, h).global_changes = 0;
      linker(graph, h).local_changes = 0;
      linker(graph, h).updates = 0;
    }
  }
  void update(f32 dt = 0.02f, GraphUpdateSwitches switches = {}) { graph.update({1, 1}, dt, std::move(switches)); }
  Linker& at(Handle<Node> h) { return linker(graph, h); }
};

TEST(GraphUpdate, GlobalStateFollowsTheParents) {
  Chain chain;
  chain.graph.node_mut(chain.root).base_mut().local_transform_mut().set_scale({2, 2, 2});
  chain.graph.node_mut(chain.parent).base_mut().local_transform_mut().set_position({1, 0, 0});
  chain.graph.node_mut(chain.parent).base_mut().set_visibility(false);
  chain.graph.node_mut(chain.child).base_mut().set_enabled(false);
  chain.update();
  const Base& grandchild = chain.graph.node(chain.grandchild).base();
  // The parent sits at x = 1 below a root scaled by 2, so the position reaches the grandchild as x
  // = 2.
  EXPECT_EQ(glm::vec3(grandchild.global_transform()[3]), glm::vec3(2, 0, 0));
  EXPECT_FALSE(grandchild.global_visibility());
  EXPECT_FALSE(grandchild.is_globally_enabled());
  // The flags pass downwards, not up: the child being disabled turns off the grandchild but not
  // the parent, and hiding the parent leaves the root visible.
  EXPECT_TRUE(chain.graph.node(chain.parent).base().is_globally_enabled());
  EXPECT_TRUE(chain.graph.node(chain.root).base().global_visibility());
  // Disabled nodes are not updated; their sync still runs.
  EXPECT_EQ(chain.at(chain.parent).updates, 1u);
  EXPECT_EQ(chain.at(chain.child).updates, 0u);
  EXPECT_EQ(chain.at(chain.child).syncs, 2u);
}

TEST(GraphUpdate, EachSubtreeIsRecomputedOncePerPropertyWhateverTheMessages) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, NodeMessageKind>> messages;  // 0 parent, 1 child, 2 grandchild
    u32 parent_recomputed;
    u32 child_recomputed;
    u32 child_local_calls;
  };
  constexpr auto T = NodeMessageKind::TransformChanged;
  constexpr auto V = NodeMessageKind::VisibilityChanged;
  // The numbers are global recomputations of the parent, those of the child and the child's local
  // hook calls. Two messages to the child run its local hook twice but recompute its subtree once.
  // When the parent moves too, the child is reached from the parent and is not computed again by
  // itself. A visibility message does not call the local hook, hence the 0 in the fourth row.
  const Case cases[] = {
      {"twice the same node", {{1, T}, {1, T}}, 0, 1, 2},
      {"child then parent", {{1, T}, {0, T}}, 1, 1, 1},
      {"parent then child", {{0, T}, {1, T}}, 1, 1, 1},
      {"different properties", {{1, V}, {0, T}}, 1, 1, 0},
      {"grandchild then its grandparent", {{2, T}, {0, T}}, 1, 1, 0},
      {"grandparent then grandchild", {{0, T}, {2, T}}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    Chain chain;
    for (const auto& [who, kind] : c.messages) {
      const Handle<Node> h = who == 0 ? chain.parent : who == 1 ? chain.child : chain.grandchild;
      // The messages go straight to the queue without changing any transform, so the counts depend
      // on the messages alone.
      ASSERT_TRUE(chain.graph.message_sender().send(NodeMessage{h, kind}));
    }
    chain.update();
    EXPECT_EQ(chain.at(chain.parent).global_changes, c.parent_recomputed) << c.what;
    EXPECT_EQ(chain.at(chain.child).global_changes, c.child_recomputed) << c.what;
    EXPECT_EQ(chain.at(chain.grandchild).global_changes, c.child_recomputed) << c.what;
    EXPECT_EQ(chain.at(chain.child).local_changes, c.child_local_calls) << c.what;
    // A change goes down the tree, so the root stays untouched when the parent or a descendant
    // reports one.
    EXPECT_EQ(chain.at(chain.root).global_changes, 0u) << c.what;
  }
}

// Messages spread over a tree, the covering ancestor's own coming after its descendants':
// every node is recomputed exactly once, from the topmost changed node of its line.
TEST(GraphUpdate, ChangedNodesUnderOneChangedAncestorAreRecomputedOnceFromIt) {
  Graph graph;
  const Handle<Node> root = add_linker(graph, "Root");
  const Handle<Node> a = add_linker(graph, "A", root);
  const Handle<Node> b = add_linker(graph, "B", a);
  const Handle<Node> c = add_linker(graph, "C", a);
  const Handle<Node> d = add_linker(graph, "D", c);
  const Handle<Node> e = add_linker(graph, "E", root);
  const Handle<Node> f = add_linker(graph, "F", e);
  const std::vector<Handle<Node>> all = {root, a, b, c, d, e, f};
  graph.update({1, 1}, 0.0f, {});
  for (const Handle<Node> h : all) linker(graph, h).global_changes = 0;
  constexpr auto T = NodeMessageKind::TransformChanged;
  // D, B and F report before A and E, which cover them, and D reports twice. A update that
  // recomputed at each message as it came in would reach D more than once.
  for (const Handle<Node> h : {d, b, f, a, c, e, d})
    ASSERT_TRUE(graph.message_sender().send(NodeMessage{h, T}));
  // Adds a message of another kind for a node already covered for its transform. The visibility
  // must still change, but without a further transform recomputation.
  graph.node_mut(d).base_mut().set_visibility(false);
  graph.update({1, 1}, 0.0f, {});
  for (const Handle<Node> h : all)
    EXPECT_EQ(linker(graph, h).global_changes, h == root ? 0u : 1u) << graph.node(h).base().name().as_str();
  EXPECT_FALSE(graph.node(d).base().global_visibility());
  EXPECT_TRUE(graph.node(c).base().global_visibility());
}

// Siblings and cousins share the walk up to their changed ancestors: what one found above must
// hold for the others, property by property, a deferred subtree included.
TEST(GraphUpdate, WhatAncestorsCoverIsSharedAmongTheirDescendantsPropertyByProperty) {
  constexpr auto Move = NodeMessageKind::TransformChanged;
  constexpr auto Show = NodeMessageKind::VisibilityChanged;
  constexpr auto Enable = NodeMessageKind::EnabledFlagChanged;
  // Root - A - {B - {D, E}, C}, Root - F.
  enum Who : int { A, B, C, D, E, F, Count };
  struct Case {
    const char* what;
    std::vector<std::pair<Who, NodeMessageKind>> messages;
    std::optional<Who> deferred;
    // Counted in the order of the enum, A to F. Only transform recomputations are recorded here,
    // so Show and Enable messages add nothing.
    std::array<u32, Count> recomputed;
  };
  // In the first row A reports visibility, which does not cover movement, so B brings D and E
  // along, C runs for itself, and A stays at 0. In the fifth row B is deferred: D's message lies
  // inside that subtree and has no global effect, while C and F are computed as usual.
  const Case cases[] = {
      {"another property above", {{A, Show}, {B, Move}, {C, Move}, {D, Move}}, {}, {0, 1, 1, 1, 1, 0}},
      {"deepest first, then upwards", {{D, Move}, {B, Move}, {C, Enable}, {A, Move}}, {}, {1, 1, 1, 1, 1, 0}},
      {"siblings under a parent found by the first", {{D, Move}, {E, Move}, {A, Move}}, {}, {1, 1, 1, 1, 1, 0}},
      {"a cousin's line unchanged", {{D, Move}, {F, Show}, {C, Move}, {F, Move}}, {}, {0, 0, 1, 1, 0, 1}},
      {"under a deferred subtree", {{D, Move}, {C, Move}, {F, Move}}, B, {0, 0, 1, 0, 0, 1}},
      {"mixed properties down one line", {{D, Enable}, {B, Show}, {D, Move}, {A, Enable}}, {}, {0, 0, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    Graph graph;
    const Handle<Node> root = add_linker(graph, "Root");
    std::array<Handle<Node>, Count> h;
    // D and E are added before C, so slot order differs from the enum. The array is indexed by the
    // enum to keep the expected columns stable.
    h[A] = add_linker(graph, "A", root);
    h[B] = add_linker(graph, "B", h[A]);
    h[D] = add_linker(graph, "D", h[B]);
    h[E] = add_linker(graph, "E", h[B]);
    h[C] = add_linker(graph, "C", h[A]);
    h[F] = add_linker(graph, "F", root);
    graph.update({1, 1}, 0.0f, {});
    for (const Handle<Node> node : h) linker(graph, node).global_changes = 0;
    for (const auto& [who, kind] : c.messages) ASSERT_TRUE(graph.message_sender().send(NodeMessage{h[who], kind}));
    // The deferral lasts for one update, so it has to be set after the warm-up update and before
    // the one that is measured.
    if (c.deferred) graph.defer_global_transforms_once(h[*c.deferred]);
    graph.update({1, 1}, 0.0f, {});
    for (int i = 0; i < Count; ++i)
      EXPECT_EQ(linker(graph, h[i]).global_changes, c.recomputed[i]) << c.what << ", node " << i;
  }
}

TEST(GraphUpdate, ADeferredSubtreeKeepsItsGlobalsUntilTheCallerRecomputesThem) {
  Chain chain;
  chain.graph.node_mut(chain.root).base_mut().local_transform_mut().set_position({1, 0, 0});
  chain.graph.node_mut(chain.child).base_mut().local_transform_mut().set_position({0, 2, 0});
  chain.graph.defer_global_transforms_once(chain.child);
  chain.update();
  // Above the deferred subtree the globals follow; inside it they stay, the local hooks still run.
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.parent).base().global_transform()[3]), glm::vec3(1, 0, 0));
  // The grandchild still shows neither the root's move nor the child's, although its parent's own
  // local position has already changed.
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.grandchild).base().global_transform()[3]), glm::vec3(0, 0, 0));
  EXPECT_EQ(chain.at(chain.child).global_changes, 0u);
  EXPECT_EQ(chain.at(chain.child).local_changes, 1u);
  // The caller's part of the deferral: from the child down, the globals are built on the parent's
  // current one, giving (1, 0, 0) + (0, 2, 0) = (1, 2, 0).
  Graph::update_global_transform_recursively(chain.graph.pool_mut(), chain.graph.sound_context, chain.graph.physics,
                                             chain.graph.physics2d, chain.child);
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.grandchild).base().global_transform()[3]), glm::vec3(1, 2, 0));
  // Only once: the next update recomputes the subtree again.
  chain.graph.node_mut(chain.root).base_mut().local_transform_mut().set_position({5, 0, 0});
  chain.update();
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.grandchild).base().global_transform()[3]), glm::vec3(5, 2, 0));
  // Down one line of the tree only: the node and its ancestors up to the top asked for.
  chain.graph.node_mut(chain.root).base_mut().local_transform_mut().set_position({7, 0, 0});
  chain.graph.node_mut(chain.parent).base_mut().local_transform_mut().set_position({0, 0, 3});
  // Starts at the parent and trusts the global stored above it. The root's move to 7 is therefore
  // not seen: 5 from the root's old global, 3 from the parent and 2 from the child give (5, 2, 3).
  // The grandchild lies below the end of the line and keeps its old value.
  Graph::update_global_transforms_down_to(chain.graph.pool_mut(), chain.graph.sound_context, chain.graph.physics,
                                          chain.graph.physics2d, chain.parent, chain.child);
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.root).base().global_transform()[3]), glm::vec3(5, 0, 0));
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.child).base().global_transform()[3]), glm::vec3(5, 2, 3));
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.grandchild).base().global_transform()[3]), glm::vec3(5, 2, 0));
  // With an empty handle as the top, the line begins at the root of the tree, so the root's
  // pending move to 7 is taken in as well.
  Graph::update_global_transforms_down_to(chain.graph.pool_mut(), chain.graph.sound_context, chain.graph.physics,
                                          chain.graph.physics2d, Handle<Node>(), chain.child);
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.child).base().global_transform()[3]), glm::vec3(7, 2, 3));
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.grandchild).base().global_transform()[3]), glm::vec3(5, 2, 0));
}

TEST(GraphUpdate, SuspendedOnlyPausesTheSound) {
  Chain chain;
  const auto paused = [&] { return chain.graph.sound_context.native().state()->paused; };
  chain.graph.node_mut(chain.parent).base_mut().local_transform_mut().set_position({3, 0, 0});
  GraphUpdateSwitches suspended;
  suspended.suspended = true;
  chain.update(0.02f, suspended);
  EXPECT_TRUE(paused());
  EXPECT_EQ(chain.at(chain.parent).updates, 0u);
  // The transform message is left in the queue while suspended, not thrown away. The next normal
  // update applies it, as the count of 1 further down shows.
  EXPECT_EQ(chain.at(chain.parent).global_changes, 0u);
  chain.update();
  EXPECT_FALSE(paused());
  EXPECT_EQ(chain.at(chain.parent).global_changes, 1u);
  EXPECT_EQ(glm::vec3(chain.graph.node(chain.grandchild).base().global_transform()[3]), glm::vec3(3, 0, 0));
  // Put directly into the sound state, to show that an update copies the renderer's own time into
  // the statistics and does not measure it.
  chain.graph.sound_context.native().state()->render_duration = std::chrono::nanoseconds(42);
  chain.update();
  EXPECT_EQ(chain.graph.performance_statistics.sound_update_time, std::chrono::nanoseconds(42));
}

TEST(GraphUpdate, PhysicsStepLength) {
  struct Case {
    std::optional<f32> world_dt;
    bool advance;
    f32 expected;
  };
  const f32 dt = 1.0f / 192.0f;
  // A missing or zero step length falls back to the frame time, a positive one wins over it, and
  // stopping the physics time gives 0 whatever is set. The exact comparison holds because the
  // value is passed through without arithmetic.
  const Case cases[] = {{std::nullopt, true, dt}, {0.0f, true, dt}, {0.5f, true, 0.5f}, {0.5f, false, 0.0f}};
  for (const Case& c : cases) {
    std::vector<f32> steps;
    Graph graph;
    graph.physics.set_engine(std::make_unique<RecordingEngine>(&steps));
    graph.physics.integration_parameters.get_mut().dt = c.world_dt;
    GraphUpdateSwitches switches;
    switches.advance_physics_time = c.advance;
    graph.update({1, 1}, dt, switches);
    EXPECT_EQ(steps, (std::vector<f32>{c.expected}));
  }
  // A disabled world is not stepped, but still timed; switched off, it keeps its old statistics.
  std::vector<f32> steps;
  Graph graph;
  graph.physics.set_engine(std::make_unique<RecordingEngine>(&steps));
  // The engine is not called, yet the update runs through the physics phase, unlike with
  // step_physics off.
  graph.physics.enabled.replace_and_mark(false);
  graph.update({1, 1}, dt, {});
  EXPECT_TRUE(steps.empty());
  GraphUpdateSwitches no_physics;
  no_physics.step_physics = false;
  // A marker value: were the physics phase entered at all, a new measurement would overwrite it.
  graph.performance_statistics.physics.step_time = std::chrono::nanoseconds(7);
  graph.update({1, 1}, dt, no_physics);
  EXPECT_EQ(graph.performance_statistics.physics.step_time, std::chrono::nanoseconds(7));
}

TEST(GraphUpdate, LifetimesRunOutOnlyWhileEnabled) {
  // Types with an update or a death of their own are updated; the others only for a lifetime.
  EXPECT_FALSE(Node(Pivot()).object().updates());
  EXPECT_TRUE(Node(Linker()).object().updates());
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  // 0.05 lasts for two updates of 0.02, which leave 0.01, and runs out in the third. The heir has
  // no lifetime and goes because its parent is removed.
  const Handle<Node> mortal = graph.add_node(Node(Pivot(BaseBuilder().with_lifetime(0.05f).build_base())));
  const Handle<Node> heir = add_pivot(graph, "Heir", mortal);
  // Its lifetime would be over in the first update. Being disabled, it is not counted down at all,
  // so the stored 0.01 stays exact.
  const Handle<Node> sleeper =
      graph.add_node(Node(Pivot(BaseBuilder().with_lifetime(0.01f).with_enabled(false).build_base())));
  // Subtracting from NaN gives NaN, and comparing it with zero is false, so this lifetime does not
  // run out.
  const Handle<Node> forever =
      graph.add_node(Node(Pivot(BaseBuilder().with_lifetime(std::nanf("")).build_base())));
  graph.update({1, 1}, 0.02f, {});
  graph.update({1, 1}, 0.02f, {});
  EXPECT_TRUE(graph.is_valid_handle(mortal));
  graph.update({1, 1}, 0.02f, {});
  EXPECT_FALSE(graph.is_valid_handle(mortal));
  EXPECT_FALSE(graph.is_valid_handle(heir));
  EXPECT_TRUE(graph.is_valid_handle(sleeper));
  EXPECT_EQ(graph.node(sleeper).base().lifetime().get(), 0.01f);
  EXPECT_TRUE(graph.is_valid_handle(forever));
  EXPECT_TRUE(graph.is_valid_handle(root));

  const Handle<Node> dying = add_linker(graph, "Dying");
  linker(graph, dying).alive = false;
  GraphUpdateSwitches keep;
  // The dead node is left in place for this update. Nothing needs to be remembered: the next
  // update asks the node again and removes it then.
  keep.remove_dead_nodes = false;
  graph.update({1, 1}, 0.02f, keep);
  EXPECT_TRUE(graph.is_valid_handle(dying));
  graph.update({1, 1}, 0.02f, {});
  EXPECT_FALSE(graph.is_valid_handle(dying));
}

// Puts a linker in place of the node at `target` when it is updated, keeping its links.
class Replacer final : public NodeOf<Replacer> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5e2c7a10-3b4d-4f6e-8a9b-0c1d2e3f4a5b");
  Base base;
  // Cleared after one replacement, so that later updates do nothing. It is not part of the
  // reflected or saved fields, which consist of the base alone.
  Handle<Node> target;

  Replacer() = default;
  explicit Replacer(Base b) : base(std::move(b)) {}
  VisitResult visit(std::string_view name, Visitor& visitor) override { return base.visit(name, visitor); }
  void update(NodeUpdateContext& context) override {
    // The borrow can fail, for instance for an empty target, and the update then does nothing and
    // keeps the target.
    auto node = context.nodes.try_borrow_mut(target);
    if (!node) return;
    Node linker(Linker{});
    // The base is copied before the old node is overwritten, since it holds the parent and child
    // links. The slot and thus the handle stay the same.
    linker.base_mut() = (*node)->base();
    **node = std::move(linker);
    target = Handle<Node>();
  }

  TORVU_REFLECT(Replacer, "torvu_impl::scene::test::Replacer", "torvu-impl-tests", reflect_derived<Node>(),
                TORVU_FIELD(base))
};

// The sync pass's kept list against a fresh look at every slot, over spawns into freed slots,
// removals and nodes replaced inside their slots, with and without updates in between; each
// update syncs and updates exactly the nodes that have a sync or an update of their own.
TEST(GraphUpdate, TheKeptSyncListFollowsEveryChangeOfTheSlots) {
  Graph graph;
  const auto fresh_scan = [&] {
    // Asks the nodes themselves in slot order, skipping vacant records. This is the truth that the
    // kept list has to match, order included.
    std::vector<u32> out;
    for (u32 index = 0; index < graph.pool().record_count(); ++index)
      if (const Node* node = graph.pool().object_at(index); node != nullptr && node->object().syncs_native())
        out.push_back(index);
    return out;
  };
  const auto kept = [&] {
    const std::span<const u32> list = graph.nodes_with_native_sync();
    return std::vector<u32>(list.begin(), list.end());
  };
  const auto replace = [&](Handle<Node> handle, Node node) {
    // The new node takes over the old base with its links and then the slot. The pool sees no
    // removal or spawn, so the kept list must notice the change in some other way.
    node.base_mut() = graph.node(handle).base();
    graph.node_mut(handle) = std::move(node);
  };
  // Updates once and checks that each live linker was synced and updated once by it.
  const auto update_and_check = [&](const char* step) {
    // Counters are noted per handle beforehand and the nodes looked up again afterwards, since
    // pointers into the pool need not survive an update. A node turned into a linker within the
    // update is not in this list and is checked separately.
    std::vector<std::pair<Handle<Node>, std::pair<u32, u32>>> before;
    for (u32 index = 0; index < graph.pool().record_count(); ++index) {
      const Handle<Node> handle = graph.pool().handle_from_index(index);
      if (const Linker* l = graph.try_get_as<Linker>(handle))
        before.push_back({handle, {l->syncs, l->updates}});
    }
    graph.update({1, 1}, 0.02f, {});
    for (const auto& [handle, counts] : before) {
      const Linker* l = graph.try_get_as<Linker>(handle);
      ASSERT_NE(l, nullptr) << step;
      EXPECT_EQ(l->syncs, counts.first + 1) << step;
      EXPECT_EQ(l->updates, counts.second + 1) << step;
    }
  };
  EXPECT_FALSE(Node(Pivot()).object().syncs_native());
  EXPECT_TRUE(Node(Linker()).object().syncs_native());

  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> a = add_linker(graph, "A", root);
  const Handle<Node> b = add_pivot(graph, "B", root);
  const Handle<Node> c = add_linker(graph, "C", b);
  EXPECT_EQ(kept(), fresh_scan());
  update_and_check("first");
  const Handle<Node> d = add_linker(graph, "D", root);
  EXPECT_EQ(kept(), fresh_scan());
  graph.remove_node(a);
  EXPECT_EQ(kept(), fresh_scan()) << "removed";
  const Handle<Node> e = add_pivot(graph, "E", root);
  // The freed slot is used again with a node of another type. Without this the next check would
  // not show whether a stale entry for the linker stays in the list.
  ASSERT_EQ(e.index(), a.index());
  EXPECT_EQ(kept(), fresh_scan()) << "a pivot where a linker was";
  update_and_check("after the spawns");
  replace(b, Node(Linker()));
  update_and_check("a linker in the pivot's slot");
  // The new linker began at zero, so 1 means that the first update after the replacement synced
  // it, not a later one.
  EXPECT_EQ(graph.try_get_as<Linker>(b)->syncs, 1u);
  EXPECT_EQ(kept(), fresh_scan());
  replace(c, Node(Pivot()));
  replace(d, Node(Linker()));
  // The list must be right on request, before any update had a chance to refresh it.
  EXPECT_EQ(kept(), fresh_scan()) << "replaced without an update";
  update_and_check("replaced");
  EXPECT_EQ(graph.try_get_as<Linker>(d)->syncs, 1u);
  graph.remove_node(e);
  const Handle<Node> f = add_linker(graph, "F", root);
  ASSERT_EQ(f.index(), e.index());
  update_and_check("a linker where a pivot was");
  EXPECT_EQ(kept(), fresh_scan());
  std::vector<u32> linkers{b.index(), d.index(), f.index()};
  // The kept list is in slot order, but F was put into A's old slot 1, before B in slot 2 and D in
  // slot 4.
  std::sort(linkers.begin(), linkers.end());
  EXPECT_EQ(kept(), linkers);

  // A lifetime given to a node that has no update of its own, after the update knew it.
  graph.node_mut(c).base_mut().lifetime_mut().get_value_mut_silent() = 0.03f;
  update_and_check("a lifetime set");
  EXPECT_TRUE(graph.is_valid_handle(c));
  update_and_check("its lifetime run out");
  EXPECT_FALSE(graph.is_valid_handle(c));
  EXPECT_EQ(kept(), fresh_scan());

  // A node replaced by an update earlier in the same pass is updated as what it has become, and
  // synced from the next update on.
  const Handle<Node> replacer = graph.add_node(Node(Replacer(BaseBuilder().with_name("R").build_base())));
  const Handle<Node> later = add_pivot(graph, "Later", root);
  // The case depends on slot order: the replacer must be updated before its target within the same
  // pass.
  ASSERT_LT(replacer.index(), later.index());
  graph.try_get_as_mut<Replacer>(replacer)->target = later;
  graph.update({1, 1}, 0.02f, {});
  ASSERT_NE(graph.try_get_as<Linker>(later), nullptr);
  EXPECT_EQ(graph.try_get_as<Linker>(later)->updates, 1u);
  // Syncing comes before updating, so the linker that appeared during the updates has missed this
  // pass's sync.
  EXPECT_EQ(graph.try_get_as<Linker>(later)->syncs, 0u);
  EXPECT_EQ(kept(), fresh_scan()) << "replaced during the update";
  update_and_check("after the replacement");
}

// A node put in a slot whose entry knew one without a local-transform hook hears its own moves
// from the next update on, however it got there; the hookless nodes' moves still propagate.
TEST(GraphUpdate, AHookPutInAHooklessSlotHearsItsMoves) {
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> replaced = add_pivot(graph, "Replaced", root);
  const Handle<Node> freed = add_pivot(graph, "Freed", root);
  const Handle<Node> below = add_pivot(graph, "Below", replaced);
  // Lets the graph record both slots as having no local hook, and consumes the messages sent while
  // building.
  graph.update({1, 1}, 0.02f, {});
  {
    Node hooked(Linker{});
    hooked.base_mut() = graph.node(replaced).base();
    graph.node_mut(replaced) = std::move(hooked);
  }
  graph.remove_node(freed);
  const Handle<Node> spawned = add_linker(graph, "Spawned", root);
  ASSERT_EQ(spawned.index(), freed.index());
  // Its linking sent messages of its own.
  const u32 spawned_before = 3;
  // Below hangs under Replaced, and both move by 1, so its global x is 2. That fails if the
  // replaced slot's move is handled for its own hook but not passed on.
  for (const Handle<Node> h : {replaced, spawned, below})
    graph.node_mut(h).base_mut().local_transform_mut().set_position(glm::vec3(1.0f, 0.0f, 0.0f));
  graph.update({1, 1}, 0.02f, {});
  EXPECT_EQ(linker(graph, replaced).local_changes, 1u);
  EXPECT_EQ(linker(graph, spawned).local_changes, spawned_before + 1);
  EXPECT_EQ(linker(graph, replaced).global_changes, 1u);
  EXPECT_FLOAT_EQ(graph.node(below).base().global_transform()[3][0], 2.0f);
}

// Gives its target a lifetime when updated.
class Mortaliser final : public NodeOf<Mortaliser> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("c3a9e1d4-7b2f-4c8e-a1d0-6f5e4d3c2b1a");
  Base base;
  // Cleared after use, so the lifetime is given once. With an empty target the borrow fails and
  // the update has no effect.
  Handle<Node> target;
  f32 lifetime = 0.0f;

  Mortaliser() = default;
  explicit Mortaliser(Base b) : base(std::move(b)) {}
  VisitResult visit(std::string_view name, Visitor& visitor) override { return base.visit(name, visitor); }
  void update(NodeUpdateContext& context) override {
    if (auto node = context.nodes.try_borrow_mut(target)) (*node)->base_mut().set_lifetime(lifetime);
    target = Handle<Node>();
  }

  TORVU_REFLECT(Mortaliser, "torvu_impl::scene::test::Mortaliser", "torvu-impl-tests", reflect_derived<Node>(),
                TORVU_FIELD(base))
};

// Stores the lifetime through the base's writable field listing, as the reflection walks do.
void set_listed_lifetime(Node& node, std::optional<f32> value) {
  bool found = false;
  ReflectMut::of(node.base_mut()).fields_mut([&](std::span<FieldMut> fields) {
    // The listing gives untyped data, so the cast relies on the field having exactly this type.
    // The found flag turns a missing or renamed field into a failure and not into a silent no-op.
    for (const FieldMut& field : fields) {
      if (field.name() != "lifetime") continue;
      static_cast<InheritableVariable<std::optional<f32>>*>(field.value.field_value_as_reflect_mut().data())
          ->get_value_mut_silent() = value;
      found = true;
    }
  });
  EXPECT_TRUE(found);
}

// A lifetime given in any way to a node without an update of its own, after the updates have
// known it without one, runs out as it would have from the start; one taken away never does.
TEST(GraphUpdate, ALifetimeGivenOrTakenLaterInAnyWayCounts) {
  using Give = void (*)(Node&);
  const struct {
    const char* way;
    std::optional<f32> before;
    Give give;
    // Updates of 0.02 s after which the node is gone, or 0 for never.
    u32 gone_after;
  } cases[] = {
      {"setter", std::nullopt, [](Node& n) { n.base_mut().set_lifetime(0.03f); }, 2},
      {"mutable access", std::nullopt, [](Node& n) { n.base_mut().lifetime_mut().get_value_mut_silent() = 0.03f; }, 2},
      {"base copied over", std::nullopt,
       [](Node& n) {
         Base other = n.base();
         other.lifetime_mut().get_value_mut_silent() = 0.03f;
         // The const reference forces copy assignment. The next row uses move assignment, which is
         // a separate operator and must register the lifetime as well.
         const Base& copy = other;
         n.base_mut() = copy;
       },
       2},
      {"base moved over", std::nullopt,
       [](Node& n) {
         Base other = n.base();
         other.lifetime_mut().get_value_mut_silent() = 0.03f;
         n.base_mut() = std::move(other);
       },
       2},
      {"reflection setter", std::nullopt,
       [](Node& n) {
         ReflectMut::of(n.base_mut())
             .set_field("lifetime", make_reflect_box<std::optional<f32>>(0.03f),
                        [](SetFieldResult r) { EXPECT_TRUE(r); });
       },
       2},
      {"reflection listing", std::nullopt, [](Node& n) { set_listed_lifetime(n, 0.03f); }, 2},
      {"taken away", 0.05f, [](Node& n) { n.base_mut().set_lifetime(std::nullopt); }, 0},
      {"taken through the listing", 0.05f, [](Node& n) { set_listed_lifetime(n, std::nullopt); }, 0},
  };
  for (const auto& c : cases) {
    Graph graph;
    const Handle<Node> root = add_pivot(graph, "Root");
    const Handle<Node> node = graph.add_node(Node(Pivot(BaseBuilder().with_lifetime(c.before).build_base())));
    const Handle<Node> other = add_pivot(graph, "Other", root);
    // From here on the graph has seen the node as one without a lifetime or, in the last rows,
    // with one. The change that follows must overrule what it noted.
    graph.update({1, 1}, 0.02f, {});
    ASSERT_TRUE(graph.is_valid_handle(node)) << c.way;
    c.give(graph.node_mut(node));
    for (u32 step = 1; step <= 4; ++step) {
      graph.update({1, 1}, 0.02f, {});
      EXPECT_EQ(graph.is_valid_handle(node), c.gone_after == 0 || step < c.gone_after) << c.way << " step " << step;
    }
    EXPECT_TRUE(graph.is_valid_handle(other)) << c.way;
  }

  // Given by an update earlier in the same pass: counted down in that pass already.
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> giver = graph.add_node(Node(Mortaliser(BaseBuilder().with_name("G").build_base())));
  const Handle<Node> mortal = add_pivot(graph, "Mortal", root);
  // The giver has to come first in slot order, or the pass would already be past the target when
  // the lifetime is set.
  ASSERT_LT(giver.index(), mortal.index());
  graph.update({1, 1}, 0.02f, {});
  graph.try_get_as_mut<Mortaliser>(giver)->target = mortal;
  // Less than one step of 0.02, so the node is gone at the end of this update only if the same
  // pass counts it down.
  graph.try_get_as_mut<Mortaliser>(giver)->lifetime = 0.01f;
  graph.update({1, 1}, 0.02f, {});
  EXPECT_FALSE(graph.is_valid_handle(mortal));
}

// Spawns linkers straight into the pool when updated, as many as it is told.
class Spawner final : public NodeOf<Spawner> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("b4d1e8f2-6a3c-4e5d-9f70-1a2b3c4d5e6f");
  Base base;
  u32 count = 0;
  std::vector<Handle<Node>> spawned;

  Spawner() = default;
  explicit Spawner(Base b) : base(std::move(b)) {}
  VisitResult visit(std::string_view name, Visitor& visitor) override { return base.visit(name, visitor); }
  void update(NodeUpdateContext& context) override {
    // Spawned through the pool access and not through add_node, so this code links them to no
    // parent. The loop goes on using the node's own members after each spawn, although the pool
    // may have moved its records. The count ends at 0, so a later update spawns nothing.
    for (; count > 0; --count) spawned.push_back(context.nodes.spawn(Node(Linker{})));
  }

  TORVU_REFLECT(Spawner, "torvu_impl::scene::test::Spawner", "torvu-impl-tests", reflect_derived<Node>(),
                TORVU_FIELD(base))
};

// An update that grows the pool well past its storage moves every record: the slots after it
// are still each updated once, and the new nodes are synced and updated from the next update on.
TEST(GraphUpdate, AnUpdateThatMovesThePoolLeavesTheRestOfThePassWhole) {
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> spawner = graph.add_node(Node(Spawner(BaseBuilder().with_name("S").build_base())));
  std::vector<Handle<Node>> after;
  for (int i = 0; i < 8; ++i) after.push_back(add_linker(graph, "After", root));
  // Ten records exist, so 80 more are spawned, far more than spare storage is likely to hold.
  const u32 count = 8 * graph.pool().record_count();
  graph.try_get_as_mut<Spawner>(spawner)->count = count;
  graph.update({1, 1}, 0.02f, {});
  for (const Handle<Node> h : after) {
    // A count of 0 would mean that the pass lost its place when the records moved, and 2 that it
    // started over.
    EXPECT_EQ(linker(graph, h).updates, 1u);
    EXPECT_EQ(linker(graph, h).syncs, 1u);
  }
  const std::vector<Handle<Node>> spawned = graph.try_get_as<Spawner>(spawner)->spawned;
  ASSERT_EQ(spawned.size(), count);
  graph.update({1, 1}, 0.02f, {});
  for (const Handle<Node> h : after) EXPECT_EQ(linker(graph, h).updates, 2u);
  for (const Handle<Node> h : spawned) {
    // One after two updates: the new nodes sat out the pass in which they were spawned.
    EXPECT_EQ(linker(graph, h).updates, 1u);
    EXPECT_EQ(linker(graph, h).syncs, 1u);
  }
}

TEST(GraphUpdate, OnlyTheListedNodesAreUpdated) {
  Chain chain;
  GraphUpdateSwitches switches;
  switches.only_nodes = std::unordered_set<Handle<Node>>{chain.child};
  // Asking for mutable access is enough to report a transform change, even though nothing is set.
  chain.graph.node_mut(chain.parent).base_mut().local_transform_mut();
  chain.update(0.02f, switches);
  EXPECT_EQ(chain.at(chain.child).updates, 1u);
  EXPECT_EQ(chain.at(chain.parent).updates, 0u);
  EXPECT_EQ(chain.at(chain.parent).global_changes, 1u);  // the message phase covers everything
  EXPECT_EQ(chain.at(chain.grandchild).syncs, 2u);
}

// ---- Queries and texts ------------------------------------------------------------------------------

TEST(GraphQueries, TransformsWithoutScale) {
  // The root's scale of 2 must not reach the child's position, which would otherwise be doubled.
  // The rotation pivot is there to tell the two kinds of transform apart: the isometric one
  // ignores it and keeps the plain position (1, 0, 0).
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> child = add_pivot(graph, "Child", root);
  graph.node_mut(root).base_mut().local_transform_mut().set_scale({2, 2, 2});
  graph.node_mut(child).base_mut().local_transform_mut().set_position({1, 0, 0});
  graph.node_mut(child).base_mut().local_transform_mut().set_rotation_pivot({0, 1, 0});
  graph.node_mut(child).base_mut().local_transform_mut().set_rotation(
      glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  EXPECT_EQ(glm::vec3(graph.global_transform_no_scale(child)[3]),
            glm::vec3(graph.local_transform_no_scale(child)[3]));
  EXPECT_NE(graph.local_transform_no_scale(child), Graph::isometric_local_transform(graph.pool(), child));
  EXPECT_EQ(glm::vec3(Graph::isometric_global_transform(graph.pool(), child)[3]), glm::vec3(1, 0, 0));
  const glm::quat rotation = graph.global_rotation(child);
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::abs(glm::dot(rotation, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)))), 1.0f, 1e-5f);
  EXPECT_PANIC((void)Graph::isometric_global_transform(graph.pool(), Handle<Node>(9, 1)), "The handle must be valid!");
}

TEST(GraphTexts, SummaryAndDebugText) {
  Graph empty;
  const std::string text = empty.debug();
  // Searching backwards from position 0 can match only at the start, so this tests the prefix. An
  // empty graph has no root, which is why its text ends with the failed lookup of 0:0.
  EXPECT_EQ(text.rfind("Graph { physics: PhysicsWorld, physics2d: PhysicsWorld, sound_context: SoundContext { "
                       "native: SoundContext { sources: 0, paused: false } }, ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("event_broadcaster: GraphEventBroadcaster has 0 senders., lightmap: None"), std::string::npos);
  EXPECT_TRUE(text.ends_with("}\n0:0: Failed to get\n")) << text;

  Graph graph;
  const Handle<Node> root = add_pivot(graph, "Root");
  const Handle<Node> mid = add_pivot(graph, "Mid", root);
  const Handle<Node> leaf =
      graph.add_node(Node(Pivot(BaseBuilder().with_name("Leaf").with_script(counter_script(3)).build_base())));
  // Added without a parent, the leaf first hangs below the root. The link moves it, so the root
  // again has one child in the summary.
  ASSERT_TRUE(graph.link_nodes(leaf, mid));
  // Set by hand, as no script runs here; it is what makes the summary line say "init".
  graph.node_mut(leaf).base_mut().scripts_mut()[0].script->initialized = true;
  std::string summary;
  // Appends to the given string, starting at depth 0 and indenting two spaces per level. Scripts
  // are listed one level below their node.
  graph.recursive_summary(0, root, summary);
  EXPECT_EQ(summary,
            "0:1 Root<pivot::Pivot> 1 child\n"
            "  1:1 Mid<pivot::Pivot> 1 child\n"
            "    2:1 Leaf<pivot::Pivot> 1 scripts\n"
            "      + Script: init CounterScript(3)\n");
  (void)logged_during([&] { graph.remove_node(leaf); });
}

}  // namespace
}  // namespace torvu::graph_test
