/*
 * Assembles a search field from an icon, a text box and a clear button, and keeps the bar and its
 * text box in step by messages. A text request sent to the bar is passed to the text box, and the
 * text box's own change report is then posted again as the bar's. A click on the clear button
 * becomes an empty text request to the bar, so clearing runs through the same route. The handler
 * recognises its parts by the handles that the builder stores just before adding the bar to the
 * interface.
 */
#include "torvu-ui/search_bar.hpp"

#include "control_helpers.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {

// The text goes in verbatim, quotes included: abc gives Text("abc").
std::string SearchBarMessage::debug() const { return fmt::format("Text(\"{}\")", value.text); }

// The base widget sees the message first; after that the destination decides which one of the
// three branches runs.
void SearchBar::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  const Handle<UiNode> destination = message.destination();
  // The direction test matters because the bar's reports carry the bar as destination too. Without
  // it, a report posted below would be taken for a new request and be sent to the text box again.
  if (destination == self && message.direction() == MessageDirection::ToWidget) {
    if (const SearchBarMessage* m = message.data<SearchBarMessage>()) {
      // The report comes back through the text box's own.
      ui.send(text_box.get(), TextMessage(TextMessage::Text{m->value.text}));
    } else if (const WidgetMessage* w = message.data<WidgetMessage>(); w && w->is<WidgetMessage::Focus>()) {
      // Typing happens in the text box, so focus asked of the bar is handed on to it.
      ui.send(text_box.get(), WidgetMessage(WidgetMessage::Focus{}));
    }
  } else if (destination == clear.get()) {
    const ButtonMessage* b = message.data<ButtonMessage>();
    // The request goes to the bar, not straight to the text box, so a click and an outside request
    // for empty text are handled by the same branch above.
    if (b != nullptr && b->as<ButtonMessage::Click>()) ui.send(self, SearchBarMessage(SearchBarMessage::Text{}));
  } else if (destination == text_box.get() && message.direction() == MessageDirection::FromWidget) {
    const TextMessage* t = message.data<TextMessage>();
    // The text box reports other kinds of message as well; those end here.
    if (t == nullptr) return;
    // By now the text box already holds this text, so the bar just announces it with a post and
    // sends nothing back.
    if (const auto* text = t->as<TextMessage::Text>()) ui.post(self, SearchBarMessage(SearchBarMessage::Text{text->text}));
  }
}

// The region is entered before the fields, and the first field that fails ends the visit with its
// error. The names are the keys under which the fields are stored, so renaming one would leave
// data saved earlier unmatched.
VisitResult SearchBar::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(text_box.visit("TextBox", visitor));
  return clear.visit("Clear", visitor);
}

WidgetConstructor SearchBar::constructor() {
  return WidgetConstructor::of<SearchBar>()
      .with_variant("Search Bar",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          SearchBarBuilder(WidgetBuilder().with_name("Search Bar")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

// Works from the inside out, since a parent's builder needs the handles of finished children:
// icon, text box and clear button first, then the grid, the frame and the bar. Being
// rvalue-qualified, it consumes the builder.
Handle<UiNode> SearchBarBuilder::build(const BuildContext& ctx) && {
  // Tab navigation lands in the field, not on the bar.
  const std::optional<usize> tab_index = std::exchange(widget_builder_.tab_index, std::nullopt);
  // The circle with centre 4 and radius 4 touches x = 0 and y = 0, so part of its 1.5 stroke can
  // fall outside the widget; clipping to the bounds would shave it.
  const Handle<UiNode> icon =
      VectorImageBuilder(WidgetBuilder()
                             .with_clip_to_bounds(false)
                             .with_width(12.0f)
                             .with_height(12.0f)
                             .with_vertical_alignment(VerticalAlignment::Center)
                             .with_margin(Thickness{4.0f, 2.0f, 0.0f, 0.0f})
                             .with_foreground(style_brush(ctx.style, "Global.Brush.Bright")))
          .with_primitives({Primitive::WireCircle{{4.0f, 4.0f}, 4.0f, 1.5f, 16},
                            Primitive::Line{{6.0f, 6.0f}, {11.0f, 11.0f}, 1.5f}})
          .build(ctx);
  TextBoxBuilder field(WidgetBuilder().with_column(1).with_margin(Thickness::uniform(1.0f)).with_tab_index(tab_index));
  // The std::move calls merely select the rvalue setters. Their results are dropped and the same
  // builder is used again on the following lines, until build takes it for good.
  std::move(field).with_text("").with_text_commit_mode(TextCommitMode::Immediate).with_vertical_text_alignment(
      VerticalAlignment::Center);
  // A variant holds one alternative at a time, so at most one of these two lines applies.
  if (const auto* text = std::get_if<std::string>(&placeholder_)) std::move(field).with_placeholder_text(*text);
  if (const auto* node = std::get_if<Handle<UiNode>>(&placeholder_)) std::move(field).with_placeholder(*node);
  const Handle<UiNode> text_box = std::move(field).build(ctx);

  // Zero alpha leaves the button without a visible fill at rest, so the bar's background shows
  // around the cross.
  const Handle<UiNode> body = DecoratorBuilder(BorderBuilder(WidgetBuilder())
                                                   .with_stroke_thickness(Thickness::uniform(1.0f))
                                                   .with_corner_radius(4.0f)
                                                   .with_pad_by_corner_radius(false))
                                  .with_normal_brush(Brush::solid(Color(0, 0, 0, 0)))
                                  .with_pressable(true)
                                  .with_selected(false)
                                  .build(ctx);
  // The two diagonals span the full 8 by 8 box; centred in the 18 by 18 button they leave (18 - 8)
  // / 2 = 5 units on each side.
  const Handle<UiNode> cross =
      VectorImageBuilder(WidgetBuilder()
                             .with_horizontal_alignment(HorizontalAlignment::Center)
                             .with_vertical_alignment(VerticalAlignment::Center)
                             .with_width(8.0f)
                             .with_height(8.0f)
                             .with_foreground(style_brush(ctx.style, "Global.Brush.Brightest")))
          .with_primitives({Primitive::Line{{0.0f, 0.0f}, {8.0f, 8.0f}, 2.0f},
                            Primitive::Line{{8.0f, 0.0f}, {0.0f, 8.0f}, 2.0f}})
          .build(ctx);
  // Holding the button does not repeat the click: one click already empties the text.
  const Handle<UiNode> clear = ButtonBuilder(WidgetBuilder().with_width(18.0f).with_height(18.0f).with_column(2))
                                   .with_back(body)
                                   .with_content(cross)
                                   .with_repeat_interval(0.1f)
                                   .with_repeat_clicks_on_hold(false)
                                   .build(ctx);
  // The stretch column gives the text box whatever width the icon and the button leave over.
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(icon).with_child(text_box).with_child(clear))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  const Handle<UiNode> frame = BorderBuilder(WidgetBuilder()
                                                 .with_background(style_brush(ctx.style, "Global.Brush.Darker"))
                                                 .with_foreground(style_brush(ctx.style, "Global.Brush.Light"))
                                                 .with_child(grid))
                                   .with_stroke_thickness(Thickness::uniform(1.0f))
                                   .with_corner_radius(4.0f)
                                   .with_pad_by_corner_radius(false)
                                   .build(ctx);
  SearchBar bar(std::move(widget_builder_).with_child(frame).build(ctx));
  // Both handles must be set before the bar is moved into the interface below, because the message
  // handler compares destinations with them.
  bar.text_box = InheritableVariable<Handle<TextBox>>(text_box.transmute<TextBox>());
  bar.clear = InheritableVariable<Handle<Button>>(clear.transmute<Button>());
  return ctx.add(std::move(bar));
}

TORVU_INSTANTIATE_WIDGET(SearchBar)

}  // namespace torvu
