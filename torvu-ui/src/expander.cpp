/*
 * Shows a header row with an arrow check box above a content node, and shows or hides that content
 * as the arrow is toggled. The builder nests a header grid in an outer grid and gives the widget
 * the handles of the arrow and the content. At run time a check report from the arrow turns into
 * an expand request to the widget itself. Handling that request updates the arrow, the content's
 * visibility and the stored flag together, so clicks and requests from code share one path.
 */
#include "torvu-ui/expander.hpp"

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace expander_cpp {

// Sets the grid cell on a node that already exists, because the header, the content and possibly
// the arrow come ready built from the caller.
void place_in_cell(UserInterface& ui, Handle<UiNode> h, usize row, usize column) {
  Widget& w = ui.node_mut(h).widget_mut();
  w.row.replace_and_mark(row);
  w.column.replace_and_mark(column);
}

}  // namespace expander_cpp

std::string ExpanderMessage::debug() const { return fmt::format("Expand({})", value.value); }

void Expander::handle_routed_message(UserInterface& ui, UiMessage& message) {
  const Handle<UiNode> self = widget.handle;
  if (const ExpanderMessage* msg = message.data<ExpanderMessage>()) {
    const bool expand = msg->value.value;
    // Comparing with the stored flag ends the cycle: if setting the arrow makes it report back,
    // the resulting request carries the value already stored and is dropped here.
    if (message.is_for(self) && expand != is_expanded.get()) {
      ui.send(expander.get(), CheckBoxMessage(CheckBoxMessage::Check{expand}));
      ui.send(content.get(), WidgetMessage(WidgetMessage::Visibility{expand}));
      is_expanded.replace_and_mark(expand);
    }
  } else if (const CheckBoxMessage* check = message.data<CheckBoxMessage>()) {
    // The arrow's report becomes a request; an undefined state collapses.
    if (message.is_from(expander.get())) ui.send(self, ExpanderMessage(ExpanderMessage::Expand{check->value.value.value_or(false)}));
  }
  widget.handle_routed_message(ui, message);
}

VisitResult Expander::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(content.visit("Content", visitor));
  TORVU_VISIT_TRY(expander.visit("Expander", visitor));
  return is_expanded.visit("IsExpanded", visitor);
}

WidgetConstructor Expander::constructor() {
  return WidgetConstructor::of<Expander>()
      .with_variant("Expander",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ExpanderBuilder(WidgetBuilder().with_name("Expander")).build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

Handle<UiNode> ExpanderBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  Handle<UiNode> arrow = checkbox_;
  // The default arrow points down when checked and right when not, and takes its first state from
  // expanded_ so that it agrees with the content.
  if (arrow.is_none()) {
    arrow = CheckBoxBuilder(WidgetBuilder().with_vertical_alignment(VerticalAlignment::Center))
                .with_check_mark(make_arrow_non_uniform_size(ctx, ArrowHeading::Down, 8.0f, 8.0f))
                .with_uncheck_mark(make_arrow_non_uniform_size(ctx, ArrowHeading::Right, 8.0f, 8.0f))
                .checked(expanded_)
                .build(ctx);
  }
  // The message handler sends check box messages to this node and the transmute below does no
  // check of its own here, so a node of another type has to stop the build at this point.
  if (ui.node(arrow).cast<CheckBox>() == nullptr) panic("the arrow of an expander must be a CheckBox");
  expander_cpp::place_in_cell(ui, arrow, 0, 0);
  if (header_.is_some()) expander_cpp::place_in_cell(ui, header_, 0, 1);
  const Handle<UiNode> header_grid = GridBuilder(WidgetBuilder().with_child(arrow).with_child(header_))
                                         .add_row(GridDimension::automatic())
                                         .add_column(expander_column_.value_or(GridDimension::automatic()))
                                         .add_column(GridDimension::stretch())
                                         .draw_border(false)
                                         .with_border_thickness(1.0f)
                                         .build(ctx);
  if (content_.is_some()) {
    expander_cpp::place_in_cell(ui, content_, 1, 0);
    Widget& w = ui.node_mut(content_).widget_mut();
    // The message handler changes visibility only when the state changes, so the initial state
    // must be applied here. For example, visible content with expanded_ false is hidden now.
    if (w.visibility.get() != expanded_) w.set_visibility_notify(expanded_);
  }
  const Handle<UiNode> outer = GridBuilder(WidgetBuilder().with_child(header_grid).with_child(content_))
                                   .add_row(GridDimension::automatic())
                                   .add_row(GridDimension::stretch())
                                   .add_column(GridDimension::stretch())
                                   .build(ctx);
  Expander expander(std::move(widget_builder_).with_child(outer).build(ctx));
  expander.content = InheritableVariable<Handle<UiNode>>(content_);
  expander.expander = InheritableVariable<Handle<CheckBox>>(arrow.transmute<CheckBox>());
  expander.is_expanded = InheritableVariable<bool>(expanded_);
  return ctx.add(std::move(expander));
}

TORVU_INSTANTIATE_WIDGET(Expander)

}  // namespace torvu
