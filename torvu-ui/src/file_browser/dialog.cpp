/*
 * Asks the user for a folder name in a small window and reports the name when OK is clicked. Edits
 * in the text box are copied into folder_name as they arrive, so the OK handler has the current
 * text at hand without querying the box. The build function makes the controls first, puts them in
 * a window and stores their handles, which the message handler then compares with each message's
 * destination. The window starts closed, and whoever builds it sends the message that opens it.
 */
#include "torvu-ui/file_browser/dialog.hpp"

#include <fmt/format.h>

#include "control_helpers.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu {

std::string FolderNameDialogMessage::debug() const {
  return "Name(" + debug_text::quoted(std::get<Name>(value).name) + ")";
}

// The inner window handles the message first, so its own behaviour stays intact. After that, only
// reports coming from widgets matter: a click or a text change is acted on, while requests to
// widgets are left alone.
void FolderNameDialog::handle_routed_message(UserInterface& ui, UiMessage& message) {
  window.handle_routed_message(ui, message);
  if (message.direction() != MessageDirection::FromWidget) return;
  const Handle<UiNode> self = window.widget.handle;
  if (const ButtonMessage* b = message.data<ButtonMessage>()) {
    if (!b->as<ButtonMessage::Click>()) return;
    if (message.destination() == ok) {
      // The name goes out before the close request because the window is built to be removed on
      // close. An untouched text box gives an empty name, which the receiver has to expect.
      ui.post(self, FolderNameDialogMessage(FolderNameDialogMessage::Name{folder_name}));
      ui.send(self, WindowMessage(WindowMessage::Close{}));
    } else if (message.destination() == cancel) {
      // Cancel sends no name message at all, so a listener sees nothing to act on.
      folder_name.clear();
      ui.send(self, WindowMessage(WindowMessage::Close{}));
    }
    return;
  }
  // Text reports from other nodes may pass through here too; without this check they could
  // overwrite the name.
  if (message.destination() != folder_name_tb) return;
  if (const TextMessage* t = message.data<TextMessage>()) {
    if (const auto* text = t->as<TextMessage::Text>()) folder_name = text->text;
  }
}

// Stops at the first field that fails and returns its error. The control handles are visited along
// with the window, since the message handler recognises the controls by them.
VisitResult FolderNameDialog::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(window.visit("Window", visitor));
  TORVU_VISIT_TRY(torvu::visit("FolderNameTb", folder_name_tb, visitor));
  TORVU_VISIT_TRY(torvu::visit("FolderName", folder_name, visitor));
  TORVU_VISIT_TRY(torvu::visit("Ok", ok, visitor));
  return torvu::visit("Cancel", cancel, visitor);
}

std::string FolderNameDialog::debug(bool alternate) const {
  const debug_text::Field fields[] = {
      {"window", ReflectRef::of(window).debug(alternate)},
      {"folder_name_tb", ReflectRef::of(folder_name_tb).debug(alternate)},
      {"ok", ReflectRef::of(ok).debug(alternate)},
      {"cancel", ReflectRef::of(cancel).debug(alternate)},
      {"folder_name", debug_text::quoted(folder_name)},
  };
  return debug_text::struct_text("FolderNameDialog", fields, alternate);
}

// Returns the handle of a dialog that is not yet open. Tab order runs from the text box (0) to OK
// (1) and Cancel (2).
Handle<UiNode> build_folder_name_dialog(const BuildContext& ctx) {
  const Handle<UiNode> text_box = TextBoxBuilder(WidgetBuilder()
                                                     .with_margin(Thickness::uniform(2.0f))
                                                     .with_height(22.0f)
                                                     .with_row(0)
                                                     .with_tab_index(0))
                                      .with_placeholder_text("Enter a new folder name")
                                      .build(ctx);
  const auto button = [&](std::string_view text, usize tab) {
    return ButtonBuilder(WidgetBuilder().with_margin(Thickness::uniform(1.0f)).with_width(80.0f).with_tab_index(tab))
        .with_text(text)
        .build(ctx);
  };
  const Handle<UiNode> ok = button("OK", 1);
  const Handle<UiNode> cancel = button("Cancel", 2);
  const Handle<UiNode> row = StackPanelBuilder(WidgetBuilder()
                                                   .with_row(2)
                                                   .with_margin(Thickness::uniform(1.0f))
                                                   .with_height(23.0f)
                                                   .with_horizontal_alignment(HorizontalAlignment::Right)
                                                   .with_child(ok)
                                                   .with_child(cancel))
                                 .with_orientation(Orientation::Horizontal)
                                 .build(ctx);
  // The stretching middle row holds nothing; it takes up the spare height and keeps the buttons at
  // the bottom in row 2.
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(text_box).with_child(row))
                                  .add_row(GridDimension::automatic())
                                  .add_row(GridDimension::stretch())
                                  .add_row(GridDimension::automatic())
                                  .add_column(GridDimension::stretch())
                                  .build(ctx);
  // The window is built as a value instead of being added on its own, because it becomes part of
  // the dialog, and the dialog is what gets added as the node.
  FolderNameDialog dialog(WindowBuilder(WidgetBuilder().with_width(220.0f).with_height(80.0f))
                              .with_title(WindowTitle::text("New Folder Name"))
                              .with_content(grid)
                              .open(false)
                              .with_remove_on_close(true)
                              .build_window(ctx));
  dialog.folder_name_tb = text_box;
  dialog.ok = ok;
  dialog.cancel = cancel;
  return ctx.add(std::move(dialog));
}

TORVU_INSTANTIATE_WIDGET(FolderNameDialog)

}  // namespace torvu
