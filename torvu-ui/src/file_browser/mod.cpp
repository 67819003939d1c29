/*
 * Shows a folder tree under a path bar, keeps one current path in step with the tree's selection,
 * and applies changes on disk to the tree. The builder assembles the widgets and then hands a
 * watcher a callback that turns its events into UI messages; the browser queues these and applies
 * them in update. Requests, clicks, selections and drops arrive through handle_routed_message,
 * which ends in selecting an item, rebuilding the tree or posting a notice. Callback and browser
 * share a flow object of atomic counters that bounds the events under way; past that bound, or
 * when the queue is full, one rebuild replaces the single events.
 */
#include "torvu-ui/file_browser/mod.hpp"

#include <fmt/format.h>

#include "control_helpers.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_path.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/file_browser/fs_tree.hpp"
#include "torvu-ui/file_browser/menu.hpp"
#include "torvu-ui/file_browser/path_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image_button.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/tree.hpp"

namespace torvu {

namespace file_browser_cpp {


// The queue's key of an event: its kind and its path's components joined by single separators.
std::string event_key(const FsEventMessage& event) {
  // The sign keeps an addition and a removal of the same path apart. The rest follows the
  // component rules of same_path_components, so equal events get equal keys: adding "/a//b/./c/"
  // and adding "/a/b/c" both give "+/a/b/c".
  std::string key = event.as<FsEventMessage::Add>() != nullptr ? "+" : "-";
  const std::string& text = event.path().native();
  std::size_t at = 0;
  bool first = true;
  // A leading separator is a component of its own, which keeps "/a" and "a" apart. It counts as
  // the first one, so a "." straight after it is skipped.
  if (!text.empty() && text.front() == '/') {
    key += '/';
    at = 1;
    first = false;
  }
  bool wrote = false;
  while (at <= text.size()) {
    std::size_t end = text.find('/', at);
    if (end == std::string::npos) end = text.size();
    const std::string_view part = std::string_view(text).substr(at, end - at);
    at = end + 1;
    // Empty parts come from doubled or trailing separators. A "." is kept only as the very first
    // component: "./a" gives "+./a", while "a/./b" gives "+a/b".
    if (part.empty() || (part == "." && !first)) continue;
    first = false;
    // The separator depends on a written part, not on the root, or "/a" would become "//a" in the
    // key.
    if (wrote) key += '/';
    key += part;
    wrote = true;
  }
  return key;
}

// `p` less its last component; a path without a name stays as it is.
std::filesystem::path parent_of(const std::filesystem::path& p) {
  // Trailing separators go first, because the standard library sees an empty file name after one:
  // the parent of "a/b/" would come out as "a/b" instead of "a". The last character stays, so "/"
  // remains "/".
  std::string text = p.native();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  const std::filesystem::path trimmed(text);
  return trimmed.has_filename() ? trimmed.parent_path() : trimmed;
}

void set_root_user_data(UserInterface& ui, Handle<UiNode> node, const std::shared_ptr<UserData>& data) {
  // A handle that no longer leads to a node is passed over without a message.
  if (UiNode* n = ui.try_get_mut(node)) n->widget_mut().user_data = data;
}

}  // namespace file_browser_cpp

// ---- Messages ----------------------------------------------------------------------------------

std::string FileBrowserMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Root>) {
          // A missing root prints as None, so clearing the root can be told from setting one.
          return c.root ? "Root(Some(" + quoted_path_text(*c.root) + "))" : std::string("Root(None)");
        }
        if constexpr (std::is_same_v<C, Path>) return "Path(" + quoted_path_text(c.path) + ")";
        if constexpr (std::is_same_v<C, Filter>) return "Filter(" + ReflectRef::of(c.filter).debug(false) + ")";
        if constexpr (std::is_same_v<C, FocusCurrentPath>) return "FocusCurrentPath";
        if constexpr (std::is_same_v<C, Rescan>) return "Rescan";
        if constexpr (std::is_same_v<C, Drop>) {
          return fmt::format("Drop {{ dropped: {}, path_item: {}, path: {}, dropped_path: {} }}", c.dropped,
                             c.path_item, quoted_path_text(c.path), quoted_path_text(c.dropped_path));
        }
        return "";
      },
      value);
}

const std::filesystem::path& FsEventMessage::path() const {
  return std::visit([](const auto& c) -> const std::filesystem::path& { return c.path; }, value);
}

bool operator==(const FsEventMessage& a, const FsEventMessage& b) {
  // The kind is compared as well as the path, so adding and removing one path are never equal.
  // Paths compare by component, and spelling differences such as "/a//b" against "/a/b" do not
  // count.
  return a.value.index() == b.value.index() && same_path_components(a.path(), b.path());
}

std::string FsEventMessage::debug() const {
  return (as<Add>() != nullptr ? "Add(" : "Remove(") + quoted_path_text(path()) + ")";
}

// ---- The watcher's side ------------------------------------------------------------------------

std::optional<std::filesystem::path> absolute_event_path(const std::filesystem::path& path) {
  // Tree paths are compared component by component, so a relative event path would match no
  // absolute item. With the working directory "/w", both "./a" and "a" become "/w/a", and "."
  // becomes "/w". If the working directory can't be read the result is empty, and the caller skips
  // that path.
  if (path.is_absolute()) return path;
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (error) return std::nullopt;
  std::string_view rest = path.native();
  // Separators after each "./" must go too: of ".//a" the text "/a" would be left, and joining an
  // absolute path to the working directory replaces the directory altogether.
  while (rest.starts_with("./")) {
    rest.remove_prefix(2);
    while (rest.starts_with('/')) rest.remove_prefix(1);
  }
  if (rest == ".") rest = {};
  return rest.empty() ? cwd : cwd / std::string(rest);
}

// Uses only the sender, the browser's handle and the shared flow, and never reaches into the
// browser itself. Everything it has to say travels as a message.
void EventReceiver::handle_event(const std::expected<FsWatchEvent, WatcherError>& event) const {
  if (!event) return;
  if (event->rescan) {
    // The exchange lets only the first caller through. Further rescan notices are swallowed until
    // the browser handles the request and clears the flag, so a burst of them costs one rebuild.
    if (!flow->rescan_sent.exchange(true)) {
      if (auto sent = sender.send(UiMessage::to_widget(browser, FileBrowserMessage(FileBrowserMessage::Rescan{})));
          !sent) {
        Log::err(fmt::format("Operation failed! Reason: {}", sent.error().to_string()));
      }
    }
    return;
  }
  const bool add = event->kind == FsWatchEvent::Kind::Create;
  // Only creations and removals change which entries exist, so other kinds stop here.
  if (!add && event->kind != FsWatchEvent::Kind::Remove) return;
  // One event may name several paths. Each gets its own message and its own place in the in-flight
  // count.
  for (const std::filesystem::path& p : event->paths) {
    std::optional<std::filesystem::path> absolute = absolute_event_path(p);
    if (!absolute) continue;
    send(add ? FsEventMessage(FsEventMessage::Add{std::move(*absolute)})
             : FsEventMessage(FsEventMessage::Remove{std::move(*absolute)}));
  }
}

void EventReceiver::send(FsEventMessage message) const {
  // Past the limit the browser is behind: one rebuild from disk says everything the dropped
  // events would have said.
  if (flow->in_flight.fetch_add(1, std::memory_order_acq_rel) >= kMaxFsEventsInFlight) {
    // This message will not be sent, so its place in the count is given back. fetch_add returns
    // the value before the addition: with a limit of N, the message that finds N - 1 still goes
    // out and the one that finds N ends up here.
    flow->in_flight.fetch_sub(1, std::memory_order_acq_rel);
    if (flow->rescan_sent.exchange(true)) return;
    if (auto sent = sender.send(UiMessage::to_widget(browser, FileBrowserMessage(FileBrowserMessage::Rescan{})));
        !sent) {
      Log::err(fmt::format("Operation failed! Reason: {}", sent.error().to_string()));
    }
    return;
  }
  if (auto sent = sender.send(UiMessage::to_widget(browser, std::move(message))); !sent) {
    // A message that was never delivered can't be counted down by queue_event, so the count is
    // corrected here. Otherwise each failure would use up one place for good.
    flow->in_flight.fetch_sub(1, std::memory_order_acq_rel);
    Log::err(fmt::format("Operation failed! Reason: {}", sent.error().to_string()));
  }
}

// ---- FileBrowser -------------------------------------------------------------------------------

void FileBrowser::set_path_internal(std::filesystem::path p) {
  // Panics on a relative path, so callers must pass an absolute one. The function is qualified
  // because the member path_text, the handle of the text box, hides it inside this class.
  if (!p.is_absolute()) panic(fmt::format("The path {} must be absolute!", ::torvu::path_text(p)));
  path = std::move(p);
}

// Moves to the nearest existing part of the path: for "/a/b/c" with only "/a" on disk, the browser
// goes to "/a". Returns true only when the current path really changed, and callers use that to
// decide whether to post a notice. On false, path and text box are untouched.
bool FileBrowser::set_path(const std::filesystem::path& p, UserInterface& ui) {
  std::filesystem::path existing = p;
  std::error_code error;
  // With an error code, exists answers false instead of throwing, so a path whose state can't be
  // read is climbed like a missing one.
  while (!std::filesystem::exists(existing, error)) {
    // A trailing separator ends no component: "a/b/" goes up to "a".
    std::string text = existing.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    const std::filesystem::path trimmed(std::move(text));
    // The root and the empty path have no parent to climb to. Without this stop the loop would
    // never end when even they are reported missing.
    if (!trimmed.has_filename()) break;
    existing = trimmed.parent_path();
  }
  auto sanitized = sanitize_path(existing);
  if (!sanitized) {
    Log::err(fmt::format("Unable to set existing part {} of the path {}. Reason {}", ::torvu::path_text(existing),
                         ::torvu::path_text(p), sanitized.error().debug()));
    return false;
  }
  // The comparison comes after the climb and the sanitizing, so a request for a missing folder
  // inside the current one changes nothing.
  if (same_path_components(*sanitized, path)) return false;
  set_path_internal(std::move(*sanitized));
  ui.send(path_text, TextMessage(TextMessage::Text{::torvu::path_text(path)}));
  return true;
}

bool FileBrowser::tree_root_is_live(const UserInterface& ui, std::string_view doing) const {
  if (ui.try_get_of<TreeRoot>(tree_root) != nullptr) return true;
  // A loaded interface may name something else, or the application may have removed it.
  Log::warn(fmt::format("File browser {}: its tree root {} is not a live tree root; {} skipped.", widget.handle,
                        tree_root, doing));
  return false;
}

void FileBrowser::select_and_show(UserInterface& ui, Handle<UiNode> item) {
  ui.send(tree_root, TreeRootMessage(TreeRootMessage::Select{{item}}));
  ui.send(scroll_viewer, ScrollViewerMessage(ScrollViewerMessage::BringIntoView{item}));
}

void FileBrowser::rebuild_fs_tree(UserInterface& ui) {
  // Without a context menu the items are built with an empty handle.
  const RcUiNodeHandle menu = item_context_menu.value_or(RcUiNodeHandle());
  const FsTree tree = FsTree::create_or_empty(root, path, filter, menu, BuildContext(ui), *platform->disks);
  // The new items are sent before the selection, because the selected item belongs to the new tree
  // and not to the one being replaced.
  ui.send(tree_root, TreeRootMessage(TreeRootMessage::Items{tree.root_items}));
  if (tree.path_item.is_some()) select_and_show(ui, tree.path_item);
}

void FileBrowser::on_selection_cleared(UserInterface& ui) {
  // Without a root there is no folder to fall back to, and the current path stays.
  if (!root) return;
  // Clearing the selection means going back to the root folder. set_path may still settle on a
  // parent if the root has vanished from disk.
  const std::filesystem::path to = *root;
  if (set_path(to, ui)) ui.post(widget.handle, FileBrowserMessage(FileBrowserMessage::Path{path}));
}

void FileBrowser::queue_event(FsEventMessage event) {
  // Saturating: a test or an application may send events that no watcher counted.
  std::uint32_t in_flight = flow->in_flight.load(std::memory_order_acquire);
  // A failed exchange loads the current count into in_flight, so each round tests a fresh value
  // against zero. Without that test, an event nobody counted would wrap the unsigned count to its
  // maximum, and send would then refuse every event.
  while (in_flight > 0 &&
         !flow->in_flight.compare_exchange_weak(in_flight, in_flight - 1, std::memory_order_acq_rel)) {
  }
  // The pending rebuild will read the disk after this event took place, so the event adds nothing.
  if (rebuild_pending_) return;
  // The in-flight count covers only messages not yet received. Once received, events can still
  // pile up between two updates, so the queue needs its own limit.
  if (fs_events.size() >= kMaxFsEventsInFlight) {
    // Too far behind to apply one by one: the next update reads the disk again.
    fs_events.clear();
    // The keys mirror the queue. Both are emptied together, or later events would be taken for
    // repeats of ones that are gone.
    queued_keys_.clear();
    rebuild_pending_ = true;
    return;
  }
  if (!queued_keys_.insert(file_browser_cpp::event_key(event)).second) return;
  fs_events.push_back(std::move(event));
  const auto size = static_cast<std::uint32_t>(fs_events.size());
  // Records the greatest length the queue has reached; it is never lowered here.
  if (size > flow->queue_peak.load(std::memory_order_relaxed)) flow->queue_peak.store(size, std::memory_order_relaxed);
}

void FileBrowser::apply_event(const FsEventMessage& event, UserInterface& ui) {
  const std::filesystem::path& p = event.path();
  const std::filesystem::path parent_path = file_browser_cpp::parent_of(p);
  if (event.as<FsEventMessage::Remove>() != nullptr) {
    // An item that isn't in the tree, for example inside a folder that was never expanded, needs
    // no removal.
    const Handle<UiNode> item = find_tree_item(tree_root, p, ui);
    if (item.is_none()) return;
    const Handle<UiNode> parent = find_tree_item(tree_root, parent_path, ui);
    if (parent.is_none()) return;
    // Top-level entries hang directly on the tree root, which takes a different message from an
    // ordinary item.
    if (ui.try_get_of<TreeRoot>(parent) != nullptr) {
      ui.send(parent, TreeRootMessage(TreeRootMessage::RemoveItem{item}));
    } else {
      ui.send(parent, TreeMessage(TreeMessage::RemoveItem{item}));
    }
    return;
  }
  // The second test keeps an entry from appearing twice, as when a rebuild has already listed a
  // file whose event arrives later.
  if (!filter.supports_all(p) || find_tree_item(tree_root, p, ui).is_some()) return;
  const Handle<UiNode> parent = find_tree_item(tree_root, parent_path, ui);
  if (parent.is_none()) return;
  const RcUiNodeHandle menu = item_context_menu.value_or(RcUiNodeHandle());
  if (const Tree* tree = ui.try_get_of<Tree>(parent)) {
    // A collapsed folder holds no entries, since expanding it lists the disk anew. It only needs
    // its expander, so that a folder that was empty until now can be opened.
    if (tree->is_expanded) {
      build_tree(parent, p, parent_path, menu, filter, ui);
    } else if (!tree->always_show_expander) {
      ui.send(parent, TreeMessage(TreeMessage::ExpanderVisible{true}));
    }
  } else {
    // The parent is not an ordinary item here, so the entry goes in at the top level.
    build_tree(parent, p, parent_path, menu, filter, ui);
  }
}

void FileBrowser::update(f32 dt, UserInterface& ui) {
  (void)dt;
  // When a rebuild is pending the queue is already empty, because queue_event cleared it and
  // refuses events until this flag drops. No event older than the rebuild is therefore applied
  // after it.
  if (rebuild_pending_) {
    rebuild_pending_ = false;
    rebuild_fs_tree(ui);
  }
  if (fs_events.empty()) return;
  // Without a live tree root no event can be applied. The queue is dropped so that it doesn't grow
  // and the warning isn't repeated on every update.
  if (!tree_root_is_live(ui, "the file-system events are")) {
    fs_events.clear();
    queued_keys_.clear();
    return;
  }
  while (!fs_events.empty()) {
    const FsEventMessage event = std::move(fs_events.front());
    fs_events.pop_front();
    // The key leaves with its event, so a later event of the same kind for this path can be queued
    // again.
    queued_keys_.erase(file_browser_cpp::event_key(event));
    apply_event(event, ui);
  }
}

void FileBrowser::handle_request(UserInterface& ui, const FileBrowserMessage& request) {
  const Handle<UiNode> self = widget.handle;
  if (const auto* m = request.as<FileBrowserMessage::Root>()) {
    // Two missing roots count as equal, and two present ones are compared by component. Setting
    // the same root again therefore causes no rebuild.
    const bool same = (!m->root && !root) || (m->root && root && same_path_components(*m->root, *root));
    if (same) return;
    const std::optional<std::filesystem::path> previous_watch = root ? root : std::optional(path);
    std::optional<std::filesystem::path> new_root;
    if (m->root) {
      // A root that can't be sanitized leaves new_root empty, and the browser continues without a
      // root.
      if (auto sanitized = sanitize_path(*m->root)) new_root = std::move(*sanitized);
    }
    root = new_root;
    if (FsWatcher* w = watcher.get().get()) {
      std::error_code error;
      if (std::filesystem::exists(*previous_watch, error)) Log::verify(w->unwatch(*previous_watch));
      Log::verify(w->watch(root ? *root : path, true));
    }
    if (root) {
      // This must come before the rebuild below, which builds the tree around the current path.
      set_path(*root, ui);
      if (tree_root_is_live(ui, "marking the root")) {
        // The tree root and the browser's own widget share one data object naming the root folder,
        // just as the builder sets them up.
        const auto data = std::make_shared<UserData>(std::any(TreeItemPath{*root, true}));
        file_browser_cpp::set_root_user_data(ui, tree_root, data);
        widget.user_data = data;
      }
    }
    rebuild_fs_tree(ui);
    // The home and desktop buttons lead to places that may lie outside a fixed root, so they show
    // only when there is none.
    ui.send(home_dir, WidgetMessage(WidgetMessage::Visibility{!root}));
    ui.send(desktop_dir, WidgetMessage(WidgetMessage::Visibility{!root}));
  } else if (const auto* m = request.as<FileBrowserMessage::Path>()) {
    if (!set_path(m->path, ui)) return;
    // Looks up the member path and not the requested one, since set_path may have stopped at a
    // parent. An item missing from the tree usually lies in a folder that isn't expanded, and the
    // rebuild opens the way to it.
    const Handle<UiNode> item = find_tree_item(tree_root, path, ui);
    if (item.is_some()) {
      select_and_show(ui, item);
    } else {
      rebuild_fs_tree(ui);
    }
    ui.post(self, FileBrowserMessage(FileBrowserMessage::Path{path}));
  } else if (const auto* m = request.as<FileBrowserMessage::Filter>()) {
    if (m->filter == filter) return;
    filter = m->filter;
    rebuild_fs_tree(ui);
  } else if (request.as<FileBrowserMessage::FocusCurrentPath>()) {
    const Handle<UiNode> item = find_tree_item(tree_root, path, ui);
    if (item.is_some()) select_and_show(ui, item);
  } else if (request.as<FileBrowserMessage::Rescan>()) {
    // The flag drops before the disk is read. Events lost during the read can then ask for another
    // rescan; if it dropped afterwards, that request would be swallowed.
    flow->rescan_sent.store(false, std::memory_order_release);
    // The rebuild reads the disk as it is now: what was queued is older.
    fs_events.clear();
    queued_keys_.clear();
    rebuild_pending_ = false;
    rebuild_fs_tree(ui);
  }
}

void FileBrowser::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  const bool to_self = message.destination() == self && message.direction() == MessageDirection::ToWidget;
  if (const FsEventMessage* event = message.data<FsEventMessage>()) {
    // Only events addressed to this browser are queued, yet any event message ends here.
    if (to_self) queue_event(*event);
    return;
  }
  if (const FileBrowserMessage* request = message.data<FileBrowserMessage>()) {
    if (to_self) handle_request(ui, *request);
    return;
  }
  if (const TreeMessage* tree = message.data<TreeMessage>()) {
    const auto* expand = tree->as<TreeMessage::Expand>();
    if (expand == nullptr) return;
    const Handle<UiNode> item = message.destination();
    if (!expand->expand) {
      // Collapsing discards the children, so the next expansion reads the folder again and shows
      // its present state. This is also why apply_event needn't add entries to collapsed folders.
      ui.send(item, TreeMessage(TreeMessage::SetItems{{}, true}));
      return;
    }
    // An item that already holds its entries (built expanded, or told twice: the expander's
    // answer repeats the request) is not listed again.
    const Tree* expanded = ui.try_get_of<Tree>(item);
    if (expanded == nullptr || !expanded->items.empty()) return;
    const std::optional<TreeItemPath> item_path = tree_item_path(item, ui);
    if (!item_path) return;
    auto entries = read_dir_entries(item_path->path, filter);
    if (!entries) {
      Log::err(fmt::format("Unable to fetch FS content for path {}!", ::torvu::path_text(item_path->path)));
      return;
    }
    const RcUiNodeHandle menu = item_context_menu.value_or(RcUiNodeHandle());
    for (const DirEntry& entry : *entries) build_tree(item, entry.path, item_path->path, menu, filter, ui);
    return;
  }
  if (const TreeRootMessage* tree_root_message = message.data<TreeRootMessage>()) {
    // Listens only to notices from its own tree root. The requests the browser sends to that same
    // root pass by here too and must not be taken for answers.
    if (message.destination() != tree_root || message.direction() != MessageDirection::FromWidget) return;
    if (const auto* select = tree_root_message->as<TreeRootMessage::Select>()) {
      if (select->selection.empty()) {
        on_selection_cleared(ui);
        return;
      }
      // With several items selected, the first one decides the current path.
      const Handle<UiNode> first = select->selection.front();
      if (ui.try_get_of<Tree>(first) == nullptr) return;
      const std::optional<TreeItemPath> item_path = tree_item_path(first, ui);
      // Stops the echo: when a Path request selects an item, the path is already set, so the
      // selection notice that follows ends here and no second notice is posted.
      if (!item_path || same_path_components(item_path->path, path)) return;
      set_path_internal(item_path->path);
      ui.send(path_text, TextMessage(TextMessage::Text{::torvu::path_text(path)}));
      ui.post(self, FileBrowserMessage(FileBrowserMessage::Path{path}));
    } else if (tree_root_message->as<TreeRootMessage::ItemsChanged>()) {
      if (!tree_root_is_live(ui, "showing the empty-folder text")) return;
      // The text follows each change of the top-level items, so it appears when the last one goes
      // and disappears when one arrives.
      const bool empty = ui.try_get_of<TreeRoot>(tree_root)->items.empty();
      ui.send(no_items_message, WidgetMessage(WidgetMessage::Visibility{empty}));
    }
    return;
  }
  if (const ButtonMessage* button = message.data<ButtonMessage>()) {
    if (!button->as<ButtonMessage::Click>() || message.direction() != MessageDirection::FromWidget) return;
    const bool desktop = message.destination() == desktop_dir;
    if (!desktop && message.destination() != home_dir) return;
    const std::optional<StandardFolders> folders = platform->user_folders->folders();
    if (!folders) return;
    // The desktop folder may be unknown, and the click then does nothing. The target is sent as an
    // ordinary Path request, so it goes through the same checks, selection and notice as one from
    // outside.
    const std::optional<std::filesystem::path> to = desktop ? folders->desktop : std::optional(folders->home);
    if (to) ui.send(self, FileBrowserMessage(FileBrowserMessage::Path{*to}));
    return;
  }
  const WidgetMessage* w = message.data<WidgetMessage>();
  if (w == nullptr || message.handled()) return;
  if (const auto* drop = w->as<WidgetMessage::Drop>()) {
    const std::optional<TreeItemPath> target = ui.try_get_of<Tree>(message.destination()) != nullptr
                                                   ? tree_item_path(message.destination(), ui)
                                                   : std::nullopt;
    const std::optional<TreeItemPath> dropped =
        ui.try_get_of<Tree>(drop->node) != nullptr ? tree_item_path(drop->node, ui) : std::nullopt;
    if (target && dropped) {
      // A drop is only announced, with both nodes and both paths. Nothing on disk is moved here;
      // that is left to whoever receives the notice.
      ui.post(self, FileBrowserMessage(FileBrowserMessage::Drop{drop->node, message.destination(), target->path,
                                                                dropped->path}));
    }
    message.set_handled(true);
  } else if (w->as<WidgetMessage::MouseDown>() && root) {
    // Items handle their own presses: this one fell on empty space.
    ui.send(tree_root, TreeRootMessage(TreeRootMessage::Select{{}}));
    message.set_handled(true);
  }
}

bool FileBrowser::accepts_drop(Handle<UiNode> dragged, const UserInterface& ui) const {
  // Only nodes that carry an item path can be dropped, because the drop notice needs the path of
  // its source.
  return tree_item_path(dragged, ui).has_value();
}

// Stores the widget handles, path, root and filter. The watcher, the event queue and the context
// menu are not among them, which is one reason the other methods must cope with a missing menu or
// a dead tree root.
VisitResult FileBrowser::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("TreeRoot", tree_root, visitor));
  TORVU_VISIT_TRY(torvu::visit("HomeDir", home_dir, visitor));
  TORVU_VISIT_TRY(torvu::visit("DesktopDir", desktop_dir, visitor));
  TORVU_VISIT_TRY(torvu::visit("PathText", path_text, visitor));
  TORVU_VISIT_TRY(torvu::visit("ScrollViewer", scroll_viewer, visitor));
  TORVU_VISIT_TRY(torvu::visit("NoItemsMessage", no_items_message, visitor));
  TORVU_VISIT_TRY(torvu::visit("Path", path, visitor));
  TORVU_VISIT_TRY(torvu::visit("Root", root, visitor));
  return filter.visit("Filter", visitor);
}

WidgetConstructor FileBrowser::constructor() {
  return WidgetConstructor::of<FileBrowser>()
      .with_variant("File Browser",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          FileBrowserBuilder(WidgetBuilder().with_name("File Browser")).build(BuildContext(ui)));
                    })
      .with_group("File System");
}

// ---- FileBrowserBuilder ------------------------------------------------------------------------

Handle<UiNode> FileBrowserBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  // The menu comes first, because the tree items built next already take its handle.
  const RcUiNodeHandle menu(build_item_context_menu(ctx), ui.sender());
  const FsTree tree = FsTree::create_or_empty(root_, path_, filter_, menu, ctx, *platform_->disks);
  std::shared_ptr<UserData> root_data;
  // Marks the tree root with its folder's path, so that a lookup for the parent of a top-level
  // entry can end at the tree root itself.
  if (tree.root) root_data = std::make_shared<UserData>(std::any(TreeItemPath{*tree.root, true}));

  const Handle<UiNode> tree_root = TreeRootBuilder(WidgetBuilder()).with_items(tree.root_items).build(ctx);
  if (root_data) ui.node_mut(tree_root).widget_mut().user_data = root_data;
  const Handle<UiNode> scroll_viewer = ScrollViewerBuilder(WidgetBuilder().with_row(1)).with_content(tree_root).build(ctx);

  const auto folder_button = [&](usize column, std::string_view tooltip, std::string_view caption) {
    return ButtonBuilder(WidgetBuilder()
                             .with_column(column)
                             .with_width(24.0f)
                             .with_margin(Thickness::uniform(1.0f))
                             .with_visibility(!root_)
                             .with_tooltip(make_simple_tooltip(ctx, tooltip)))
        .with_text(caption)
        .build(ctx);
  };
  const Handle<UiNode> home = folder_button(0, "Home Folder", "H");
  const Handle<UiNode> desktop = folder_button(1, "Desktop Folder", "D");
  const auto start = sanitize_path(path_);
  // A start path that can't be sanitized leaves the box empty. The box is read-only, so the path
  // changes through messages and not by typing.
  const Handle<UiNode> path_box =
      TextBoxBuilder(WidgetBuilder().with_column(2).with_margin(Thickness::uniform(2.0f)))
          .with_text(start ? path_text(*start) : std::string())
          .with_editable(false)
          .with_multiline(false)
          .with_text_commit_mode(TextCommitMode::Immediate)
          .with_vertical_text_alignment(VerticalAlignment::Center)
          .build(ctx);
  const Handle<UiNode> path_bar = GridBuilder(WidgetBuilder()
                                                  .with_height(24.0f)
                                                  .with_visibility(show_path_)
                                                  .with_child(home)
                                                  .with_child(desktop)
                                                  .with_child(path_box))
                                      .add_row(GridDimension::stretch())
                                      .add_column(GridDimension::automatic())
                                      .add_column(GridDimension::automatic())
                                      .add_column(GridDimension::stretch())
                                      .build(ctx);
  // The path bar takes only the height it needs, and the scroll viewer, placed in row 1, gets the
  // rest.
  const Handle<UiNode> main = GridBuilder(WidgetBuilder().with_child(path_bar).with_child(scroll_viewer))
                                  .add_row(GridDimension::automatic())
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .build(ctx);
  // Shares the single cell of the outer grid with the tree and so lies over it. With hit testing
  // off, presses and drops pass through to what lies beneath.
  const Handle<UiNode> no_items = TextBuilder(WidgetBuilder()
                                                  .with_foreground(style_brush(ctx.style, "Global.Brush.Bright"))
                                                  .with_hit_test_visibility(false)
                                                  .with_visibility(tree.items_count == 0))
                                      .with_text(no_items_text_)
                                      .with_wrap(WrapMode::Word)
                                      .with_vertical_text_alignment(VerticalAlignment::Center)
                                      .with_horizontal_text_alignment(HorizontalAlignment::Center)
                                      .build(ctx);
  const Handle<UiNode> outer = GridBuilder(WidgetBuilder().with_child(main).with_child(no_items))
                                   .add_row(GridDimension::stretch())
                                   .add_column(GridDimension::stretch())
                                   .build(ctx);
  // Updates are switched on because queued events are applied only in update.
  FileBrowser browser(
      std::move(widget_builder_).with_child(outer).with_context_menu(menu).with_need_update(true).build(ctx));
  if (root_data) browser.widget.user_data = root_data;
  browser.tree_root = tree_root;
  browser.home_dir = home;
  browser.desktop_dir = desktop;
  browser.path_text = path_box;
  browser.scroll_viewer = scroll_viewer;
  browser.no_items_message = no_items;
  browser.path = path_;
  browser.root = root_;
  browser.filter = filter_;
  browser.item_context_menu = menu;
  browser.platform = platform_;
  // The shared pointer is copied before the browser is moved into the interface, so that the
  // receiver and the stored widget count on the same flow object.
  const std::shared_ptr<FsEventFlow> flow = browser.flow;
  const Handle<UiNode> handle = ctx.add(std::move(browser));

  if (!platform_->make_watcher) return handle;
  // The receiver needs the browser's handle, which exists only once the widget has been added.
  // That is why the watcher is made last.
  const EventReceiver receiver{ui.sender(), handle, flow};
  auto made = platform_->make_watcher([receiver](const std::expected<FsWatchEvent, WatcherError>& event) {
    receiver.handle_event(event);
  });
  // Without a watcher the browser still works; it just isn't told of changes on disk.
  if (!made) return handle;
  Log::verify((*made)->watch(root_ ? *root_ : path_, true));
  // The local browser was moved from, so the watcher has to be stored in the node that the
  // interface now owns.
  ui.try_get_of_mut<FileBrowser>(handle)->watcher = NotCopied<std::unique_ptr<FsWatcher>>(std::move(*made));
  return handle;
}

TORVU_INSTANTIATE_WIDGET(FileBrowser)

}  // namespace torvu
