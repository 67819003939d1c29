/*
 * Drives a path editor inside an 800 by 600 interface and checks how paths are compared, shown,
 * reported, picked and saved. Each test that needs an editor builds its own fixture, so no
 * interface state passes between tests. Requests go in as messages, and the results are read back
 * from the editor's fields, the shown text and the reports drained from the queue.
 */
#include "torvu-ui/path_editor.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "ui_scratch_folder.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu {
namespace {

struct PathFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  PathFilter filter{false, {FileType{"Maps", "glb"}}};
  Handle<UiNode> editor;

  PathFixture() {
    editor = PathEditorBuilder(WidgetBuilder().with_width(200.0f).with_height(22.0f))
                 .with_path("data/maps")
                 .with_file_types(filter)
                 .build(BuildContext(ui));
    ui_test::link(ui, editor, ui.root_canvas);
    // Settling here uses up the messages left by building and linking, so a test's first reports()
    // call sees only what the test caused.
    settle();
  }
  // Drains on both sides of the layout pass: first so that queued requests take effect before
  // layout, then to handle whatever the update itself queued.
  void settle() {
    ui_test::drain(ui);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  // Dereferences without a check, so the editor must still be alive.
  const PathEditor& get() const { return *ui.try_get_of<PathEditor>(editor); }
  std::string shown() const { return editors_test::shown_text(ui, get().text_field.get()); }
  // Keeps the lines that begin with "From " and cuts those five characters, so "From Path(...)"
  // becomes "Path(...)". Draining empties the queue, so call this before settle(), which would
  // swallow the reports.
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (const std::string& line : controls_test::drain_of<PathEditorMessage>(ui)) {
      if (line.starts_with("From ")) out.push_back(line.substr(5));
    }
    return out;
  }
};

TEST(PathEditor, PathsCompareByComponents) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // A trailing slash, a doubled slash and an inner "." make no difference, but a leading "."
  // counts as a component unless it follows the root. ".." is not resolved, so "data/../maps"
  // differs from "maps".
  const Case cases[] = {
      {"data/maps", "data/maps/", true},  {"data/maps", "data//maps", true},   {"data/maps", "data/./maps", true},
      {"./data", "data", false},           {"/data", "data", false},           {"/./data", "/data", true},
      {"data/maps", "data/map", false},    {"", "", true},                     {"data/../maps", "maps", false},
  };
  for (const Case& c : cases) EXPECT_EQ(same_path_components(c.a, c.b), c.same) << c.a << " | " << c.b;
}

TEST(PathEditor, PathRequestsChangeTheFieldAndReportOnce) {
  PathFixture f;
  EXPECT_EQ(f.shown(), "data/maps");
  f.ui.post(f.get().text_field.get(), WidgetMessage(WidgetMessage::Text{"x"}));  // typing is refused
  f.settle();
  EXPECT_EQ(f.shown(), "data/maps");
  // The steps share one editor and run in order. The first two spell the starting path differently
  // and report nothing; the third differs by a component and reports once.
  const std::pair<const char*, std::vector<std::string>> steps[] = {
      {"data/maps/", {}},
      {"data//maps", {}},
      {"data/sounds", {"Path(\"data/sounds\")"}},
  };
  for (const auto& [path, reports] : steps) {
    f.ui.send(f.editor, PathEditorMessage(PathEditorMessage::Path{path}));
    EXPECT_EQ(f.reports(), reports) << path;
  }
  EXPECT_EQ(f.shown(), "data/sounds");
  EXPECT_EQ(f.get().path.get(), std::filesystem::path("data/sounds"));
  // Reports and requests for other widgets change nothing.
  f.ui.post(f.editor, PathEditorMessage(PathEditorMessage::Path{"x"}));
  f.ui.send(f.get().select.get(), PathEditorMessage(PathEditorMessage::Path{"y"}));
  f.settle();
  EXPECT_EQ(f.get().path.get(), std::filesystem::path("data/sounds"));
}

// In a scratch folder: the selector's browser lists and watches the working directory.
class PathEditorSelector : public ui_test::UiScratchFolder {};

TEST_F(PathEditorSelector, TheButtonOpensAModalSelectorWhoseCommitSetsThePath) {
  // Built in the test body, so it is created after the folder fixture's set-up and destroyed
  // before its tear-down.
  PathFixture f;
  f.ui.post(f.get().select.get(), ButtonMessage(ButtonMessage::Click{}));
  f.settle();
  const Handle<UiNode> opened = f.get().selector.get();
  const FileSelector* selector = f.ui.try_get_of<FileSelector>(opened);
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(editors_test::shown_text(f.ui, selector->window.title), "Select a Path");
  EXPECT_TRUE(f.ui.node(opened).widget().visibility.get());
  EXPECT_EQ(f.ui.picking_stack, (std::vector<RestrictionEntry>{{opened, true}}));
  EXPECT_EQ(selector->filter, f.filter);
  // On the 800 by 600 screen, (800 - 300) / 2 = 250 and (600 - 450) / 2 = 75.
  EXPECT_EQ(controls_test::rect_text(controls_test::placed(f.ui, opened)), "(250, 75, 300, 450)");  // centred

  // A later filter change leaves the open selector's filter alone.
  f.ui.try_get_of_mut<PathEditor>(f.editor)->file_types.replace_and_mark(PathFilter{true, {}});
  // f.filter still holds the original value, because the line above replaced only the editor's own
  // copy.
  EXPECT_EQ(f.ui.try_get_of<FileSelector>(opened)->filter, f.filter);

  // The same path, by its components, changes nothing.
  f.ui.send(opened, FileSelectorMessage(FileSelectorMessage::Commit{"data/maps/"}));
  EXPECT_EQ(f.reports(), std::vector<std::string>{});
  EXPECT_NE(f.ui.try_get(opened), nullptr);

  f.ui.send(opened, FileSelectorMessage(FileSelectorMessage::Commit{"data/levels"}));
  EXPECT_EQ(f.reports(), std::vector<std::string>{"Path(\"data/levels\")"});
  // The report is read first, since settling would drain it; the selector is expected to be gone
  // only afterwards.
  f.settle();
  EXPECT_EQ(f.ui.try_get(opened), nullptr);
  EXPECT_EQ(f.get().selector.get(), opened);  // kept until the next opening
  EXPECT_EQ(f.shown(), "data/levels");
}

TEST(PathEditor, SavedEditorsReadBackInTheirKeyOrder) {
  PathFixture f;
  // get() returns a const reference, so a copy supplies an object that visit can take as mutable.
  PathEditor source = f.get();
  const std::string saved = editors_test::saved_ascii(source, "Editor");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "TextField", "Select", "Selector", "Path", "FileTypes"}))
      << saved;
  Visitor writer;
  ASSERT_TRUE(source.visit("Editor", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  // Starts from a default editor, so the values checked below must come from the reader.
  PathEditor read;
  ASSERT_TRUE(read.visit("Editor", reader).has_value());
  EXPECT_EQ(read.path.get(), std::filesystem::path("data/maps"));
  EXPECT_EQ(read.file_types.get(), f.filter);
  EXPECT_EQ(read.text_field.get(), source.text_field.get());
}

}  // namespace
}  // namespace torvu
