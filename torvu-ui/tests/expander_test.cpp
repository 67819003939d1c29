/*
 * Drives an expander with expand requests, arrow clicks and a save and reload, checking that its
 * flag, its arrow and the visibility of its content agree. The fixture builds the control from a
 * header and optional content, links it to the canvas, runs one layout update and drains the
 * queue, so tests start from a settled, expanded control. The message tests then queue an input,
 * drain it, and read the widgets back through their handles.
 */
#include "torvu-ui/expander.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"
#include "torvu-test/expect_panic.hpp"
#include "torvu-ui/check_box.hpp"

namespace torvu {
namespace {

struct ExpanderFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> expander;
  Handle<UiNode> header;
  Handle<UiNode> content;

  // The header and content come first because the builder takes their handles. The closing drain
  // removes messages left over from building; the test that expects exactly one message depends on
  // it.
  explicit ExpanderFixture(bool with_content = true) {
    header = controls_test::sized(ui, {50.0f, 10.0f});
    // Without content the handle keeps its default value and is still passed to the builder.
    if (with_content) content = controls_test::sized(ui, {80.0f, 40.0f});
    expander = ExpanderBuilder(WidgetBuilder()).with_header(header).with_content(content).build(BuildContext(ui));
    ui_test::link(ui, expander, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  const Expander& get() const { return *ui.try_get_of<Expander>(expander); }
  // Looks the check box up through the expander's own field, since the fixture gives the builder
  // no arrow of its own.
  const CheckBox& arrow() const { return *ui.try_get_of<CheckBox>(get().expander.get()); }
  bool shown(Handle<UiNode> h) const { return ui.node(h).widget().is_visible(); }
};

TEST(Expander, ExpandRequestsAndArrowReportsSwitchTheContent) {
  enum Input { Collapse, Expand, ArrowClick, ArrowUndefined };
  struct Case {
    const char* name;
    std::vector<Input> inputs;
    bool expanded;
  };
  // The control starts expanded, so "collapse and expand" goes true, false, true. An undefined
  // arrow counts as collapsed: std::nullopt ends as false.
  const Case cases[] = {
      {"built", {}, true},
      {"collapse", {Collapse}, false},
      {"collapse twice", {Collapse, Collapse}, false},
      {"collapse and expand", {Collapse, Expand}, true},
      {"arrow click", {ArrowClick}, false},
      {"arrow clicked back", {ArrowClick, ArrowClick}, true},
      {"undefined arrow", {ArrowUndefined}, false},
  };
  for (const Case& c : cases) {
    ExpanderFixture f;
    const Handle<UiNode> arrow = f.get().expander.get();
    for (const Input input : c.inputs) {
      switch (input) {
        case Collapse: f.ui.send(f.expander, ExpanderMessage(ExpanderMessage::Expand{false})); break;
        case Expand: f.ui.send(f.expander, ExpanderMessage(ExpanderMessage::Expand{true})); break;
        case ArrowClick: f.ui.post(arrow, WidgetMessage(WidgetMessage::MouseUp{{}, MouseButton::left()})); break;
        case ArrowUndefined: f.ui.post(arrow, CheckBoxMessage(CheckBoxMessage::Check{std::nullopt})); break;
      }
      // Draining inside the loop lets each input meet the state the previous one left; two arrow
      // clicks must give false, then true.
      ui_test::drain(f.ui);
    }
    EXPECT_EQ(f.get().is_expanded.get(), c.expanded) << c.name;
    EXPECT_EQ(f.shown(f.content), c.expanded) << c.name;
    // After an undefined report only the expander and its content are compared, not the arrow's
    // own value or marks.
    if (c.inputs.empty() || c.inputs.back() != ArrowUndefined) {
      EXPECT_EQ(f.arrow().checked.get(), std::optional<bool>(c.expanded)) << c.name;
      EXPECT_EQ(f.shown(f.arrow().check_mark.get()), c.expanded) << c.name;
      EXPECT_EQ(f.shown(f.arrow().uncheck_mark.get()), !c.expanded) << c.name;
    }
    EXPECT_TRUE(f.shown(f.header)) << c.name;
  }
}

TEST(Expander, RepeatedStatesSendNothingAndNoContentIsFine) {
  ExpanderFixture f;
  // The expander is already expanded, so this request changes nothing and the drained list holds
  // just the request itself.
  f.ui.send(f.expander, ExpanderMessage(ExpanderMessage::Expand{true}));
  EXPECT_EQ(ui_test::drain(f.ui).size(), 1u);  // no report, nothing sent on

  ExpanderFixture bare(false);
  bare.ui.send(bare.expander, ExpanderMessage(ExpanderMessage::Expand{false}));
  ui_test::drain(bare.ui);
  EXPECT_FALSE(bare.get().is_expanded.get());
}

TEST(Expander, TheLayoutPutsTheHeaderBesideTheArrowAndTheContentBelow) {
  ExpanderFixture f;
  const Widget& header = f.ui.node(f.header).widget();
  const Widget& content = f.ui.node(f.content).widget();
  EXPECT_EQ(std::pair(header.row.get(), header.column.get()), std::pair(usize{0}, usize{1}));
  EXPECT_EQ(std::pair(content.row.get(), content.column.get()), std::pair(usize{1}, usize{0}));
  const Widget& arrow = f.ui.node(f.get().expander.get()).widget();
  // The arrow sits to the left, so the header must start strictly further right, while the content
  // may start exactly at the header's bottom edge.
  EXPECT_GT(header.screen_position().x, arrow.screen_position().x);
  EXPECT_GE(content.screen_position().y, header.screen_position().y + header.actual_local_size.y);
}

TEST(Expander, AGivenArrowMustBeACheckBoxAndTheStateIsSaved) {
  UserInterface ui(glm::vec2(100.0f));
  const Handle<UiNode> not_a_box = controls_test::sized(ui, {5.0f, 5.0f});
  EXPECT_PANIC(ExpanderBuilder(WidgetBuilder()).with_checkbox(not_a_box).build(BuildContext(ui)),
               "the arrow of an expander must be a CheckBox");

  ExpanderFixture f;
  // Works on a copy, so the expander inside the UI stays expanded while the copy is saved as
  // collapsed.
  Expander source = f.get();
  source.is_expanded.replace_and_mark(false);
  Visitor writer;
  ASSERT_TRUE(source.visit("Expander", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  Expander read;
  ASSERT_TRUE(read.visit("Expander", reader).has_value());
  EXPECT_FALSE(read.is_expanded.get());
  EXPECT_EQ(read.content.get(), f.content);
  EXPECT_EQ(read.expander.get(), source.expander.get());
}

}  // namespace
}  // namespace torvu
