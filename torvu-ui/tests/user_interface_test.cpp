// The user interface tree: construction, insertion, linking, copying, removal, the summary, the
// picking restrictions and the registry.
#include "torvu-ui/user_interface.hpp"

#include <gtest/gtest.h>

#include "torvu-test/expect_panic.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using ui_test::add_probe;
using ui_test::link;
using ui_test::probe;

// Remembers the sender it got on removal and queues one message through it.
class Reporter final : public ControlOf<Reporter> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5d1f3a9e-7b44-4c1e-8b2a-0e7a3c9d1f22");
  Widget widget;
  Handle<UiNode> satellite;
  Reporter() = default;
  explicit Reporter(Widget w) : widget(std::move(w)) {}
  // The satellite is a node of its own, not a child of this one, so removing the reporter does not
  // take it along; the message queued here does.
  void on_remove(const UiMessageSender& sender) override {
    (void)sender.send(UiMessage::to_widget(satellite, WidgetMessage(WidgetMessage::Remove{})));
  }
  VisitResult visit(std::string_view, Visitor&) override { return {}; }
  TORVU_REFLECT(Reporter, "torvu_ui::test::Reporter", "torvu-ui", TORVU_FIELD(widget))
};

TEST(UserInterfaceTree, FreshInterfaceHasOnlyItsRootCanvas) {
  const UserInterface ui(glm::vec2(100.0f));
  EXPECT_EQ(ui.nodes().alive_count(), 1u);
  EXPECT_EQ(ui.root_canvas, Handle<UiNode>(0, 1));
  EXPECT_EQ(ui.keyboard_focus_node, ui.root_canvas);
  EXPECT_NE(ui.node(ui.root_canvas).cast<Canvas>(), nullptr);
  EXPECT_EQ(ui.double_click_time_slice, 0.5f);
  EXPECT_EQ(ui.tooltip_appear_delay, 0.55f);
  EXPECT_EQ(ui.mouse_state, MouseState{});
  EXPECT_EQ(ui.render_mode, RenderMode::EveryFrame);
  EXPECT_TRUE(ui.need_render);
}

TEST(UserInterfaceTree, InsertionTakesChildrenAlongAndLinkingMovesNodes) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> a = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> b = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> parent = add_probe(ui, WidgetBuilder().with_children({a, b}));
  EXPECT_EQ(ui.node(parent).widget().children, (std::vector<Handle<UiNode>>{a, b}));
  EXPECT_EQ(ui.node(a).widget().parent, parent);
  // Adding a and b first put them under the root canvas. Building parent with them as children
  // moved them, so the root now lists one child, not three.
  EXPECT_EQ(ui.node(ui.root_canvas).widget().children, (std::vector<Handle<UiNode>>{parent}));

  const Handle<UiNode> c = add_probe(ui, WidgetBuilder());
  // With `true` the new child goes to the front: [a, b] becomes [c, a, b].
  ASSERT_TRUE(ui.link_nodes_ex(c, parent, true));
  EXPECT_EQ(ui.node(parent).widget().children, (std::vector<Handle<UiNode>>{c, a, b}));
  ASSERT_TRUE(ui.link_nodes(c, a));
  EXPECT_EQ(ui.node(parent).widget().children, (std::vector<Handle<UiNode>>{a, b}));
  EXPECT_EQ(ui.node(c).widget().parent, a);

  // Under itself or its own descendant: refused, nothing changes.
  EXPECT_FALSE(ui.link_nodes(parent, c));
  // c is by now a child of a, and a of parent, so the call before this one would have closed a
  // loop; linking a to itself is the shortest such loop.
  EXPECT_FALSE(ui.link_nodes(a, a));
  EXPECT_EQ(ui.node(parent).widget().parent, ui.root_canvas);

  ui.isolate_node(c);
  EXPECT_TRUE(ui.node(c).widget().parent.is_none());
  ui.isolate_node(c);  // no parent: nothing happens
  EXPECT_TRUE(ui.node(a).widget().children.empty());
}

TEST(UserInterfaceTree, CopyGivesNewHandlesAndIdsAndRemapsInnerReferences) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> outside = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> leaf = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> middle = add_probe(ui, WidgetBuilder().with_children({leaf}));
  const Handle<UiNode> top = add_probe(ui, WidgetBuilder().with_name("Top").with_children({middle}));
  probe(ui, top).link = leaf;
  probe(ui, middle).link = outside;

  NodeHandleMap<UiNode> map;
  const Handle<UiNode> copy = ui.copy_node_recursive(top, map);
  // Remapping is a second step, since a link may point at a node that is copied later than the
  // widget holding it. By now the map has the old and new handle of each copied node.
  ui.remap_handles(map);
  EXPECT_EQ(map.size(), 3u);
  EXPECT_EQ(ui.node(copy).widget().parent, ui.root_canvas);
  EXPECT_NE(ui.node(copy).widget().id, ui.node(top).widget().id);
  const Handle<UiNode> middle_copy = ui.node(copy).widget().children.at(0);
  const Handle<UiNode> leaf_copy = ui.node(middle_copy).widget().children.at(0);
  EXPECT_EQ(*map.get(leaf), leaf_copy);
  EXPECT_EQ(probe(ui, copy).link, leaf_copy);
  EXPECT_EQ(probe(ui, middle_copy).link, outside);  // outside the copy: kept, with a warning
}

TEST(UserInterfaceTree, BoundedCopyStopsAfterThirtyCopies) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> wide = add_probe(ui, WidgetBuilder());
  for (int i = 0; i < 50; ++i) link(ui, add_probe(ui, WidgetBuilder()), wide);
  const Handle<UiNode> wide_copy = ui.copy_node_with_limit(wide);
  EXPECT_EQ(ui.node(wide_copy).widget().children.size(), 30u);

  Handle<UiNode> chain = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> chain_root = chain;
  // The root of the chain is the first node, so starting at 1 gives 40 nodes. That is more than
  // thirty, yet the walk below finds 40 levels: the limit that cuts a wide node's children does
  // not cut a single line of descent.
  for (int i = 1; i < 40; ++i) {
    const Handle<UiNode> next = add_probe(ui, WidgetBuilder());
    link(ui, next, chain);
    chain = next;
  }
  Handle<UiNode> walk = ui.copy_node_with_limit(chain_root);
  int depth = 1;
  while (!ui.node(walk).widget().children.empty()) {
    walk = ui.node(walk).widget().children[0];
    ++depth;
  }
  EXPECT_EQ(depth, 40);
  EXPECT_TRUE(ui.copy_node_with_limit(Handle<UiNode>(999, 1)).is_none());
}

TEST(UserInterfaceTree, SummaryShowsStaleChildren) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> child = add_probe(ui, WidgetBuilder().with_name("Child"));
  ui.node_mut(child).widget_mut().children.push_back(Handle<UiNode>(77, 3));
  std::string text;
  ui.recursive_summary(0, ui.root_canvas, text);
  // Each level indents by two spaces and gives index:generation, name and type. The stale 77:3 is
  // included in the child count and gets a line of its own instead of stopping the summary.
  EXPECT_EQ(text, "0:1 <canvas::Canvas> 1 child\n  1:1 Child<test::Probe> 1 child\n    77:3: Failed to get\n");
}

TEST(UserInterfaceTree, PickingRestrictions) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> a(1, 1), b(2, 1), c(3, 1);
  ui.push_picking_restriction({a, false});
  ui.push_picking_restriction({b, true});
  ui.push_picking_restriction({c, false});
  // Removal goes by handle and not by position: the unknown 9:1 changes nothing, and b is taken
  // from between a and c.
  ui.remove_picking_restriction(Handle<UiNode>(9, 1));
  ui.remove_picking_restriction(b);
  EXPECT_EQ(ui.picking_stack, (std::vector<RestrictionEntry>{{a, false}, {c, false}}));
  // The check compares handles, not whole entries: c is on top with `false`, and pushing it with
  // `true` still panics.
  EXPECT_PANIC(ui.push_picking_restriction({c, true}),
               "assertion `left != right` failed: the picking restriction 3:1 is already on top");
}

TEST(UserInterfaceTree, RegistryFollowsTheFlagsAndWarnsOnASecondRegistration) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> h = add_probe(ui, WidgetBuilder().with_need_update(true).with_preview_messages(true));
  EXPECT_TRUE(ui.methods_registry.on_update.contains(h));
  EXPECT_TRUE(ui.methods_registry.preview_message.contains(h));
  EXPECT_FALSE(ui.methods_registry.handle_os_event.contains(h));
  // Adding the node has already registered it, so this is the second registration. The handle
  // stays listed once: the size is 1, not 2.
  ui.methods_registry.register_node(ui.node(h));
  EXPECT_EQ(ui.methods_registry.on_update.size(), 1u);
}

TEST(UserInterfaceRemoval, ScrubsTheInterfaceStateOfTheRemovedNodesOnly) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> keep = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> a = add_probe(ui, WidgetBuilder().with_need_update(true));
  const Handle<UiNode> b = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> c = add_probe(ui, WidgetBuilder());
  const Handle<UiNode> node = add_probe(ui, WidgetBuilder().with_children({a, b, c}));
  // The state points at the children, not at the node passed to remove_node, so the clean-up has
  // to cover the whole subtree.
  ui.keyboard_focus_node = a;
  ui.captured_node = b;
  ui.prev_picked_node = c;
  ui.picked_node = keep;
  ui.double_click_entries[MouseButton::left()] = DoubleClickEntry{0.1f, 1};
  // A node pushed twice loses both entries: a dead `stop` entry would block picking for good.
  ui.push_picking_restriction({a, true});
  ui.push_picking_restriction({keep, false});
  // Allowed because keep lies between the two entries for a; the same handle twice in a row would
  // panic.
  ui.push_picking_restriction({a, true});

  ui.remove_node(node);
  EXPECT_TRUE(ui.keyboard_focus_node.is_none());
  EXPECT_TRUE(ui.captured_node.is_none());
  EXPECT_TRUE(ui.prev_picked_node.is_none());
  EXPECT_EQ(ui.picked_node, keep);
  // The picked node, keep, is still alive, so the click counted so far survives this removal. It
  // is reset further down, when keep itself goes.
  EXPECT_EQ(ui.double_click_entries[MouseButton::left()].click_count, 1u);
  EXPECT_EQ(ui.picking_stack, (std::vector<RestrictionEntry>{{keep, false}}));
  EXPECT_TRUE(ui.methods_registry.on_update.empty());
  // Node first, then its children from the last: the next insertion reuses A's index.
  EXPECT_EQ(std::vector<u32>(ui.nodes().free_stack().begin(), ui.nodes().free_stack().end()),
            (std::vector<u32>{node.index(), c.index(), b.index(), a.index()}));
  // The indices run keep 1, a 2, b 3, c 4, node 5, so the free stack is 5, 4, 3, 2 and the next
  // node gets index 2. Its generation is one higher, 2:2 after 2:1, so an old copy of a's handle
  // does not match the newcomer.
  EXPECT_EQ(ui.next_handle(), Handle<UiNode>(a.index(), a.generation() + 1));

  ui.remove_node(keep);
  EXPECT_TRUE(ui.picked_node.is_none());
  // With the picked node gone, the first click has nothing left to pair with, so the entry starts
  // over: no clicks, and the timer back at 0.5.
  EXPECT_EQ(ui.double_click_entries[MouseButton::left()].click_count, 0u);
  EXPECT_EQ(ui.double_click_entries[MouseButton::left()].timer, 0.5f);
}

TEST(UserInterfaceRemoval, RemovedWidgetsQueueThroughTheSenderTheyAreGiven) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> satellite = add_probe(ui, WidgetBuilder());
  Reporter reporter(WidgetBuilder().build(BuildContext(ui)));
  reporter.satellite = satellite;
  const Handle<UiNode> h = ui.add_node(UiNode(std::move(reporter)));
  ui.send(h, WidgetMessage(WidgetMessage::Remove{}));
  // One request was sent, but routing it queues the satellite's removal, and the same drain
  // handles that too.
  ui_test::drain(ui);
  EXPECT_FALSE(ui.is_valid_handle(h));
  EXPECT_FALSE(ui.is_valid_handle(satellite));
}

TEST(UserInterfaceCopy, AnIndependentInterfaceWithTheSameHandles) {
  UserInterface source(glm::vec2(200.0f));
  const Handle<UiNode> h = add_probe(source, WidgetBuilder().with_name("A"));
  source.style = light_style().resource;
  source.render_mode = RenderMode::OnChanges;
  UserInterface copy(source);
  EXPECT_EQ(copy.node(h).name(), "A");
  // Style and render mode are not taken over. Both were changed in the source first, so the
  // defaults seen here cannot have come from it.
  EXPECT_EQ(copy.style, default_style().resource);
  EXPECT_EQ(copy.render_mode, RenderMode::EveryFrame);
  // Widgets carry a sender for layout events, so the copied ones have to be given the new
  // interface's channel; with the old one they would report to the source.
  EXPECT_FALSE(copy.node(h).widget().layout_events_sender->same_channel(*source.node(h).widget().layout_events_sender));
  copy.send(h, WidgetMessage(WidgetMessage::Width{5.0f}));
  EXPECT_FALSE(source.poll_message());
  EXPECT_TRUE(copy.poll_message());
}

}  // namespace
}  // namespace torvu
