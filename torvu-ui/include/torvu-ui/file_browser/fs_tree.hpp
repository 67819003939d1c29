#pragma once

// The file system as items of a tree view: the top-level items (the mounted disks and the entries
// of the first shown directory), then each directory on the way down to a path, expanded, with
// the path's own item found. Every item remembers its path as a `TreeItemPath` user data.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "torvu-ui/file_browser/filter.hpp"
#include "torvu-ui/file_browser/platform.hpp"
#include "torvu-ui/rc_handle.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

// The user data of every file-system tree item.
struct TreeItemPath {
  std::filesystem::path path;
  // Set by the file browser on its tree root and on itself for its root directory: the item
  // menu then refuses to delete it.
  bool is_root = false;
};

// An input/output failure: the system's text, and its code for the debug form.
struct FsError {
  std::string text;
  int code = 0;
  std::string to_string() const { return text; }
  // FsError { code: 2, text: "No such file or directory" }
  std::string debug() const;
};

// One entry of a listing, with its kind learnt once (links followed).
struct DirEntry {
  std::filesystem::path path;
  bool is_dir = false;
};

// The display order of directory entries: directories first, then by file name with the ASCII
// letters lowered, byte by byte (a prefix first). Names equal but for case compare equal.
bool sort_dir_entries(const DirEntry& a, const DirEntry& b);
// The entries of `directory` that pass `filter`, in display order; each entry's kind is asked
// once at most. Entries that cannot be read are skipped.
std::expected<std::vector<DirEntry>, FsError> read_dir_entries(const std::filesystem::path& directory,
                                                               const PathFilter& filter);
// Absolute and canonical: links resolved, "." and ".." and repeated separators gone.
std::expected<std::filesystem::path, FsError> sanitize_path(const std::filesystem::path& path);
// Whether `directory` lists at least one entry that passes `filter`; false when it cannot be listed.
bool has_visible_entries(const std::filesystem::path& directory, const PathFilter& filter);
// The item's text: the path less its parent's text and every backslash.
std::string item_display_name(const std::filesystem::path& path, const std::filesystem::path& parent_path);

// Builds one item for `path` and sends it to `parent` (a `Tree` or a `TreeRoot`) to join it.
void build_tree(Handle<UiNode> parent, const std::filesystem::path& path, const std::filesystem::path& parent_path,
                const RcUiNodeHandle& menu, const PathFilter& filter, UserInterface& ui);

struct FsTree {
  std::vector<Handle<UiNode>> root_items;   // for the caller's tree root, in display order
  std::optional<std::filesystem::path> root;  // sanitised, when one was given
  Handle<UiNode> path_item;                 // the requested path's item, when built
  std::size_t items_count = 0;              // items built along the path (mount points not counted)

  // Fails only when `path` or `root` cannot be sanitised. Without a root the disks come first.
  static std::expected<FsTree, FsError> create(const std::optional<std::filesystem::path>& root,
                                               const std::filesystem::path& path, const PathFilter& filter,
                                               const RcUiNodeHandle& menu, const BuildContext& ctx,
                                               const DisksProvider& disks);
  // A failure logged ("Unable to rebuild FS tree for {} path! Reason: {}"), then the empty tree.
  static FsTree create_or_empty(const std::optional<std::filesystem::path>& root, const std::filesystem::path& path,
                                const PathFilter& filter, const RcUiNodeHandle& menu, const BuildContext& ctx,
                                const DisksProvider& disks);
};

// The first item at or below `from` (depth first, a node before its items) whose path has the
// components of `path`; the empty handle when none does or `from` is no tree node.
Handle<UiNode> find_tree_item(Handle<UiNode> from, const std::filesystem::path& path, const UserInterface& ui);
// The `TreeItemPath` of the node's widget, when it has one.
std::optional<TreeItemPath> tree_item_path(Handle<UiNode> node, const UserInterface& ui);

}  // namespace torvu
