#pragma once

// The file browser: a path bar (home and desktop buttons and the current path), the file system
// as a lazy tree under a scroll viewer, and a text over an empty tree. Owners move it with
// `FileBrowserMessage` requests and learn the user's choice from its `Path` reports. A watcher on
// a thread of its own reports entries made and removed on disk; the browser queues them, at most
// `kMaxFsEventsInFlight` at a time, and applies them to the tree in `update`.
#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <variant>

#include "torvu-core/copy_guards.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/path.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/file_browser/filter.hpp"
#include "torvu-ui/file_browser/platform.hpp"

namespace torvu {

struct FileBrowserMessage {
  struct Root {
    std::optional<std::filesystem::path> root;
    friend bool operator==(const Root&, const Root&) = default;
  };
  struct Path {
    std::filesystem::path path;
    friend bool operator==(const Path&, const Path&) = default;
  };
  struct Filter {
    PathFilter filter;
    friend bool operator==(const Filter&, const Filter&) = default;
  };
  struct FocusCurrentPath {
    friend bool operator==(const FocusCurrentPath&, const FocusCurrentPath&) = default;
  };
  struct Rescan {
    friend bool operator==(const Rescan&, const Rescan&) = default;
  };
  // Reported when a tree item is dropped on another.
  struct Drop {
    Handle<UiNode> dropped;
    Handle<UiNode> path_item;
    std::filesystem::path path;
    std::filesystem::path dropped_path;
    friend bool operator==(const Drop&, const Drop&) = default;
  };
  using Cases = std::variant<Root, Path, Filter, FocusCurrentPath, Rescan, Drop>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, FileBrowserMessage>) FileBrowserMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const FileBrowserMessage&, const FileBrowserMessage&) = default;
  std::string debug() const;
};

// An entry made or removed on disk; equal when the paths have equal components.
struct FsEventMessage {
  struct Add {
    std::filesystem::path path;
  };
  struct Remove {
    std::filesystem::path path;
  };
  using Cases = std::variant<Add, Remove>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, FsEventMessage>) FsEventMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  const std::filesystem::path& path() const;
  friend bool operator==(const FsEventMessage& a, const FsEventMessage& b);
  std::string debug() const;
};

// Events sent by a watcher and not yet queued by its browser: past the limit the watcher sends
// one `Rescan` instead, until the browser has handled it.
inline constexpr std::uint32_t kMaxFsEventsInFlight = 4096;

struct FsEventFlow {
  std::atomic<std::uint32_t> in_flight{0};
  std::atomic<bool> rescan_sent{false};
  std::atomic<std::uint32_t> queue_peak{0};  // the longest the browser's queue has been
};

// The watcher's handler for one browser; runs on the watcher's thread and only sends messages.
struct EventReceiver {
  UiMessageSender sender;
  Handle<UiNode> browser;
  std::shared_ptr<FsEventFlow> flow;

  void handle_event(const std::expected<FsWatchEvent, WatcherError>& event) const;
  void send(FsEventMessage message) const;
};

// A watcher event's path as the tree holds paths: absolute, a leading "." dropped; none when the
// working directory cannot be read.
std::optional<std::filesystem::path> absolute_event_path(const std::filesystem::path& path);

class FileBrowser final : public ControlOf<FileBrowser> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::file_browser::FileBrowser");

  Widget widget;
  Handle<UiNode> tree_root;
  Handle<UiNode> home_dir;
  Handle<UiNode> desktop_dir;
  Handle<UiNode> path_text;
  Handle<UiNode> scroll_viewer;
  Handle<UiNode> no_items_message;
  std::filesystem::path path;                  // the builder's until the first change, then absolute
  std::optional<std::filesystem::path> root;   // the tree starts there instead of at the disks
  PathFilter filter;
  NotCopied<std::unique_ptr<FsWatcher>> watcher;  // a copy has none
  std::deque<FsEventMessage> fs_events;        // waiting for `update`, each event once
  std::optional<RcUiNodeHandle> item_context_menu;
  std::shared_ptr<const FileBrowserPlatform> platform = FileBrowserPlatform::system();
  std::shared_ptr<FsEventFlow> flow = std::make_shared<FsEventFlow>();

  FileBrowser() = default;
  explicit FileBrowser(Widget base) : widget(std::move(base)) {}

  // True when the current path changed: `p`, or its nearest existing ancestor, sanitised.
  bool set_path(const std::filesystem::path& p, UserInterface& ui);
  // `p` must be absolute.
  void set_path_internal(std::filesystem::path p);
  void rebuild_fs_tree(UserInterface& ui);
  void on_selection_cleared(UserInterface& ui);

  void update(f32 dt, UserInterface& ui) override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  bool accepts_drop(Handle<UiNode> dragged, const UserInterface& ui) const override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(FileBrowser, "torvu_ui::file_browser::FileBrowser", "torvu-ui",
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(tree_root).display_name("Tree Root"),
                TORVU_FIELD(home_dir).display_name("Home Dir"),
                TORVU_FIELD(desktop_dir).display_name("Desktop Dir"),
                TORVU_FIELD(path_text).display_name("Path Text"),
                TORVU_FIELD(scroll_viewer).display_name("Scroll Viewer"),
                TORVU_FIELD(no_items_message).display_name("No Items Message"),
                TORVU_FIELD(path).display_name("Path"), TORVU_FIELD(root).display_name("Root"),
                TORVU_FIELD(filter).display_name("Filter"))

 private:
  void queue_event(FsEventMessage event);
  void apply_event(const FsEventMessage& event, UserInterface& ui);
  void handle_request(UserInterface& ui, const FileBrowserMessage& request);
  void select_and_show(UserInterface& ui, Handle<UiNode> item);
  bool tree_root_is_live(const UserInterface& ui, std::string_view doing) const;
  // Normalised keys of the queued events, so that queueing is one look-up.
  std::unordered_set<std::string> queued_keys_;
  bool rebuild_pending_ = false;
};

class FileBrowserBuilder {
 public:
  explicit FileBrowserBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  FileBrowserBuilder&& with_path(std::filesystem::path path) && {
    path_ = std::move(path);
    return std::move(*this);
  }
  FileBrowserBuilder&& with_filter(PathFilter filter) && {
    filter_ = std::move(filter);
    return std::move(*this);
  }
  FileBrowserBuilder&& with_root(std::optional<std::filesystem::path> root) && {
    root_ = std::move(root);
    return std::move(*this);
  }
  FileBrowserBuilder&& with_no_items_text(std::string_view text) && {
    no_items_text_ = std::string(text);
    return std::move(*this);
  }
  FileBrowserBuilder&& with_show_path(bool show) && {
    show_path_ = show;
    return std::move(*this);
  }
  FileBrowserBuilder&& with_platform(std::shared_ptr<const FileBrowserPlatform> platform) && {
    platform_ = std::move(platform);
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::filesystem::path path_ = "./";
  PathFilter filter_;
  std::optional<std::filesystem::path> root_;
  std::string no_items_text_ = "This folder is empty";
  bool show_path_ = true;
  std::shared_ptr<const FileBrowserPlatform> platform_ = FileBrowserPlatform::system();
};

TORVU_EXTERN_WIDGET(FileBrowser)

}  // namespace torvu
