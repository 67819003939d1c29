/*
 * Checks how user interface values behave when they are reached through reflection. Some tests
 * hand lists of types to the shared conformance checks for lists, optionals and arrays; the others
 * take a live object and read, write or copy it by field name, list position or array index. A
 * reflected write must accept the exact element or field type and refuse near relatives, and a
 * copy must share what its elements share. Field and list access is lent to callbacks, so some
 * tests keep a flag or a counter to prove that the innermost callback really ran.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "torvu-animation/animation.hpp"
#include "torvu-animation/machine/layer.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-test/reflect_conformance.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/absm/event_provider.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/dock/tile.hpp"
#include "torvu-ui/color/gradient.hpp"
#include "torvu-ui/file_browser/menu.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/collection.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/rc_handle.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/tab_control.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/tree.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/vec/vec_editor.hpp"
#include "torvu-ui/vector_image.hpp"
#include "torvu-ui/window.hpp"
#include "ui_scratch_folder.hpp"

namespace torvu::ui_reflect_members_test {
namespace {
using namespace reflect_conformance;
using H = Handle<UiNode>;

TEST(UiReflectMembers, ListsAndOptionalsOfUiValuesConform) {
  check_family(Family::List,
               TypeList<std::vector<H>, std::vector<Handle<torvu::ui::Window>>,
                        std::vector<std::optional<FontResource>>, std::vector<GradientPoint>,
                        std::vector<RestrictionEntry>, std::vector<GridDimension>,
                        std::vector<StylePropertyContainer>, std::vector<torvu::Run>, std::vector<Primitive>,
                        std::vector<FileType>, std::vector<machine::MachineLayer<H>>>{});
  // `type_list_map` wraps each listed type, so Brush, for example, is checked as
  // `std::optional<Brush>`.
  check_family(Family::Optional,
               type_list_map<std::optional,
                             TypeList<RcUiNodeHandle, CursorIcon, Brush, SelectionRange, FontResource,
                                      Resource<Style>, Resource<UserInterface>, RootMotionSettings<H>>>{});
}

// An alias template, because `type_list_map` applies a template of one parameter to each type: f32
// becomes a vector of handles to `NumericUpDown<f32>`.
template <class T>
using NumericFieldList = std::vector<Handle<NumericUpDown<T>>>;
using Numbers = TypeList<f64, f32, i64, u64, i32, u32, i16, u16, i8, u8, isize, usize>;

// The values of the composite widgets' records: typed handle lists, tabs, event actions, the
// curve editor's zones and key views, the rows of the list and array property editors, the
// numeric fields' handles, and the window's grips.
TEST(UiReflectMembers, ValuesOfTheCompositeWidgetsConform) {
  // The ten written-out lists are joined with one list of numeric field handles per scalar in
  // Numbers, twelve of them, which makes 22 list types.
  check_family(
      Family::List,
      type_list_concat<
          TypeList<std::vector<Handle<Tree>>, std::vector<Handle<MenuItem>>,
                   std::vector<Handle<ListViewItem>>, std::vector<Tab>, std::vector<ui::EventAction>,
                   std::vector<curve::HighlightZone>, std::vector<curve::CurveKeyView>,
                   std::vector<curve::CurveKeyViewContainer>, std::vector<collection::Item>,
                   std::vector<array::Item>>,
          type_list_map<NumericFieldList, Numbers>>{});
  // A single type goes through `check_member`, while `check_family` takes a whole type list.
  check_member<std::optional<MenuItemContent>>(Family::Optional);
  check_family(Family::Array, TypeList<std::array<Grip, 8>, std::array<H, 2>, std::array<Handle<Tile>, 2>>{});
}

// The window's grips are one of its reflected fields: an array of eight reached by name, written
// in place through it.
TEST(UiReflectMembers, AWindowsGripsAreAnArrayOfEightReachedByName) {
  ui::Window window;
  // An ASSERT inside a lambda leaves only that lambda, and a callback that is never called fails
  // nothing by itself. The flag is set in the innermost one, so a chain that breaks off anywhere
  // is noticed.
  bool reached = false;
  ReflectMut::of(window).field_mut("grips", [&](std::optional<ReflectMut> grips) {
    ASSERT_TRUE(grips);
    // The extra parentheses keep the comma in `std::array<Grip, 8>` from splitting the macro's
    // arguments.
    EXPECT_EQ(grips->type_name(), (type_name_v<std::array<Grip, 8>>));
    grips->as_array_mut([&](std::optional<ReflectArrayMut> array) {
      ASSERT_TRUE(array);
      EXPECT_EQ(array->reflect_len(), 8u);
      // Index 8 is one past the last grip and must answer empty, not with a reference; index 7
      // below is the last valid one.
      EXPECT_FALSE(array->reflect_index_mut(8));
      std::optional<ReflectMut> last = array->reflect_index_mut(7);
      ASSERT_TRUE(last);
      last->field_mut("is_dragging", [&](std::optional<ReflectMut> dragging) {
        ASSERT_TRUE(dragging);
        EXPECT_TRUE(dragging->set(make_reflect_box(true)));
        reached = true;
      });
    });
  });
  EXPECT_TRUE(reached);
  EXPECT_TRUE(window.grips[7].is_dragging);
  // The write must reach one member of one grip: the last keeps its kind and the first seven still
  // equal their defaults.
  EXPECT_EQ(window.grips[7].kind, default_grips()[7].kind);
  for (usize i = 0; i < 7; ++i) EXPECT_EQ(window.grips[i], default_grips()[i]) << i;
}

// The owners' copy cells: each conforms as a copy cell of its handle or position, and its field
// takes a whole cell by name but never the bare value it holds.
TEST(UiReflectMembers, TheOwnersCopyCellsTakeOnlyWholeCells) {
  // The handles and the position differ from default ones, so a check cannot pass on a cell that
  // lost its content.
  Cell<Handle<MessageBox>> question(Handle<MessageBox>(3, 1));
  Cell<Handle<Border>> anchor(Handle<Border>(4, 1));
  Cell<H> target(H(5, 1));
  Cell<glm::vec2> position(glm::vec2(1.0f, 2.0f));
  check_holder<Cell<Handle<MessageBox>>, Handle<MessageBox>>(HolderKind::CopyCell, question);
  check_holder<Cell<Handle<Border>>, Handle<Border>>(HolderKind::CopyCell, anchor);
  check_holder<Cell<H>, H>(HolderKind::CopyCell, target);
  check_holder<Cell<glm::vec2>, glm::vec2>(HolderKind::CopyCell, position);

  FileSelector selector;
  ItemContextMenu menu;
  Tile tile;
  ColorGradientEditor editor;
  // One field under test. `cell` and `bare` are functions because a box is handed over when it is
  // used, so each attempt needs a new one. `took` reads the owner's real member directly and not
  // through reflection.
  struct Row {
    ReflectMut owner;
    std::string_view field;
    std::function<ReflectBox()> cell;
    std::function<ReflectBox()> bare;
    std::string_view type_name;
    std::function<bool()> took;
  };
  // Each row holds a reference to an owner declared above, so the owners have to outlive the
  // table. The gradient editor appears twice because it has two such fields.
  const Row rows[] = {
      {ReflectMut::of(selector), "overwrite_message_box",
       [] { return make_reflect_box(Cell<Handle<MessageBox>>(Handle<MessageBox>(7, 2))); },
       [] { return make_reflect_box(Handle<MessageBox>(7, 2)); }, type_name_v<Cell<Handle<MessageBox>>>,
       [&] { return selector.overwrite_message_box.get() == Handle<MessageBox>(7, 2); }},
      {ReflectMut::of(menu), "delete_message_box",
       [] { return make_reflect_box(Cell<Handle<MessageBox>>(Handle<MessageBox>(7, 2))); },
       [] { return make_reflect_box(Handle<MessageBox>(7, 2)); }, type_name_v<Cell<Handle<MessageBox>>>,
       [&] { return menu.delete_message_box.get() == Handle<MessageBox>(7, 2); }},
      {ReflectMut::of(tile), "drop_anchor", [] { return make_reflect_box(Cell<Handle<Border>>(Handle<Border>(7, 2))); },
       [] { return make_reflect_box(Handle<Border>(7, 2)); }, type_name_v<Cell<Handle<Border>>>,
       [&] { return tile.drop_anchor.get() == Handle<Border>(7, 2); }},
      {ReflectMut::of(editor), "context_menu_target", [] { return make_reflect_box(Cell<H>(H(7, 2))); },
       [] { return make_reflect_box(H(7, 2)); }, type_name_v<Cell<H>>,
       [&] { return editor.context_menu_target.get() == H(7, 2); }},
      {ReflectMut::of(editor), "context_menu_open_position",
       [] { return make_reflect_box(Cell<glm::vec2>(glm::vec2(3.0f, 4.0f))); },
       [] { return make_reflect_box(glm::vec2(3.0f, 4.0f)); }, type_name_v<Cell<glm::vec2>>,
       [&] { return editor.context_menu_open_position.get() == glm::vec2(3.0f, 4.0f); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.field);
    // The bare value goes first. The check after it shows that the refusal left the field alone
    // and that the field did not hold the expected value beforehand, so a later match can only
    // come from the whole cell.
    expect_wrong_value_type(row.owner, row.field, row.bare(), row.type_name);
    EXPECT_FALSE(row.took());
    // The result arrives through a callback, so the count proves it was delivered, and exactly
    // once.
    int calls = 0;
    row.owner.set_field(row.field, row.cell(), [&](SetFieldResult result) {
      ++calls;
      EXPECT_TRUE(result);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(row.took());
  }
}

TEST(UiReflectMembers, ACopiedTabListSharesEachTabsUserData) {
  // The second tab is left without user data to show that an absent value stays absent in the
  // copy.
  std::vector<Tab> tabs(2);
  tabs[0].user_data = TabUserData::of(5);
  // The baseline is read before the copy is made. The copy must add exactly one share and point at
  // the same object, so the user data itself is not duplicated.
  const long shares = tabs[0].user_data->value.use_count();
  std::optional<ReflectBox> copy = ReflectRef::of(tabs).try_clone_box();
  ASSERT_TRUE(copy);
  const auto& copied = held<std::vector<Tab>>(*copy);
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_EQ(copied[0].user_data->value.get(), tabs[0].user_data->value.get());
  EXPECT_EQ(tabs[0].user_data->value.use_count(), shares + 1);
  EXPECT_FALSE(copied[1].user_data);
}

TEST(UiReflectMembers, APresentMenuItemContentIsReplacedThroughSome) {
  std::optional<MenuItemContent> content = MenuItemContent::text_with_shortcut("Open", "Ctrl+O");
  // "Some@0" names the value inside the optional. The optional stays present while its content
  // changes from text with a shortcut to centred text, so the new value may be of another
  // alternative.
  ReflectMut::of(content).set_field("Some@0",
                                    make_reflect_box(MenuItemContent(MenuItemContentTextCentered{"Quit"})),
                                    [](SetFieldResult result) { EXPECT_TRUE(result); });
  ASSERT_TRUE(content);
  ASSERT_NE(content->as<MenuItemContentTextCentered>(), nullptr);
  EXPECT_EQ(content->as<MenuItemContentTextCentered>()->text, "Quit");
  // A plain string is refused even though the content is made from text: the write takes a whole
  // MenuItemContent and converts nothing.
  expect_wrong_value_type(ReflectMut::of(content), "Some@0", make_reflect_box(std::string("Quit")),
                          type_name_v<MenuItemContent>);
}

TEST(UiReflectMembers, AListOfNodeHandlesTakesOnlyNodeHandles) {
  std::vector<H> handles{H(1, 1)};
  ReflectMut::of(handles).as_list_mut([&](std::optional<ReflectListMut> list) {
    ASSERT_TRUE(list);
    ReflectBox button = make_reflect_box(Handle<Button>(2, 1));
    // The address is noted before the box is moved into the push. Finding the same address in the
    // error shows that a refused value is handed back itself and not as a copy.
    const void* address = button->data();
    ListInsertResult refused = list->reflect_push(std::move(button));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()->data(), address);
    EXPECT_TRUE(list->reflect_push(make_reflect_box(H(2, 1))));
    // Elements answer as handles.
    list->reflect_index(1)->as_handle([](std::optional<ReflectHandleRef> handle) {
      ASSERT_TRUE(handle);
      EXPECT_EQ(handle->reflect_index(), 2u);
    });
  });
  // Both pushed handles had index 2 and generation 1, so the length of two is what shows that the
  // button handle was not added.
  EXPECT_EQ(handles, (std::vector<H>{H(1, 1), H(2, 1)}));
}

class OptionalFontListTest : public ui_test::UiScratchFolder {};

TEST_F(OptionalFontListTest, CopiesShareFontsAndAbsentEntriesStayElements) {
  // The built-in font supplies valid bytes for both files. `std::get` throws if its source holds
  // something other than a byte span.
  const auto bytes = std::get<std::span<const u8>>(built_in_font().data_source->bytes);
  write("data/a.ttf", bytes);
  write("data/b.ttf", bytes);
  auto a = wait_bounded(manager().request<Font>("data/a.ttf"));
  auto b = wait_bounded(manager().request<Font>("data/b.ttf"));
  ASSERT_TRUE(a && b);
  std::vector<std::optional<FontResource>> fonts{*a, std::nullopt, *b};
  // Counted after the list is built, so the list's own share is already in the baseline.
  const usize a_shares = a->untyped.use_count();

  std::optional<ReflectBox> copy = ReflectRef::of(fonts).try_clone_box();
  ASSERT_TRUE(copy);
  const auto& copied = held<std::vector<std::optional<FontResource>>>(*copy);
  ASSERT_EQ(copied.size(), 3u);
  EXPECT_EQ(copied[0]->untyped.identity(), a->untyped.identity());
  EXPECT_FALSE(copied[1]);
  EXPECT_EQ(copied[2]->untyped.identity(), b->untyped.identity());
  EXPECT_EQ(a->untyped.use_count(), a_shares + 1);
  // `copied` refers into this box and must not be used after the reset. Dropping the box gives
  // back the one share that the copy held.
  copy.reset();
  EXPECT_EQ(a->untyped.use_count(), a_shares);

  ReflectMut::of(fonts).as_list_mut([&](std::optional<ReflectListMut> list) {
    ASSERT_TRUE(list);
    // The outer optional says whether there was an element at the index, the inner one whether
    // that element holds a font. Removing entry 1 leaves both fonts, pushing the empty entry puts
    // it last, and the pop takes the same entry off again.
    std::optional<ReflectBox> absent = list->reflect_remove(1);
    ASSERT_TRUE(absent);  // an element, though it holds nothing
    ASSERT_EQ(absent->type_id(), TypeId::of<std::optional<FontResource>>());
    EXPECT_FALSE(held<std::optional<FontResource>>(*absent));
    ASSERT_TRUE(list->reflect_push(std::move(*absent)));
    std::optional<ReflectBox> popped = list->reflect_pop();
    ASSERT_TRUE(popped);
    EXPECT_FALSE(held<std::optional<FontResource>>(*popped));
    // A bare font resource is not an element.
    EXPECT_FALSE(list->reflect_push(make_reflect_box(*a)));
  });
  EXPECT_EQ(fonts.size(), 2u);
  // The box made for the refused push held a share of the font for a moment. The count is back at
  // the baseline, so the refusal kept nothing.
  EXPECT_EQ(a->untyped.use_count(), a_shares);
}

}  // namespace
}  // namespace torvu::ui_reflect_members_test
