/*
 * Tests the path field by messages instead of pointer input: send makes a request to a widget,
 * while post speaks as the widget itself, as when the text box reports new text or the button a
 * click. The fixture links one field showing "dir" into a user interface, and traffic() then
 * routes what is queued and returns the field's requests and answers as text. Because traffic()
 * does the routing, checks on the resulting state have to come after it. The cases cover which
 * paths count as a change, the life of the selector the button opens, and the registered and saved
 * forms.
 */
#include "torvu-ui/file_browser/field.hpp"

#include <gtest/gtest.h>

#include "file_browser_test_support.hpp"
#include "torvu-graph/widget_constructor.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu {
namespace {

using namespace file_browser_test;

class FileSelectorFieldTest : public FileScratch {
 protected:
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> field;

  // The base class goes first, as it sets up the scratch folder. The closing pump drains the
  // messages left from building and linking, so a test's first traffic() holds nothing but its
  // own.
  void SetUp() override {
    FileScratch::SetUp();
    field = FileSelectorFieldBuilder(WidgetBuilder().with_width(200.0f).with_height(24.0f))
                .with_path("dir")
                .build(BuildContext(ui));
    ui_test::link(ui, field, ui.root_canvas);
    pump(ui);
  }
  // Looks the field up afresh on each call and dereferences the result unchecked, so the field
  // must still be in the interface.
  const FileSelectorField& get() const { return *ui.try_get_of<FileSelectorField>(field); }
  std::string shown() const { return editors_test::shown_text(ui, get().path_field); }
  // The field's messages while everything queued is routed: "To ..." requests, "From ..." answers.
  std::vector<std::string> traffic() {
    std::vector<std::string> out;
    // Later rounds catch what an update queues. The last step is an update, so a message it queues
    // waits for the next call.
    for (int round = 0; round < 3; ++round) {
      while (auto message = ui.poll_message()) {
        if (message->destination() != field) continue;
        if (const FileSelectorFieldMessage* m = message->data<FileSelectorFieldMessage>()) {
          out.push_back((message->direction() == MessageDirection::ToWidget ? "To " : "From ") + m->debug());
        }
      }
      ui.update(ui.screen_size, 0.0f);
    }
    return out;
  }
  // Posted from the text box, this looks to the field like a person's finished edit.
  void commit_text(std::string_view text) { ui.post(get().path_field, TextMessage(TextMessage::Text{std::string(text)})); }
};

// Paths are compared by components: "dir/" and "dir//" equal "dir" and cause no request, while
// "./dir" has one component more and is a change.
TEST_F(FileSelectorFieldTest, TextsEqualByComponentsChangeNothing) {
  EXPECT_EQ(shown(), "dir");
  commit_text("dir/");
  EXPECT_EQ(traffic(), std::vector<std::string>{});
  commit_text("dir//");
  EXPECT_EQ(traffic(), std::vector<std::string>{});
  ui.send(field, FileSelectorFieldMessage(FileSelectorFieldMessage::Path{"./dir"}));  // "." first counts
  EXPECT_EQ(traffic(), (std::vector<std::string>{"To Path(\"./dir\")", "From Path(\"./dir\")"}));
  EXPECT_EQ(shown(), "./dir");
  ui.send(field, FileSelectorFieldMessage(FileSelectorFieldMessage::Path{"a//b"}));
  EXPECT_EQ(traffic(), (std::vector<std::string>{"To Path(\"a//b\")", "From Path(\"a//b\")"}));
  // The box's report of the rewritten text is the path again: no second request.
  commit_text("a/b");
  EXPECT_EQ(traffic(), std::vector<std::string>{});
  // The request itself is recorded, but "a/b/" equals the stored "a//b", so no answer follows and
  // the box keeps its old spelling.
  ui.send(field, FileSelectorFieldMessage(FileSelectorFieldMessage::Path{"a/b/"}));
  EXPECT_EQ(traffic(), std::vector<std::string>{"To Path(\"a/b/\")"});
  EXPECT_EQ(shown(), "a//b");
  commit_text("other");
  EXPECT_EQ(traffic(), (std::vector<std::string>{"To Path(\"other\")", "From Path(\"other\")"}));
}

// The handle in file_selector outlives its node: after a commit it is still stored but finds
// nothing, and the next click puts a new one in its place.
TEST_F(FileSelectorFieldTest, TheButtonOpensASelectorWhosePickSetsThePathAndGoes) {
  touch("dir/pick.txt");
  ui.post(get().select, ButtonMessage(ButtonMessage::Click{}));
  pump(ui, 3);
  const Handle<UiNode> opened = get().file_selector;
  const FileSelector* selector = ui.try_get_of<FileSelector>(opened);
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(editors_test::shown_text(ui, selector->window.title), "Select File");
  EXPECT_FALSE(selector->window.can_minimize);
  EXPECT_EQ(ui.picking_stack, (std::vector<RestrictionEntry>{{opened, true}}));
  // In the 800 by 600 screen a 300 by 400 window starts at (800 - 300) / 2 = 250 and (600 - 400) /
  // 2 = 100.
  EXPECT_EQ(controls_test::rect_text(controls_test::placed(ui, opened)), "(250, 100, 300, 400)");  // centred
  EXPECT_EQ(ui.try_get_of<FileBrowser>(selector->browser)->root, std::optional(at("")));
  EXPECT_FALSE(selector->mode.is_save());

  // Sent straight to the selector, this stands for a finished pick. The path from the message is
  // what the field takes over, so nothing has to be selected in the tree.
  ui.send(opened, FileSelectorMessage(FileSelectorMessage::Commit{at("dir/pick.txt")}));
  const std::vector<std::string> seen = traffic();
  EXPECT_EQ(seen.back(), "From Path(" + debug_text::quoted(at("dir/pick.txt").string()) + ")");
  EXPECT_EQ(ui.try_get(opened), nullptr);
  EXPECT_EQ(get().file_selector, opened);  // kept
  EXPECT_EQ(get().path, at("dir/pick.txt"));
  EXPECT_EQ(shown(), at("dir/pick.txt").string());

  // Cancel only removes the next one.
  ui.post(get().select, ButtonMessage(ButtonMessage::Click{}));
  pump(ui, 3);
  const Handle<UiNode> second = get().file_selector;
  ASSERT_NE(second, opened);
  // The traffic() call that follows also routes the cancel, so the node is gone by the time it is
  // looked up.
  ui.send(second, FileSelectorMessage(FileSelectorMessage::Cancel{}));
  EXPECT_EQ(traffic(), std::vector<std::string>{});
  EXPECT_EQ(ui.try_get(second), nullptr);
  EXPECT_EQ(get().path, at("dir/pick.txt"));
}

TEST_F(FileSelectorFieldTest, TheRegistrysFieldIsEmptyAndTheSavedFormKeepsItsOrder) {
  WidgetConstructorContainer registry = new_widget_constructor_container();
  const auto view = registry.map();
  const auto found = view->find(FileSelectorField::kTypeUuid);
  ASSERT_NE(found, view->end());
  const VariantResult<UiNode> made = found->second.variants[0].constructor(ui);
  ASSERT_TRUE(made.is_handle());
  const Handle<UiNode> blank_handle = *made.as_handle();
  const FileSelectorField* blank = ui.try_get_of<FileSelectorField>(blank_handle);
  ASSERT_NE(blank, nullptr);
  EXPECT_TRUE(blank->path.empty());
  EXPECT_EQ(editors_test::shown_text(ui, blank->path_field), "");
  EXPECT_EQ(ui.node(blank_handle).widget().name.as_str(), "File Selector Field");

  // get() gives a const reference, so a copy is what gets saved.
  FileSelectorField source = get();
  const std::string saved = editors_test::saved_ascii(source, "Field");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "Path", "PathField", "Select", "FileSelector"})) << saved;
  const Control& control = source;
  EXPECT_FALSE(control.query_component_ref(TypeId::of<Widget>()));
}

}  // namespace
}  // namespace torvu
