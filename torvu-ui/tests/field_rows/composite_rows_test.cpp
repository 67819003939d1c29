// The names the composite controls answer: menus, popups, windows and message boxes, lists and
// trees, the file browser, docking and the key editors, with their records and enumerations.
#include <gtest/gtest.h>

#include "field_rows/library_copy.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/dock/mod.hpp"
#include "torvu-ui/dock/tile.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/file_browser/dialog.hpp"
#include "torvu-ui/file_browser/field.hpp"
#include "torvu-ui/file_browser/filter.hpp"
#include "torvu-ui/file_browser/menu.hpp"
#include "torvu-ui/file_browser/mod.hpp"
#include "torvu-ui/file_browser/selector.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/messagebox.hpp"
#include "torvu-ui/navigation.hpp"
#include "torvu-ui/path_editor.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/search_bar.hpp"
#include "torvu-ui/selector.hpp"
#include "torvu-ui/tab_control.hpp"
#include "torvu-ui/toggle_button.hpp"
#include "torvu-ui/tree.hpp"
#include "torvu-ui/uuid_editor.hpp"
#include "torvu-ui/window.hpp"

namespace torvu::ui_composite_field_rows_test {
namespace {
using namespace field_rows;
using ui::Window;

// Stands in the flags of a field row: second after a bare name, third after a name and type text.
// It tells the check that the field is inheritable, so that a refused set is expected to leave it
// marked.
constexpr u8 I = kInheritable;

// Rows of this file pin names, order, kinds and type texts; descriptors belong to the widgets'
// own tests.
std::vector<TypeRow> unpinned(std::vector<TypeRow> rows) {
  // Edits the rows in place through a reference, as the changed vector itself is what gets
  // returned.
  for (TypeRow& row : rows) {
    row.pin_display_names = false;
    row.pin_limits = false;
  }
  // The parameter is moved out on return, which matters little for one row but avoids copying
  // these long tables with their nested lists.
  return rows;
}

// Builds field rows that carry a name and nothing else, for records whose fields need neither a
// type text nor a flag. The order of the names becomes the order of the rows. The views are stored
// as they are, so the names must outlive the rows; the callers pass string literals.
std::vector<FieldRow> plain(std::initializer_list<std::string_view> names) {
  std::vector<FieldRow> out;
  for (std::string_view name : names) out.push_back({name});
  return out;
}

// A control built around another one answers the inner one as a single field and does not pass on
// its names. A message box has "window" but refuses "widget" and "title", and a context menu has
// "popup" but refuses "widget" and "placement".
TEST(UiCompositeFieldRows, WindowsPopupsAndMenus) {
  // Grip and ItemsContainer are plain records made with make; the controls in this table are
  // copied through the library. A menu calls its container "items" while a menu item calls it
  // "items_container", which is why "items" is a foreign name for the menu item.
  check_rows(unpinned({
      {"Window",
       &library_copy<Window>,
       {typed("widget", type_name_v<Widget>), {"tab_label"}, {"mouse_click_pos"}, {"initial_position"},
        {"initial_size"}, {"is_dragging"}, {"size_state"}, {"can_minimize"}, {"can_maximize"}, {"can_close"},
        {"can_resize"}, {"header"}, {"minimize_button"}, {"maximize_button"}, {"close_button"}, {"drag_delta"},
        {"content"}, {"grips"}, {"title"}, {"title_grid"}, {"safe_border_size"}, {"prev_bounds"},
        {"close_by_esc"}, {"remove_on_close"}},
       {},
       {"name", "grip", "Grips"}},
      {"Grip", &make<Grip>, plain({"kind", "bounds", "is_dragging", "cursor"}), {}, {"widget"}},
      {"MessageBox",
       &library_copy<MessageBox>,
       {typed("window", type_name_v<Window>), {"buttons", I}, {"ok_yes", I}, {"no", I}, {"cancel", I},
        {"text", I}},
       {},
       {"widget", "title"}},
      {"NavigationLayer", &library_copy<NavigationLayer>, {typed("widget", type_name_v<Widget>), {"bring_into_view", I}}},
      {"Popup",
       &library_copy<Popup>,
       {typed("widget", type_name_v<Widget>), {"placement", I}, {"stays_open", I}, {"is_open", I},
        {"content", I}, {"body", I}, {"smart_placement", I}, typed("owner", type_name_v<Handle<UiNode>>),
        {"restrict_picking", I}},
       {},
       {"name"}},
      {"ContextMenu", &library_copy<ContextMenu>, {typed("popup", type_name_v<Popup>), {"parent_menu_item"}}, {},
       {"widget", "placement"}},
      {"Menu", &library_copy<Menu>,
       {typed("widget", type_name_v<Widget>), {"active"}, typed("items", type_name_v<ItemsContainer>),
        {"restrict_picking", I}}},
      {"MenuItem",
       &library_copy<MenuItem>,
       {typed("widget", type_name_v<Widget>), typed("items_container", type_name_v<ItemsContainer>),
        {"items_panel", I}, {"panel", I}, {"placement", I}, {"clickable_when_not_empty", I}, {"decorator", I},
        {"is_selected", I}, {"arrow", I}, {"content", I}},
       {},
       {"items"}},
      {"ItemsContainer", &make<ItemsContainer>,
       {typed("items", type_name_v<std::vector<Handle<MenuItem>>>, I), {"navigation_direction"}}, {}, {"widget"}},
  }));
}

// Builds one row for each case of an enumeration and gives the rows of that type a shared list of
// names to refuse. The rows of the different types are gathered in one vector and checked together
// at the end.
TEST(UiCompositeFieldRows, EnumerationsAnswerTheirHeldCase) {
  using P = Placement;
  // An unnamed value is addressed by its position after the at sign, a named one by its name. Six
  // placements hold one unnamed value and Position holds two named ones, so seven cases give eight
  // names.
  const std::vector<std::string_view> placements{"LeftTop@0",     "RightTop@0", "Center@0",
                                                 "LeftBottom@0",  "RightBottom@0", "Cursor@0",
                                                 "Position@position", "Position@target"};
  std::vector<TypeRow> rows{
      {"Placement", &made<[] { return Placement(P::LeftTop{}); }>, {{"LeftTop@0"}}},
      {"Placement", &made<[] { return Placement(P::RightTop{}); }>, {{"RightTop@0"}}},
      {"Placement", &made<[] { return Placement(P::Center{}); }>, {{"Center@0"}}},
      {"Placement", &made<[] { return Placement(P::LeftBottom{}); }>, {{"LeftBottom@0"}}},
      {"Placement", &made<[] { return Placement(P::RightBottom{}); }>, {{"RightBottom@0"}}},
      {"Placement", &made<[] { return Placement(P::Cursor{}); }>, {{"Cursor@0"}}},
      {"Placement", &made<[] { return Placement(P::Position{}); }>, {{"Position@position"}, {"Position@target"}}},
  };
  // Must run before rows of other types are appended, since it writes the placement names into
  // whatever the vector holds at this point. A row's own names are in the list as well as those of
  // the other cases.
  for (TypeRow& row : rows) row.foreign = placements;
  // The text case has four named values, the other two have one unnamed value each. A centred text
  // therefore answers "TextCentered@0" but not "Text@text", although both hold text.
  const std::vector<std::string_view> contents{"Text@text", "Text@shortcut", "Text@icon", "Text@arrow",
                                               "TextCentered@0", "Node@0"};
  // The temporary vector lives until the loop ends. Each row is taken by value so that its foreign
  // names can be filled in before it is added to the main list.
  for (TypeRow row : std::vector<TypeRow>{
           {"MenuItemContent", &made<[] { return MenuItemContent(MenuItemContentText{}); }>,
            {{"Text@text"}, {"Text@shortcut"}, {"Text@icon"}, {"Text@arrow"}}},
           {"MenuItemContent", &made<[] { return MenuItemContent(MenuItemContentTextCentered{}); }>,
            {{"TextCentered@0"}}},
           {"MenuItemContent", &made<[] { return MenuItemContent(MenuItemContentNode{}); }>, {{"Node@0"}}},
       }) {
    row.foreign = contents;
    rows.push_back(row);
  }
  // Seven names for five cases: Empty holds nothing and adds none, Window adds one, and the other
  // three add two each.
  const std::vector<std::string_view> tiles{"Window@0",           "MultiWindow@index",  "MultiWindow@windows",
                                            "VerticalTiles@splitter", "VerticalTiles@tiles",
                                            "HorizontalTiles@splitter", "HorizontalTiles@tiles"};
  // The empty tile has no expected fields, so it has to refuse all seven names. The index is
  // stated as u32 and both splitters as f32, which ties the rows to those exact types.
  for (TypeRow row : std::vector<TypeRow>{
           {"TileContent", &made<[] { return TileContent(TileContent::Empty{}); }>, {}},
           {"TileContent", &made<[] { return TileContent(TileContent::Window{}); }>, {{"Window@0"}}},
           {"TileContent", &made<[] { return TileContent(TileContent::MultiWindow{}); }>,
            {typed("MultiWindow@index", "u32"), {"MultiWindow@windows"}}},
           {"TileContent", &made<[] { return TileContent(TileContent::VerticalTiles{}); }>,
            {typed("VerticalTiles@splitter", "f32"), {"VerticalTiles@tiles"}}},
           {"TileContent", &made<[] { return TileContent(TileContent::HorizontalTiles{}); }>,
            {typed("HorizontalTiles@splitter", "f32"), {"HorizontalTiles@tiles"}}},
       }) {
    // Vertical and horizontal tiles have the same field names after the at sign, so only the case
    // in front tells them apart. With the shared list, a vertical tile that answered
    // "HorizontalTiles@splitter" would fail.
    row.foreign = tiles;
    rows.push_back(row);
  }
  // Open carries no value, so it has an empty field list and must refuse the file name that
  // belongs to Save.
  rows.push_back({"FileSelectorMode", &made<[] { return FileSelectorMode(FileSelectorMode::Open{}); }>, {}, {},
                  {"Save@default_file_name"}});
  // The foreign name here is the bare case name: a case without a value cannot be reached as if it
  // were a field.
  rows.push_back({"FileSelectorMode", &made<[] { return FileSelectorMode(FileSelectorMode::Save{}); }>,
                  {{"Save@default_file_name"}}, {}, {"Open"}});
  // A binding not set refuses "Some@0" as an unknown name.
  rows.push_back({"KeyBinding", &made<[] { return KeyBinding(KeyBinding::NotSet{}); }>, {}, {}, {"Some@0", "Some"}});
  // A set binding holds its key as an unnamed value, so it answers "Some@0"; the name of the unset
  // case is refused.
  rows.push_back({"KeyBinding", &made<[] { return KeyBinding::of(KeyCode::KeyA); }>, {{"Some@0"}}, {}, {"NotSet"}});
  // An unset hot key refuses both named values of the set case.
  rows.push_back({"HotKey", &made<[] { return HotKey(HotKey::NotSet{}); }>, {}, {}, {"Some@code", "Some@modifiers"}});
  // A hot key names its two values, unlike a key binding. The same case name therefore leads to
  // "Some@code" and "Some@modifiers" here, and "Some@0", which a set binding answers, is refused.
  rows.push_back({"HotKey", &made<[] { return HotKey(HotKey::Some{}); }>,
                  {{"Some@code"}, typed("Some@modifiers", type_name_v<KeyboardModifiers>)}, {}, {"Some@0"}});
  // The list is moved because it is not used again. The settings apply to the rows of all the
  // enumerations at once.
  check_rows(unpinned(std::move(rows)));
}

TEST(UiCompositeFieldRows, ListsTreesAndSmallControls) {
  // Typed handles state which control they point to, so a drop-down whose "list_view" became a
  // handle to a bare node would no longer match. The rows of KeyBindingEditor and HotKeyEditor
  // differ only in the type of "value", so that type text is what tells the two layouts apart.
  check_rows(unpinned({
      {"ListView",
       &library_copy<ListView>,
       {typed("widget", type_name_v<Widget>), {"selection"}, {"item_containers", I}, {"panel", I}, {"items", I},
        {"scroll_viewer", I}}},
      {"DropdownList",
       &library_copy<DropdownList>,
       {typed("widget", type_name_v<Widget>), typed("popup", type_name_v<Handle<Popup>>, I), {"items", I},
        typed("list_view", type_name_v<Handle<ListView>>, I), typed("current", type_name_v<Handle<UiNode>>, I),
        {"selection", I}, {"close_on_selection", I}, typed("main_grid", type_name_v<Handle<Grid>>, I)}},
      {"Selector",
       &library_copy<Selector>,
       {typed("widget", type_name_v<Widget>), {"items", I}, {"items_panel", I}, {"current", I},
        typed("prev", type_name_v<Handle<Button>>, I), typed("next", type_name_v<Handle<Button>>, I)}},
      // No field of a tree is inheritable: a refused "is_expanded" marks nothing.
      {"Tree",
       &library_copy<Tree>,
       {typed("widget", type_name_v<Widget>), {"expander"}, {"content"}, {"panel"}, typed("is_expanded", "bool"),
        {"background"}, {"items"}, {"is_selected"}, {"always_show_expander"}}},
      {"TreeRoot", &library_copy<TreeRoot>, {typed("widget", type_name_v<Widget>), {"panel"}, {"items"}, {"selected"}}},
      // An expander's "is_expanded" is inheritable: a refusal leaves it marked.
      {"Expander",
       &library_copy<Expander>,
       {typed("widget", type_name_v<Widget>), {"content", I}, typed("expander", type_name_v<Handle<CheckBox>>, I),
        typed("is_expanded", "bool", I)}},
      {"SearchBar", &library_copy<SearchBar>,
       {typed("widget", type_name_v<Widget>), typed("text_box", type_name_v<Handle<TextBox>>, I), typed("clear", type_name_v<Handle<Button>>, I)}},
      {"ToggleButton", &library_copy<ToggleButton>,
       {typed("widget", type_name_v<Widget>), {"decorator"}, {"is_toggled"}, {"content"}}},
      {"UuidEditor", &library_copy<UuidEditor>,
       {typed("widget", type_name_v<Widget>), {"value"}, typed("text", type_name_v<Handle<Text>>), typed("generate", type_name_v<Handle<Button>>)}},
      {"KeyBindingEditor", &library_copy<KeyBindingEditor>,
       {typed("widget", type_name_v<Widget>), typed("text", type_name_v<Handle<Text>>, I), typed("value", type_name_v<KeyBinding>, I),
        {"editing", I}}},
      {"HotKeyEditor", &library_copy<HotKeyEditor>,
       {typed("widget", type_name_v<Widget>), typed("text", type_name_v<Handle<Text>>, I), typed("value", type_name_v<HotKey>, I),
        {"editing", I}}},
  }));
}

// Covers controls that nest more than one level deep. An item context menu holds "base_menu", a
// ContextMenu that in turn holds a popup with its own widget, and it must refuse both "popup" and
// "widget" as names of its own.
TEST(UiCompositeFieldRows, FileBrowserAndDocking) {
  // Message boxes and the drop anchor are stated as cells around handles, because the wrapper is
  // part of the reported type. A file selector and a folder name dialog start with "window" and
  // refuse "widget". Tab is a record without a widget field, and in TabControl only
  // "active_tab_brush" is inheritable.
  check_rows(unpinned({
      {"FileBrowser",
       &library_copy<FileBrowser>,
       {typed("widget", type_name_v<Widget>), {"tree_root"}, {"home_dir"}, {"desktop_dir"}, {"path_text"},
        {"scroll_viewer"}, {"no_items_message"}, {"path"}, {"root"}, typed("filter", type_name_v<PathFilter>)}},
      {"PathFilter", &make<PathFilter>, {typed("folders_only", "bool"), {"types"}}},
      {"FileType", &make<FileType>, plain({"description", "extension"})},
      {"FileSelector",
       &library_copy<FileSelector>,
       {typed("window", type_name_v<Window>), {"browser"}, {"ok"}, {"cancel"}, {"selected_folder"}, {"mode"},
        {"file_name"}, {"file_name_value"}, {"filter"}, {"file_type_selector"}, {"selected_file_type"},
        typed("overwrite_message_box", type_name_v<Cell<Handle<MessageBox>>>)},
       {},
       {"widget", "title"}},
      {"FileSelectorField", &library_copy<FileSelectorField>,
       {typed("widget", type_name_v<Widget>), {"path"}, {"path_field"}, {"select"}, {"file_selector"}}},
      {"PathEditor",
       &library_copy<PathEditor>,
       // Every field after the widget is inheritable, the filter too.
       {typed("widget", type_name_v<Widget>), typed("text_field", type_name_v<Handle<TextBox>>, I), typed("select", type_name_v<Handle<Button>>, I),
        typed("selector", type_name_v<Handle<FileSelector>>, I), {"path", I},
        typed("file_types", type_name_v<PathFilter>, I)}},
      {"ItemContextMenu",
       &library_copy<ItemContextMenu>,
       {typed("base_menu", type_name_v<ContextMenu>), {"delete"}, {"make_folder"},
        typed("delete_message_box", type_name_v<Cell<Handle<MessageBox>>>),
        {"folder_name_dialog"}},
       {},
       {"popup", "widget"}},
      {"FolderNameDialog",
       &library_copy<FolderNameDialog>,
       {typed("window", type_name_v<Window>), {"folder_name_tb"}, {"folder_name"}, {"ok"}, {"cancel"}},
       {},
       {"widget"}},
      {"DockingManager", &library_copy<DockingManager>, {typed("widget", type_name_v<Widget>), {"floating_windows"}}},
      {"Tile",
       &library_copy<Tile>,
       {typed("widget", type_name_v<Widget>), {"left_anchor"}, {"right_anchor"}, {"top_anchor"}, {"bottom_anchor"},
        {"center_anchor"}, {"tabs"}, typed("content", type_name_v<TileContent>), {"splitter"},
        {"dragging_splitter"}, typed("drop_anchor", type_name_v<Cell<Handle<Border>>>)}},
      {"TabControl",
       &make<TabControl>,
       {typed("widget", type_name_v<Widget>), {"is_tab_drag_allowed"}, {"tabs"}, {"active_tab"},
        {"content_container"}, {"headers_container"}, {"active_tab_brush", I}}},
      {"Tab", &make<Tab>,
       plain({"uuid", "header_button", "content", "close_button", "header_container", "decorator", "header_content"}),
       {}, {"widget"}},
  }));
}

}  // namespace
}  // namespace torvu::ui_composite_field_rows_test
