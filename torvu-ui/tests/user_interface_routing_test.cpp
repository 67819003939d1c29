// Message routing: delivery modes, previews, sync-only messages and the user interface's own
// reactions to tree, focus and placement requests.
#include <gtest/gtest.h>

#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using M = WidgetMessage;
using ui_test::add_probe;
using ui_test::link;

// Records every message routed to it as "<own handle> <message text>"; removes itself on Text.
class Recorder final : public ControlOf<Recorder> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("f1e2d3c4-b5a6-4978-8695-a4b3c2d1e0f9");
  Widget widget;
  // Shared with the fixture, which can still read it after the widget has been moved into its
  // node. Several recorders append to the same list, so it also shows the order of delivery among
  // them.
  std::shared_ptr<std::vector<std::string>> log;
  Recorder() = default;
  Recorder(Widget w, std::shared_ptr<std::vector<std::string>> l) : widget(std::move(w)), log(std::move(l)) {}
  void handle_routed_message(UserInterface& ui, UiMessage& message) override {
    // The widget handles the message before the entry is written, so the log reflects deliveries
    // whose default effect has already happened.
    widget.handle_routed_message(ui, message);
    log->push_back(fmt::format("{} {}", widget.handle, message.debug()));
    // The message bubbles, so the destination is compared with the own handle: otherwise the
    // ancestors would remove their parents too.
    if (message.data<WidgetMessage>() && message.data<WidgetMessage>()->is<M::Text>() && message.destination() == widget.handle) {
      ui.remove_node(widget.parent);  // the handler takes its own window away
    }
    // Answers a Width request addressed to this node. `try_send_response` decides whether an
    // answer is due, which is why a sync-only request yields none.
    if (message.is_for(widget.handle) && message.data<WidgetMessage>()->is<M::Width>()) ui.try_send_response(message);
  }
  void preview_message(const UserInterface&, UiMessage& message) override {
    // The own handle is left out, which tells a preview from a routed delivery in the log.
    log->push_back(fmt::format("preview {}", message.debug()));
  }
  VisitResult visit(std::string_view, Visitor&) override { return {}; }
  TORVU_REFLECT(Recorder, "torvu_ui::test::Recorder", "torvu-ui", TORVU_FIELD(widget))
};

class Routing : public ::testing::Test {
 protected:
  UserInterface ui{glm::vec2(200.0f, 100.0f)};
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  Handle<UiNode> window, child, leaf;

  Handle<UiNode> recorder(WidgetBuilder builder = WidgetBuilder()) {
    return ui.add_node(UiNode(Recorder(std::move(builder).build(BuildContext(ui)), log)));
  }
  void SetUp() override {
    window = recorder();
    child = recorder();
    leaf = recorder();
    // New nodes start under the root canvas; these links make the chain leaf, child, window. The
    // root canvas is no recorder, so bubbling from the leaf logs three entries.
    link(ui, child, window);
    link(ui, leaf, child);
  }
};

TEST_F(Routing, BubblingReachesEveryAncestorAndDirectOnlyTheDestination) {
  ui.send(leaf, M(M::Name{"x"}));
  ui_test::drain(ui);
  // The text names the leaf as the destination at every step; just the leading handle changes as
  // the message climbs.
  EXPECT_EQ(*log, (std::vector<std::string>{fmt::format("{} UiMessage(To:({}),full cycle):Name(\"x\")", leaf, leaf),
                                            fmt::format("{} UiMessage(To:({}),full cycle):Name(\"x\")", child, leaf),
                                            fmt::format("{} UiMessage(To:({}),full cycle):Name(\"x\")", window, leaf)}));
  log->clear();
  ui.send_message(UiMessage::to_widget(leaf, M(M::Name{"y"})).with_routing(MessageRouting::DestinationOnly));
  ui_test::drain(ui);
  EXPECT_EQ(log->size(), 1u);
}

TEST_F(Routing, FullCycleRequestsAreAnsweredAndSyncOnlyOnesConsumed) {
  ui.send(leaf, M(M::Width{5.0f}));
  const std::vector<std::string> full = ui_test::drain(ui);
  // The first line is the request itself, the second the answer the recorder sent after the width
  // was applied.
  EXPECT_EQ(full, (std::vector<std::string>{fmt::format("To {} Width(5.0)", leaf), fmt::format("From {} Width(5.0)", leaf)}));
  ui.send_sync(leaf, M(M::Width{6.0f}));
  // A sync-only message is routed during polling but not handed out, so the drain returns nothing
  // although the width below has changed.
  EXPECT_TRUE(ui_test::drain(ui).empty());
  EXPECT_EQ(ui.node(leaf).widget().width.get(), 6.0f);
  ui.send_with_flags(leaf, M(M::Width{7.0f}), 1);
  std::vector<u64> flags;
  while (auto m = ui.poll_message()) flags.push_back(m->flags());
  // The answer carries the flags of its request, which lets a sender recognize it.
  EXPECT_EQ(flags, (std::vector<u64>{1, 1}));
}

TEST_F(Routing, DeadDestinationsArriveUnroutedEvenSyncOnly) {
  const Handle<UiNode> gone = add_probe(ui, WidgetBuilder());
  ui.send_sync(gone, M(M::Width{1.0f}));
  // The message is already queued and its node goes before polling, so routing meets a dead
  // destination.
  ui.remove_node(gone);
  // Unlike a delivered sync-only message, this one is handed to the caller.
  const std::optional<UiMessage> message = ui.poll_message();
  ASSERT_TRUE(message);
  EXPECT_EQ(message->destination(), gone);
  EXPECT_TRUE(log->empty());
}

TEST_F(Routing, PreviewersSeeEveryMessageFirst) {
  // This recorder is not an ancestor of the leaf, so it adds one preview entry and no routed one.
  recorder(WidgetBuilder().with_preview_messages(true));
  ui.send(leaf, M(M::Name{"z"}));
  ui_test::drain(ui);
  EXPECT_EQ(log->at(0), fmt::format("preview UiMessage(To:({}),full cycle):Name(\"z\")", leaf));
  // One preview plus the three routed deliveries to leaf, child and window.
  EXPECT_EQ(log->size(), 4u);
}

// Writes its own handle for every message it previews.
class PreviewOrder final : public ControlOf<PreviewOrder> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("0b6f4d2e-93a1-4c57-b8e0-5d7c1a2f3e94");
  Widget widget;
  std::shared_ptr<std::vector<Handle<UiNode>>> seen;
  PreviewOrder() = default;
  PreviewOrder(Widget w, std::shared_ptr<std::vector<Handle<UiNode>>> s) : widget(std::move(w)), seen(std::move(s)) {}
  void preview_message(const UserInterface&, UiMessage&) override { seen->push_back(widget.handle); }
  VisitResult visit(std::string_view, Visitor&) override { return {}; }
  TORVU_REFLECT(PreviewOrder, "torvu_ui::test::PreviewOrder", "torvu-ui", TORVU_FIELD(widget))
};

TEST_F(Routing, PreviewsFollowTheRegistrysOrderAsPreviewersComeAndGo) {
  const auto seen = std::make_shared<std::vector<Handle<UiNode>>>();
  std::vector<Handle<UiNode>> previewers;
  const auto add = [&] {
    previewers.push_back(ui.add_node(
        UiNode(PreviewOrder(WidgetBuilder().with_preview_messages(true).build(BuildContext(ui)), seen))));
  };
  // Sends a single message and returns the previewers in the order they saw it. Clearing first
  // drops the entries of earlier calls.
  const auto routed_order = [&] {
    seen->clear();
    ui.send(leaf, M(M::Name{"x"}));
    ui_test::drain(ui);
    return *seen;
  };
  // Reads the order straight from iterating the set, so the test compares two paths and assumes no
  // particular order.
  const auto registry_order = [&] {
    const WidgetHandleSet& set = ui.methods_registry.preview_message;
    return std::vector<Handle<UiNode>>(set.begin(), set.end());
  };
  for (int i = 0; i < 40; ++i) add();
  EXPECT_EQ(routed_order(), registry_order());
  // Removals free slots that new previewers take again, under new generations.
  for (usize i = 0; i < previewers.size(); i += 3) ui.remove_node(previewers[i]);
  EXPECT_EQ(routed_order(), registry_order());
  for (int i = 0; i < 25; ++i) add();
  EXPECT_EQ(routed_order(), registry_order());
  // The loop removed the indices 0, 3, up to 39, which is 14 of 40; with 25 more, 51 remain.
  EXPECT_EQ(routed_order().size(), 40u - 14u + 25u);
  // A copied interface walks its own copy of the registry.
  const UserInterface copy(ui);
  // The ordered view of the copy has to list the copy's own elements in the order of its own
  // iteration.
  EXPECT_EQ(copy.methods_registry.preview_message.in_order(),
            std::vector<Handle<UiNode>>(copy.methods_registry.preview_message.begin(),
                                        copy.methods_registry.preview_message.end()));
}

TEST_F(Routing, AHandlerThatRemovesItsParentDoesNotStopTheBubbling) {
  // The leaf removes its parent (and so itself, once its handler returns); the dead link of the
  // chain is passed over and the window above still gets the message.
  ui.send(leaf, M(M::Text{"bye"}));
  ui_test::drain(ui);
  EXPECT_FALSE(ui.is_valid_handle(child));
  EXPECT_FALSE(ui.is_valid_handle(leaf));
  EXPECT_TRUE(ui.is_valid_handle(window));
  // The removed child has no entry between the two, while the window still gets the message.
  EXPECT_EQ(*log, (std::vector<std::string>{fmt::format("{} UiMessage(To:({}),full cycle):Text(\"bye\")", leaf, leaf),
                                            fmt::format("{} UiMessage(To:({}),full cycle):Text(\"bye\")", window, leaf)}));
}

TEST_F(Routing, FocusRequests) {
  ui.send(child, M(M::Focus{}));
  // The request comes first, followed by the reports it caused. The root canvas loses the focus
  // because it holds it from the start.
  EXPECT_EQ(ui_test::drain(ui), (std::vector<std::string>{fmt::format("To {} Focus", child),
                                                          fmt::format("From {} Unfocus", ui.root_canvas),
                                                          fmt::format("From {} Focus", child)}));
  ui.send(child, M(M::Focus{}));
  EXPECT_EQ(ui_test::drain(ui).size(), 1u);  // already focused: nothing posted
  // `post` sends from the widget, as a report of something that happened, whereas `send` makes a
  // request to it.
  ui.post(leaf, M(M::Focus{}));
  ui_test::drain(ui);
  EXPECT_EQ(ui.keyboard_focus_node, child);  // a report changes nothing
  ui.send(child, M(M::Unfocus{}));
  ui_test::drain(ui);
  // Giving up the focus on request returns it to the root canvas and does not leave it at none.
  EXPECT_EQ(ui.keyboard_focus_node, ui.root_canvas);
}

TEST_F(Routing, TreeRequests) {
  const Handle<UiNode> second = recorder();
  link(ui, second, window);
  ui.send(child, M(M::Topmost{}));
  ui_test::drain(ui);
  // Children later in the list lie on top, so Topmost moves the node to the end and Lowermost to
  // the front.
  EXPECT_EQ(ui.node(window).widget().children, (std::vector<Handle<UiNode>>{second, child}));
  ui.send(child, M(M::Lowermost{}));
  ui_test::drain(ui);
  EXPECT_EQ(ui.node(window).widget().children, (std::vector<Handle<UiNode>>{child, second}));
  ui.send(ui.root_canvas, M(M::Topmost{}));  // no parent: nothing
  ui.send(second, M(M::LinkWithReverse{child}));
  ui_test::drain(ui);
  // A reverse link inserts at the front: `second` comes before the `leaf` that was already there.
  EXPECT_EQ(ui.node(child).widget().children, (std::vector<Handle<UiNode>>{second, leaf}));

  // Kept when listed again (moved back under the widget), removed otherwise.
  ui.send(child, M(M::ReplaceChildren{{leaf}}));
  ui_test::drain(ui);
  EXPECT_EQ(ui.node(child).widget().children, (std::vector<Handle<UiNode>>{leaf}));
  EXPECT_FALSE(ui.is_valid_handle(second));

  ui.send(leaf, M(M::Unlink{}));
  ui_test::drain(ui);
  // An unlinked node is not left without a parent; it goes back under the root canvas.
  EXPECT_EQ(ui.node(leaf).widget().parent, ui.root_canvas);
}

TEST_F(Routing, PlacementRequestsRunALayoutFirst) {
  const Handle<UiNode> box = add_probe(ui, WidgetBuilder().with_width(40.0f).with_height(20.0f));
  // The box has not been laid out yet and centering needs its size, so handling the request must
  // run a layout itself.
  ui.send(box, M(M::Center{}));
  ui_test::drain(ui);
  // (200 - 40) / 2 = 80 and (100 - 20) / 2 = 40.
  EXPECT_EQ(ui.node(box).widget().desired_local_position.get(), glm::vec2(80.0f, 40.0f));

  ui.send(box, M(M::DesiredPosition{{190.0f, 95.0f}}));
  ui_test::drain(ui);
  ui.send(box, M(M::AdjustPositionToFit{}));
  ui_test::drain(ui);
  // At (190, 95) the box would end at (230, 115), outside the screen; it is pulled back to 200 -
  // 40 = 160 and 100 - 20 = 80.
  EXPECT_EQ(ui.node(box).widget().desired_local_position.get(), glm::vec2(160.0f, 80.0f));

  const Handle<UiNode> anchor = add_probe(ui, WidgetBuilder().with_width(10.0f).with_height(10.0f).with_desired_local_position({50.0f, 30.0f}));
  ui.update(ui.screen_size, 0.0f);
  ui_test::drain(ui);
  ui.send(box, M(M::Align{anchor, HorizontalAlignment::Left, VerticalAlignment::Stretch, Thickness::uniform(2.0f)}));
  ui_test::drain(ui);
  // Left alignment gives the anchor's 50 plus the margin of 2. The vertical Stretch sets y to 0;
  // it neither follows the anchor's 30 nor keeps the former 80.
  EXPECT_EQ(ui.node(box).widget().desired_local_position.get(), glm::vec2(52.0f, 0.0f));
}

}  // namespace
}  // namespace torvu
