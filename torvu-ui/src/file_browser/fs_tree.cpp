/*
 * Reads directories into sorted, filtered entries and turns them into tree items for a file
 * browser. Creating a tree walks down the components of the wanted path, lists each directory on
 * the way and hangs the listing under the item that leads to the next level, so that the branch to
 * the path stands open. Each item carries its path as user data, which the search and lookup
 * functions read back later. File system errors are returned as values or lead to an empty or
 * negative answer.
 */
#include "torvu-ui/file_browser/fs_tree.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-ui/file_browser/path_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/tree.hpp"

namespace torvu {

namespace fs_tree_cpp {

FsError fs_error(const std::error_code& code) { return FsError{code.message(), code.value()}; }

// The listing's own kind when it gave one that is not a link costs no system call; a link is
// followed.
bool entry_is_dir(const std::filesystem::directory_entry& entry) {
  std::error_code error;
  if (entry.is_symlink(error)) return is_existing_directory(entry.path());
  return entry.is_directory(error);
}

// Changes only the bytes `A` to `Z`, so multi-byte UTF-8 characters stay intact and the result
// does not depend on the locale.
std::string lowered_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The view points into the path's own text, so the path must outlive it.
std::string_view file_name_of(const std::filesystem::path& path) {
  const std::string& text = path.native();
  const std::size_t slash = text.rfind('/');
  return slash == std::string::npos ? std::string_view(text) : std::string_view(text).substr(slash + 1);
}

// Calls f with the item's path, or with null when the node has no user data or holds another type.
// The lock lasts for the duration of the call, so f must not keep the pointer.
template <class F>
auto with_item_path(const Widget& widget, F&& f) -> decltype(f(static_cast<const TreeItemPath*>(nullptr))) {
  if (!widget.user_data) return f(nullptr);
  const auto lock = safe_lock(widget.user_data->mutex());
  return f(std::any_cast<TreeItemPath>(&widget.user_data->value()));
}

Handle<UiNode> build_item(const BuildContext& ctx, const std::filesystem::path& path,
                          const std::filesystem::path& parent_path, bool is_dir, bool expanded,
                          const RcUiNodeHandle& menu, const PathFilter& filter) {
  WidgetBuilder grid_base;
  if (is_dir) {
    const Handle<UiNode> icon = ImageBuilder(WidgetBuilder()
                                                 .with_width(16.0f)
                                                 .with_height(16.0f)
                                                 .with_margin(Thickness{4.0f, 1.0f, 1.0f, 1.0f}))
                                    .with_opt_texture(FOLDER_ICON.get())
                                    .build(ctx);
    std::move(grid_base).with_child(icon);
  }
  // The name sits in column 1 for files as well; without an icon the automatic column 0 has
  // nothing to hold.
  const Handle<UiNode> name = TextBuilder(WidgetBuilder().with_column(1).with_margin(Thickness{4.0f, 0.0f, 0.0f, 0.0f}))
                                  .with_text(item_display_name(path, parent_path))
                                  .with_vertical_text_alignment(VerticalAlignment::Center)
                                  .build(ctx);
  std::move(grid_base).with_child(name);
  const Handle<UiNode> content = GridBuilder(std::move(grid_base))
                                     .add_row(GridDimension::stretch())
                                     .add_column(GridDimension::automatic())
                                     .add_column(GridDimension::stretch())
                                     .build(ctx);
  // The path stored here is what find_tree_item and the context menu use to tell which file an
  // item stands for.
  return TreeBuilder(WidgetBuilder()
                         .with_user_data_value_opt(std::any(TreeItemPath{path, false}))
                         .with_context_menu(menu))
      .with_content(content)
      .with_expanded(expanded)
      .with_always_show_expander(is_dir && has_visible_entries(path, filter))
      .build(ctx);
}

}  // namespace fs_tree_cpp

std::string FsError::debug() const { return fmt::format("FsError {{ code: {}, text: {:?} }}", code, text); }

// Directories come first, then names without regard to ASCII case: directory `zoo` precedes file
// `apple`, and `apple` precedes `Banana`.
bool sort_dir_entries(const DirEntry& a, const DirEntry& b) {
  if (a.is_dir != b.is_dir) return a.is_dir;
  return fs_tree_cpp::lowered_ascii(fs_tree_cpp::file_name_of(a.path)) <
         fs_tree_cpp::lowered_ascii(fs_tree_cpp::file_name_of(b.path));
}

// An error is returned only if the directory cannot be opened. If reading fails partway, the
// entries gathered so far are still sorted and returned.
std::expected<std::vector<DirEntry>, FsError> read_dir_entries(const std::filesystem::path& directory,
                                                               const PathFilter& filter) {
  std::error_code error;
  std::filesystem::directory_iterator it(directory, error);
  if (error) return std::unexpected(fs_tree_cpp::fs_error(error));
  struct Keyed {
    DirEntry entry;
    std::string key;  // the lowered name
  };
  std::vector<Keyed> kept;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const bool is_dir = fs_tree_cpp::entry_is_dir(*it);
    std::filesystem::path path = directory / it->path().filename();
    if (!filter.supports_all_of_kind(path, is_dir)) continue;
    // The key has to be taken before the next line moves the path away.
    std::string key = fs_tree_cpp::lowered_ascii(fs_tree_cpp::file_name_of(path));
    kept.push_back(Keyed{DirEntry{std::move(path), is_dir}, std::move(key)});
  }
  // Every key is computed once, before sorting: an entry that changes on disk meanwhile cannot
  // make the order inconsistent.
  std::sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
    if (a.entry.is_dir != b.entry.is_dir) return a.entry.is_dir;
    return a.key < b.key;
  });
  std::vector<DirEntry> out;
  out.reserve(kept.size());
  for (Keyed& k : kept) out.push_back(std::move(k.entry));
  return out;
}

// The path must exist, since canonical resolves links and dots on disk. The result is absolute,
// which lets create compare it with listed entries component by component.
std::expected<std::filesystem::path, FsError> sanitize_path(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  if (error) return std::unexpected(fs_tree_cpp::fs_error(error));
  return canonical;
}

// Stops at the first entry that passes the filter, so a large directory is rarely read in full. A
// directory that cannot be read counts as having none.
bool has_visible_entries(const std::filesystem::path& directory, const PathFilter& filter) {
  std::error_code error;
  std::filesystem::directory_iterator it(directory, error);
  if (error) return false;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) return false;
    if (filter.supports_all_of_kind(directory / it->path().filename(), fs_tree_cpp::entry_is_dir(*it))) return true;
  }
  return false;
}

// Cuts the parent's text off the front when it matches; with an empty parent, as for mount points,
// the text is kept whole before backslashes are removed.
std::string item_display_name(const std::filesystem::path& path, const std::filesystem::path& parent_path) {
  std::string text = path_text(path);
  const std::string parent = path_text(parent_path);
  if (!parent.empty() && text.starts_with(parent)) text.erase(0, parent.size());
  std::erase(text, '\\');
  return text;
}

// Adds a single collapsed item to a live tree. The parent's type decides the message, because a
// root and an inner item each have their own.
void build_tree(Handle<UiNode> parent, const std::filesystem::path& path, const std::filesystem::path& parent_path,
                const RcUiNodeHandle& menu, const PathFilter& filter, UserInterface& ui) {
  const BuildContext ctx(ui);
  const Handle<UiNode> item =
      fs_tree_cpp::build_item(ctx, path, parent_path, is_existing_directory(path), false, menu, filter);
  if (ui.try_get_of<TreeRoot>(parent) != nullptr) {
    ui.send(parent, TreeRootMessage(TreeRootMessage::AddItem{item}));
  } else {
    ui.send(parent, TreeMessage(TreeMessage::AddItem{item}));
  }
}

std::expected<FsTree, FsError> FsTree::create(const std::optional<std::filesystem::path>& root,
                                              const std::filesystem::path& path, const PathFilter& filter,
                                              const RcUiNodeHandle& menu, const BuildContext& ctx,
                                              const DisksProvider& disks) {
  const auto sanitized = sanitize_path(path);
  if (!sanitized) return std::unexpected(sanitized.error());
  FsTree tree;
  std::size_t skip = 0;
  if (root) {
    const auto sanitized_root = sanitize_path(*root);
    if (!sanitized_root) return std::unexpected(sanitized_root.error());
    tree.root = *sanitized_root;
    // Counts the levels above the root, which are walked but not listed. Root `/home/user` has the
    // components `/`, `home` and `user`, so skip is 2 and the first listing is that of
    // `/home/user`. A canonical path has at least the component `/`, so the subtraction cannot
    // wrap.
    skip = static_cast<std::size_t>(std::distance(tree.root->begin(), tree.root->end())) - 1;
  }
  UserInterface& ui = ctx.ui();
  Handle<UiNode> parent;
  if (!root) {
    // No drive letters here: no mount point is expanded.
    for (const Disk& disk : disks.disks()) {
      const std::filesystem::path mount(path_text(disk.mount_point));
      tree.root_items.push_back(fs_tree_cpp::build_item(ctx, mount, std::filesystem::path(),
                                                        is_existing_directory(mount), false, menu, filter));
    }
  }
  const std::vector<std::filesystem::path> components(sanitized->begin(), sanitized->end());
  std::filesystem::path current;
  // For `/home/user` without a root, the first round lists `/` and expands `home`, the second
  // lists `/home` beneath it and expands `user`, and the third lists `/home/user` with nothing
  // further to expand.
  for (std::size_t i = 0; i < components.size(); ++i) {
    current /= components[i];
    if (i < skip) continue;
    std::optional<std::filesystem::path> next;
    if (i + 1 < components.size()) next = current / components[i + 1];
    auto entries = read_dir_entries(current, filter);
    if (!entries) continue;
    // The item on the path holds the next level, not the rest of its own.
    Handle<UiNode> next_parent = parent;
    for (const DirEntry& entry : *entries) {
      const bool on_path = next && same_path_components(entry.path, *next);
      const Handle<UiNode> item =
          fs_tree_cpp::build_item(ctx, entry.path, current, entry.is_dir, on_path, menu, filter);
      if (parent.is_none()) {
        tree.root_items.push_back(item);
      } else if (Tree* owner = ui.try_get_of_mut<Tree>(parent)) {
        // The child is entered in the item list, which find_tree_item walks, and also linked to
        // the panel that holds it in the interface. Doing it directly, not by message, means the
        // nesting exists when create returns.
        owner->items.push_back(item);
        (void)ui.link_nodes(item, owner->panel);
      }
      if (on_path) next_parent = item;
      // Stays unset if no listed entry equals the path. That happens when the path is the root
      // itself, because the listing starts with the root's children.
      if (same_path_components(entry.path, *sanitized)) tree.path_item = item;
      ++tree.items_count;
    }
    parent = next_parent;
  }
  return tree;
}

// For callers that need a tree in any case: a failure is logged with its reason and yields a tree
// without items.
FsTree FsTree::create_or_empty(const std::optional<std::filesystem::path>& root, const std::filesystem::path& path,
                               const PathFilter& filter, const RcUiNodeHandle& menu, const BuildContext& ctx,
                               const DisksProvider& disks) {
  auto tree = create(root, path, filter, menu, ctx, disks);
  if (tree) return std::move(*tree);
  Log::err(fmt::format("Unable to rebuild FS tree for {} path! Reason: {}", path_text(path), tree.error().to_string()));
  return FsTree{};
}

// Searches depth first with its own stack, so deep trees do not use up the call stack. Returns the
// none handle if no item has the path.
Handle<UiNode> find_tree_item(Handle<UiNode> from, const std::filesystem::path& path, const UserInterface& ui) {
  std::vector<Handle<UiNode>> stack{from};
  // Each node once: item lists of a loaded interface may loop.
  std::vector<bool> seen(ui.nodes().record_count(), false);
  while (!stack.empty()) {
    const Handle<UiNode> h = stack.back();
    stack.pop_back();
    const UiNode* node = ui.try_get(h);
    // Handles that no longer lead to a node are passed over, so one stale entry does not end the
    // search.
    if (node == nullptr || h.index() >= seen.size() || seen[h.index()]) continue;
    seen[h.index()] = true;
    const std::vector<Handle<UiNode>>* items = nullptr;
    if (const Tree* tree = node->query_component<Tree>()) {
      items = &tree->items;
    } else if (const TreeRoot* tree_root = node->query_component<TreeRoot>()) {
      items = &tree_root->items;
    } else {
      continue;
    }
    const bool matches = fs_tree_cpp::with_item_path(
        node->widget(), [&](const TreeItemPath* p) { return p != nullptr && same_path_components(p->path, path); });
    if (matches) return h;
    // Pushed in reverse so that the first child is popped first: for children A and B, B goes in
    // before A, and A's whole branch is searched before B.
    for (auto it = items->rbegin(); it != items->rend(); ++it) stack.push_back(*it);
  }
  return Handle<UiNode>();
}

// Gives the caller a value of its own, or nothing when the node does not exist or carries no item
// path.
std::optional<TreeItemPath> tree_item_path(Handle<UiNode> node, const UserInterface& ui) {
  const UiNode* n = ui.try_get(node);
  if (n == nullptr) return std::nullopt;
  return n->widget().user_data_cloned<TreeItemPath>();
}

}  // namespace torvu
