#pragma once

// The small modal window in which a new folder is named: a text box, "OK" and "Cancel". "OK"
// reports the name the box last reported; both close the window, which removes itself.
#include <string>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

struct FolderNameDialogMessage {
  struct Name {
    std::string name;
    friend bool operator==(const Name&, const Name&) = default;
  };
  using Cases = std::variant<Name>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, FolderNameDialogMessage>) FolderNameDialogMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const FolderNameDialogMessage&, const FolderNameDialogMessage&) = default;
  std::string debug() const;
};

class FolderNameDialog final : public ControlOf<FolderNameDialog> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::file_browser::dialog::FolderNameDialog");

  torvu::ui::Window window;
  Handle<UiNode> folder_name_tb;
  std::string folder_name;  // as the text box last reported it
  Handle<UiNode> ok;
  Handle<UiNode> cancel;

  FolderNameDialog() = default;
  explicit FolderNameDialog(torvu::ui::Window base) : window(std::move(base)) {}

  Widget& base_widget() { return window.widget; }
  const Widget& base_widget() const { return window.widget; }

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  // The window's summary: code that lists windows finds the dialog as one.
  std::string summary() const override { return window.summary(); }
  // window, folder_name_tb, ok, cancel, folder_name
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(FolderNameDialog, "torvu_ui::file_browser::dialog::FolderNameDialog", "torvu-ui",
                TORVU_FIELD(window).display_name("Window"),
                TORVU_FIELD(folder_name_tb).display_name("Folder Name Tb"),
                TORVU_FIELD(folder_name).display_name("Folder Name"), TORVU_FIELD(ok).display_name("Ok"),
                TORVU_FIELD(cancel).display_name("Cancel"))
};

// Built closed, removed when it closes; the caller opens it.
Handle<UiNode> build_folder_name_dialog(const BuildContext& ctx);

TORVU_EXTERN_WIDGET(FolderNameDialog)

}  // namespace torvu
