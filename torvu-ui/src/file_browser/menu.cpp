/*
 * Offers deletion and folder creation for the tree item under a context menu and carries both out
 * on disk. A click opens a separate window, a yes/no question or a name dialog, and records the
 * path it concerns. The answer arrives later in the preview handler, which matches it to the
 * recorded window and then runs the disk operation. Failures on disk are logged and not shown to
 * the user.
 */
#include "torvu-ui/file_browser/menu.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "control_helpers.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/file_browser/dialog.hpp"
#include "torvu-ui/file_browser/fs_tree.hpp"
#include "torvu-ui/file_browser/filter.hpp"
#include "torvu-ui/file_browser/path_text.hpp"
#include "torvu-ui/messagebox.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/stack_panel.hpp"

namespace torvu {

namespace file_menu_cpp {

void log_failure(std::string_view reason) { Log::err(fmt::format("Operation failed! Reason: {}", reason)); }

}  // namespace file_menu_cpp

// A directory is removed with everything in it. The type is read without following links, because
// following one would classify a link to a directory as the directory itself.
std::expected<void, std::string> remove_path_on_disk(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (error) return std::unexpected(error.message());
  if (status.type() == std::filesystem::file_type::directory) {
    std::filesystem::remove_all(path, error);
  } else {
    // A link, to a directory or not, goes as a link.
    std::filesystem::remove(path, error);
  }
  if (error) return std::unexpected(fmt::format("{}: {}", path_text(path), error.message()));
  return {};
}

std::expected<void, std::string> make_folder_on_disk(const std::filesystem::path& target, std::string_view name) {
  // A name is one component: anything else would make the folder somewhere else than in the
  // target the user chose.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
    return std::unexpected(fmt::format("`{}` is not a folder name", name));
  }
  const std::filesystem::path made = target / std::string(name);
  // mkdir creates one level and fails if the name is already taken, so an existing folder is
  // reported as an error. The process umask reduces the mode given here.
  if (::mkdir(made.c_str(), 0777) != 0) {
    return std::unexpected(fmt::format("{}: {}", path_text(made), std::strerror(errno)));
  }
  return {};
}

// The menu is placed relative to a tree item, and that item's stored path is the target. There is
// no result if the node is gone or carries no path.
std::optional<std::filesystem::path> ItemContextMenu::target_path(const UserInterface& ui) const {
  const std::optional<TreeItemPath> item = tree_item_path(base_menu.popup.placement.get().target(), ui);
  if (!item) return std::nullopt;
  return item->path;
}

void ItemContextMenu::handle_routed_message(UserInterface& ui, UiMessage& message) {
  base_menu.handle_routed_message(ui, message);
  const Handle<UiNode> self = base_widget().handle;
  if (const PopupMessage* popup = message.data<PopupMessage>()) {
    const auto* placement = popup->as<PopupMessage::Placement>();
    // The menu's own report of being placed at the cursor is the moment when the item beneath it
    // is known, so the entries are adjusted here for each opening.
    if (placement == nullptr || message.destination() != self ||
        message.direction() != MessageDirection::FromWidget || placement->placement.kind() != Placement::Kind::Cursor) {
      return;
    }
    const std::optional<TreeItemPath> item = tree_item_path(placement->placement.target(), ui);
    if (!item) return;
    // Folders can be made only inside a directory, so the entry is disabled for files; deletion is
    // disabled for an item marked as root.
    ui.send(make_folder, WidgetMessage(WidgetMessage::Enabled{is_existing_directory(item->path)}));
    ui.send(delete_item, WidgetMessage(WidgetMessage::Enabled{!item->is_root}));
    return;
  }
  const MenuItemMessage* menu = message.data<MenuItemMessage>();
  if (menu == nullptr || !menu->as<MenuItemMessage::Click>()) return;
  const BuildContext ctx(ui);
  if (message.destination() == delete_item) {
    std::optional<std::filesystem::path> path = target_path(ui);
    if (!path) return;
    const Handle<UiNode> box =
        MessageBoxBuilder(WindowBuilder(WidgetBuilder().with_width(250.0f).with_height(100.0f))
                              .with_title(WindowTitle::text("Confirm Action"))
                              .open(false))
            .with_text(fmt::format("Delete {} file?", path_text(*path)))
            .with_buttons(MessageBoxButtons::YesNo)
            .build(ctx);
    // The handle and the path are recorded together, before the question opens, so that the answer
    // can be matched to this box and this path.
    delete_message_box.set(ui.typed<MessageBox>(box));
    delete_path = std::move(path);
    ui.send(box, MessageBoxMessage(MessageBoxMessage::Open{}));
  } else if (message.destination() == make_folder) {
    const Handle<UiNode> dialog = build_folder_name_dialog(ctx);
    // The dialog is built closed, so it must be opened here; the focus request that follows lets
    // the user type at once.
    ui.send(dialog, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, false}));
    if (const FolderNameDialog* d = ui.try_get_of<FolderNameDialog>(dialog)) {
      ui.send(d->folder_name_tb, WidgetMessage(WidgetMessage::Focus{}));
    }
    folder_name_dialog = dialog;
    // Fixed at the moment of the click, so placing the menu over another item while the dialog is
    // open does not redirect the new folder.
    folder_target = target_path(ui);
  }
}

// The question box and the name dialog are not children of the menu, so their reports are caught
// in preview. Requests going to widgets are ignored.
void ItemContextMenu::preview_message(const UserInterface& ui, UiMessage& message) {
  if (message.direction() != MessageDirection::FromWidget) return;
  if (const MessageBoxMessage* box = message.data<MessageBoxMessage>()) {
    const auto* close = box->as<MessageBoxMessage::Close>();
    const Handle<MessageBox> question = delete_message_box.get();
    // The test for none keeps a message without a destination from matching when no question is
    // pending.
    if (close == nullptr || question.is_none() || message.destination() != Handle<UiNode>(question)) return;
    // The path the question named; whatever the menu was placed over since does not matter.
    if (close->result == MessageBoxResult::Yes && delete_path) {
      std::error_code error;
      // The path may have vanished while the question was open, in which case there is nothing to
      // do or log. Using the link's own status means a broken link still counts as existing and
      // can be deleted.
      if (std::filesystem::exists(std::filesystem::symlink_status(*delete_path, error))) {
        if (auto removed = remove_path_on_disk(*delete_path); !removed) file_menu_cpp::log_failure(removed.error());
      }
    }
    // Runs for every answer, not just Yes: the box is removed and the pending path forgotten, so a
    // later question starts from a clean state.
    ui.send_message(UiMessage::to_widget(question, WidgetMessage(WidgetMessage::Remove{})));
    delete_message_box.set(Handle<MessageBox>::NONE);
    delete_path.reset();
    return;
  }
  const FolderNameDialogMessage* named = message.data<FolderNameDialogMessage>();
  if (named == nullptr || message.destination() != folder_name_dialog || folder_name_dialog.is_none()) return;
  const std::string& name = std::get<FolderNameDialogMessage::Name>(named->value).name;
  // An empty name means OK was clicked with nothing typed, and it is dropped quietly instead of
  // being logged as a failure.
  if (name.empty() || !folder_target) return;
  if (auto made = make_folder_on_disk(*folder_target, name); !made) file_menu_cpp::log_failure(made.error());
}

// The pending paths are not visited, which is one more reason why the preview handler tests both
// before using them.
VisitResult ItemContextMenu::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base_menu.visit("BaseMenu", visitor));
  TORVU_VISIT_TRY(torvu::visit("Delete", delete_item, visitor));
  TORVU_VISIT_TRY(torvu::visit("MakeFolder", make_folder, visitor));
  TORVU_VISIT_TRY(delete_message_box.visit("DeleteMessageBox", visitor));
  return torvu::visit("FolderNameDialog", folder_name_dialog, visitor);
}

Handle<UiNode> build_item_context_menu(const BuildContext& ctx) {
  const auto item = [&](std::string_view text) {
    return MenuItemBuilder(WidgetBuilder().with_margin(Thickness::uniform(2.0f)))
        .with_content(MenuItemContent::Text{std::string(text), "", {}, true})
        .build(ctx);
  };
  const Handle<UiNode> delete_item = item("Delete");
  const Handle<UiNode> make_folder = item("Make Folder");
  const Handle<UiNode> panel =
      StackPanelBuilder(WidgetBuilder().with_child(delete_item).with_child(make_folder)).build(ctx);
  // The popup starts hidden until it is opened over an item. Preview messages must be on, or the
  // answers from the question box and the name dialog would not reach the menu.
  ContextMenu base(PopupBuilder(WidgetBuilder().with_visibility(false).with_preview_messages(true))
                       .with_content(panel)
                       .build_popup(ctx));
  ItemContextMenu menu(std::move(base));
  // The click handler tells the two entries apart by these handles.
  menu.delete_item = delete_item;
  menu.make_folder = make_folder;
  return ctx.add(std::move(menu));
}

TORVU_INSTANTIATE_WIDGET(ItemContextMenu)

}  // namespace torvu
