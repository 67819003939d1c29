/*
 * Lets the user enter a path by typing it in a text box or by picking it in a file selector window
 * opened with a button. Both ways end in a path message sent to the widget itself, and the handler
 * of that message is where a running field changes its path, refreshes the text box and sends a
 * response. The selector is a separate window and not a child of the field, so its commit and
 * close reports are picked up in the preview handler. Comparing paths by components keeps the text
 * box and the field from answering each other endlessly.
 */
#include "torvu-ui/file_browser/field.hpp"

#include "control_helpers.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_path.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/file_browser/path_text.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

// Messages are equal when their paths have the same components, the same test the handler uses to
// decide whether a path has changed.
bool operator==(const FileSelectorFieldMessage& a, const FileSelectorFieldMessage& b) {
  return same_path_components(a.path(), b.path());
}

std::string FileSelectorFieldMessage::debug() const { return "Path(" + debug_text::quoted(path_text(path())) + ")"; }

void FileSelectorField::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const TextMessage* t = message.data<TextMessage>()) {
    const auto* text = t->as<TextMessage::Text>();
    // Only the user-side report of this field's own text box counts; the text request that the
    // field sends to the box has another direction and is ignored.
    if (text == nullptr || message.destination() != path_field || message.direction() != MessageDirection::FromWidget)
      return;
    const std::filesystem::path typed(text->text);
    // The path itself is not set here, only requested. After the field has written a new path to
    // the box, the box's report matches the stored path and stops at this test.
    if (!same_path_components(typed, path)) {
      ui.send(self, FileSelectorFieldMessage(FileSelectorFieldMessage::Path{typed}));
    }
    return;
  }
  if (const ButtonMessage* b = message.data<ButtonMessage>()) {
    if (!b->as<ButtonMessage::Click>() || message.destination() != select) return;
    std::error_code error;
    // The overload with an error code does not throw, for instance when the working directory has
    // been deleted; the root is then an empty path.
    std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) cwd.clear();
    // Each click builds a new selector, starting from the current path, and the stored handle
    // moves on to it, so the preview handler follows the latest one.
    file_selector = FileSelectorBuilder(WindowBuilder(WidgetBuilder().with_width(300.0f).with_height(400.0f))
                                            .can_minimize(false)
                                            .open(false))
                        .with_path(path)
                        .with_root(std::move(cwd))
                        .with_mode(FileSelectorMode::Open{})
                        .build(BuildContext(ui));
    ui.send(file_selector, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, true}));
    return;
  }
  const FileSelectorFieldMessage* m = control_helpers::request_for<FileSelectorFieldMessage>(message, self);
  // A request for the path already held gets no response and does not touch the text box.
  if (m == nullptr || same_path_components(m->path(), path)) return;
  // The path is stored before the text box is updated, since the box's report is compared with it.
  path = m->path();
  ui.send(path_field, TextMessage(TextMessage::Text{path_text(path)}));
  ui.try_send_response(message);
}

void FileSelectorField::preview_message(const UserInterface& ui, UiMessage& message) {
  // The test for none matters before the first click: a message with no destination would
  // otherwise match the unset handle.
  if (message.destination() != file_selector || file_selector.is_none()) return;
  if (const FileSelectorMessage* m = message.data<FileSelectorMessage>()) {
    if (const auto* commit = m->as<FileSelectorMessage::Commit>()) {
      // Sent to the field as an ordinary path request, so a commit passes through the same
      // comparison and response as typed text.
      ui.send_message(
          UiMessage::to_widget(widget.handle, FileSelectorFieldMessage(FileSelectorFieldMessage::Path{commit->path})));
    }
    return;
  }
  if (const WindowMessage* w = message.data<WindowMessage>(); w != nullptr && w->as<WindowMessage::Close>()) {
    // Closing alone is not taken to free the window, so the field asks for the removal of the
    // selector it created.
    ui.send_message(UiMessage::to_widget(file_selector, WidgetMessage(WidgetMessage::Remove{})));
  }
}

VisitResult FileSelectorField::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Path", path, visitor));
  TORVU_VISIT_TRY(torvu::visit("PathField", path_field, visitor));
  TORVU_VISIT_TRY(torvu::visit("Select", select, visitor));
  return torvu::visit("FileSelector", file_selector, visitor);
}

WidgetConstructor FileSelectorField::constructor() {
  return WidgetConstructor::of<FileSelectorField>()
      .with_variant("File Selector Field",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          FileSelectorFieldBuilder(WidgetBuilder().with_name("File Selector Field"))
                              .build(BuildContext(ui)));
                    })
      .with_group("File System");
}

Handle<UiNode> FileSelectorFieldBuilder::build(const BuildContext& ctx) && {
  const Handle<UiNode> box = TextBoxBuilder(WidgetBuilder().with_column(0))
                                 .with_text(path_text(path_))
                                 .with_vertical_text_alignment(VerticalAlignment::Center)
                                 .build(ctx);
  const Handle<UiNode> button =
      ButtonBuilder(WidgetBuilder().with_column(1).with_width(25.0f)).with_text("...").build(ctx);
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(box).with_child(button))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  // Preview messages are switched on because the handler for the selector's commit and close
  // reports depends on them.
  FileSelectorField field(std::move(widget_builder_).with_child(grid).with_preview_messages(true).build(ctx));
  field.path = std::move(path_);
  field.path_field = box;
  field.select = button;
  return ctx.add(std::move(field));
}

TORVU_INSTANTIATE_WIDGET(FileSelectorField, OwnTypeOnly)

}  // namespace torvu
