// The styled property editor (look, the bind click, passing on the value editor's reports, the
// selector's report) and the style property selector window (entries, preselection, the list's
// selection, OK, Cancel, Esc), each on a real user interface.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "inspector/styled_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/window.hpp"

namespace torvu::styled_widgets_test {
namespace {

using namespace styled_test;
// What a button reports when it is clicked.
void left_click(UserInterface& ui, Handle<UiNode> button) { ui.post(button, ButtonMessage(ButtonMessage::Click{})); }

// A style of its own whose parent defines "Shared" as a number, which the style redefines as a
// brush; "Gap" is inherited, "Zero" and "Big" are numbers of its own.
StyleResource layered_style() {
  // The parent is filled first because it is moved into the resource the child points to. Asking
  // for f32 should then give "Gap", "Zero" and "Big": the parent's 3.0 for "Shared" is hidden by
  // the child's brush, so "Shared" turns up under Brush alone.
  Style parent;
  parent.set("Shared", StyleProperty(3.0f)).set("Gap", StyleProperty(2.0f)).set("Edge", StyleProperty(Thickness::uniform(1.0f)));
  Style child;
  child.parent = StyleResource::new_embedded(std::move(parent));
  child.set("Shared", StyleProperty(Brush::solid(Color::opaque(1, 1, 1)))).set("Zero", StyleProperty(0.0f)).set("Big", StyleProperty(40.0f));
  return StyleResource::new_embedded(std::move(child));
}

// The names `Style::all_properties` gives for entries of `value_type`, in its order.
std::vector<std::string> expected_names(const StyleResource& style, TypeId value_type) {
  std::vector<std::string> out;
  // Gathers the inherited entries together with the style's own into a separate Style, which must
  // stay alive while its entries are walked.
  const Style all = style.data_ref()->all_properties(style.untyped.identity());
  for (const StylePropertyContainer& e : all.properties) {
    // Filters with the library's own predicate, so this helper mainly fixes the order. The tests
    // on layered_style also spell out the expected names by hand.
    if (style_property_serves(e.value, value_type)) out.emplace_back(e.name.as_str());
  }
  return out;
}

// A user interface holding one styled editor around a plain text that plays the value editor. The
// text is passed both as root and as inner editor, the shape a simple definition gives.
struct EditorFixture : Screen1280 {
  Handle<UiNode> value_editor;
  Handle<UiNode> editor;

  EditorFixture(std::optional<StyleResource> target, std::string_view bound = "", TypeId type = TypeId::of<f32>(),
                std::optional<glm::vec2> root_size = std::nullopt) {
    BuildContext ctx(ui);
    WidgetBuilder root;
    // The setters change root in place, so their result can be dropped and root used again below.
    if (root_size) std::move(root).with_width(root_size->x).with_height(root_size->y);
    value_editor = TextBuilder(std::move(root)).with_text("value").build(ctx);
    editor = StyledPropertyEditorBuilder(WidgetBuilder())
                 .with_style_property_name(ImmutableString(bound))
                 .with_inner_editor(value_editor)
                 .with_inner_root(value_editor)
                 .with_target_style(std::move(target))
                 .with_target_type_id(type)
                 .build(ctx);
    // Lays everything out and flushes the messages from building, so later checks start from a
    // quiet interface.
    settle();
  }
  // Looks the widget up again on each call, so a test sees the state after its latest click.
  const StyledPropertyEditor& widget() const { return *ui.try_get_of<StyledPropertyEditor>(editor); }
  Handle<UiNode> bind() const { return widget().bind.transmute<UiNode>(); }
  // Null both before a selector has been opened and after its window has been removed.
  const StyledPropertySelector* selector() const { return ui.try_get_of<StyledPropertySelector>(widget().selector); }
  std::vector<UiMessage> click_bind() {
    left_click(ui, bind());
    return settle();
  }
};

std::string tooltip_text(const UserInterface& ui, Handle<UiNode> widget) {
  const auto& tooltip = ui.node(widget).widget().tooltip;
  if (!tooltip) return "<none>";
  return editors_test::shown_text(ui, ui.node(tooltip->handle()).children()[0]);
}

TEST(StyledPropertyEditor, TheButtonShowsTheBindingItWasBuiltWith) {
  struct Case {
    const char* bound;
    const char* brush_entry;
    const char* tooltip;
  };
  for (const Case& c : {Case{"Global.Font.Size", "Global.Brush.BrightBlue", "Bound To `Global.Font.Size` Property"},
                        Case{"", "Global.Brush.Brightest", "Bind To Style Property"}}) {
    SCOPED_TRACE(c.tooltip);
    // There is no target style here: the icon and the tooltip depend on the bound name alone.
    EditorFixture f(std::nullopt, c.bound);
    const Widget& button = f.ui.node(f.bind()).widget();
    EXPECT_EQ(tooltip_text(f.ui, f.bind()), c.tooltip);
    EXPECT_EQ(button.width.get(), 18.0f);
    EXPECT_EQ(button.height.get(), 18.0f);
    EXPECT_EQ(button.column.get(), 1u);
    EXPECT_EQ(button.vertical_alignment.get(), VerticalAlignment::Top);
    EXPECT_EQ(button.margin.get(), Thickness::uniform(1.0f));

    const Button& b = *f.ui.try_get_of<Button>(f.bind());
    const Image* icon = f.ui.try_get_of<Image>(b.content.get());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->widget.width.get(), 16.0f);
    EXPECT_EQ(icon->widget.height.get(), 16.0f);
    EXPECT_EQ(icon->widget.margin.get(), Thickness::uniform(2.0f));
    EXPECT_EQ(icon->widget.background.get(), style_brush(default_style().resource, c.brush_entry));
    // The brush must keep the name of its style entry as well as its colour. Comparing just the
    // value would also accept a fixed colour with no tie to the style.
    EXPECT_EQ(icon->widget.background.get().name.as_str(), c.brush_entry);
    EXPECT_EQ(icon->texture.get(), *BIND_ICON);
    EXPECT_EQ(f.widget().style_property_name.as_str(), c.bound);
    // The editor has to preview messages to notice reports that are addressed to its value editor
    // or its selector and not to itself.
    EXPECT_TRUE(f.ui.node(f.editor).widget().preview_messages);

    const Grid& grid = *f.ui.try_get_of<Grid>(f.ui.node(f.editor).children()[0]);
    ASSERT_EQ(grid.rows.get().size(), 1u);
    EXPECT_EQ(grid.rows.get()[0].size_mode, SizeMode::Auto);
    ASSERT_EQ(grid.columns.get().size(), 2u);
    // The value column stretches and the button column takes what the button needs, so extra width
    // goes to the value editor.
    EXPECT_EQ(grid.columns.get()[0].size_mode, SizeMode::Stretch);
    EXPECT_EQ(grid.columns.get()[1].size_mode, SizeMode::Auto);
    EXPECT_EQ(grid.widget.children, (std::vector<Handle<UiNode>>{f.value_editor, f.bind()}));
  }
}

TEST(StyledPropertyEditor, ANullRootLeavesTheButtonAloneAndATallRootKeepsItOnTop) {
  Screen1280 s;
  // Built without an inner root or inner editor. The grid then holds the bind button alone, with
  // no null handle among its children.
  const Handle<UiNode> alone = StyledPropertyEditorBuilder(WidgetBuilder()).build(BuildContext(s.ui));
  const StyledPropertyEditor& lone = *s.ui.try_get_of<StyledPropertyEditor>(alone);
  const std::span<const Handle<UiNode>> cells = s.ui.node(s.ui.node(alone).children()[0]).children();
  // A span has no equality operator, so its handles are copied into a vector for the comparison.
  EXPECT_EQ(std::vector<Handle<UiNode>>(cells.begin(), cells.end()),
            std::vector<Handle<UiNode>>{lone.bind.transmute<UiNode>()});
  EXPECT_TRUE(lone.inner_editor.is_none());
  EXPECT_TRUE(lone.selector.is_none());

  // A root of 200 by 90 is much taller than the 18 unit button, so the button's vertical placement
  // becomes visible.
  EditorFixture f(std::nullopt, "", TypeId::of<f32>(), glm::vec2(200.0f, 90.0f));
  const Widget& editor = f.ui.node(f.editor).widget();
  const Widget& button = f.ui.node(f.bind()).widget();
  EXPECT_EQ(editor.actual_local_size.y, 90.0f);
  // Top alignment puts the button at its margin of 1; centred in the row of 90 it would sit at 36.
  EXPECT_EQ(button.actual_local_position.y, 1.0f);  // the top margin
  EXPECT_EQ(button.actual_local_size, glm::vec2(18.0f, 18.0f));
  // The button's column starts where the value's 200 units end, so the two do not overlap.
  EXPECT_GE(button.actual_local_position.x, 200.0f);
}

TEST(StyledPropertyEditor, EachBindClickOpensOneSelectorAndTheLastIsKept) {
  EditorFixture f(default_style().resource, "Global.Font.Size");
  f.click_bind();
  // Copied by value, because the next click replaces the handle the editor keeps.
  const Handle<StyledPropertySelector> first = f.widget().selector;
  ASSERT_NE(f.selector(), nullptr);
  // The first window is modal: close it (Cancel) before the second click can reach the button.
  left_click(f.ui, f.selector()->cancel.transmute<UiNode>());
  f.settle();
  EXPECT_EQ(f.ui.try_get_of<StyledPropertySelector>(first), nullptr);
  f.click_bind();
  ASSERT_NE(f.selector(), nullptr);
  // The handles must differ even though the first window is gone, so the editor can tell a report
  // of the new selector from one of the old.
  EXPECT_NE(f.widget().selector, first);
  usize selectors = 0;
  // Counts the live selectors in the whole interface; each comparison adds 1 or 0.
  for (const UiNode& node : f.ui.nodes()) selectors += node.cast<StyledPropertySelector>() != nullptr;
  EXPECT_EQ(selectors, 1u);

  // Without a target style a click opens nothing.
  EditorFixture none(std::nullopt, "Global.Font.Size");
  // A click with no target style must be harmless, even though the editor does have a bound name.
  none.click_bind();
  EXPECT_TRUE(none.widget().selector.is_none());
}

TEST(StyledPropertyEditor, TheValueEditorsReportsLeaveAgainFromTheEditorAsTheyCame) {
  EditorFixture f(std::nullopt);
  const TextMessage text(TextMessage::Text{"12"});
  struct Case {
    const char* what;
    UiMessage report;
  };
  Case cases[] = {
      {"full cycle", UiMessage::from_widget(f.value_editor, text).with_flags(7)},
      {"sync-only, handled", UiMessage::from_widget(f.value_editor, text).with_delivery(MessageDelivery::SyncOnly).with_handled(true)},
  };
  // Polling consumes sync-only messages, so the second case could not be seen in what settle
  // returns. The watcher previews messages as they are routed and records them with their
  // delivery.
  const auto seen = add_watcher(f.ui);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Copying a message resets its delivery, so it is set again on the copy. Without that the
    // sync-only case would quietly test a full cycle.
    f.ui.send_message(UiMessage(c.report).with_delivery(c.report.delivery()));
    // Drops what the watcher recorded before this report is routed, including the messages of the
    // previous case.
    seen->clear();
    f.settle();
    std::vector<UiMessage> copies;
    for (UiMessage& m : *seen) {
      // The watcher also sees the original, addressed to the value editor. The destination singles
      // out the copy the wrapper sent.
      if (m.destination() == f.editor) copies.push_back(std::move(m));
    }
    ASSERT_EQ(copies.size(), 1u);
    const UiMessage& copy = copies[0];
    EXPECT_EQ(copy.direction(), MessageDirection::FromWidget);
    EXPECT_EQ(*copy.data<TextMessage>(), text);
    EXPECT_EQ(copy.flags(), c.report.flags());
    EXPECT_EQ(copy.routing(), c.report.routing());
    EXPECT_EQ(copy.delivery(), c.report.delivery());
    // A report that is already handled is passed on as well, and keeps its mark.
    EXPECT_EQ(copy.handled(), c.report.handled());
  }
  // Requests to the value editor are not passed on.
  f.ui.send(f.value_editor, text);
  for (const UiMessage& m : f.settle()) EXPECT_NE(m.destination(), f.editor) << m.debug();
}

TEST(StyledPropertyEditor, OnlyItsSelectorsReportBecomesABinding) {
  EditorFixture f(default_style().resource);
  // The selector must really be open, since the editor compares the sender of a report with the
  // handle it holds.
  f.click_bind();
  const Handle<UiNode> selector = f.widget().selector.transmute<UiNode>();
  ASSERT_TRUE(selector.is_some());
  const StyledPropertySelectorMessage chosen(StyledPropertySelectorMessage::PropertyName{ImmutableString("Global.Font.Size")});

  // Posts the report in the selector's name without pressing OK, so the window stays open and can
  // be used again below.
  f.ui.post(selector, chosen);
  const std::vector<UiMessage> routed = f.settle();
  // The result holds pointers into routed, which is why the messages are kept in a named variable
  // and not passed as a temporary.
  const auto binds = of_type<StyledPropertyEditorMessage>(routed);
  ASSERT_EQ(binds.size(), 1u);
  EXPECT_EQ(binds[0]->destination(), f.editor);
  EXPECT_EQ(binds[0]->direction(), MessageDirection::FromWidget);
  EXPECT_EQ(binds[0]->delivery(), MessageDelivery::FullCycle);
  EXPECT_FALSE(binds[0]->handled());
  EXPECT_EQ(binds[0]->data<StyledPropertyEditorMessage>()->value.name.as_str(), "Global.Font.Size");
  EXPECT_EQ(f.widget().style_property_name.as_str(), "");  // fixed when built
  const auto reports = of_type<StyledPropertySelectorMessage>(routed);
  ASSERT_EQ(reports.size(), 1u);
  // The editor leaves the selector's report unhandled, so others can still react to it.
  EXPECT_FALSE(reports[0]->handled());

  // A request to the selector, or a report of another window, is nothing.
  f.ui.send(selector, chosen);
  // The value editor sends the right payload from the wrong node, so the editor must check who
  // sent it and not just the message type.
  f.ui.post(f.value_editor, chosen);
  EXPECT_TRUE(of_type<StyledPropertyEditorMessage>(f.settle()).empty());
}

// With the user interface's own style as the target, opening the selector builds widgets that
// read that style: it must not be locked meanwhile (the lock does not nest).
TEST(StyledPropertyEditor, OpeningOverTheInterfacesOwnStyleFinishes) {
  // Runs on another thread so that a deadlock shows up as a wait that runs out and not as a call
  // that never returns to the test.
  auto opened = std::async(std::launch::async, [] {
    EditorFixture f(default_style().resource, "Global.Font.Size");
    // Confirms the condition this test depends on: the target and the interface's own style are
    // one and the same resource. With two separate resources the lock would not be contended.
    EXPECT_EQ(f.ui.style, default_style().resource);
    f.click_bind();
    // Returns a plain bool and not the pointer, because the fixture and its widgets are gone once
    // the lambda ends.
    return f.selector() != nullptr;
  });
  ASSERT_EQ(opened.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the bind click did not finish";
  EXPECT_TRUE(opened.get());
}

TEST(StyledPropertyEditor, AStyleThatIsNotLoadedOpensNothingAndTheEditorStaysUsable) {
  const StyleResource failed(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  failed.untyped.commit_error("styles/broken.style", "no such file");
  // Still loading, failed to load, never requested, and loaded but holding a Texture in place of a
  // Style. The last one is ready, so checking the load state alone would not catch it.
  const StyleResource cases[] = {
      StyleResource(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External)),
      failed,
      StyleResource(UntypedResource::new_unloaded(Uuid::new_v4(), ResourceKind::External)),
      StyleResource(UntypedResource::new_embedded(std::make_unique<Texture>())),
  };
  for (const StyleResource& style : cases) {
    SCOPED_TRACE(style.untyped.to_string());
    EditorFixture f(style);
    // The listener starts after the fixture is built, so what it receives comes from the click and
    // later.
    auto log = Log::add_listener();
    // Taken after building and before the click; the same count afterwards means no half-made
    // window was left in the interface.
    const u32 nodes = f.ui.nodes().alive_count();
    f.click_bind();
    std::vector<std::string> errors;
    while (auto m = log->try_recv()) {
      if (m->level == LogLevel::Error) errors.push_back(m->text);
    }
    // Comparing the whole list checks that the error is logged once, and with exactly this text
    // including the line break.
    EXPECT_EQ(errors, (std::vector<std::string>{"Unable to open the style property selector: the style is not loaded\n"}));
    EXPECT_EQ(f.ui.nodes().alive_count(), nodes);
    EXPECT_TRUE(f.widget().selector.is_none());
    EXPECT_TRUE(f.ui.picking_stack.empty());
    // Still passes its value editor's reports on.
    f.ui.post(f.value_editor, TextMessage(TextMessage::Text{"x"}));
    usize copies = 0;
    for (const UiMessage& m : f.settle()) copies += m.destination() == f.editor;
    EXPECT_EQ(copies, 1u);
  }
}

// ---- Selector --------------------------------------------------------------------------------

struct SelectorFixture : Screen1280 {
  Handle<UiNode> handle;
  std::vector<UiMessage> built_with;

  // Opens the window directly, without an editor around it. The messages of the first settling are
  // kept, because the scroll to the bound entry happens there and would otherwise be lost.
  SelectorFixture(const StyleResource& style, TypeId type, std::string_view bound) {
    handle = StyledPropertySelector::build(BuildContext(ui), style, type, ImmutableString(bound));
    built_with = settle();
  }
  // Null once the window has closed. list, names and shown dereference it, so they need the window
  // to be open.
  const StyledPropertySelector* selector() const { return ui.try_get_of<StyledPropertySelector>(handle); }
  const ListView& list() const { return *ui.try_get_of<ListView>(selector()->properties); }
  // Reads the stored names, while shown reads the texts of the list's items. Comparing both with
  // the same expectation shows that an index in one means the same entry in the other.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const ImmutableString& n : selector()->property_list) out.emplace_back(n.as_str());
    return out;
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> out;
    for (const Handle<UiNode> item : list().items.get()) {
      // A dropdown option is a decorator holding its text.
      out.push_back(editors_test::shown_text(ui, ui.node(item).children()[0]));
    }
    return out;
  }
};

TEST(StyledPropertySelector, AModalCentredWindowOfTheEntriesOfTheKind) {
  SelectorFixture f(default_style().resource, TypeId::of<f32>(), "Global.Font.Size");
  ASSERT_NE(f.selector(), nullptr);
  const ui::Window& window = f.selector()->window;
  EXPECT_EQ(window.widget.width.get(), 300.0f);
  EXPECT_EQ(window.widget.height.get(), 200.0f);
  EXPECT_TRUE(window.remove_on_close);
  EXPECT_TRUE(window.widget.is_visible());
  EXPECT_EQ(editors_test::shown_text(f.ui, window.title), "Select A Style Property");
  // The single entry on the picking stack is what makes the window modal: it must be the selector
  // itself.
  ASSERT_EQ(f.ui.picking_stack.size(), 1u);
  EXPECT_EQ(f.ui.picking_stack[0].handle, f.handle);
  // Half of 300 by 200 is added to the top left corner, which should give the middle of the 1280
  // by 720 screen, 640 by 360, give or take one unit for rounding.
  const glm::vec2 centre = window.widget.screen_position() + glm::vec2(150.0f, 100.0f);
  EXPECT_NEAR(centre.x, 640.0f, 1.0f);
  EXPECT_NEAR(centre.y, 360.0f, 1.0f);
  EXPECT_TRUE(f.ui.keyboard_focus_node.is_some());

  const std::vector<std::string> numbers = expected_names(default_style().resource, TypeId::of<f32>());
  // Without this check two empty lists would compare equal and the test would prove nothing.
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(f.names(), numbers);
  EXPECT_EQ(f.shown(), numbers);
  const usize at = std::find(numbers.begin(), numbers.end(), "Global.Font.Size") - numbers.begin();
  EXPECT_EQ(f.list().selection, std::vector<usize>{at});
  EXPECT_EQ(f.selector()->style_property_name.as_str(), "Global.Font.Size");
  usize scrolls = 0;
  for (const UiMessage& m : f.built_with) {
    if (const auto* l = m.data<ListViewMessage>(); l != nullptr && l->as<ListViewMessage::BringItemIntoView>()) {
      ++scrolls;
      // The scroll must target the item at the preselected index; a correct selection further down
      // could otherwise stay out of sight.
      EXPECT_EQ(l->as<ListViewMessage::BringItemIntoView>()->item, f.list().items.get()[at]);
    }
  }
  EXPECT_EQ(scrolls, 1u);
}

TEST(StyledPropertySelector, OneEntryPerNameOfTheStylesOwnKindInStyleOrder) {
  const StyleResource style = layered_style();
  struct Case {
    TypeId type;
    std::vector<std::string> names;
  };
  std::vector<std::string> numbers = expected_names(style, TypeId::of<f32>());
  // Compared as sets because the order belongs to the style. The hand-written names also guard
  // against a mistake in expected_names. "Shared" is missing because its number is overridden by a
  // brush.
  EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()), (std::set<std::string>{"Gap", "Zero", "Big"}));
  // The parent's and the child's "Shared" must give one entry, and only under the kind the child
  // gave it. Color and TextureResource have no entries and give an empty list, not an error.
  for (const Case& c : {Case{TypeId::of<f32>(), numbers}, Case{TypeId::of<Brush>(), {"Shared"}},
                        Case{TypeId::of<Thickness>(), {"Edge"}}, Case{TypeId::of<Color>(), {}},
                        Case{TypeId::of<TextureResource>(), {}}}) {
    SelectorFixture f(style, c.type, "Missing");
    EXPECT_EQ(f.names(), c.names);
    EXPECT_EQ(f.shown(), c.names);
    // An unknown binding selects nothing and scrolls nowhere.
    EXPECT_TRUE(f.list().selection.empty());
    for (const UiMessage& m : f.built_with) {
      if (const auto* l = m.data<ListViewMessage>()) {
        EXPECT_FALSE(l->as<ListViewMessage::BringItemIntoView>());
      }
    }
  }
}

TEST(StyledPropertySelector, OkReportsTheChoiceThenCloses) {
  const StyleResource style = layered_style();
  SelectorFixture f(style, TypeId::of<f32>(), "Missing");
  const std::vector<std::string> names = f.names();
  // With three names the indices 0 to 2 are valid, and the 9 used below is out of range.
  ASSERT_EQ(names.size(), 3u);
  const Handle<UiNode> properties = f.selector()->properties.transmute<UiNode>();
  // A second list in the same interface sends the same kind of message, so the selector has to
  // check where a selection is headed.
  const Handle<UiNode> other_list = ListViewBuilder(WidgetBuilder()).build(BuildContext(f.ui));
  using Selection = ListViewMessage::Selection;
  struct Step {
    UiMessage message;
    std::string chosen;
  };
  // The steps build on each other. Index 1 replaces "Missing"; the empty selection, the other list
  // and index 9 all leave that choice alone; and {2, 0} takes the first index given, so the choice
  // becomes names[2].
  Step steps[] = {
      {UiMessage::to_widget(properties, ListViewMessage(Selection{{1}})), names[1]},
      {UiMessage::to_widget(properties, ListViewMessage(Selection{{}})), names[1]},
      {UiMessage::to_widget(other_list, ListViewMessage(Selection{{2}})), names[1]},
      {UiMessage::from_widget(properties, ListViewMessage(Selection{{9}})), names[1]},
      {UiMessage::from_widget(properties, ListViewMessage(Selection{{2, 0}})), names[2]},
  };
  for (Step& s : steps) {
    f.ui.send_message(s.message);
    f.settle();
    EXPECT_EQ(f.selector()->style_property_name.as_str(), s.chosen) << s.message.debug();
  }
  // A click request (ToWidget) to OK is no confirmation.
  f.ui.send(f.selector()->ok, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_TRUE(of_type<StyledPropertySelectorMessage>(f.settle()).empty());

  left_click(f.ui, f.selector()->ok.transmute<UiNode>());
  const std::vector<UiMessage> routed = f.settle();
  // Collects the window's report and its close in one sequence, so a single comparison covers the
  // order and the number of both. The report has to leave before closing removes the window.
  std::vector<std::string> order;
  for (const UiMessage& m : routed) {
    if (m.destination() != f.handle) continue;
    if (const auto* r = m.data<StyledPropertySelectorMessage>()) {
      EXPECT_EQ(m.direction(), MessageDirection::FromWidget);
      order.push_back(r->debug());
    } else if (const auto* w = m.data<WindowMessage>(); w != nullptr && w->as<WindowMessage::Close>()) {
      order.push_back("Close");
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"PropertyName(\"" + names[2] + "\")", "Close"}));
  EXPECT_EQ(f.selector(), nullptr);
  EXPECT_TRUE(f.ui.picking_stack.empty());
}

TEST(StyledPropertySelector, OkUntouchedReportsTheBindingAndAnEmptyListStillDoes) {
  SelectorFixture bound(default_style().resource, TypeId::of<f32>(), "Global.Font.Size");
  // Pressing OK without touching the list confirms the binding the window was opened with, so a
  // user who changes nothing keeps the old name.
  left_click(bound.ui, bound.selector()->ok.transmute<UiNode>());
  const std::vector<UiMessage> confirmed = bound.settle();
  const auto reports = of_type<StyledPropertySelectorMessage>(confirmed);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]->data<StyledPropertySelectorMessage>()->value.name.as_str(), "Global.Font.Size");

  // The style has no colours and "Nothing" names no entry, yet the choice is kept as given and
  // reported as it stands.
  SelectorFixture empty(layered_style(), TypeId::of<Color>(), "Nothing");
  EXPECT_TRUE(empty.names().empty());
  left_click(empty.ui, empty.selector()->ok.transmute<UiNode>());
  const std::vector<UiMessage> empty_confirmed = empty.settle();
  const auto none_listed = of_type<StyledPropertySelectorMessage>(empty_confirmed);
  ASSERT_EQ(none_listed.size(), 1u);
  EXPECT_EQ(none_listed[0]->data<StyledPropertySelectorMessage>()->debug(), "PropertyName(\"Nothing\")");
}

TEST(StyledPropertySelector, CancelEscAndTheCloseButtonRemoveItWithoutAReport) {
  enum class Way { Cancel, Esc, CloseButton };
  for (const Way way : {Way::Cancel, Way::Esc, Way::CloseButton}) {
    SCOPED_TRACE(static_cast<int>(way));
    SelectorFixture f(default_style().resource, TypeId::of<f32>(), "Global.Font.Size");
    // Changes the choice first, so there is something to throw away. Closing an untouched window
    // would not show whether a new choice leaks out.
    f.ui.send(f.selector()->properties, ListViewMessage(ListViewMessage::Selection{{0}}));
    f.settle();
    // Copied before the window closes, because selector() is null afterwards and the list's
    // removal still has to be checked.
    const Handle<UiNode> list = f.selector()->properties.transmute<UiNode>();
    switch (way) {
      case Way::Cancel:
        left_click(f.ui, f.selector()->cancel.transmute<UiNode>());
        break;
      case Way::Esc:
        // The key goes to the list and not to the window, so it must travel up to the selector
        // before Esc can close it.
        f.ui.post(list, WidgetMessage(WidgetMessage::KeyDown{KeyCode::Escape}));
        break;
      case Way::CloseButton:
        // This button belongs to the window inside the selector and does not pass through the
        // selector's own Cancel button.
        left_click(f.ui, f.selector()->window.close_button);
        break;
    }
    EXPECT_TRUE(of_type<StyledPropertySelectorMessage>(f.settle()).empty());
    EXPECT_EQ(f.selector(), nullptr);
    EXPECT_FALSE(f.ui.try_get_node(list).has_value());
    EXPECT_TRUE(f.ui.picking_stack.empty());
  }
}

TEST(StyledPropertySelector, SavedFormsOfBothWidgets) {
  SelectorFixture f(layered_style(), TypeId::of<f32>(), "Gap");
  // A copy, because visiting needs a widget that can be changed and the fixture gives out const
  // access.
  StyledPropertySelector selector = *f.selector();
  const std::string saved = editors_test::saved_ascii(selector, "Selector");
  // Regions in order; the names and the choice are fields (the text form prints fields first).
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Selector", "Window", "Properties", "PropertyList", "Ok", "Cancel"}))
      << saved;
  const std::vector<std::string> names = f.names();
  EXPECT_NE(saved.find("Selector[StylePropertyName<str:\"Gap\">]"), std::string::npos);
  // The saved list is its length followed by numbered items. The names are taken from the live
  // list, so the check holds whatever order the style gives.
  EXPECT_NE(saved.find("PropertyList[Length<u32:3>Item0<str:\"" + names[0] + "\">Item1<str:\"" + names[1] +
                       "\">Item2<str:\"" + names[2] + "\">]"),
            std::string::npos)
      << saved;
  EXPECT_EQ(names.size(), 3u);

  EditorFixture e(default_style().resource, "Global.Font.Size");
  StyledPropertyEditor editor = e.widget();
  const std::string editor_saved = editors_test::saved_ascii(editor, "Editor");
  EXPECT_TRUE(editors_test::keys_in_order(editor_saved, {"Editor", "Widget", "Bind", "InnerEditor", "Selector", "TargetStyle"}))
      << editor_saved;
  EXPECT_NE(editor_saved.find("Editor[StylePropertyName<str:\"Global.Font.Size\">]"), std::string::npos);
  // The value type is left out of the saved form, which is why the editor read back below has the
  // void type.
  EXPECT_EQ(editor_saved.find("TargetType"), std::string::npos);

  // Read back: the handles, the names and the binding return; the value type does not.
  Visitor writer;
  ASSERT_TRUE(editor.visit("Editor", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  StyledPropertyEditor loaded;
  ASSERT_TRUE(loaded.visit("Editor", reader).has_value());
  EXPECT_EQ(loaded.bind, editor.bind);
  EXPECT_EQ(loaded.inner_editor, editor.inner_editor);
  EXPECT_EQ(loaded.style_property_name.as_str(), "Global.Font.Size");
  EXPECT_TRUE(loaded.target_style.has_value());
  EXPECT_EQ(loaded.target_type_id, TypeId::of<void>());

  Visitor selector_writer;
  ASSERT_TRUE(selector.visit("Selector", selector_writer).has_value());
  Visitor selector_reader = ui_test::reader_of(selector_writer);
  StyledPropertySelector read;
  // Starts with a stale entry, so reading must replace the list; appending would leave four names
  // in place of three.
  read.property_list = {ImmutableString("stale")};
  ASSERT_TRUE(read.visit("Selector", selector_reader).has_value());
  EXPECT_EQ(read.property_list, selector.property_list);
  EXPECT_EQ(read.properties, selector.properties);
  EXPECT_EQ(read.ok, selector.ok);
  EXPECT_EQ(read.cancel, selector.cancel);
  EXPECT_EQ(read.style_property_name.as_str(), "Gap");
}

TEST(StyledPropertySelector, ReflectionListsSixFieldsAndQueriesAnswerTheOwnTypeOnly) {
  // Reflection and queries work on default widgets, with no user interface behind them.
  const StyledPropertySelector selector;
  const StyledPropertyEditor editor;
  std::vector<std::string> selector_fields;
  ReflectRef::of(selector).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) selector_fields.emplace_back(f.descriptor->display_name);
  });
  EXPECT_EQ(selector_fields, (std::vector<std::string>{"Window", "Properties", "Property List", "Ok", "Cancel",
                                                        "Style Property Name"}));
  std::vector<std::string> editor_fields;
  ReflectRef::of(editor).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) editor_fields.emplace_back(f.descriptor->display_name);
  });
  // The target type is not among the reflected fields, just as it is not in the saved form.
  EXPECT_EQ(editor_fields, (std::vector<std::string>{"Widget", "Bind", "Inner Editor", "Selector", "Target Style",
                                                      "Style Property Name"}));
  // Asks through the Control base, as code that does not know the concrete widget would. The inner
  // window and widget are not offered, so a search for a Window does not find a selector.
  const Control& s = selector;
  const Control& e = editor;
  EXPECT_TRUE(s.query_component_ref(TypeId::of<StyledPropertySelector>()).has_value());
  EXPECT_FALSE(s.query_component_ref(TypeId::of<ui::Window>()).has_value());
  EXPECT_FALSE(s.query_component_ref(TypeId::of<Widget>()).has_value());
  EXPECT_TRUE(e.query_component_ref(TypeId::of<StyledPropertyEditor>()).has_value());
  EXPECT_FALSE(e.query_component_ref(TypeId::of<Widget>()).has_value());
  EXPECT_EQ(StyledPropertySelectorMessage(StyledPropertySelectorMessage::PropertyName{ImmutableString("x")}).debug(),
            "PropertyName(\"x\")");
  EXPECT_EQ(StyledPropertyEditorMessage(StyledPropertyEditorMessage::BindProperty{ImmutableString("x")}).debug(),
            "BindProperty(\"x\")");
}

}  // namespace
}  // namespace torvu::styled_widgets_test
