// The numeric field's tree against the same tree put together from the stock builders, each of
// them taking its brushes from the style by itself: every node, brush binding and flag alike.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace {

// Makes three nodes in a fixed order: the decorator, the arrow shape, then the button that holds
// both. The order matters because the trees are compared index by index.
Handle<UiNode> stock_arrow_button(const BuildContext& ctx, ArrowHeading heading, usize row) {
  const Handle<UiNode> back =
      DecoratorBuilder(
          BorderBuilder(WidgetBuilder().with_foreground(style_brush(ctx.style, "Global.Brush.Lighter")))
              .with_corner_radius(2.0f)
              .with_pad_by_corner_radius(false))
          .with_normal_brush(style_brush(ctx.style, "Global.Brush.Primary"))
          .with_hover_brush(style_brush(ctx.style, "Global.Brush.Light"))
          .with_pressed_brush(style_brush(ctx.style, "Global.Brush.BrightBlue"))
          .build(ctx);
  const Handle<UiNode> button =
      ButtonBuilder(WidgetBuilder().with_margin(Thickness{0.0f, 0.0f, 1.0f, 0.0f}).with_row(row))
          .with_back(back)
          .with_content(make_arrow_non_uniform_size(ctx, heading, 6.0f, 6.0f))
          .build(ctx);
  // Set on the finished button; node_text prints this flag, so leaving it at another value than
  // the field's arrows have would show as a difference.
  ctx.ui().try_get_of_mut<Button>(button)->widget.accepts_input = false;
  return button;
}

// The field's ten inner nodes in their order, then a canvas standing for the field's own node.
Handle<UiNode> stock_tree(UserInterface& ui, const char* text) {
  const BuildContext ctx(ui);
  // The border is made first to take the lowest index, although it encloses the rest. Its child
  // does not exist yet, so the grid is linked to it at the end instead of being passed to the
  // builder.
  const Handle<UiNode> border =
      BorderBuilder(WidgetBuilder()
                        .with_background(style_brush(ctx.style, "Global.Brush.Dark"))
                        .with_foreground(style_brush(ctx.style, "Global.Brush.Light")))
          .with_corner_radius(4.0f)
          .with_pad_by_corner_radius(false)
          .build(ctx);
  const Handle<UiNode> box = TextBoxBuilder(WidgetBuilder().with_row(0).with_column(0))
                                 .with_text(text)
                                 .with_text_commit_mode(TextCommitMode::Changed)
                                 .with_vertical_text_alignment(VerticalAlignment::Center)
                                 .with_horizontal_text_alignment(HorizontalAlignment::Left)
                                 .build(ctx);
  // Each arrow button adds three nodes: with the border, the text box and the two grids that makes
  // 1 + 1 + 3 + 3 + 1 + 1 = 10.
  const Handle<UiNode> up = stock_arrow_button(ctx, ArrowHeading::Up, 0);
  const Handle<UiNode> down = stock_arrow_button(ctx, ArrowHeading::Down, 1);
  const Handle<UiNode> arrows = GridBuilder(WidgetBuilder().with_column(1).with_child(up).with_child(down))
                                    .add_column(GridDimension::automatic())
                                    .add_row(GridDimension::stretch())
                                    .add_row(GridDimension::stretch())
                                    .build(ctx);
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(box).with_child(arrows))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  (void)ctx.link(grid, border);
  // Added last, so it has the highest index, as the field's own node does in the other tree. Its
  // type differs from the field's, which is why only its base widget is compared.
  return ctx.add(Canvas(WidgetBuilder().with_child(border).build(ctx)));
}

// Gives the name of the style entry and the variable's flag bits, so two brushes of equal colour
// bound to different entries still give different text.
std::string binding(const InheritableVariable<StyledProperty<Brush>>& brush) {
  return std::string(brush.get().name.as_str()) + " flags " + std::to_string(brush.flags().bits);
}

// A node as text: its type, saved form (uuids left out: each widget and material draws its own) and the style
// entries its brushes are bound to, with their flags. `whole` false keeps only the base widget.
std::string node_text(UserInterface& ui, Handle<UiNode> node, bool whole) {
  UiNode& n = ui.node_mut(node);
  Visitor writer;
  // The last node is saved through its base widget alone, since a canvas and a numeric field have
  // different data of their own.
  const bool saved =
      whole ? n.visit("Node", writer).has_value() : n.widget_mut().visit("Widget", writer).has_value();
  std::string out = whole ? std::string(n.object().type_name()) : std::string("widget");
  out += saved
             ? std::regex_replace(writer.save_ascii_to_string(), std::regex("uuid:[0-9a-f-]{36}"), "uuid:..")
             : "<failed>";
  // These are written out beside the saved form, so a difference in a binding or flag shows
  // whether or not saving covers it.
  const Widget& w = n.widget();
  out += "\nbackground " + binding(w.background) + ", foreground " + binding(w.foreground);
  out += ", update " + std::to_string(w.need_update) + ", input " + std::to_string(w.accepts_input);
  if (const TextBox* box = n.cast<TextBox>()) {
    const InheritableVariable<StyledProperty<f32>>& size = box->formatted_text.font_size;
    out += ", font size " + std::string(size.get().name.as_str()) + " flags " +
           std::to_string(size.flags().bits);
  }
  // The four state brushes belong to the decorator and not to its base widget, so the line above
  // for background and foreground does not include them.
  if (const Decorator* d = n.cast<Decorator>()) {
    for (const auto* brush : {&d->normal_brush, &d->hover_brush, &d->pressed_brush, &d->selected_brush})
      out += ", " + binding(*brush);
  }
  return out;
}

std::vector<std::string> tree_text(UserInterface& ui, u32 first, Handle<UiNode> last) {
  std::vector<std::string> nodes;
  // Walks the indices from first through last, both included, with generation 1. This relies on a
  // fresh interface in which the nodes took consecutive slots and none was reused.
  for (u32 i = first; i <= last.index(); ++i)
    nodes.push_back(node_text(ui, Handle<UiNode>(i, 1), i != last.index()));
  return nodes;
}

// Builds the field and its stock counterpart in two separate interfaces under the same style, then
// compares them node by node as text. Equal starting indices and equal last indices are asserted
// first, because the comparison pairs nodes by position.
TEST(NumericTree, EveryNodeIsWhatTheStockBuildersMakeUnderEachStyle) {
  // Every entry the tree reads, each of its own colour: a part bound to the wrong entry differs.
  Style distinct = Style::base_style();
  u8 shade = 10;
  for (const char* entry : {"Global.Brush.Dark", "Global.Brush.Light", "Global.Brush.Lighter",
                            "Global.Brush.Primary", "Global.Brush.Bright", "Global.Brush.BrightBlue",
                            "Global.Brush.Foreground", "Global.Brush.Text", "Global.Brush.Darker"}) {
    // Red rises as blue falls: the first entry is (10, 0, 245) and the ninth (170, 0, 85). No two
    // entries share a colour, and shade ends at 190, within a u8.
    distinct.set(entry, Brush::solid(Color(shade, 0, 255 - shade, 255)));
    shade += 20;
  }
  const StyleResource styles[] = {default_style().resource, light_style().resource,
                                  StyleResource::new_embedded(std::move(distinct))};
  for (const StyleResource& style : styles) {
    // New interfaces for each style, so that both start from the same free index and no slot has
    // been used by an earlier round.
    UserInterface built(glm::vec2(400.0f, 300.0f));
    UserInterface stock(glm::vec2(400.0f, 300.0f));
    // The style has to be in place before building, because the builders look up their brushes
    // through the build context's style.
    built.style = style;
    stock.style = style;
    const u32 first = built.next_handle().index();
    ASSERT_EQ(stock.next_handle().index(), first);
    const Handle<UiNode> field = NumericUpDownBuilder<f32>(WidgetBuilder())
                                     .with_value(1.5f)
                                     .build(BuildContext(built))
                                     .transmute<UiNode>();
    // The text is 1.5 as the field shows it with its default three decimal places; another default
    // precision would make the text box nodes differ.
    const Handle<UiNode> canvas = stock_tree(stock, "1.500");
    ASSERT_EQ(field.index(), canvas.index());
    const std::vector<std::string> got = tree_text(built, first, field);
    const std::vector<std::string> want = tree_text(stock, first, canvas);
    // Ten inner nodes and the field itself. Both lists have this length, since their first and
    // last indices were found equal, so want[i] stays in range below.
    ASSERT_EQ(got.size(), 11u);
    // The number in a failure message is the building order: 0 is the border, 1 the text box, 2 to
    // 4 the up arrow, 5 to 7 the down arrow, 8 and 9 the grids, 10 the outer node.
    for (usize i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "node " << i;
  }
}

}  // namespace
}  // namespace torvu
