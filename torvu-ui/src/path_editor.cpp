/*
 * Shows a file path in a non-editable text box beside a "..." button, and lets the user replace
 * the path through a file selector window. A click on the button builds a selector, records its
 * handle and opens it on the current path. A commit from that selector is turned into a Path
 * message to the editor itself, so a choice made in the window and a change requested by other
 * code end in the same handler. That handler stores the path, refreshes the text and answers the
 * request.
 */
#include "torvu-ui/path_editor.hpp"

#include <vector>

#include "control_helpers.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_path.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

namespace path_editor_cpp {

// Text for display and debug output only. The conversion is lossy, so a path must not be rebuilt
// from it; messages and the stored value carry the path itself.
std::string shown(const std::filesystem::path& p) { return utf8::to_lossy(p.native()); }

}  // namespace path_editor_cpp

std::string PathEditorMessage::debug() const {
  return fmt::format("Path(\"{}\")", path_editor_cpp::shown(value.path));
}

void PathEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const ButtonMessage* b = message.data<ButtonMessage>()) {
    // Button messages other than a click on this editor's own button end here, before anything is
    // built.
    if (!b->as<ButtonMessage::Click>() || message.destination() != select.get()) return;
    // A click while a selector is open builds another one; the older window is left alone.
    const BuildContext ctx(ui);
    const Handle<UiNode> made = FileSelectorBuilder(WindowBuilder(WidgetBuilder().with_width(300.0f).with_height(450.0f))
                                                        .with_title(WindowTitle::text("Select a Path"))
                                                        .open(false))
                                    .with_filter(file_types.get())
                                    .build(ctx);
    // preview_message accepts a commit only from the handle recorded here, so a selector that is
    // not stored could not change the path.
    selector.replace_and_mark(made.transmute<FileSelector>());
    // The window was built closed, so it gets its path before it is shown. The focus request goes
    // last because it refers to the path set here.
    ui.send(made, FileSelectorMessage(FileSelectorMessage::Path{path.get()}));
    ui.send(made, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, true}));
    ui.send(made, FileSelectorMessage(FileSelectorMessage::FocusCurrentPath{}));
    return;
  }
  const PathEditorMessage* msg = control_helpers::request_for<PathEditorMessage>(message, self);
  // An equal path stops here with no text update and no response, which keeps widgets that mirror
  // each other's value from exchanging messages endlessly.
  if (msg == nullptr || same_path_components(msg->value.path, path.get())) return;
  path.replace_and_mark(msg->value.path);
  ui.send(text_field.get(), TextMessage(TextMessage::Text{path_editor_cpp::shown(msg->value.path)}));
  ui.try_send_response(message);
}

// Sends messages instead of changing the path directly, so that storing it, refreshing the text
// and responding stay together in handle_routed_message.
void PathEditor::preview_message(const UserInterface& ui, UiMessage& message) {
  const FileSelectorMessage* msg = message.data<FileSelectorMessage>();
  if (msg == nullptr || message.destination() != selector.get()) return;
  const auto* commit = msg->as<FileSelectorMessage::Commit>();
  if (commit == nullptr || same_path_components(commit->path, path.get())) return;
  ui.send_message(UiMessage::to_widget(selector.get(), WidgetMessage(WidgetMessage::Remove{})));
  ui.send_message(UiMessage::to_widget(widget.handle, PathEditorMessage(PathEditorMessage::Path{commit->path})));
}

VisitResult PathEditor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The quoted names are the keys of the saved form, so renaming one cuts it off from data already
  // saved.
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(text_field.visit("TextField", visitor));
  TORVU_VISIT_TRY(select.visit("Select", visitor));
  TORVU_VISIT_TRY(selector.visit("Selector", visitor));
  TORVU_VISIT_TRY(path.visit("Path", visitor));
  return file_types.visit("FileTypes", visitor);
}

WidgetConstructor PathEditor::constructor() {
  return WidgetConstructor::of<PathEditor>()
      .with_variant("Path Editor",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          PathEditorBuilder(WidgetBuilder().with_name("Path Editor")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> PathEditorBuilder::build(const BuildContext& ctx) && {
  // The text is taken from path_ here, while it is still intact; path_ is moved into the editor
  // further down.
  const Handle<UiNode> field = TextBoxBuilder(WidgetBuilder().with_column(0).with_margin(Thickness::uniform(1.0f)))
                                   .with_text(path_editor_cpp::shown(path_))
                                   .with_editable(false)
                                   .build(ctx);
  const Handle<UiNode> select =
      ButtonBuilder(WidgetBuilder().with_column(1).with_width(30.0f).with_margin(Thickness::uniform(1.0f)))
          .with_text("...")
          .with_repeat_interval(0.1f)
          .with_repeat_clicks_on_hold(false)
          .build(ctx);
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(field).with_child(select))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  // The selector is not made a child of the editor, so its commit is picked up in preview_message,
  // which goes with this flag.
  PathEditor editor(std::move(widget_builder_).with_child(grid).with_preview_messages(true).build(ctx));
  editor.text_field = InheritableVariable<Handle<TextBox>>(field.transmute<TextBox>());
  editor.select = InheritableVariable<Handle<Button>>(select.transmute<Button>());
  // No selector exists before the first click, so the handle starts empty.
  editor.selector = InheritableVariable<Handle<FileSelector>>(Handle<FileSelector>());
  editor.path = InheritableVariable<std::filesystem::path>(std::move(path_));
  editor.file_types = InheritableVariable<PathFilter>(std::move(file_types_));
  return ctx.add(std::move(editor));
}

TORVU_INSTANTIATE_WIDGET(PathEditor)

}  // namespace torvu
