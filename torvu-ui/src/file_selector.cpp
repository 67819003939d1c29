/*
 * Implements a small path dialog with one text field and OK and Cancel buttons, along with the
 * storage of the filter types it uses. The member path is the state at its centre: a Path request
 * or an edit in the field replaces it, and a click on OK posts it in a Commit message.
 * handle_routed_message does this work, and build creates the controls and stores the handles by
 * which the handler tells them apart.
 */
#include "torvu-ui/file_selector.hpp"

#include "control_helpers.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_path.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu {

VisitResult FileType::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Description", description, visitor));
  return torvu::visit("Extension", extension, visitor);
}

// Entering the region keeps these names apart from the same names elsewhere in the stored data. If
// it cannot be entered, the error is returned before any field is touched.
VisitResult PathFilter::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("FoldersOnly", folders_only, visitor));
  return torvu::visit("Types", types, visitor);
}

std::string FileSelectorMessage::debug() const {
  // File names on POSIX are plain bytes and need not be valid UTF-8, so they pass through to_lossy
  // before being formatted.
  const auto text = [](const std::filesystem::path& p) { return utf8::to_lossy(p.native()); };
  return std::visit(
      [&](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Root>) {
          return c.root ? fmt::format("Root(Some(\"{}\"))", text(*c.root)) : std::string("Root(None)");
        }
        if constexpr (std::is_same_v<C, Path>) return fmt::format("Path(\"{}\")", text(c.path));
        if constexpr (std::is_same_v<C, Commit>) return fmt::format("Commit(\"{}\")", text(c.path));
        if constexpr (std::is_same_v<C, FocusCurrentPath>) return "FocusCurrentPath";
        if constexpr (std::is_same_v<C, Cancel>) return "Cancel";
        // Gives the number of types instead of listing them, as in "FileTypes(3 types)".
        if constexpr (std::is_same_v<C, FileTypes>) return fmt::format("FileTypes({} types)", c.filter.types.size());
        return "";
      },
      value);
}

// Sorts a message in three steps after the window has seen it: requests to this selector, then
// reports from the text field, then button clicks. The first two return early, so a message is
// handled by at most one step.
void FileSelector::handle_routed_message(UserInterface& ui, UiMessage& message) {
  window.handle_routed_message(ui, message);
  const Handle<UiNode> self = window.widget.handle;
  if (const FileSelectorMessage* msg = control_helpers::request_for<FileSelectorMessage>(message, self)) {
    if (const auto* m = msg->as<FileSelectorMessage::Path>()) {
      path = m->path;
      // The member is replaced first and the field is then sent its text, so a click on OK right
      // after the request already commits the new path.
      ui.send(path_field, TextMessage(TextMessage::Text{utf8::to_lossy(path.native())}));
    } else if (const auto* m = msg->as<FileSelectorMessage::Root>()) {
      // Root and filter are just stored here; neither changes the current path or the field.
      root = m->root;
    } else if (const auto* m = msg->as<FileSelectorMessage::FileTypes>()) {
      filter = m->filter;
    }
    return;
  }
  if (message.direction() == MessageDirection::FromWidget && message.destination() == path_field) {
    const TextMessage* t = message.data<TextMessage>();
    // The field commits immediately, so path follows the typing and OK needs no read of the
    // control. A message from the field that carries no text leaves path as it was.
    if (const auto* text = t != nullptr ? t->as<TextMessage::Text>() : nullptr) path = text->text;
    return;
  }
  const ButtonMessage* b = message.data<ButtonMessage>();
  // Messages that are not clicks stop here, which leaves the two handle comparisons below to
  // decide between the buttons.
  if (b == nullptr || !b->as<ButtonMessage::Click>()) return;
  if (message.destination() == ok) {
    ui.post(self, FileSelectorMessage(FileSelectorMessage::Commit{path}));
  } else if (message.destination() == cancel) {
    // Cancel is issued before the window is asked to close, and path keeps its value.
    ui.post(self, FileSelectorMessage(FileSelectorMessage::Cancel{}));
    ui.send(self, WindowMessage(WindowMessage::Close{}));
  }
}

// Handles are stored along with the path and filter, because the handler compares destinations
// against them and could not recognise its controls without them.
VisitResult FileSelector::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(window.visit("Window", visitor));
  TORVU_VISIT_TRY(filter.visit("Filter", visitor));
  TORVU_VISIT_TRY(torvu::visit("Path", path, visitor));
  TORVU_VISIT_TRY(torvu::visit("PathField", path_field, visitor));
  TORVU_VISIT_TRY(torvu::visit("Ok", ok, visitor));
  return torvu::visit("Cancel", cancel, visitor);
}

// Builds from the inside out: field and buttons, the grid around them, then the window with that
// grid as its content. The builder's members are moved into the selector, so it cannot be used
// again.
Handle<UiNode> FileSelectorBuilder::build(const BuildContext& ctx) && {
  const Handle<UiNode> field = TextBoxBuilder(WidgetBuilder().with_row(0).with_margin(Thickness::uniform(2.0f)))
                                   .with_text(utf8::to_lossy(path_.native()))
                                   .with_text_commit_mode(TextCommitMode::Immediate)
                                   .build(ctx);
  const Handle<UiNode> ok = ButtonBuilder(WidgetBuilder().with_column(0).with_margin(Thickness::uniform(2.0f)))
                                .with_text("OK")
                                .build(ctx);
  const Handle<UiNode> cancel =
      ButtonBuilder(WidgetBuilder().with_column(1).with_margin(Thickness::uniform(2.0f)))
          .with_text("Cancel")
          .build(ctx);
  const Handle<UiNode> buttons = GridBuilder(WidgetBuilder().with_row(1).with_child(ok).with_child(cancel))
                                     .add_row(GridDimension::automatic())
                                     .add_column(GridDimension::stretch())
                                     .add_column(GridDimension::stretch())
                                     .build(ctx);
  // The field's row stretches and the button row takes the height it needs, so the buttons stay at
  // the bottom when the window grows.
  const Handle<UiNode> body = GridBuilder(WidgetBuilder().with_child(field).with_child(buttons))
                                  .add_row(GridDimension::stretch())
                                  .add_row(GridDimension::automatic())
                                  .add_column(GridDimension::stretch())
                                  .build(ctx);
  FileSelector selector(std::move(window_builder_).with_content(body).build_window(ctx));
  selector.filter = std::move(filter_);
  selector.path = std::move(path_);
  selector.path_field = field;
  selector.ok = ok;
  selector.cancel = cancel;
  // The selector is added last, with its handles already filled in, so it can tell its buttons
  // apart from the first message on.
  return ctx.add(std::move(selector));
}

}  // namespace torvu
