// Saved user interfaces: the keys, both encodings, the registry rebuilt on reading, shared
// tooltips, and the checks of a tree read from a file.
#include <gtest/gtest.h>

#include "torvu-ui/user_interface.hpp"
#include "ui_test_support.hpp"

namespace torvu {
namespace {

using ui_test::add_probe;

TEST(UserInterfaceVisit, FreshInterfaceSavesTheNineteenKeys) {
  UserInterface ui(glm::vec2(100.0f));
  const std::string text = ui.save_to_string();
  const char* keys[] = {"ScreenSize",        "Nodes",        "VisualDebug",       "RootCanvas",
                        "PickedNode",        "PrevPickedNode", "CapturedNode",    "KeyboardFocusNode",
                        "CursorPosition",    "PickingStack", "DragContext",       "MouseState",
                        "KeyboardModifiers", "CursorIcon",   "DoubleClickTimeSlice", "TooltipAppearDelay",
                        "StandardMaterial",  "RenderMode",   "UserData"};
  // The text form lists a region's fields before its sub-regions: presence, not order.
  for (const char* key : keys) {
    // A key is followed by `<` when it holds a single value and by `[` when it opens a region, as
    // in DoubleClickTimeSlice< and RootCanvas[ below, so either form counts as present.
    EXPECT_TRUE(text.find(std::string(key) + "<") != std::string::npos ||
                text.find(std::string(key) + "[") != std::string::npos)
        << key;
  }
  EXPECT_NE(text.find("DoubleClickTimeSlice<f32:0.5>"), std::string::npos);
  EXPECT_NE(text.find("RootCanvas[Index<u32:0>Generation<u32:1>]"), std::string::npos);
}

TEST(UserInterfaceVisit, RoundTripInBothEncodingsKeepsHandlesAndRebuildsTheRegistry) {
  for (const bool binary : {true, false}) {
    UserInterface ui(glm::vec2(320.0f, 200.0f));
    const Handle<UiNode> tip = add_probe(ui, WidgetBuilder().with_visibility(false));
    // Both widgets get the same shared record, so a correct read has to give them one record
    // again, not two that happen to name the same node.
    const RcUiNodeHandle shared(tip, ui.sender());
    const Handle<UiNode> a = add_probe(ui, WidgetBuilder().with_name("A").with_need_update(true).with_tooltip(shared));
    const Handle<UiNode> b = add_probe(ui, WidgetBuilder().with_name("B").with_tooltip(shared));
    ui.push_picking_restriction({a, true});
    ui.drag_context.click_pos = {3.0f, 4.0f};
    ui.mouse_state.middle = ButtonState::Pressed;
    ui.double_click_time_slice = 0.25f;

    Visitor writer;
    ASSERT_TRUE(ui.visit("Ui", writer));
    Visitor reader = ui_test::reader_of(writer, binary);
    UserInterface read(glm::vec2(10.0f));
    // Registered before the visit, so that the tooltip record made during the read can be tied to
    // the interface that receives it and not to the writer's.
    reader.blackboard().register_object(std::make_shared<UiMessageSender>(read.sender()));
    ASSERT_TRUE(read.visit("Ui", reader)) << binary;
    EXPECT_EQ(read.screen_size, glm::vec2(320.0f, 200.0f));
    EXPECT_EQ(read.node(a).name(), "A");
    EXPECT_EQ(read.node(b).widget().parent, read.root_canvas);
    EXPECT_EQ(read.picking_stack, ui.picking_stack);
    EXPECT_EQ(read.drag_context, ui.drag_context);
    EXPECT_EQ(read.mouse_state, ui.mouse_state);
    EXPECT_EQ(read.double_click_time_slice, 0.25f);
    // The registry is not among the saved keys, so finding a here shows that it was rebuilt from
    // the flags of the widgets read.
    EXPECT_TRUE(read.methods_registry.on_update.contains(a));
    ASSERT_TRUE(read.node(a).widget().tooltip && read.node(b).widget().tooltip);
    EXPECT_TRUE(read.node(a).widget().tooltip->same_record(*read.node(b).widget().tooltip));
    EXPECT_EQ(read.node(a).widget().tooltip->handle(), tip);
  }
}

TEST(UserInterfaceVisit, BadFilesAreRefusedWithAnError) {
  // The damage goes straight into the fields, because the interface's own calls would not build
  // such trees: link_nodes, for one, refuses loops.
  struct Case {
    const char* name;
    std::function<void(UserInterface&)> damage;
  };
  const std::vector<Case> cases{
      {"dead root", [](UserInterface& ui) { ui.root_canvas = Handle<UiNode>(30, 1); }},
      {"dead child", [](UserInterface& ui) { ui.node_mut(ui.root_canvas).widget_mut().children.push_back(Handle<UiNode>(30, 1)); }},
      {"child listed twice",
       [](UserInterface& ui) {
         const Handle<UiNode> h = add_probe(ui, WidgetBuilder());
         ui.node_mut(ui.root_canvas).widget_mut().children.push_back(h);
       }},
      {"wrong parent",
       [](UserInterface& ui) {
         const Handle<UiNode> first = add_probe(ui, WidgetBuilder());
         const Handle<UiNode> second = add_probe(ui, WidgetBuilder());
         // The root still lists second, while second names first as its parent, so the two
         // directions of the link disagree.
         ui.node_mut(second).widget_mut().parent = first;
       }},
      {"loop",
       [](UserInterface& ui) {
         const Handle<UiNode> h = add_probe(ui, WidgetBuilder());
         // Here the root and h are each other's parent and child, and both directions agree, so
         // comparing parents with child lists is not enough to catch it.
         ui.node_mut(h).widget_mut().children.push_back(ui.root_canvas);
         ui.node_mut(ui.root_canvas).widget_mut().parent = h;
       }},
  };
  for (const Case& c : cases) {
    UserInterface ui(glm::vec2(100.0f));
    c.damage(ui);
    Visitor writer;
    // Writing does not check the tree: each damaged interface saves without an error, and the
    // refusal comes from the read.
    ASSERT_TRUE(ui.visit("Ui", writer));
    Visitor reader = ui_test::reader_of(writer);
    UserInterface read(glm::vec2(10.0f));
    EXPECT_FALSE(read.visit("Ui", reader)) << c.name;
  }

  UserInterface deep(glm::vec2(100.0f));
  Handle<UiNode> at = deep.root_canvas;
  // 1030 nodes hung one under the other below the root make 1031 levels, past the limit of 1024.
  // Each probe starts under the root canvas and is then moved to the end of the chain; the first
  // one is relinked where it already is, which also succeeds.
  for (int i = 0; i < 1030; ++i) {
    const Handle<UiNode> next = add_probe(deep, WidgetBuilder());
    ASSERT_TRUE(deep.link_nodes(next, at));
    at = next;
  }
  Visitor writer;
  ASSERT_TRUE(deep.visit("Ui", writer));
  Visitor reader = ui_test::reader_of(writer);
  UserInterface read(glm::vec2(10.0f));
  const auto result = read.visit("Ui", reader);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "user defined error: The widget tree is deeper than 1024 levels!");
}

TEST(UserInterfaceVisit, UnknownRenderModeAndWidgetTypeFail) {
  UserInterface ui(glm::vec2(100.0f));
  std::string text = ui.save_to_string();
  const std::string mode = "RenderMode[Id<u32:0>]";
  // If the saved text did not contain this exact string, find would return npos and replace would
  // throw std::out_of_range, so a changed format cannot pass unnoticed.
  text.replace(text.find(mode), mode.size(), "RenderMode[Id<u32:2>]");
  auto reader = Visitor::load_from_memory(text);
  reader->blackboard().register_object(ui_test::make_manager());
  // The container knows the canvas but not Probe. That does no harm to the first read, whose text
  // holds just the root canvas, and it makes the second one fail.
  auto registry = std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container());
  reader->blackboard().register_object(registry);
  UserInterface read(glm::vec2(10.0f));
  const auto failed = read.visit("Ui", *reader);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().to_string(), "user defined error: Unknown ID for type `RenderMode`: `2`");

  add_probe(ui, WidgetBuilder());
  Visitor writer;
  ASSERT_TRUE(ui.visit("Ui", writer));
  auto unknown = Visitor::load_from_memory(writer.save_ascii_to_string());
  unknown->blackboard().register_object(ui_test::make_manager());
  unknown->blackboard().register_object(registry);  // knows no Probe
  const auto missing = read.visit("Ui", *unknown);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(),
            fmt::format("user defined error: Unknown widget type uuid {}!", ui_test::Probe::kTypeUuid.to_string()));
}


// A read that fails anywhere (inside the nodes, after them, in the tree check) leaves the
// interface as it was: its nodes, its handles, its settings, its registry; later frames and
// messages run on the tree kept. The shared tooltip handle read from the file names the kept
// node's handle; letting go of it (with the reader) removes nothing.
TEST(UserInterfaceVisit, AFailedReadLeavesTheInterfaceAsItWas) {
  UserInterface source(glm::vec2(320.0f, 200.0f));
  // tip is the first node added, so its handle is 1:1, the same that `kept` gets further down. The
  // file's tooltip therefore names a node that is alive in the interface under test.
  const Handle<UiNode> tip = add_probe(source, WidgetBuilder().with_visibility(false));
  add_probe(source, WidgetBuilder().with_name("FromFile").with_tooltip(RcUiNodeHandle(tip, source.sender())));
  const std::string good = source.save_to_string();
  ASSERT_FALSE(good.empty());

  // Takes the text by value, so `good` stays intact for the other cases. A pattern that is not
  // found fails the test; otherwise an undamaged file would stand in for a damaged one.
  const auto with = [&](std::string text, const std::string& from, const std::string& to) {
    const usize at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  struct Case {
    const char* name;
    std::string text;
    bool knows_probe;
    const char* error;
  };
  // The saved tree fills indices 0, 1 and 2, so a root index of 9 points at nothing.
  const std::vector<Case> cases{
      {"unknown widget type", good, false, "Unknown widget type uuid"},
      {"unknown render mode", with(good, "RenderMode[Id<u32:0>]", "RenderMode[Id<u32:7>]"), true,
       "Unknown ID for type `RenderMode`"},
      {"dead root", with(good, "RootCanvas[Index<u32:0>", "RootCanvas[Index<u32:9>"), true,
       "The root canvas"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserInterface ui(glm::vec2(64.0f, 48.0f));
    const Handle<UiNode> kept = add_probe(ui, WidgetBuilder().with_name("Kept").with_need_update(true));
    ASSERT_EQ(kept, tip);
    const Handle<UiNode> root = ui.root_canvas;
    // The settings differ from those in the file, 0.3 against 0.5 and 64 by 48 against 320 by 200,
    // so a value left behind by the failed read would show.
    ui.double_click_time_slice = 0.3f;
    const usize nodes_before = ui.nodes().alive_count();

    {
      auto reader = Visitor::load_from_memory(c.text);
      ASSERT_TRUE(reader.has_value());
      reader->blackboard().register_object(ui_test::make_manager());
      // This is the live sender of the interface under test, so a removal requested by the tooltip
      // record would reach its queue.
      reader->blackboard().register_object(std::make_shared<UiMessageSender>(ui.sender()));
      auto constructors = std::make_shared<WidgetConstructorContainer>(new_widget_constructor_container());
      if (c.knows_probe) constructors->add<ui_test::Probe>();
      reader->blackboard().register_object(constructors);
      const auto result = ui.visit("Ui", *reader);
      ASSERT_FALSE(result);
      EXPECT_NE(result.error().to_string().find(c.error), std::string::npos) << result.error().to_string();
    }  // the reader, with the tooltip record it read, is gone: the file's handle names `kept`

    EXPECT_EQ(ui.root_canvas, root);
    EXPECT_EQ(ui.screen_size, glm::vec2(64.0f, 48.0f));
    EXPECT_EQ(ui.double_click_time_slice, 0.3f);
    EXPECT_TRUE(ui.methods_registry.on_update.contains(kept));
    // The frames run after the reader is destroyed, so a removal queued on its destruction would
    // be routed here, before the checks of `kept`.
    for (int frame = 0; frame < 2; ++frame) {
      ui.update(glm::vec2(64.0f, 48.0f), 1.0f / 60.0f);
      ui_test::drain(ui);
    }
    ASSERT_NE(ui.try_get(kept), nullptr);
    EXPECT_EQ(ui.node(kept).name(), "Kept");
    EXPECT_EQ(ui.node(kept).widget().parent, root);
    EXPECT_EQ(ui.nodes().alive_count(), nodes_before);
  }
}

}  // namespace
}  // namespace torvu
