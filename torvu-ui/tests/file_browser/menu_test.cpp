#include "torvu-ui/file_browser/menu.hpp"

#include <gtest/gtest.h>

#include "file_browser_test_support.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/file_browser/dialog.hpp"
#include "torvu-ui/messagebox.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {
namespace {

using namespace file_browser_test;

class ItemMenuTest : public FileScratch {
 protected:
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> browser;
  Handle<UiNode> menu;

  void build() {
    browser = FileBrowserBuilder(WidgetBuilder().with_width(400.0f).with_height(500.0f))
                  .with_root(at(""))
                  .with_platform(fake_platform())
                  .build(BuildContext(ui));
    ui_test::link(ui, browser, ui.root_canvas);
    menu = ui.try_get_of<FileBrowser>(browser)->item_context_menu->handle();
    pump(ui);
  }
  const ItemContextMenu& get() const { return *ui.try_get_of<ItemContextMenu>(menu); }
  Handle<UiNode> item(std::string_view relative) const {
    return find_tree_item(ui.try_get_of<FileBrowser>(browser)->tree_root, at(relative), ui);
  }
  // As a right-click over `target` places it.
  void open_over(Handle<UiNode> target) {
    ui.send(menu, PopupMessage(PopupMessage::Placement{Placement::cursor(target)}));
    ui.send(menu, PopupMessage(PopupMessage::Open{}));
    pump(ui);
  }
  std::pair<bool, bool> enabled() const {
    return {ui.node(get().make_folder).widget().is_enabled(), ui.node(get().delete_item).widget().is_enabled()};
  }
  void click(Handle<UiNode> entry) {
    ui.post(entry, MenuItemMessage(MenuItemMessage::Click{}));
    pump(ui);
  }
  void answer(MessageBoxResult result) {
    const Handle<UiNode> box = get().delete_message_box.get();
    ASSERT_NE(ui.try_get_of<MessageBox>(box), nullptr);
    ui.send(box, MessageBoxMessage(MessageBoxMessage::Close{result}));
    pump(ui);
    EXPECT_EQ(ui.try_get(box), nullptr);
    EXPECT_TRUE(get().delete_message_box.get().is_none());
  }
  // "Make Folder", the name typed, then "OK" (or "Cancel").
  std::vector<std::string> make_folder(Handle<UiNode> over, std::string_view name, bool ok = true) {
    open_over(over);
    return logged_lines([&] {
      click(get().make_folder);
      const Handle<UiNode> dialog = get().folder_name_dialog;
      const FolderNameDialog* d = ui.try_get_of<FolderNameDialog>(dialog);
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(ui.keyboard_focus_node, d->folder_name_tb);
      ui.post(d->folder_name_tb, TextMessage(TextMessage::Text{std::string(name)}));
      ui.post(ok ? d->ok : d->cancel, ButtonMessage(ButtonMessage::Click{}));
      pump(ui);
      EXPECT_EQ(ui.try_get(dialog), nullptr);  // removed on closing
    });
  }
};

TEST_F(ItemMenuTest, EntriesFollowTheItemTheMenuOpensOver) {
  touch("a.txt");
  folder("dir");
  build();
  open_over(item("a.txt"));
  EXPECT_EQ(enabled(), std::pair(false, true));
  open_over(item("dir"));
  EXPECT_EQ(enabled(), std::pair(true, true));
  open_over(browser);  // the browser's own space stands for its root
  EXPECT_EQ(enabled(), std::pair(true, false));
  open_over(ui.root_canvas);  // no path: the entries stay as they were
  EXPECT_EQ(enabled(), std::pair(true, false));
}

TEST_F(ItemMenuTest, DeleteAsksWithThePathAndOnlyYesDeletes) {
  touch("dir/inner/x.txt");
  build();
  open_over(item("dir"));
  click(get().delete_item);
  const MessageBox* box = ui.try_get_of<MessageBox>(get().delete_message_box.get());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(editors_test::shown_text(ui, box->text.get()), "Delete " + at("dir").string() + " file?");
  EXPECT_EQ(editors_test::shown_text(ui, box->window.title), "Confirm Action");
  EXPECT_TRUE(ui.node(get().delete_message_box.get()).widget().visibility.get());
  answer(MessageBoxResult::No);
  EXPECT_TRUE(std::filesystem::exists(at("dir/inner/x.txt")));

  click(get().delete_item);
  answer(MessageBoxResult::Yes);
  EXPECT_FALSE(std::filesystem::exists(at("dir")));
}

// The question names one path; a right-click elsewhere meanwhile must not change what goes.
TEST_F(ItemMenuTest, YesDeletesThePathTheQuestionNamed) {
  touch("asked.txt");
  touch("other.txt");
  build();
  open_over(item("asked.txt"));
  click(get().delete_item);
  open_over(item("other.txt"));
  answer(MessageBoxResult::Yes);
  EXPECT_FALSE(std::filesystem::exists(at("asked.txt")));
  EXPECT_TRUE(std::filesystem::exists(at("other.txt")));
}

TEST_F(ItemMenuTest, ALinkToAFolderGoesAsALink) {
  touch("real/keep.txt");
  std::filesystem::create_directory_symlink(at("real"), at("link"));
  build();
  open_over(item("link"));
  click(get().delete_item);
  answer(MessageBoxResult::Yes);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(at("link"))));
  EXPECT_TRUE(std::filesystem::exists(at("real/keep.txt")));
}

TEST_F(ItemMenuTest, MakeFolderMakesOneNameInTheTargetOnly) {
  folder("dir");
  build();
  EXPECT_EQ(make_folder(item("dir"), "x"), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::is_directory(at("dir/x")));
  // Names that would reach outside the target, or two levels, are refused.
  for (const std::string name : {"a/b", "/x", "../x", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(make_folder(item("dir"), name),
              std::vector<std::string>{fmt::format("Operation failed! Reason: `{}` is not a folder name", name)});
  }
  EXPECT_FALSE(std::filesystem::exists(at("dir/a")));
  EXPECT_FALSE(std::filesystem::exists(at("x")));
  const std::vector<std::string> again = make_folder(item("dir"), "x");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_TRUE(again[0].starts_with("Operation failed! Reason: ")) << again[0];
  EXPECT_TRUE(again[0].ends_with("File exists")) << again[0];
  // Cancel, and OK with no name, make nothing.
  EXPECT_EQ(make_folder(item("dir"), "y", false), std::vector<std::string>{});
  EXPECT_EQ(make_folder(item("dir"), ""), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(at("dir/y")));
  std::vector<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(at("dir"))) made.push_back(e.path().filename().string());
  EXPECT_EQ(made, std::vector<std::string>{"x"});
}

TEST_F(ItemMenuTest, SavedFormsAndSummaries) {
  build();
  ItemContextMenu source = get();
  const std::string saved = editors_test::saved_ascii(source, "Menu");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"BaseMenu", "Delete", "MakeFolder", "DeleteMessageBox",
                                                  "FolderNameDialog"}))
      << saved;
  EXPECT_EQ(ReflectRef::of(source).type_name(), "torvu_ui::file_browser::menu::ItemContextMenu");

  const Handle<UiNode> dialog = build_folder_name_dialog(BuildContext(ui));
  FolderNameDialog d = *ui.try_get_of<FolderNameDialog>(dialog);
  EXPECT_TRUE(d.summary().ends_with("<window::Window> 1 child") || d.summary().find("<window::Window>") != std::string::npos)
      << d.summary();
  const std::string dialog_saved = editors_test::saved_ascii(d, "Dialog");
  EXPECT_TRUE(editors_test::keys_in_order(dialog_saved, {"Window", "FolderNameTb", "Ok", "Cancel"})) << dialog_saved;
  EXPECT_NE(dialog_saved.find("Dialog[FolderName<str:\"\">]"), std::string::npos) << dialog_saved;
  const std::string text = ReflectRef::of(d).debug(false);
  EXPECT_TRUE(text.starts_with("FolderNameDialog { window: ")) << text;
  EXPECT_LT(text.find("cancel: "), text.find("folder_name: \"\""));
}

}  // namespace
}  // namespace torvu
