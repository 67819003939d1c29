#pragma once

// The file selector: a window with a file browser, a file-name box, a file-type list and two
// buttons, in which a file is picked to open or named to save (asking before it overwrites one).
// The result is a `Commit` with the path, or a `Cancel`, sent to the selector itself; either one
// closes the window, and the owner, previewing messages, removes it.
#include <filesystem>
#include <optional>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/path.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-ui/file_browser/filter.hpp"
#include "torvu-ui/messagebox.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

struct FileSelectorMode {
  struct Open {
    friend bool operator==(const Open&, const Open&) = default;
    TORVU_REFLECT_CASE(Open, "Open")
  };
  struct Save {
    std::filesystem::path default_file_name;  // the file-name box's first text
    friend bool operator==(const Save&, const Save&) = default;
    TORVU_REFLECT_CASE(Save, "Save", TORVU_FIELD(default_file_name).display_name("Default File Name"))
  };
  using Cases = std::variant<Open, Save>;
  Cases value;

  FileSelectorMode() = default;
  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, FileSelectorMode> && std::is_constructible_v<Cases, C>)
      FileSelectorMode(C c)  // NOLINT: each case is a mode
      : value(std::move(c)) {}
  bool is_save() const { return std::holds_alternative<Save>(value); }
  friend bool operator==(const FileSelectorMode&, const FileSelectorMode&) = default;
  // Region with the u32 "Id" (0 Open, 1 Save), then "DefaultFileName" for Save.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(FileSelectorMode, "torvu_ui::file_browser::selector::FileSelectorMode", "torvu-ui", value)
};

struct FileSelectorMessage {
  struct Root {
    std::optional<std::filesystem::path> root;
    friend bool operator==(const Root&, const Root&) = default;
  };
  struct Path {
    std::filesystem::path path;
    friend bool operator==(const Path&, const Path&) = default;
  };
  struct Commit {
    std::filesystem::path path;
    friend bool operator==(const Commit&, const Commit&) = default;
  };
  struct FocusCurrentPath {
    friend bool operator==(const FocusCurrentPath&, const FocusCurrentPath&) = default;
  };
  struct Cancel {
    friend bool operator==(const Cancel&, const Cancel&) = default;
  };
  struct FileTypes {
    PathFilter filter;
    friend bool operator==(const FileTypes&, const FileTypes&) = default;
  };

  using Cases = std::variant<Root, Path, Commit, FocusCurrentPath, Cancel, FileTypes>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, FileSelectorMessage>) FileSelectorMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in selector.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const FileSelectorMessage&, const FileSelectorMessage&);
  std::string debug() const;
};

class FileSelector final : public ControlOf<FileSelector> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::file_browser::selector::FileSelector");

  torvu::ui::Window window;
  Handle<UiNode> browser;
  Handle<UiNode> ok;
  Handle<UiNode> cancel;
  std::filesystem::path selected_folder;
  FileSelectorMode mode;
  Handle<UiNode> file_name;
  std::filesystem::path file_name_value;  // the name box's last report
  PathFilter filter;                      // its types fill the type list
  Handle<UiNode> file_type_selector;
  std::optional<std::size_t> selected_file_type;  // none: "All Supported"
  Cell<Handle<MessageBox>> overwrite_message_box;  // the open overwrite question, or none
  // The path the overwrite question named: what "Yes" commits. Not saved.
  std::optional<std::filesystem::path> overwrite_path;

  FileSelector() = default;
  explicit FileSelector(torvu::ui::Window base) : window(std::move(base)) {}

  Widget& base_widget() { return window.widget; }
  const Widget& base_widget() const { return window.widget; }

  // The folder joined with the name, with the chosen type's extension.
  std::filesystem::path chosen_path() const;

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override {
    return window.arrange_override(ui, final_size);
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(FileSelector, "torvu_ui::file_browser::selector::FileSelector", "torvu-ui",
                reflect_doc(" File selector is a modal window that allows you to select a file (or directory) and "
                            "commit or cancel selection."),
                TORVU_FIELD(window).display_name("Window"), TORVU_FIELD(browser).display_name("Browser"),
                TORVU_FIELD(ok).display_name("Ok"), TORVU_FIELD(cancel).display_name("Cancel"),
                TORVU_FIELD(selected_folder).display_name("Selected Folder"),
                TORVU_FIELD(mode).display_name("Mode"), TORVU_FIELD(file_name).display_name("File Name"),
                TORVU_FIELD(file_name_value).display_name("File Name Value"),
                TORVU_FIELD(filter).display_name("Filter"),
                TORVU_FIELD(file_type_selector).display_name("File Type Selector"),
                TORVU_FIELD(selected_file_type).display_name("Selected File Type"),
                TORVU_FIELD(overwrite_message_box).display_name("Overwrite Message Box"))

 private:
  void validate_selection(UserInterface& ui) const;
};

class FileSelectorBuilder {
 public:
  explicit FileSelectorBuilder(WindowBuilder window_builder) : window_builder_(std::move(window_builder)) {}
  FileSelectorBuilder&& with_filter(PathFilter filter) && {
    filter_ = std::move(filter);
    return std::move(*this);
  }
  FileSelectorBuilder&& with_mode(FileSelectorMode mode) && {
    mode_ = std::move(mode);
    return std::move(*this);
  }
  FileSelectorBuilder&& with_path(std::filesystem::path path) && {
    path_ = std::move(path);
    return std::move(*this);
  }
  FileSelectorBuilder&& with_root(std::optional<std::filesystem::path> root) && {
    root_ = std::move(root);
    return std::move(*this);
  }
  FileSelectorBuilder&& with_selected_file_type(std::optional<std::size_t> index) && {
    selected_file_type_ = index;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WindowBuilder window_builder_;
  PathFilter filter_;
  FileSelectorMode mode_;
  std::filesystem::path path_ = "./";
  std::optional<std::filesystem::path> root_;
  std::optional<std::size_t> selected_file_type_;
};

TORVU_EXTERN_WIDGET(FileSelector)

}  // namespace torvu
