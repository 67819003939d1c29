/*
 * Declares a dialog widget together with the messages it exchanges and the builder that creates
 * it. The builder gathers a window, a filter and a starting path, and its build step yields a node
 * handle. From then on, requests and results travel as one variant message type, which the
 * widget's routed-message handler takes in. The widget wraps a window instead of having a base
 * widget of its own, and it refers to its text field and buttons by handle.
 */
#pragma once

// A window for choosing a path: the path in a text field with OK and Cancel buttons. Only what
// the path editor needs is here: no folder browser yet, so the filter is kept but not applied.
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/path.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

struct FileType {
  std::string description;
  std::string extension;
  friend bool operator==(const FileType&, const FileType&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(FileType, "torvu_ui::file_browser::filter::FileType", "torvu-ui", TORVU_FIELD(description),
                TORVU_FIELD(extension))
};

struct PathFilter {
  bool folders_only = false;
  std::vector<FileType> types;
  // Order counts, since the vectors are compared element by element: the same two types listed in
  // swapped order make unequal filters.
  friend bool operator==(const PathFilter&, const PathFilter&) = default;
  // Region with "FoldersOnly" and "Types".
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(PathFilter, "torvu_ui::file_browser::filter::PathFilter", "torvu-ui",
                TORVU_FIELD(folders_only), TORVU_FIELD(types))
};

struct FileSelectorMessage {
  struct Root {
    // No root and an empty path are different values, and they compare unequal.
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
  // The case carries meaning as well as the data: `Path` and `Commit` holding the same path are
  // unequal messages.
  Cases value;

  // Not explicit, so a bare case converts where a message is expected: `Cancel{}` gives a message
  // whose variant index is 4. The constraint leaves arguments that are already messages to the
  // copy and move constructors.
  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, FileSelectorMessage>) FileSelectorMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  // Null when another case is held. The pointer refers into this message, so it must not outlive
  // it or a change of case.
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const FileSelectorMessage&, const FileSelectorMessage&) = default;
  std::string debug() const;
};

class FileSelector final : public ControlOf<FileSelector> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::file_browser::selector::FileSelector");

  torvu::ui::Window window;
  PathFilter filter;
  std::optional<std::filesystem::path> root;
  std::filesystem::path path;
  Handle<UiNode> path_field;
  Handle<UiNode> ok;
  Handle<UiNode> cancel;

  FileSelector() = default;
  explicit FileSelector(torvu::ui::Window base) : window(std::move(base)) {}

  Widget& base_widget() { return window.widget; }
  const Widget& base_widget() const { return window.widget; }

  // Window requests, its own requests, and the OK and Cancel buttons: OK reports the field's
  // path as `Commit`, Cancel reports `Cancel` and closes.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // `root` and the three handles are not listed, so code that walks the reflected fields does not
  // see them.
  TORVU_REFLECT(FileSelector, "torvu_ui::file_browser::selector::FileSelector", "torvu-ui",
                reflect_doc(" File selector is a window in which a path is chosen."),
                TORVU_FIELD(window).display_name("Window"), TORVU_FIELD(filter).display_name("Filter"),
                TORVU_FIELD(path).display_name("Path"))
};

class FileSelectorBuilder {
 public:
  explicit FileSelectorBuilder(WindowBuilder window_builder) : window_builder_(std::move(window_builder)) {}
  // Callable only on an rvalue, so a named builder needs `std::move`. The result refers to the
  // same builder, not a new one; do not keep it past the life of a temporary.
  FileSelectorBuilder&& with_filter(PathFilter filter) && {
    filter_ = std::move(filter);
    return std::move(*this);
  }
  FileSelectorBuilder&& with_path(std::filesystem::path path) && {
    path_ = std::move(path);
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WindowBuilder window_builder_;
  PathFilter filter_;
  // Empty unless `with_path` is called.
  std::filesystem::path path_;
};

}  // namespace torvu
