// The basic controls' child-widget fields hold handles typed by the child's widget type: by name
// they take only a handle of that type, and the saved form is the one the untyped handles gave
// (its length and FNV-1a digest were taken from the controls before their handles were typed).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>

#include "torvu-texture/texture.hpp"
#include "field_rows/library_copy.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/path_editor.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/search_bar.hpp"
#include "torvu-ui/selector.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/uuid_editor.hpp"
#include "ui_scratch_folder.hpp"

namespace torvu::ui_typed_handles_test {
namespace {

struct SavedForm {
  bool with_dropdown;
  usize length;
  u64 digest;
};
constexpr SavedForm kSavedForms[] = {{false, 338913, 0x529bdd247a597dcaULL}, {true, 462148, 0x3f467971c170602eULL}};

u64 fnv1a(std::string_view text) {
  u64 hash = 0xcbf29ce484222325ULL;
  for (const char c : text) hash = (hash ^ static_cast<u8>(c)) * 0x100000001b3ULL;
  return hash;
}

// One of each control whose child handles are typed, from its builder, in a fixed order.
void build_controls(UserInterface& ui, bool with_dropdown) {
  const BuildContext ctx(ui);
  ScrollBarBuilder(WidgetBuilder().with_name("Bar")).show_value(true).with_max(10.0f).build(ctx);
  ScrollViewerBuilder(WidgetBuilder().with_name("Viewer")).build(ctx);
  UuidEditorBuilder(WidgetBuilder().with_name("Uuid")).build(ctx);
  SelectorBuilder(WidgetBuilder().with_name("Selector")).build(ctx);
  SearchBarBuilder(WidgetBuilder().with_name("Search")).build(ctx);
  ExpanderBuilder(WidgetBuilder().with_name("Expander")).build(ctx);
  KeyBindingEditorBuilder(WidgetBuilder().with_name("Key")).build(ctx);
  HotKeyEditorBuilder(WidgetBuilder().with_name("HotKey")).build(ctx);
  PathEditorBuilder(WidgetBuilder().with_name("Path")).build(ctx);
  if (with_dropdown) DropdownListBuilder(WidgetBuilder().with_name("Dropdown")).build(ctx);
  // One pass computes what loading computes (global visibility).
  ui.update(glm::vec2(400.0f, 300.0f), 0.0f);
}

// The saved text with every UUID (widget ids, embedded resources) masked: those are random.
std::string masked(std::string text) {
  static const std::regex uuid("uuid:[0-9a-f-]{36}");
  return std::regex_replace(text, uuid, "uuid:*");
}

// By name, each typed child field refuses an untyped node handle (a list field a list of them),
// naming its own handle type.
TEST(TypedChildHandleFields, RefuseAnUntypedNodeHandle) {
  struct Case {
    ReflectBox (*make)();
    std::string_view field;
    std::string_view type;
    ReflectBox (*value)() = &field_rows::made<[] { return Handle<UiNode>(3, 1); }>;
  };
  const Case cases[] = {
      {&field_rows::library_copy<ScrollBar>, "increase", type_name_v<Handle<Button>>},
      {&field_rows::library_copy<ScrollBar>, "indicator_canvas", type_name_v<Handle<Canvas>>},
      {&field_rows::library_copy<ScrollBar>, "value_text", type_name_v<Handle<Text>>},
      {&field_rows::library_copy<ScrollViewer>, "scroll_panel", type_name_v<Handle<ScrollPanel>>},
      {&field_rows::library_copy<ScrollViewer>, "h_scroll_bar", type_name_v<Handle<ScrollBar>>},
      {&field_rows::library_copy<UuidEditor>, "generate", type_name_v<Handle<Button>>},
      {&field_rows::library_copy<Selector>, "next", type_name_v<Handle<Button>>},
      {&field_rows::library_copy<SearchBar>, "text_box", type_name_v<Handle<TextBox>>},
      {&field_rows::library_copy<Expander>, "expander", type_name_v<Handle<CheckBox>>},
      {&field_rows::library_copy<KeyBindingEditor>, "text", type_name_v<Handle<Text>>},
      {&field_rows::library_copy<PathEditor>, "selector", type_name_v<Handle<FileSelector>>},
      {&field_rows::library_copy<DropdownList>, "list_view", type_name_v<Handle<ListView>>},
      // A menu's item list holds menu items: a list of untyped node handles is refused.
      {&field_rows::library_make<ItemsContainer>, "items", type_name_v<std::vector<Handle<MenuItem>>>,
       &field_rows::made<[] { return std::vector<Handle<UiNode>>{Handle<UiNode>(3, 1)}; }>},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field));
    ReflectBox owner = c.make();
    owner.get_mut().set_field(c.field, c.value(), [&](SetFieldResult result) {
      ASSERT_FALSE(result);
      ASSERT_TRUE(result.error().is_wrong_value_type());
      EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, c.type);
    });
  }
}

class TypedChildHandles : public ui_test::UiScratchFolder {};

TEST_F(TypedChildHandles, TheSavedFormOfTheControlsIsUnchangedAndReadsBack) {
  for (const SavedForm& form : kSavedForms) {
    UserInterface controls(glm::vec2(400.0f, 300.0f));
    build_controls(controls, form.with_dropdown);
    const std::string text = masked(controls.save_to_string());
    EXPECT_EQ(text.size(), form.length);
    EXPECT_EQ(fnv1a(text), form.digest) << "the saved form of the controls changed";
  }
  UserInterface built(glm::vec2(400.0f, 300.0f));
  build_controls(built, true);
  const std::string saved = masked(built.save_to_string());

  // Loaded by the resource manager, the interface saves the same bytes again.
  ASSERT_TRUE(built.save_to_file("data/controls.ui"));
  manager().add_constructor<Texture>();  // the copy button's embedded icon
  const auto loaded = wait_bounded(manager().request<UserInterface>("data/controls.ui"));
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  UserInterface& read = loaded->data_ref().get_mut();
  read.update(glm::vec2(400.0f, 300.0f), 0.0f);
  EXPECT_EQ(masked(read.save_to_string()), saved);
}

}  // namespace
}  // namespace torvu::ui_typed_handles_test
