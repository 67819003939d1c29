/*
 * Draws menus, a tree and a list view, and counts the pixels each leaves over the fixture's
 * backdrop. Widgets are built bottom up, from leaf handles to the bar or root that holds them, and
 * are then driven by messages as a user's clicks would drive them. The order of settling and
 * sending matters, since a message may concern a widget that an earlier one has to bring on
 * screen.
 */
#include <gtest/gtest.h>

#include "client/ui/ui_draw_list.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/tree.hpp"
#include "ui/ui_backdrop_screen.hpp"

namespace varlen::client::ui_menus_draw_test {
namespace {

using namespace torvu;

class UiMenusScreenTest : public test::BackdropScreenTest<640, 360> {
 protected:
  // Takes the sub-items as finished handles, so nested calls build the innermost entries first; an
  // item without `subs` is a plain leaf.
  Handle<UiNode> item(std::string_view text, std::vector<Handle<UiNode>> subs = {},
                      std::string_view shortcut = "") {
    return MenuItemBuilder(WidgetBuilder().with_min_size({120.0f, 22.0f}))
        .with_content(MenuItemContent::Text{std::string(text), std::string(shortcut), {}, true})
        .with_items(std::move(subs))
        .build(BuildContext(ui));
  }
};

// A bar with its Edit menu open and the Find sub-menu beside it, for a person to look at.
TEST_F(UiMenusScreenTest, MenuBarWithAnOpenSubMenu) {
  const Handle<UiNode> find =
      item("Find", {item("Find Next", {}, "F3"), item("Find Previous", {}, "Shift+F3")});
  const Handle<UiNode> edit = item("Edit", {item("Undo", {}, "Ctrl+Z"), item("Redo", {}, "Ctrl+Y"), find});
  const Handle<UiNode> file = item("File", {item("Open", {}, "Ctrl+O"), item("Save", {}, "Ctrl+S")});
  const Handle<UiNode> view = item("View", {item("Zoom")});
  // Only the entries on the bar are set to open downwards; Find keeps its default placement, since
  // it sits inside Edit's panel and not on the bar.
  for (const Handle<UiNode> top : {file, edit, view}) {
    ui.try_get_of_mut<MenuItem>(top)->placement.replace_and_mark(MenuItemPlacement::Bottom);
  }
  const Handle<UiNode> bar = MenuBuilder(WidgetBuilder().with_width(static_cast<f32>(kWidth)))
                                 .with_items({file, edit, view})
                                 .build(BuildContext(ui));
  settle();
  ui.send(bar, MenuMessage(MenuMessage::Activate{}));
  // Edit has to be open and settled before Find is asked to open, because Find's own entry lies in
  // Edit's panel.
  ui.send(edit, MenuItemMessage(MenuItemMessage::Open{}));
  settle();
  ui.send(find, MenuItemMessage(MenuItemMessage::Open{}));
  const std::vector<u8> rgba = draw("ui_menu_bar");
  ASSERT_FALSE(rgba.empty());
  // The panels are checked rather than the items: an item's entry can be drawn while its sub-menu
  // is still closed. The visibility check tells a closed panel from one that is open but drew too
  // little.
  for (const Handle<UiNode> h : {bar, ui.try_get_of<MenuItem>(edit)->items_panel.get(),
                                 ui.try_get_of<MenuItem>(find)->items_panel.get()}) {
    EXPECT_TRUE(ui.node(h).widget().global_visibility);
    EXPECT_GT(own_pixels(rgba, h), 200u) << fmt::format("{}", h);
  }
}

TEST_F(UiMenusScreenTest, TreeAndListView) {
  const auto text = [&](std::string_view t) {
    return TextBuilder(WidgetBuilder()).with_text(t).build(BuildContext(ui));
  };
  const auto node = [&](std::string_view t, std::vector<Handle<UiNode>> items = {}, bool expanded = true) {
    return TreeBuilder(WidgetBuilder())
        .with_content(text(t))
        .with_items(std::move(items))
        .with_expanded(expanded)
        .build(BuildContext(ui));
  };
  const Handle<UiNode> maps = node("maps", {node("dust.map"), node("yard.map")});
  // Built collapsed, so the picture has a closed branch with a child beside the open `maps`
  // branch.
  const Handle<UiNode> sounds = node("sounds", {node("step.ogg")}, false);
  const Handle<UiNode> root =
      TreeRootBuilder(
          WidgetBuilder().with_width(260.0f).with_height(200.0f).with_desired_local_position({20.0f, 20.0f}))
          .with_items({node("data", {maps, sounds}), node("readme.txt")})
          .build(BuildContext(ui));
  settle();
  // Index 1 is the second child of `maps`, yard.map. Its handle is read back from the tree because
  // the nested call kept no name for it.
  ui.send(root, TreeRootMessage(TreeRootMessage::Select{{ui.try_get_of<Tree>(maps)->items[1]}}));

  std::vector<Handle<UiNode>> options;
  for (const char* label : {"Deathmatch", "Team deathmatch", "Capture the flag", "Duel"}) {
    // Each option is a text in a border in a decorator. Four rows of 24 make 96, which fits the
    // list's height of 130.
    options.push_back(DecoratorBuilder(BorderBuilder(WidgetBuilder().with_height(24.0f).with_child(
                                           TextBuilder(WidgetBuilder().with_margin(Thickness::uniform(4.0f)))
                                               .with_text(label)
                                               .build(BuildContext(ui)))))
                          .build(BuildContext(ui)));
  }
  const Handle<UiNode> list =
      ListViewBuilder(
          WidgetBuilder().with_width(240.0f).with_height(130.0f).with_desired_local_position({340.0f, 20.0f}))
          .with_items(options)
          .with_selection({2})
          .build(BuildContext(ui));
  const std::vector<u8> rgba = draw("ui_tree_and_list");
  ASSERT_FALSE(rgba.empty());
  EXPECT_GT(own_pixels(rgba, root), 300u);
  EXPECT_GT(own_pixels(rgba, list), 300u);
}

}  // namespace
}  // namespace varlen::client::ui_menus_draw_test
