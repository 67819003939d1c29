/*
 * Tests how a tree of items is built from real folders: the listing and its order, the names
 * shown, the levels opened on the way to a path, and finding an item again. The fixture keeps one
 * user interface and one context menu, and make() builds a tree from a root, a path, a filter and
 * a list of fake disks. Tests then follow handles from root_items or path_item through the
 * interface to the Tree nodes. Where the real "/" is listed, its content depends on the machine,
 * so those checks use lower bounds or a second listing instead of fixed names.
 */
#include "torvu-ui/file_browser/fs_tree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_browser_test_support.hpp"
#include "torvu-ui/file_browser/menu.hpp"

namespace torvu {
namespace {

using namespace file_browser_test;

class FsTreeTest : public FileScratch {
 protected:
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  // Declared after ui because it is built from it; members are constructed in this order and
  // destroyed in reverse, so the menu handle goes before the interface.
  RcUiNodeHandle menu{build_item_context_menu(BuildContext(ui)), ui.sender()};

  // A failure is recorded without stopping the test, since a fatal assertion cannot be used in a
  // function that returns a value. The caller then gets an empty tree, so check its size before
  // indexing into it.
  FsTree make(std::optional<std::filesystem::path> root, const std::filesystem::path& path,
              const PathFilter& filter = {}, std::vector<Disk> disks = {}) {
    auto tree = FsTree::create(root, path, filter, menu, BuildContext(ui), FakeDisks(std::move(disks)));
    EXPECT_TRUE(tree) << tree.error().to_string();
    return tree ? std::move(*tree) : FsTree{};
  }
  const Tree& tree_of(Handle<UiNode> h) const { return *ui.try_get_of<Tree>(h); }
  // Throws if the handle is not an item with a path, as value() does on an empty optional.
  std::filesystem::path path_of(Handle<UiNode> h) const { return tree_item_path(h, ui).value().path; }
};

// Directories first, then names with the ASCII letters lowered; each entry's kind learnt once.
TEST_F(FsTreeTest, ListingsSortByKindThenLoweredNameAskingEachKindOnce) {
  for (const char* name : {"alpha", "apple", "Banana", "b", "b2"}) touch(name);
  folder("Zeta");
  folder("real");
  std::filesystem::create_directory_symlink(at("real"), at("link"));  // a link to a folder is a folder
  // The counter runs on across calls, so the cost of this listing is the difference between two
  // readings.
  const unsigned long long before = file_kind_queries();
  const auto entries = read_dir_entries(at(""), PathFilter{});
  const unsigned long long asked = file_kind_queries() - before;
  ASSERT_TRUE(entries);
  std::vector<std::string> names;
  for (const DirEntry& e : *entries) names.push_back(e.path.filename().string());
  // Folders come first, with Zeta last among them once lowered. Among the files b2 precedes
  // Banana, because '2' sorts before 'a' in ASCII.
  EXPECT_EQ(names, (std::vector<std::string>{"link", "real", "Zeta", "alpha", "apple", "b", "b2", "Banana"}));
  EXPECT_LE(asked, entries->size());
  EXPECT_TRUE(sort_dir_entries(DirEntry{"d/Zeta", true}, DirEntry{"d/alpha", false}));
  // Names that differ only in case are equivalent: neither comes before the other. The standard
  // sort needs this, as an order that claimed both would be undefined behaviour.
  EXPECT_FALSE(sort_dir_entries(DirEntry{"d/B", false}, DirEntry{"d/b", false}));
  EXPECT_FALSE(sort_dir_entries(DirEntry{"d/b", false}, DirEntry{"d/B", false}));
  EXPECT_FALSE(read_dir_entries(at("missing"), PathFilter{}));
}

TEST_F(FsTreeTest, ExpandersShowWhereTheFilterLeavesSomething) {
  touch("only_txt/a.txt");
  folder("with_sub/inner");
  touch("with_png/a.png");
  touch("top.png");
  const FsTree tree = make(at(""), at(""), PathFilter{false, {FileType{"Images", "png"}}});
  ASSERT_EQ(item_names(ui, tree.root_items),
            (std::vector<std::string>{"/only_txt", "/with_png", "/with_sub", "/top.png"}));
  // The folder only_txt is still listed, but the png filter leaves nothing in it, so it gets no
  // expander. with_sub gets one for its subfolder alone, even though that is empty.
  EXPECT_FALSE(tree_of(tree.root_items[0]).always_show_expander);
  EXPECT_TRUE(tree_of(tree.root_items[1]).always_show_expander);
  EXPECT_TRUE(tree_of(tree.root_items[2]).always_show_expander);
  EXPECT_FALSE(tree_of(tree.root_items[3]).always_show_expander);
  // Folders carry the icon before their text; files only the text.
  EXPECT_EQ(ui.node(tree_of(tree.root_items[0]).content).children().size(), 2u);
  EXPECT_EQ(ui.node(tree_of(tree.root_items[3]).content).children().size(), 1u);
  // Every item shares the one menu.
  EXPECT_TRUE(ui.node(tree.root_items[0]).widget().context_menu->same_record(menu));
}

TEST(FsTreeNames, ThePathLessItsParentsText) {
  struct Case {
    const char* path;
    const char* parent;
    const char* shown;
  };
  // The parent's text is taken off once, at the front: "/data/database" without "/data" is
  // "/database", while removing every match would leave "base". With the parent "/" the leading
  // slash goes too, so "/bin" shows as "bin". Backslashes are dropped.
  const Case cases[] = {
      {"/bin", "/", "bin"},          {"/home/user", "/home", "/user"},
      {"/data/database", "/data", "/database"}, {"/tmp/tmp", "/tmp", "/tmp"},
      {"/home/user/docs", "/home/user", "/docs"}, {"/boot", "", "/boot"},
      {"/a\\b", "/", "ab"},          {"/x/\xff", "/x", "/\xef\xbf\xbd"},
  };
  for (const Case& c : cases) EXPECT_EQ(item_display_name(c.path, c.parent), c.shown) << c.path;
}

TEST_F(FsTreeTest, WithoutARootTheDisksComeFirstAndThePathIsExpandedDownToItsItem) {
  const std::filesystem::path file = touch("docs/a.png");
  const FsTree tree = make(std::nullopt, file, PathFilter{}, {Disk{"/"}, Disk{"/b\\oot"}});
  ASSERT_GE(tree.root_items.size(), 3u);
  EXPECT_EQ(item_name(ui, tree.root_items[0]), "/");
  EXPECT_EQ(item_name(ui, tree.root_items[1]), "/boot");
  EXPECT_FALSE(tree.root);
  ASSERT_TRUE(tree.path_item.is_some());
  EXPECT_EQ(path_of(tree.path_item), file);
  // From "/" down: each item on the way is expanded and holds the next level.
  Handle<UiNode> at_level;
  for (const Handle<UiNode> h : tree.root_items) {
    if (tree_of(h).is_expanded) at_level = h;
  }
  std::vector<std::string> chain;
  // Follows the expanded child of each level until there is none. How deep the scratch folder lies
  // is not known here, so only the last two steps are compared.
  while (at_level.is_some()) {
    chain.push_back(path_of(at_level).string());
    Handle<UiNode> next;
    for (const Handle<UiNode> h : tree_of(at_level).items) {
      if (tree_of(h).is_expanded) next = h;
    }
    at_level = next;
  }
  // The path's own item is on the path too: expanded, and last.
  ASSERT_GE(chain.size(), 2u);
  EXPECT_EQ(chain[chain.size() - 2], at("docs").string());
  EXPECT_EQ(chain.back(), file.string());
  // The mount points are not counted.
  EXPECT_GE(tree.items_count, tree.root_items.size() - 2 + 1);
}

TEST_F(FsTreeTest, ARootStartsTheTreeAndOnlyItsLevelsAreCounted) {
  touch("docs/a.txt");
  touch("docs/b.txt");
  touch("top.txt");
  // With a root given, the disk is not listed. The count of 4 is docs and top.txt at the top plus
  // a.txt and b.txt inside docs.
  const FsTree tree = make(at(""), at("docs"), PathFilter{}, {Disk{"/"}});
  EXPECT_EQ(item_names(ui, tree.root_items), (std::vector<std::string>{"/docs", "/top.txt"}));
  EXPECT_EQ(tree.root, at(""));
  EXPECT_EQ(tree.path_item, tree.root_items[0]);
  EXPECT_TRUE(tree_of(tree.path_item).is_expanded);
  EXPECT_EQ(item_names(ui, tree_of(tree.path_item).items), (std::vector<std::string>{"/a.txt", "/b.txt"}));
  EXPECT_EQ(tree.items_count, 4u);

  // Below "/" the shown names have no leading slash, so they can be compared directly with the
  // file names of a separate listing.
  const FsTree from_top = make(std::filesystem::path("/"), std::filesystem::path("/"));
  std::vector<std::string> listed;
  const auto top = read_dir_entries("/", PathFilter{});
  ASSERT_TRUE(top);
  for (const DirEntry& e : *top) listed.push_back(e.path.filename().string());
  EXPECT_EQ(item_names(ui, from_top.root_items), listed);

  folder("a/b/c");
  // The path lies above the root, so there is no level to build from the root down to it: the
  // result is an empty tree, not an error.
  const FsTree deeper = make(at("a/b/c"), at("a"));
  EXPECT_TRUE(deeper.root_items.empty());
  EXPECT_TRUE(deeper.path_item.is_none());
  EXPECT_EQ(deeper.items_count, 0u);
}

TEST_F(FsTreeTest, AMissingPathIsLoggedAndGivesTheEmptyTree) {
  EXPECT_FALSE(FsTree::create(std::nullopt, at("missing"), {}, menu, BuildContext(ui), FakeDisks({})));
  FsTree tree;
  const std::vector<std::string> logged = logged_lines([&] {
    // The disk is passed in to show that a failure drops it as well, instead of giving a tree with
    // just the disks.
    tree = FsTree::create_or_empty(std::nullopt, at("missing"), {}, menu, BuildContext(ui), FakeDisks({Disk{"/"}}));
  });
  EXPECT_EQ(logged, std::vector<std::string>{fmt::format(
                        "Unable to rebuild FS tree for {} path! Reason: No such file or directory", at("missing").string())});
  EXPECT_TRUE(tree.root_items.empty());
  EXPECT_FALSE(tree.root);
  EXPECT_TRUE(tree.path_item.is_none());
}

// A level that cannot be listed builds nothing; the next level hangs under the last item found.
TEST_F(FsTreeTest, AnUnreadableLevelIsSkipped) {
  const std::filesystem::path file = touch("locked/inner/f.txt");
  // The mode is set back at the end, because a folder that cannot be listed cannot be emptied by
  // an ordinary user either.
  ASSERT_EQ(::chmod(at("locked").c_str(), 0111), 0);  // may be passed through, not listed
  // Root is not held back by permission bits, so the child gives up that identity first and the
  // parent keeps its own. The entries of locked cannot be read, so inner gets no item and f.txt
  // hangs directly under locked, which makes two items counted.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::seteuid(65534) != 0) std::_Exit(2);
        const FsTree tree = make(at(""), file);
        const bool ok = tree.root_items.size() == 1 && tree.path_item.is_some() &&
                        tree_of(tree.root_items[0]).items == std::vector<Handle<UiNode>>{tree.path_item} &&
                        path_of(tree.path_item) == file && tree.items_count == 2;
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(at("locked").c_str(), 0755);
}

TEST_F(FsTreeTest, ItemsAreFoundByComponentsNotByCase) {
  touch("docs/Readme.md");
  const FsTree tree = make(at(""), at("docs"));
  // The search starts from a tree node, so the loose root items are first put under a TreeRoot.
  const Handle<UiNode> root = TreeRootBuilder(WidgetBuilder()).with_items(tree.root_items).build(BuildContext(ui));
  // Appending "" adds a trailing slash, which does not change which item is found; neither does
  // the doubled slash in the next check.
  EXPECT_EQ(find_tree_item(root, at("docs") / "", ui), tree.path_item);
  EXPECT_EQ(find_tree_item(root, at("docs//Readme.md"), ui), tree_of(tree.path_item).items[0]);
  EXPECT_TRUE(find_tree_item(root, at("docs/README.md"), ui).is_none());
  EXPECT_TRUE(find_tree_item(ui.root_canvas, at("docs"), ui).is_none());  // not a tree node
}

}  // namespace
}  // namespace torvu
