#include "torvu-ui/list_view.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"

namespace torvu {
namespace {

struct ListFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  std::vector<Handle<UiNode>> items;
  Handle<UiNode> view;

  ListFixture() {
    for (int i = 0; i < 3; ++i) items.push_back(controls_test::sized(ui, {30.0f, 10.0f}));
    view = ListViewBuilder(WidgetBuilder()).with_items(items).build(BuildContext(ui));
    ui_test::drain(ui);
  }
  const ListView& get() const { return *ui.try_get_of<ListView>(view); }
};

TEST(ListView, PressesSelectTheirItemAndListRequestsRewrapItems) {
  ListFixture f;
  ASSERT_EQ(f.get().item_containers.size(), 3u);
  EXPECT_EQ(f.ui.node(f.items[1]).parent(), f.get().item_containers[1]);
  EXPECT_EQ(f.ui.node(f.get().item_containers[1]).parent(), f.get().panel);
  const auto press = [&](Handle<UiNode> h, MouseButton::Kind b = MouseButton::Kind::Left) {
    f.ui.post(h, WidgetMessage(WidgetMessage::MouseDown{{}, b}));
    return controls_test::drain_of<ListViewMessage>(f.ui);
  };
  EXPECT_EQ(press(f.items[1]), (std::vector<std::string>{"To Selection([1])", "From Selection([1])"}));
  EXPECT_EQ(press(f.items[1]), std::vector<std::string>{"To Selection([1])"});
  EXPECT_EQ(press(f.items[2], MouseButton::Kind::Right), std::vector<std::string>{});
  EXPECT_EQ(f.get().selection, std::vector<usize>{1});

  const Handle<UiNode> old_container = f.get().item_containers[0];
  const Handle<UiNode> fresh = controls_test::sized(f.ui, {30.0f, 10.0f});
  f.ui.send(f.view, ListViewMessage(ListViewMessage::Items{{fresh}}));
  ui_test::drain(f.ui);
  EXPECT_EQ(f.ui.try_get(old_container), nullptr);
  EXPECT_EQ(f.ui.try_get(f.items[0]), nullptr);
  EXPECT_EQ(f.get().items, std::vector<Handle<UiNode>>{fresh});
  const Handle<UiNode> added = controls_test::sized(f.ui, {30.0f, 10.0f});
  f.ui.send(f.view, ListViewMessage(ListViewMessage::AddItem{added}));
  f.ui.send(f.view, ListViewMessage(ListViewMessage::RemoveItem{fresh}));
  ui_test::drain(f.ui);
  EXPECT_EQ(f.get().items, std::vector<Handle<UiNode>>{added});
  EXPECT_EQ(f.ui.node(f.ui.node(added).parent()).parent(), f.get().panel);

  ListView source = f.get();
  Visitor writer;
  ASSERT_TRUE(source.visit("List", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  ListView read;
  ASSERT_TRUE(read.visit("List", reader).has_value());
  EXPECT_EQ(read.items, source.items);
  EXPECT_EQ(read.item_containers, source.item_containers);
  EXPECT_EQ(read.selection, source.selection);
}

}  // namespace
}  // namespace torvu
