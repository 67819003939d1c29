/*
 * Drives a file browser built over a scratch folder and compares its tree, path and reports with
 * what is on disk. The fixture builds the browser on a fake platform; a test then changes the
 * folder, sends messages as the watcher, the user or the application would, and runs frames before
 * it looks. Order matters: files made before the build are listed by it, while later ones need an
 * event, a rescan or the real watcher. Routing a file event only queues it in the browser, and the
 * frames that follow apply it. Later tests cover floods of events, drops, a wrong tree root, an
 * unlistable folder, copying and saving.
 */
#include "torvu-ui/file_browser/mod.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <sys/stat.h>

#include "file_browser_test_support.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu {
namespace {

using namespace file_browser_test;

// The accessors look the widgets up by handle and dereference the result unchecked, so build must
// run before any of them.
class FileBrowserTest : public FileScratch {
 protected:
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  // Stays a default handle until build assigns it.
  Handle<UiNode> browser;

  // The defaults give a browser with no real watcher, so a test has to send file events itself. A
  // missing root means the tree starts at the disks passed in. The home and desktop folders are
  // only named here, not created; a test that visits them must make them first.
  void build(std::optional<std::filesystem::path> root, std::filesystem::path path = "./", PathFilter filter = {},
             bool real_watcher = false, std::vector<Disk> disks = {}) {
    browser = FileBrowserBuilder(WidgetBuilder().with_width(400.0f).with_height(500.0f))
                  .with_root(std::move(root))
                  .with_path(std::move(path))
                  .with_filter(std::move(filter))
                  .with_platform(fake_platform(std::move(disks),
                                               StandardFolders{at("home"), at("home/Desktop")}, real_watcher))
                  .build(BuildContext(ui));
    // The browser is put under the canvas and frames are run, so the test starts from a settled
    // tree and not from messages still waiting.
    ui_test::link(ui, browser, ui.root_canvas);
    pump(ui);
  }
  // Looked up anew on each call, so no pointer is kept across frames.
  const FileBrowser& get() const { return *ui.try_get_of<FileBrowser>(browser); }
  const TreeRoot& tree_root() const { return *ui.try_get_of<TreeRoot>(get().tree_root); }
  // Gives a none handle when no item carries the path. That includes files that exist on disk
  // inside a collapsed folder, as those have no items.
  Handle<UiNode> item(std::string_view relative) const { return find_tree_item(get().tree_root, at(relative), ui); }
  // The browser's reports while everything queued is routed and two frames run.
  std::vector<std::string> reports() {
    // Each round collects first and runs a frame second, so reports queued by one frame are picked
    // up in the next round. Whatever the last update queues is left for a later call.
    std::vector<std::string> out;
    for (int round = 0; round < 3; ++round) {
      for (const std::string& line : reports_of<FileBrowserMessage>(ui, browser)) out.push_back(line);
      ui.update(ui.screen_size, 0.0f);
    }
    return out;
  }
  // The expected text of a path report: for "docs" it is the quoted full path of that folder
  // inside Path(...), without a trailing slash.
  std::string report_of(std::string_view relative) const {
    return "Path(" + debug_text::quoted(at(relative).string()) + ")";
  }
  // Reads the widget's own flag only; a hidden ancestor does not change the answer.
  bool visible(Handle<UiNode> h) const { return ui.node(h).widget().visibility.get(); }
};

// The root is the scratch folder itself, so the tree shows that folder's entries at the top level.
TEST_F(FileBrowserTest, BuildsARootedTreeWithTheRootMarkedAndTheButtonsHidden) {
  touch("docs/a.txt");
  touch("b.txt");
  build(at(""));
  // Folders come before files: docs is first although b.txt sorts ahead of it by name.
  EXPECT_EQ(top_names(ui, browser), (std::vector<std::string>{"/docs", "/b.txt"}));
  // With a root set, both shortcut buttons are hidden, since their folders may lie outside it. The
  // message for an empty folder is hidden because there are items.
  EXPECT_FALSE(visible(get().home_dir));
  EXPECT_FALSE(visible(get().desktop_dir));
  EXPECT_FALSE(visible(get().no_items_message));
  EXPECT_EQ(editors_test::shown_text(ui, get().path_text), at("").string());
  EXPECT_EQ(get().path, std::filesystem::path("./"));  // unchanged until the first change
  // The tree root carries the root folder's path in its user data, marked as root. The browser's
  // own user data equals it, so tree_item_path can be asked about either node.
  const std::optional<TreeItemPath> marked = tree_item_path(get().tree_root, ui);
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->path, at(""));
  EXPECT_TRUE(marked->is_root);
  EXPECT_TRUE(ui.node(browser).widget().user_data == ui.node(get().tree_root).widget().user_data);
  EXPECT_TRUE(tree_root().selected.empty());
}

TEST_F(FileBrowserTest, AnEmptyFolderShowsItsText) {
  build(at(""));
  EXPECT_TRUE(visible(get().no_items_message));
  // Made after the build, so the tree does not know it; the event sent by hand stands for the
  // watcher's.
  touch("new.txt");
  ui.send(browser, FsEventMessage(FsEventMessage::Add{at("new.txt")}));
  pump(ui, 3);
  EXPECT_FALSE(visible(get().no_items_message));
}

TEST_F(FileBrowserTest, PathRequestsSelectTheNearestExistingAncestorAndReportOnce) {
  touch("docs/sub/x.txt");
  build(at(""));
  // Neither missing nor deeper exists, so the request climbs to docs. Path, selection, shown text
  // and the single report must all agree on that folder.
  ui.send(browser, FileBrowserMessage(FileBrowserMessage::Path{at("docs/missing/deeper/")}));
  EXPECT_EQ(reports(), std::vector<std::string>{report_of("docs")});
  EXPECT_EQ(get().path, at("docs"));
  EXPECT_EQ(tree_root().selected, std::vector<Handle<UiNode>>{item("docs")});
  EXPECT_EQ(editors_test::shown_text(ui, get().path_text), at("docs").string());

  // The trailing slash names the folder already held, so nothing is reported a second time.
  ui.send(browser, FileBrowserMessage(FileBrowserMessage::Path{at("docs/")}));
  EXPECT_EQ(reports(), std::vector<std::string>{});

  // Not in the tree (docs is collapsed): the tree is rebuilt down to it.
  ASSERT_TRUE(item("docs/sub/x.txt").is_none());
  ui.send(browser, FileBrowserMessage(FileBrowserMessage::Path{at("docs/sub/x.txt")}));
  EXPECT_EQ(reports(), std::vector<std::string>{report_of("docs/sub/x.txt")});
  ASSERT_TRUE(item("docs/sub/x.txt").is_some());
  EXPECT_EQ(tree_root().selected, std::vector<Handle<UiNode>>{item("docs/sub/x.txt")});
}

TEST_F(FileBrowserTest, RootRequestsMoveThePathAndToggleTheButtons) {
  touch("docs/a.txt");
  // Without a root the tree starts at the disks, here a single fake one, and the shortcut buttons
  // are shown.
  build(std::nullopt, at(""), {}, false, {Disk{"/"}});
  EXPECT_TRUE(visible(get().home_dir));
  // The new root also becomes the path, which lay outside docs until now.
  ui.send(browser, FileBrowserMessage(FileBrowserMessage::Root{at("docs")}));
  pump(ui);
  EXPECT_FALSE(visible(get().home_dir));
  EXPECT_FALSE(visible(get().desktop_dir));
  EXPECT_EQ(get().root, at("docs"));
  EXPECT_EQ(get().path, at("docs"));
  EXPECT_EQ(top_names(ui, browser), std::vector<std::string>{"/a.txt"});
  // Asks the browser and not its tree root: the shared user data has to follow a change of root.
  EXPECT_TRUE(tree_item_path(browser, ui)->is_root);

  const std::vector<std::string> before = top_names(ui, browser);
  ui.send(browser, FileBrowserMessage(FileBrowserMessage::Root{at("docs/")}));  // the same root
  // The one message drained is the request itself; a rebuild of the tree would have queued more.
  EXPECT_EQ(ui_test::drain(ui).size(), 1u);
  // Clearing the root brings the buttons and the disks back.
  ui.send(browser, FileBrowserMessage(FileBrowserMessage::Root{std::nullopt}));
  pump(ui);
  EXPECT_TRUE(visible(get().home_dir));
  EXPECT_TRUE(visible(get().desktop_dir));
  EXPECT_EQ(item_name(ui, tree_root().items.front()), "/");  // back to the disks
}

TEST_F(FileBrowserTest, QueuedEventsChangeOnlyTheItemsConcerned) {
  folder("closed");
  touch("closed/old.txt");
  // The filter admits txt files, yet the folder closed is still listed.
  build(at(""), "./", PathFilter{false, {FileType{"Text", "txt"}}});
  touch("a.txt");
  touch("b.png");
  ui.send(browser, FsEventMessage(FsEventMessage::Add{at("a.txt")}));
  ui.send(browser, FsEventMessage(FsEventMessage::Add{at(".//a.txt")}));  // the same, by components
  ui.send(browser, FsEventMessage(FsEventMessage::Add{at("b.png")}));     // the filter refuses it
  // Polling routes the messages without running a frame, so the events are still held in the
  // browser when they are counted: three were sent and two are kept.
  while (ui.poll_message()) {
  }
  EXPECT_EQ(get().fs_events.size(), 2u);
  pump(ui, 3);
  // After the frames, a.txt appears once although two events named it, and b.png does not appear.
  EXPECT_EQ(top_names(ui, browser), (std::vector<std::string>{"/closed", "/a.txt"}));

  // Already shown: nothing more.
  ui.send(browser, FsEventMessage(FsEventMessage::Add{at("a.txt")}));
  // A repeated event for a shown file must not add a second item; the count stays at two, closed
  // and a.txt.
  pump(ui, 3);
  EXPECT_EQ(top_names(ui, browser).size(), 2u);

  // In a collapsed folder that showed no expander: the expander only.
  std::filesystem::remove(at("closed/old.txt"));
  ui.send(browser, FsEventMessage(FsEventMessage::Remove{at("closed/old.txt")}));  // no item: ignored
  // The rescan reads the disk again. As closed is now empty, it comes back without a forced
  // expander, the starting state that the next step needs.
  ui.send(browser, FileBrowserMessage(FileBrowserMessage::Rescan{}));
  pump(ui, 3);
  ASSERT_FALSE(ui.try_get_of<Tree>(item("closed"))->always_show_expander);
  touch("closed/new.txt");
  ui.send(browser, FsEventMessage(FsEventMessage::Add{at("closed/new.txt")}));
  pump(ui, 3);
  // Fetched after the frames and not used past the next ones; the later checks look the item up
  // again, because its node may have changed.
  const Tree* closed = ui.try_get_of<Tree>(item("closed"));
  EXPECT_TRUE(closed->always_show_expander);
  EXPECT_TRUE(closed->items.empty());
  // Expanding lists it; collapsing drops the children again.
  // As a click on the expander does it.
  ui.send(closed->expander, CheckBoxMessage(CheckBoxMessage::Check{true}));
  pump(ui, 3);
  EXPECT_EQ(item_names(ui, ui.try_get_of<Tree>(item("closed"))->items), std::vector<std::string>{"/new.txt"});
  // Collapsing must empty the list again, so that files of a closed folder have no items and only
  // its expander needs updating.
  ui.send(ui.try_get_of<Tree>(item("closed"))->expander, CheckBoxMessage(CheckBoxMessage::Check{false}));
  pump(ui, 3);
  EXPECT_TRUE(ui.try_get_of<Tree>(item("closed"))->items.empty());

  // Taking a.txt away must leave closed in place: one item is removed, not the whole level.
  std::filesystem::remove(at("a.txt"));
  ui.send(browser, FsEventMessage(FsEventMessage::Remove{at("a.txt")}));
  pump(ui, 3);
  EXPECT_EQ(top_names(ui, browser), std::vector<std::string>{"/closed"});
}

// The real watcher on the root: a file made and removed on disk reaches the tree. The frames
// are bounded by rounds; each round waits a little for the watcher's thread.
TEST_F(FileBrowserTest, ChangesOnDiskReachTheTree) {
  // The last argument asks for the real watcher, so no event is sent by hand in this test.
  build(at(""), "./", {}, true);
  // Tests the condition before each round and once more at the end. With 500 rounds of at least 2
  // ms, it gives up after about a second or more, which keeps a lost event from hanging the test.
  const auto until = [&](const std::function<bool()>& done) {
    for (int round = 0; round < 500 && !done(); ++round) {
      pump(ui, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  };
  touch("made.txt");
  // Waiting for the item first matters: removing the file earlier could leave nothing in the tree
  // for the second wait to see disappear.
  EXPECT_TRUE(until([&] { return item("made.txt").is_some(); }));
  std::filesystem::remove(at("made.txt"));
  EXPECT_TRUE(until([&] { return item("made.txt").is_none(); }));
}

// A flood of events: the watcher's side sends at most the limit, then one rescan until the
// browser has handled it; the browser's queue never holds more than the limit.
TEST_F(FileBrowserTest, AFloodIsBoundedAndEndsInOneRescan) {
  touch("kept.txt");
  build(at(""));
  // Built on the browser's own flow record, so the sending and the receiving side count the same
  // events.
  const EventReceiver receiver{ui.sender(), browser, get().flow};
  // Sends 1000 events more than the limit without running a frame, so nothing is taken off the
  // count in between. The files are never created on disk.
  for (usize i = 0; i < kMaxFsEventsInFlight + 1000; ++i) {
    receiver.send(FsEventMessage(FsEventMessage::Add{at(fmt::format("f{}.txt", i))}));
  }
  usize events = 0;
  usize rescans = 0;
  // No frame runs between this and the counters below, which must already be back to 0 and false.
  for (const std::string& line : ui_test::queued_text(ui)) {
    events += line.find("Add(") != std::string::npos ? 1 : 0;
    rescans += line.find("Rescan") != std::string::npos ? 1 : 0;
  }
  // The events beyond the limit collapse into a single rescan, however many there were.
  EXPECT_EQ(events, kMaxFsEventsInFlight);
  EXPECT_EQ(rescans, 1u);
  EXPECT_LE(get().flow->queue_peak.load(), kMaxFsEventsInFlight);
  EXPECT_EQ(get().flow->in_flight.load(), 0u);
  EXPECT_FALSE(get().flow->rescan_sent.load());  // handled: the next flood may rescan again
  pump(ui);
  // None of the named files exists, so only the real one may remain in the tree.
  EXPECT_EQ(top_names(ui, browser), std::vector<std::string>{"/kept.txt"});
  // Sent straight to the browser, past the watcher's count, the queue still stops at the limit.
  for (usize i = 0; i < kMaxFsEventsInFlight + 10; ++i) {
    ui.send(browser, FsEventMessage(FsEventMessage::Add{at(fmt::format("g{}.txt", i))}));
  }
  // Routes everything without a frame; a frame would apply the events and the queue could no
  // longer be measured when full.
  while (ui.poll_message()) {
  }
  EXPECT_LE(get().fs_events.size(), kMaxFsEventsInFlight);
  pump(ui);
  EXPECT_EQ(top_names(ui, browser), std::vector<std::string>{"/kept.txt"});
}

TEST_F(FileBrowserTest, SelectionsMoveThePathAndEmptySpaceGoesBackToTheRoot) {
  touch("docs/a.txt");
  build(at(""));
  // Selects through the tree root, as a click on an item would, and not through a path request;
  // path text and report must follow all the same.
  ui.send(get().tree_root, TreeRootMessage(TreeRootMessage::Select{{item("docs")}}));
  EXPECT_EQ(reports(), std::vector<std::string>{report_of("docs")});
  EXPECT_EQ(editors_test::shown_text(ui, get().path_text), at("docs").string());

  // A press on the browser's own space clears the selection; the path goes back to the root.
  ui.send(browser, WidgetMessage(WidgetMessage::MouseDown{glm::vec2(5.0f), MouseButton::left()}));
  // The empty relative name stands for the scratch folder, which is the root here.
  EXPECT_EQ(reports(), std::vector<std::string>{report_of("")});
  EXPECT_TRUE(tree_root().selected.empty());
}

TEST_F(FileBrowserTest, DropsOfItemsOnItemsAreReportedAndEveryDropIsHandled) {
  touch("a.txt");
  folder("dir");
  build(at(""));
  // Only nodes that carry a path are accepted: the item is, the path text is not.
  EXPECT_TRUE(get().accepts_drop(item("a.txt"), ui));
  EXPECT_FALSE(get().accepts_drop(get().path_text, ui));
  ui.send(item("dir"), WidgetMessage(WidgetMessage::Drop{item("a.txt")}));
  const std::vector<std::string> dropped = reports();
  ASSERT_EQ(dropped.size(), 1u);
  // path belongs to the item dropped on, dir, and dropped_path to the item that was dragged,
  // a.txt; swapping them would still look plausible.
  EXPECT_EQ(dropped[0], fmt::format("Drop {{ dropped: {}, path_item: {}, path: {}, dropped_path: {} }}", item("a.txt"),
                                    item("dir"), debug_text::quoted(at("dir").string()),
                                    debug_text::quoted(at("a.txt").string())));
  // The path text is part of the browser but no tree item, so a drop on it gives no report.
  ui.send(get().path_text, WidgetMessage(WidgetMessage::Drop{item("a.txt")}));
  EXPECT_EQ(reports(), std::vector<std::string>{});
}

TEST_F(FileBrowserTest, TheHomeButtonGoesHome) {
  // Creates both folders the fake platform names. They must exist, because a request for a missing
  // path settles on its nearest existing ancestor.
  folder("home/Desktop");
  build(std::nullopt, at(""), {}, false, {Disk{"/"}});
  ui.post(get().home_dir, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(reports(), std::vector<std::string>{report_of("home")});
  ui.post(get().desktop_dir, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(reports(), std::vector<std::string>{report_of("home/Desktop")});
}

// A loaded tree root may name another node, or the application may remove it: each use is
// skipped with a warning instead of stopping the program.
TEST_F(FileBrowserTest, ATreeRootThatIsNoTreeRootIsSkippedWithAWarning) {
  touch("a.txt");
  build(at(""));
  const Handle<UiNode> other = get().path_text;
  // The handle stays live but names a node of another type. From here on the fixture's tree_root()
  // has nothing to dereference, so the test reads only the log and the browser.
  ui.try_get_of_mut<FileBrowser>(browser)->tree_root = other;
  const std::vector<std::string> logged = logged_lines([&] {
    ui.send(browser, FsEventMessage(FsEventMessage::Add{at("a.txt")}));
    ui.post(other, TreeRootMessage(TreeRootMessage::ItemsChanged{}));
    // This is the root already held; clearing it and setting it again are the real changes.
    ui.send(browser, FileBrowserMessage(FileBrowserMessage::Root{at("")}));
    ui.send(browser, FileBrowserMessage(FileBrowserMessage::Root{std::nullopt}));
    ui.send(browser, FileBrowserMessage(FileBrowserMessage::Root{at("")}));
    pump(ui, 3);
  });
  usize warnings = 0;
  for (const std::string& line : logged) warnings += line.find("is not a live tree root") != std::string::npos ? 1 : 0;
  // A lower bound, so the test does not fix how many warnings each message gives.
  EXPECT_GE(warnings, 3u);
  EXPECT_NE(ui.try_get(browser), nullptr);
}

TEST_F(FileBrowserTest, AnUnlistableFolderIsLoggedWhenExpanded) {
  folder("locked");
  touch("locked/x.txt");
  build(at(""));
  // Locked only after the build, so the tree already has its item; the mode is put back at the end
  // so that the folder can be cleaned up.
  ASSERT_EQ(::chmod(at("locked").c_str(), 0), 0);
  // The statement runs in a child process, which keeps the change of user out of the other tests.
  // That change is needed because root can list a folder whatever its mode. The child reports by
  // exit code: 0 for a match, 1 for a mismatch, 2 if the user could not be changed.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && ::seteuid(65534) != 0) std::_Exit(2);
        const std::vector<std::string> logged = logged_lines([&] {
          // Expanding is what lists the folder, so the failure appears here: one logged line and
          // no children.
          ui.send(ui.try_get_of<Tree>(item("locked"))->expander, CheckBoxMessage(CheckBoxMessage::Check{true}));
          pump(ui, 2);
        });
        const bool ok = logged == std::vector<std::string>{"Unable to fetch FS content for path " +
                                                           at("locked").string() + "!"} &&
                        ui.try_get_of<Tree>(item("locked"))->items.empty();
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  ::chmod(at("locked").c_str(), 0755);
}

TEST_F(FileBrowserTest, ACopyHasNoWatcherAndTheSavedFormKeepsItsOrder) {
  build(at(""), "./", PathFilter{true, {}}, true);
  // Without a live watcher in the original, the null watcher in the copy would prove nothing.
  ASSERT_NE(get().watcher.get(), nullptr);
  const std::unique_ptr<Control> copy = get().clone_boxed();
  const FileBrowser* copied = copy->as_any().downcast<FileBrowser>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->watcher.get(), nullptr);
  EXPECT_EQ(copied->filter, get().filter);
  // The menu is shared, not duplicated: both browsers point to the same record.
  EXPECT_TRUE(copied->item_context_menu->same_record(*get().item_context_menu));

  // The pointer is const, so a plain copy is made to have something that can be visited.
  FileBrowser source = *copied;
  const std::string saved = editors_test::saved_ascii(source, "Browser");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "TreeRoot", "HomeDir", "DesktopDir", "PathText",
                                                  "ScrollViewer", "NoItemsMessage", "Path", "Root", "Filter"}))
      << saved;
  Visitor writer;
  ASSERT_TRUE(source.visit("Browser", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, true);
  // Must be registered before the visit, which looks for it while reading.
  reader.blackboard().register_object(std::make_shared<UiMessageSender>(ui.sender()));  // the shared menu
  FileBrowser read;
  ASSERT_TRUE(read.visit("Browser", reader).has_value());
  EXPECT_EQ(read.root, at(""));
  EXPECT_EQ(read.path, std::filesystem::path("./"));
  EXPECT_EQ(read.filter, get().filter);
  // The handle is read back with its saved value, since the browser is read alone and not with its
  // interface.
  EXPECT_EQ(read.tree_root, get().tree_root);
}

}  // namespace
}  // namespace torvu
