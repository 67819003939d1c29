#include "torvu-ui/dropdown_list.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/popup.hpp"

namespace torvu {
namespace {

// The text of the first Text widget in the subtree, depth first; "" when there is none.
std::string first_text_in(const UserInterface& ui, Handle<UiNode> h) {
  const UiNode* n = ui.try_get(h);
  if (n == nullptr) return "";
  if (const Text* t = ui.try_get_of<Text>(h)) return t->formatted_text.text_string();
  for (const Handle<UiNode> child : n->children()) {
    if (std::string found = first_text_in(ui, child); !found.empty()) return found;
  }
  return "";
}

struct DropdownFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  std::vector<Handle<UiNode>> items;
  Handle<UiNode> list;

  explicit DropdownFixture(std::optional<usize> selected, bool close_on_selection = false,
                           std::vector<std::string_view> texts = {"A", "B"}) {
    const BuildContext ctx(ui);
    for (const std::string_view t : texts) items.push_back(make_dropdown_list_option(ctx, t));
    DropdownListBuilder builder(WidgetBuilder().with_width(120.0f).with_height(20.0f));
    std::move(builder).with_items(items).with_close_on_selection(close_on_selection);
    if (selected) std::move(builder).with_selected(*selected);
    list = std::move(builder).build(ctx);
    ui_test::link(ui, list, ui.root_canvas);
    settle();
  }
  void settle() {
    ui_test::drain(ui);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  const DropdownList& get() const { return *ui.try_get_of<DropdownList>(list); }
  const Popup& popup() const { return *ui.try_get_of<Popup>(get().popup.get()); }
  const ListView& view() const { return *ui.try_get_of<ListView>(get().list_view.get()); }
  // What the field shows, "" for nothing.
  std::string shown() const { return get().current.get().is_none() ? "" : first_text_in(ui, get().current.get()); }
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (const std::string& line : controls_test::drain_of<DropdownListMessage>(ui)) {
      if (line.starts_with("From ")) out.push_back(line.substr(5));
    }
    return out;
  }
  void select(std::optional<usize> index) { ui.send(list, DropdownListMessage(DropdownListMessage::Selection{index})); }
  // The list view's report of a user's choice.
  void choose(std::vector<usize> indices) {
    ui.post(get().list_view.get(), ListViewMessage(ListViewMessage::Selection{std::move(indices)}));
  }
};

TEST(DropdownList, SelectionRequestsUpdateTheFieldAndTheListOnce) {
  struct Case {
    const char* name;
    std::optional<usize> built;
    std::vector<std::optional<usize>> requests;
    std::vector<std::string> reports;
    std::optional<usize> selection;
    const char* shown;
    std::vector<usize> list_selection;
  };
  const Case cases[] = {
      {"built with B", 1, {}, {}, 1, "B", {}},  // the build gives the list no selection
      {"built past the end", 5, {}, {}, 5, "", {}},
      {"twice", std::nullopt, {1, 1}, {"Selection(Some(1))"}, 1, "B", {1}},
      {"none when none", std::nullopt, {std::nullopt}, {}, std::nullopt, "", {}},
      {"none when some", 0, {std::nullopt}, {"Selection(None)"}, std::nullopt, "", {}},
      {"another", 0, {1}, {"Selection(Some(1))"}, 1, "B", {1}},
      // The list's answer to the first request comes after the second one: the field keeps the
      // second, and nothing reports a choice of the first again.
      {"two before the list answers", std::nullopt, {0, 2}, {"Selection(Some(0))", "Selection(Some(2))"}, 2, "C",
       {2}},
  };
  for (const Case& c : cases) {
    DropdownFixture f(c.built, false, {"A", "B", "C"});
    for (const std::optional<usize> r : c.requests) f.select(r);
    EXPECT_EQ(f.reports(), c.reports) << c.name;
    f.settle();
    EXPECT_EQ(f.get().selection.get(), c.selection) << c.name;
    EXPECT_EQ(f.shown(), c.shown) << c.name;
    EXPECT_EQ(f.view().selection, c.list_selection) << c.name;
  }
  // The shown copy is a fresh widget under the field's grid, without the list's margin.
  DropdownFixture f(1);
  const Handle<UiNode> copy = f.get().current.get();
  EXPECT_NE(copy, f.items[1]);
  EXPECT_EQ(f.ui.node(copy).parent(), f.get().main_grid.get());
  f.select(0);
  f.settle();
  EXPECT_EQ(f.ui.try_get(copy), nullptr);
  EXPECT_EQ(f.ui.node(f.get().current.get()).widget().margin.get(), Thickness::zero());
  const auto grid_children = f.ui.node(f.get().main_grid.get()).children();
  ASSERT_EQ(grid_children.size(), 2u);
  const Handle<UiNode> arrow = grid_children[0] == f.get().current.get() ? grid_children[1] : grid_children[0];
  EXPECT_EQ(f.ui.node(arrow).widget().column.get(), 1u);
  EXPECT_EQ(f.ui.node(arrow).widget().margin.get(), (Thickness{2.0f, 0.0f, 2.0f, 0.0f}));
}

TEST(DropdownList, ItemRequestsRefreshTheFieldOnlyForWholeLists) {
  DropdownFixture f(1);
  const BuildContext ctx(f.ui);
  f.ui.send(f.list, DropdownListMessage(DropdownListMessage::Items{{make_dropdown_list_option(ctx, "C")}}));
  f.settle();
  EXPECT_EQ(f.get().selection.get(), std::optional<usize>(1));
  EXPECT_EQ(f.shown(), "");
  EXPECT_EQ(f.view().items.get().size(), 1u);

  f.ui.send(f.list, DropdownListMessage(DropdownListMessage::AddItem{make_dropdown_list_option(ctx, "D")}));
  f.settle();
  EXPECT_EQ(f.get().items.get().size(), 2u);
  EXPECT_EQ(f.view().items.get().size(), 2u);
  EXPECT_EQ(f.shown(), "");  // not refreshed by an added item

  const std::vector<Handle<UiNode>> two = {make_dropdown_list_option(ctx, "E"), make_dropdown_list_option(ctx, "F")};
  f.ui.send(f.list, DropdownListMessage(DropdownListMessage::Items{two}));
  EXPECT_EQ(f.reports(), std::vector<std::string>{});
  f.settle();
  EXPECT_EQ(f.shown(), "F");
}

TEST(DropdownList, KeysClicksAndTheListOpenAndCloseThePopup) {
  enum class Act { ArrowDown, ArrowUp, OtherKey, PressField, Choose0, Choose1, CloseRequest };
  struct Case {
    const char* name;
    bool close_on_selection;
    std::vector<Act> acts;
    bool open;
    std::vector<std::string> reports;
  };
  using enum Act;
  const Case cases[] = {
      {"arrow down", false, {ArrowDown}, true, {"Open"}},
      {"arrow up", false, {ArrowDown, ArrowUp}, false, {"Open", "Close"}},
      {"other keys", false, {OtherKey}, false, {}},
      {"press on the field", false, {PressField}, true, {"Open"}},
      {"a choice keeps it open", false, {ArrowDown, Choose0}, true, {"Open", "Selection(Some(0))"}},
      {"a choice closes it", true, {ArrowDown, Choose0}, false, {"Open", "Selection(Some(0))", "Close"}},
      {"the same choice does nothing", true, {ArrowDown, Choose1}, true, {"Open"}},
      {"a close request", false, {PressField, CloseRequest}, false, {"Open", "Close"}},
  };
  for (const Case& c : cases) {
    DropdownFixture f(1, c.close_on_selection);
    std::vector<std::string> reports;
    for (const Act act : c.acts) {
      const auto key = [&](KeyCode k) { f.ui.post(f.list, WidgetMessage(WidgetMessage::KeyDown{k})); };
      switch (act) {
        case ArrowDown: key(KeyCode::ArrowDown); break;
        case ArrowUp: key(KeyCode::ArrowUp); break;
        case OtherKey: key(KeyCode::KeyQ); break;
        case PressField:
          f.ui.post(f.get().main_grid.get(), WidgetMessage(WidgetMessage::MouseDown{{}, MouseButton::Kind::Left}));
          break;
        case Choose0: f.choose({0}); break;
        case Choose1: f.choose({1}); break;
        case CloseRequest: f.ui.send(f.get().popup.get(), PopupMessage(PopupMessage::Close{})); break;
      }
      for (std::string& r : f.reports()) reports.push_back(std::move(r));
    }
    EXPECT_EQ(reports, c.reports) << c.name;
    EXPECT_EQ(f.popup().is_open.get(), c.open) << c.name;
    if (!c.reports.empty() && c.reports.back() == "Close") {
      EXPECT_EQ(f.ui.keyboard_focus_node, f.list) << c.name;
    }
  }
  // Every key that reaches it unhandled is taken; the popup is at least as wide as the field.
  DropdownFixture f(std::nullopt);
  UiMessage key = UiMessage::from_widget(f.list, WidgetMessage(WidgetMessage::KeyDown{KeyCode::KeyQ}));
  f.ui.node_mut(f.list)->handle_routed_message(f.ui, key);
  EXPECT_TRUE(key.handled());
  f.ui.send(f.list, DropdownListMessage(DropdownListMessage::Open{}));
  f.settle();
  EXPECT_EQ(f.ui.node(f.get().popup.get()).widget().min_size.get(), glm::vec2(120.0f, 0.0f));
}

TEST(DropdownList, RemovalTakesThePopupAndSavedListsReadBack) {
  DropdownFixture f(1, true);
  DropdownList source = f.get();
  const std::string saved = editors_test::saved_ascii(source, "List");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "Popup", "Items", "ListView", "Current", "Selection",
                                                  "CloseOnSelection", "MainGrid"}))
      << saved;
  Visitor writer;
  ASSERT_TRUE(source.visit("List", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  DropdownList read;
  ASSERT_TRUE(read.visit("List", reader).has_value());
  EXPECT_EQ(read.items.get(), f.items);
  EXPECT_EQ(read.selection.get(), std::optional<usize>(1));
  EXPECT_TRUE(read.close_on_selection.get());
  EXPECT_EQ(read.current.get(), source.current.get());
  EXPECT_EQ(read.main_grid.get(), source.main_grid.get());

  const Handle<UiNode> popup = f.get().popup.get();
  f.ui.send(f.list, WidgetMessage(WidgetMessage::Remove{}));
  f.settle();
  EXPECT_EQ(f.ui.try_get(popup), nullptr);
  EXPECT_EQ(f.ui.try_get(f.items[0]), nullptr);
}

}  // namespace
}  // namespace torvu
