#pragma once

// The context menu of a file browser's items and of the browser itself: "Delete" (after a
// confirmation naming the path) and "Make Folder" (after a folder-name dialog), both acting on
// the item the menu was opened over. Each operation acts on the path that was shown to the user
// when it was asked for, kept with the question, never on whatever the menu points at later.
#include <filesystem>
#include <optional>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/messagebox.hpp"

namespace torvu {

class ItemContextMenu final : public ControlOf<ItemContextMenu> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::file_browser::menu::ItemContextMenu");

  ContextMenu base_menu;
  Handle<UiNode> delete_item;   // "Delete"
  Handle<UiNode> make_folder;   // "Make Folder"
  Cell<Handle<MessageBox>> delete_message_box;  // the open delete question, or none
  Handle<UiNode> folder_name_dialog;
  // What the open question is about: the path named in the confirmation, and the folder the
  // dialog makes its folder in. Not saved.
  std::optional<std::filesystem::path> delete_path;
  std::optional<std::filesystem::path> folder_target;

  ItemContextMenu() = default;
  explicit ItemContextMenu(ContextMenu base) : base_menu(std::move(base)) {}

  Widget& base_widget() { return base_menu.popup.widget; }
  const Widget& base_widget() const { return base_menu.popup.widget; }

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  void handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) override {
    base_menu.handle_os_event(self, ui, event);
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(ItemContextMenu, "torvu_ui::file_browser::menu::ItemContextMenu", "torvu-ui",
                TORVU_FIELD(base_menu).display_name("Base Menu"),
                TORVU_FIELD_NAMED("delete", delete_item).display_name("Delete"),
                TORVU_FIELD(make_folder).display_name("Make Folder"),
                TORVU_FIELD(delete_message_box).display_name("Delete Message Box"),
                TORVU_FIELD(folder_name_dialog).display_name("Folder Name Dialog"))

 private:
  std::optional<std::filesystem::path> target_path(const UserInterface& ui) const;
};

// Hidden; previews messages (it watches its confirmation box and its dialog).
Handle<UiNode> build_item_context_menu(const BuildContext& ctx);

// Removes `path` as it is on disk: a link as a link, a directory with its whole content (links in
// it are removed, not followed), anything else as a file.
std::expected<void, std::string> remove_path_on_disk(const std::filesystem::path& path);
// Makes the folder `name` in `target`; refused when the name is empty, ".", "..", absolute or
// holds a separator.
std::expected<void, std::string> make_folder_on_disk(const std::filesystem::path& target, std::string_view name);

TORVU_EXTERN_WIDGET(ItemContextMenu)

}  // namespace torvu
