#include "torvu-ui/file_browser/selector.hpp"

#include <gtest/gtest.h>

#include "file_browser_test_support.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/messagebox.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {
namespace {

using namespace file_browser_test;

class FileSelectorTest : public FileScratch {
 protected:
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> selector;

  void build(FileSelectorMode mode, std::filesystem::path path, PathFilter filter = {}) {
    selector = FileSelectorBuilder(WindowBuilder(WidgetBuilder().with_width(400.0f).with_height(500.0f)))
                   .with_mode(std::move(mode))
                   .with_path(std::move(path))
                   .with_root(at(""))
                   .with_filter(std::move(filter))
                   .build(BuildContext(ui));
    pump(ui);
  }
  const FileSelector& get() const { return *ui.try_get_of<FileSelector>(selector); }
  bool ok_enabled() const { return ui.node(get().ok).widget().is_enabled(); }
  bool visible(Handle<UiNode> h) const { return ui.node(h).widget().visibility.get(); }
  std::string name_text() const { return editors_test::shown_text(ui, get().file_name); }
  std::string ok_text() const {
    const Button* b = ui.try_get_of<Button>(get().ok);
    return editors_test::shown_text(ui, b->content.get());
  }
  // The requests the selector got while everything queued was routed, as their texts.
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    for (int round = 0; round < 3; ++round) {
      while (auto message = ui.poll_message()) {
        if (message->destination() != selector || message->direction() != MessageDirection::ToWidget) continue;
        if (const FileSelectorMessage* m = message->data<FileSelectorMessage>()) out.push_back(m->debug());
      }
      ui.update(ui.screen_size, 0.0f);
    }
    return out;
  }
  void type_name(std::string_view name) {
    ui.post(get().file_name, TextMessage(TextMessage::Text{std::string(name)}));
    pump(ui);
  }
  void choose_type(usize index) {
    ui.post(get().file_type_selector, DropdownListMessage(DropdownListMessage::Selection{index}));
    pump(ui);
  }
  std::string commit_of(std::string_view relative) const {
    return "Commit(" + debug_text::quoted(at(relative).string()) + ")";
  }
};

TEST_F(FileSelectorTest, OpenStartsInTheFilesFolderWithAnEmptyName) {
  touch("docs/report.txt");
  build(FileSelectorMode::Open{}, at("docs/report.txt"));
  EXPECT_EQ(get().selected_folder, at("docs"));
  EXPECT_EQ(name_text(), "");
  EXPECT_TRUE(ok_enabled());
  EXPECT_EQ(ok_text(), "Open");
  EXPECT_EQ(editors_test::shown_text(ui, get().window.title), "Select File");
  EXPECT_TRUE(ui.node(selector).widget().preview_messages);

  build(FileSelectorMode::Open{}, at("docs/report.txt"), PathFilter{false, {FileType{"Images", "png"}}});
  EXPECT_FALSE(ok_enabled());  // the filter refuses the start file
}

TEST_F(FileSelectorTest, SaveStartsEnabledWithTheDefaultName) {
  build(FileSelectorMode::Save{"untitled.txt"}, at(""));
  EXPECT_TRUE(ok_enabled());
  EXPECT_EQ(ok_text(), "Save");
  EXPECT_EQ(name_text(), "untitled.txt");
  EXPECT_EQ(get().chosen_path(), at("untitled.txt"));
  EXPECT_TRUE(visible(ui.node(get().file_name).parent()));
}

TEST_F(FileSelectorTest, FoldersOnlyHidesTheNameAndTypeRows) {
  build(FileSelectorMode::Open{}, at(""), PathFilter{true, {}});
  EXPECT_FALSE(visible(ui.node(get().file_name).parent()));
  EXPECT_FALSE(visible(ui.node(get().file_type_selector).parent()));
}

TEST_F(FileSelectorTest, TheChosenTypeSetsTheExtension) {
  build(FileSelectorMode::Save{"report.txt"}, at(""),
        PathFilter{false, {FileType{"Text", "txt"}, FileType{"Markdown", "md"}}});
  const DropdownList* types = ui.try_get_of<DropdownList>(get().file_type_selector);
  ASSERT_EQ(types->items.get().size(), 3u);
  EXPECT_EQ(editors_test::shown_text(ui, ui.node(types->items.get()[2]).children().front()), "Markdown (*.md)");
  choose_type(2);
  EXPECT_EQ(get().selected_file_type, std::optional<usize>(1));
  EXPECT_EQ(get().chosen_path(), at("report.md"));
  choose_type(0);  // "All Supported" leaves the typed extension
  EXPECT_EQ(get().chosen_path(), at("report.txt"));
}

TEST_F(FileSelectorTest, NamesAndFoldersFollowTheBrowser) {
  touch("docs/a.txt");
  build(FileSelectorMode::Open{}, at(""));
  ui.post(get().browser, FileBrowserMessage(FileBrowserMessage::Path{at("docs/a.txt")}));
  pump(ui);
  EXPECT_EQ(name_text(), "a.txt");
  EXPECT_EQ(get().selected_folder, at("docs"));
  EXPECT_EQ(get().chosen_path(), at("docs/a.txt"));
  EXPECT_TRUE(ok_enabled());
  ui.post(get().browser, FileBrowserMessage(FileBrowserMessage::Path{at("")}));  // a folder
  pump(ui);
  EXPECT_EQ(name_text(), "a.txt");
  EXPECT_EQ(get().selected_folder, at(""));
  EXPECT_FALSE(ok_enabled());  // <root>/a.txt does not exist
}

TEST_F(FileSelectorTest, SavingOverAFileAsksAndYesCommitsThePathItNamed) {
  touch("old.txt");
  touch("other.txt");
  build(FileSelectorMode::Save{"old.txt"}, at(""));
  ui.post(get().ok, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(requests(), std::vector<std::string>{});
  const MessageBox* box = ui.try_get_of<MessageBox>(get().overwrite_message_box.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(editors_test::shown_text(ui, box->window.title), "Confirm Action");
  EXPECT_EQ(editors_test::shown_text(ui, box->text.get()),
            "The file " + at("old.txt").string() + " already exist. Do you want to overwrite it?");
  const Handle<UiNode> first = get().overwrite_message_box.get();
  ui.send(first, MessageBoxMessage(MessageBoxMessage::Close{MessageBoxResult::No}));
  EXPECT_EQ(requests(), std::vector<std::string>{});
  EXPECT_EQ(ui.try_get(first), nullptr);
  EXPECT_TRUE(visible(selector));

  // The name changes while the question is open: "Yes" answers for the path it named.
  ui.post(get().ok, ButtonMessage(ButtonMessage::Click{}));
  pump(ui);
  type_name("other.txt");
  ui.send(get().overwrite_message_box.get(), MessageBoxMessage(MessageBoxMessage::Close{MessageBoxResult::Yes}));
  EXPECT_EQ(requests(), std::vector<std::string>{commit_of("old.txt")});
  EXPECT_TRUE(get().overwrite_message_box.get().is_none());
  EXPECT_FALSE(visible(selector));  // a commit closes the window
}

TEST_F(FileSelectorTest, CommitsWithoutQuestions) {
  build(FileSelectorMode::Save{"new.txt"}, at(""));
  ui.post(get().ok, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(requests(), std::vector<std::string>{commit_of("new.txt")});

  // Open mode: a click by code on the disabled Ok still commits, unchecked.
  build(FileSelectorMode::Open{}, at(""));
  type_name("absent.txt");
  EXPECT_FALSE(ok_enabled());
  ui.send(get().ok, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(requests(), std::vector<std::string>{commit_of("absent.txt")});

  build(FileSelectorMode::Open{}, at(""));
  ui.send(selector, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, true}));
  pump(ui);
  ui.send(selector, FileSelectorMessage(FileSelectorMessage::Commit{"/anywhere"}));
  pump(ui);
  EXPECT_FALSE(visible(selector));
  EXPECT_NE(ui.try_get(selector), nullptr);  // the owner removes it

  build(FileSelectorMode::Open{}, at(""));
  ui.post(get().cancel, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(requests(), std::vector<std::string>{"Cancel"});
}

TEST_F(FileSelectorTest, FileTypesChangeOnlyTheBrowsersFilter) {
  build(FileSelectorMode::Save{"a.txt"}, at(""), PathFilter{false, {FileType{"Text", "txt"}}});
  const PathFilter other{false, {FileType{"Images", "png"}}};
  ui.send(selector, FileSelectorMessage(FileSelectorMessage::FileTypes{other}));
  pump(ui);
  EXPECT_EQ(ui.try_get_of<FileBrowser>(get().browser)->filter, other);
  EXPECT_EQ(get().filter, (PathFilter{false, {FileType{"Text", "txt"}}}));
  EXPECT_EQ(ui.try_get_of<DropdownList>(get().file_type_selector)->items.get().size(), 2u);
}

TEST_F(FileSelectorTest, SavedFormGoldenOfTheModeAndAnUnknownId) {
  FileSelectorMode save = FileSelectorMode::Save{"report.txt"};
  Visitor writer;
  ASSERT_TRUE(save.visit("Mode", writer).has_value());
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tMode[Id<u32:1>]\n\t{\n\t\tDefaultFileName[Length<u32:10>Data<data:"
            "cmVwb3J0LnR4dA==>]{}\n\t}\n}\n");

  Visitor bad;
  {
    auto region = bad.enter_region("Mode");
    u32 id = 2;
    ASSERT_TRUE(torvu::visit("Id", id, bad).has_value());
  }
  Visitor reader = ui_test::reader_of(bad, false);
  FileSelectorMode read;
  const VisitResult result = read.visit("Mode", reader);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().to_string().ends_with("Unknown ID for type `FileSelectorMode`: `2`"))
      << result.error().to_string();

  build(FileSelectorMode::Save{"report.txt"}, at(""), PathFilter{false, {FileType{"Text", "txt"}}});
  ui.try_get_of_mut<FileSelector>(selector)->selected_file_type = 0;
  FileSelector source = get();
  const std::string saved = editors_test::saved_ascii(source, "Selector");
  EXPECT_TRUE(editors_test::keys_in_order(
      saved, {"Window", "Browser", "Ok", "Cancel", "SelectedFolder", "Mode", "FileName", "FileNameValue", "Filter",
              "FileTypeSelector", "SelectedFileType", "OverwriteMessageBox"}))
      << saved;
  Visitor saver;
  ASSERT_TRUE(source.visit("Selector", saver).has_value());
  Visitor back = ui_test::reader_of(saver, true);
  FileSelector loaded;
  ASSERT_TRUE(loaded.visit("Selector", back).has_value());
  EXPECT_EQ(loaded.mode, source.mode);
  EXPECT_EQ(loaded.selected_folder, source.selected_folder);
  EXPECT_EQ(loaded.filter, source.filter);
  EXPECT_EQ(loaded.selected_file_type, std::optional<usize>(0));
  EXPECT_EQ(loaded.browser, source.browser);
  // Component queries: the selector and its window only.
  const Control& control = source;
  EXPECT_TRUE(control.query_component_ref(TypeId::of<torvu::ui::Window>()));
  EXPECT_FALSE(control.query_component_ref(TypeId::of<Widget>()));
}

}  // namespace
}  // namespace torvu
