/*
 * Builds a window with a text and one to three buttons, and turns button clicks into a close
 * result. A click that reaches the box is matched against the stored button handles, and the box
 * then sends itself a Close message with the result. When that message arrives in the same
 * handler, it closes the underlying window; Open likewise becomes messages to the window and the
 * text. The builder fills in the handles that the handler compares, so the two must agree on which
 * buttons exist.
 */
#include "torvu-ui/messagebox.hpp"

#include "control_helpers.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

namespace messagebox_cpp {

std::string optional_text(const std::optional<std::string>& s) {
  return s ? fmt::format("Some(\"{}\")", *s) : std::string("None");
}

// Indexed by the numeric value of MessageBoxResult, so the order here must follow that enum; a new
// result needs its name at the same position.
constexpr std::string_view kResultNames[] = {"Ok", "No", "Yes", "Cancel"};

}  // namespace messagebox_cpp

VisitResult VisitTraits<MessageBoxButtons>::visit(std::string_view name, MessageBoxButtons& value,
                                                  Visitor& visitor) {
  return visit_enum_id(name, value, 3, "MessageBoxButtons", visitor);
}

std::string MessageBoxMessage::debug() const {
  if (const Open* o = as<Open>()) {
    return fmt::format("Open {{ title: {}, text: {} }}", messagebox_cpp::optional_text(o->title),
                       messagebox_cpp::optional_text(o->text));
  }
  // With Open ruled out above, the value is taken as Close; std::get throws if some further
  // alternative is ever added and held.
  return fmt::format("Close({})",
                     messagebox_cpp::kResultNames[static_cast<usize>(std::get<Close>(value).result)]);
}

void MessageBox::handle_routed_message(UserInterface& ui, UiMessage& message) {
  // The window handles the message first, so its own reactions are done before the box adds to
  // them.
  window.handle_routed_message(ui, message);
  const Handle<UiNode> self = window.widget.handle;
  if (const ButtonMessage* b = message.data<ButtonMessage>()) {
    if (!b->as<ButtonMessage::Click>()) return;
    const Handle<UiNode> dest = message.destination();
    // Buttons left out of the layout keep a none handle. Without this check a click with no
    // destination would match one of them, for example no in an Ok box, and close it with No.
    if (dest.is_none()) return;
    if (dest == ok_yes.get().transmute<UiNode>()) {
      // One handle serves both layouts, so the stored buttons value decides the result: Ok for an
      // Ok box, Yes for the others.
      const MessageBoxResult r =
          buttons.get() == MessageBoxButtons::Ok ? MessageBoxResult::Ok : MessageBoxResult::Yes;
      ui.send(self, MessageBoxMessage(MessageBoxMessage::Close{r}));
    } else if (dest == no.get().transmute<UiNode>()) {
      ui.send(self, MessageBoxMessage(MessageBoxMessage::Close{MessageBoxResult::No}));
    } else if (dest == cancel.get().transmute<UiNode>()) {
      ui.send(self, MessageBoxMessage(MessageBoxMessage::Close{MessageBoxResult::Cancel}));
    }
    return;
  }
  const MessageBoxMessage* msg = control_helpers::request_for<MessageBoxMessage>(message, self);
  if (msg == nullptr) return;
  if (msg->as<MessageBoxMessage::Close>()) {
    ui.send(self, WindowMessage(WindowMessage::Close{}));
    ui.try_send_response(message);
  } else if (const auto* open = msg->as<MessageBoxMessage::Open>()) {
    // An absent title or text leaves the current one in place. Both are sent ahead of the window's
    // Open.
    if (open->title) ui.send(self, WindowMessage(WindowMessage::Title{WindowTitle::text(*open->title)}));
    if (open->text) ui.send(text.get().transmute<UiNode>(), TextMessage(TextMessage::Text{*open->text}));
    ui.send(self, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, true}));
  }
}

VisitResult MessageBox::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // These names identify the fields in saved data, so renaming one breaks the reading of older
  // data. The first failure ends the visit and is returned.
  TORVU_VISIT_TRY(window.visit("Window", visitor));
  TORVU_VISIT_TRY(buttons.visit("Buttons", visitor));
  TORVU_VISIT_TRY(ok_yes.visit("OkYes", visitor));
  TORVU_VISIT_TRY(no.visit("No", visitor));
  TORVU_VISIT_TRY(cancel.visit("Cancel", visitor));
  return text.visit("Text", visitor);
}

std::optional<AnyRef> MessageBox::query_component_ref(TypeId type) const {
  // A request for Window gets the embedded window, so code that looks for a window also works on a
  // message box; other types go to the base lookup.
  if (type == TypeId::of<torvu::ui::Window>()) return AnyRef{&window, type};
  return ControlOf<MessageBox>::query_component_ref(type);
}

std::optional<AnyMut> MessageBox::query_component_mut(TypeId type) {
  if (type == TypeId::of<torvu::ui::Window>()) return AnyMut{&window, type};
  return ControlOf<MessageBox>::query_component_mut(type);
}

WidgetConstructor MessageBox::constructor() {
  return WidgetConstructor::of<MessageBox>()
      .with_variant("Message Box",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          MessageBoxBuilder(WindowBuilder(WidgetBuilder().with_name("Message Box")))
                              .build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> MessageBoxBuilder::build(const BuildContext& ctx) && {
  const bool ok_only = buttons_ == MessageBoxButtons::Ok;
  const Handle<UiNode> text =
      TextBuilder(WidgetBuilder().with_margin(Thickness::uniform(ok_only ? 4.0f : 0.0f)))
          .with_text(text_)
          .with_wrap(WrapMode::Word)
          .build(ctx);
  const auto button = [&](std::string_view caption, WidgetBuilder base) {
    return ButtonBuilder(std::move(base).with_width(80.0f).with_margin(Thickness::uniform(1.0f)))
        .with_text(caption)
        .build(ctx);
  };
  Handle<UiNode> ok_yes;
  Handle<UiNode> no;
  Handle<UiNode> cancel;
  Handle<UiNode> row;
  // An Ok box puts its single button straight into the grid row; the other modes line up Yes, No
  // and possibly Cancel in a horizontal stack.
  if (ok_only) {
    ok_yes = button("OK", WidgetBuilder().with_row(1).with_horizontal_alignment(HorizontalAlignment::Center));
    row = ok_yes;
  } else {
    ok_yes = button("Yes", WidgetBuilder());
    no = button("No", WidgetBuilder());
    WidgetBuilder stack = WidgetBuilder().with_row(1).with_horizontal_alignment(HorizontalAlignment::Right);
    std::move(stack).with_child(ok_yes).with_child(no);
    if (buttons_ == MessageBoxButtons::YesNoCancel) {
      cancel = button("Cancel", WidgetBuilder());
      std::move(stack).with_child(cancel);
    }
    row = StackPanelBuilder(std::move(stack)).with_orientation(Orientation::Horizontal).build(ctx);
  }
  // The second row is fixed at 25 units and the first takes the rest, so a grid 125 high splits
  // into 100 and 25.
  const Handle<UiNode> grid =
      GridBuilder(WidgetBuilder().with_margin(Thickness::uniform(5.0f)).with_child(text).with_child(row))
          .add_row(GridDimension::stretch())
          .add_row(GridDimension::strict(25.0f))
          .add_column(GridDimension::stretch())
          .build(ctx);
  WindowBuilder window_builder = std::move(window_builder_);
  if (!window_builder.widget_builder.min_size)
    window_builder.widget_builder.min_size = glm::vec2(200.0f, 100.0f);
  // Read now, because build_window consumes the builder below.
  const bool open = window_builder.open_;
  std::move(window_builder.widget_builder).with_handle_os_events(true);
  MessageBox box(std::move(window_builder).with_content(grid).build_window(ctx));
  box.buttons = InheritableVariable<MessageBoxButtons>(buttons_);
  box.ok_yes = InheritableVariable<Handle<Button>>(ok_yes.transmute<Button>());
  box.no = InheritableVariable<Handle<Button>>(no.transmute<Button>());
  box.cancel = InheritableVariable<Handle<Button>>(cancel.transmute<Button>());
  box.text = InheritableVariable<Handle<Text>>(text.transmute<Text>());
  const Handle<UiNode> handle = ctx.add(std::move(box));
  // Needs the handle that ctx.add returns. No Open message is sent for a box that is built open,
  // so the restriction is added here.
  if (open) ctx.ui().push_picking_restriction(RestrictionEntry{handle, true});
  return handle;
}

TORVU_INSTANTIATE_WIDGET(MessageBox)

}  // namespace torvu
