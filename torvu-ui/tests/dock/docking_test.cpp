// Windows docked by dragging them onto a tile's anchors and undocked by dragging, closing and
// maximising them, through the interface's input path.
#include <gtest/gtest.h>

#include "dock/dock_test_support.hpp"
#include "torvu-ui/dock/mod.hpp"

namespace torvu {
namespace {

using dock_test::DockUi;

using AnchorField = Handle<UiNode> Tile::*;

// Presses on the window's header, moves it once so the tiles show their anchors, then onto the
// centre of `anchor` of `tile` (or `to` when no tile is given), and releases.
void drag_onto(DockUi& d, Handle<UiNode> window, Handle<UiNode> tile, AnchorField anchor, glm::vec2 to = {}) {
  const Rect<f32> header = d.ui.node(d.win(window).header).widget().screen_bounds();
  const glm::vec2 from = header.position + glm::vec2(40.0f, header.h() * 0.5f);
  d.move_to(from);
  d.press();
  d.move_to(from + glm::vec2(30.0f, 30.0f));
  const glm::vec2 target = tile.is_some() ? d.centre_of(d.get(tile).*anchor) : to;
  d.move_to(target + glm::vec2(1.0f, 0.0f));
  d.move_to(target);
  d.release();
}

std::string anchors_shown(const DockUi& d, Handle<UiNode> tile) {
  std::string s;
  const Tile& t = d.get(tile);
  for (const Handle<UiNode> a :
       {t.left_anchor, t.right_anchor, t.top_anchor, t.bottom_anchor, t.center_anchor})
    s += d.ui.node(a).widget().visibility.get() ? '1' : '0';
  return s;
}

TEST(Docking, AFloatingWindowDroppedOnAnAnchorDocks) {
  struct Case {
    const char* name;
    bool empty_tile;
    AnchorField anchor;
    const char* tree;
    const char* floating;
  };
  const Case cases[] = {
      {"top", false, &Tile::top_anchor, "VerticalTiles(0.5)[Window(W) | Window(V)]", "[]"},
      {"bottom", false, &Tile::bottom_anchor, "VerticalTiles(0.5)[Window(V) | Window(W)]", "[]"},
      {"left", false, &Tile::left_anchor, "HorizontalTiles(0.5)[Window(W) | Window(V)]", "[]"},
      {"centre", false, &Tile::center_anchor, "MultiWindow[W, V]@0", "[]"},
      {"left of an empty tile", true, &Tile::left_anchor, "Empty", "[W]"},
      {"centre of an empty tile", true, &Tile::center_anchor, "Window(W)", "[]"},
  };
  for (const Case& c : cases) {
    DockUi d;
    const Handle<UiNode> v = d.window("V");
    const Handle<UiNode> w = d.window("W", {900.0f, 100.0f});
    d.manager(c.empty_tile ? TileContent() : TileContent(TileContent::Window{v}));
    d.ui.send(d.docking, DockingManagerMessage(DockingManagerMessage::AddFloatingWindow{w}));
    d.settle();
    drag_onto(d, w, d.root(), c.anchor);
    EXPECT_EQ(d.tree(d.root()), c.tree) << c.name;
    EXPECT_EQ(d.floating(), c.floating) << c.name;
    EXPECT_EQ(anchors_shown(d, d.root()), "00000") << c.name;
  }
}

TEST(Docking, ReleasedOverNoAnchorAWindowStaysFloating) {
  DockUi d;
  const Handle<UiNode> v = d.window("V");
  const Handle<UiNode> w = d.window("W", {900.0f, 100.0f});
  d.manager(TileContent::Window{v});
  d.ui.send(d.docking, DockingManagerMessage(DockingManagerMessage::AddFloatingWindow{w}));
  d.settle();
  d.drag_header(w, {-300.0f, 50.0f}, 4, false);
  // While it moves, the tile offers its anchors.
  EXPECT_EQ(anchors_shown(d, d.root()), "11111");
  d.release();
  EXPECT_EQ(anchors_shown(d, d.root()), "00000");
  EXPECT_EQ(d.tree(d.root()), "Window(V)");
  EXPECT_EQ(d.floating(), "[W]");
  // A window the manager does not list is never offered the anchors.
  const Handle<UiNode> x = d.window("X", {900.0f, 400.0f});
  d.settle();
  drag_onto(d, x, d.root(), &Tile::center_anchor);
  EXPECT_EQ(d.tree(d.root()), "Window(V)");
}

TEST(Docking, ADockedWindowDraggedMoreThan20UnitsUndocksOnceAtTheTilesSize) {
  DockUi d;
  const Handle<UiNode> v = d.window("V");
  d.manager(TileContent::Window{v});
  d.drag_header(v, {12.0f, 16.0f});
  EXPECT_EQ(d.tree(d.root()), "Window(V)");
  EXPECT_EQ(d.floating(), "[]");
  d.drag_header(v, {0.0f, 21.0f}, 3);
  EXPECT_EQ(d.tree(d.root()), "Empty");
  EXPECT_EQ(d.ui.node(v).widget().parent, d.ui.root_canvas);
  // Listed once, though the drag's request and its answer both passed the tile.
  EXPECT_EQ(d.floating(), "[V]");
  EXPECT_EQ(d.ui.node(v).widget().width.get(), 800.0f);
  EXPECT_EQ(d.ui.node(v).widget().height.get(), 600.0f);
  EXPECT_TRUE(d.win(v).can_resize);
  // Docked again, it is floating no more.
  drag_onto(d, v, d.root(), &Tile::center_anchor);
  EXPECT_EQ(d.tree(d.root()), "Window(V)");
  EXPECT_EQ(d.floating(), "[]");
}

TEST(Docking, ClosingAHalfsWindowLeavesTheOtherHalfsContent) {
  DockUi d;
  const Handle<UiNode> w = d.window("W");
  const Handle<UiNode> v = d.window("V");
  const Handle<UiNode> upper = d.tile(TileContent::Window{w});
  const Handle<UiNode> lower = d.tile(TileContent::Window{v});
  d.manager(TileContent::vertical(0.5f, upper, lower));
  d.click_at(d.centre_of(d.win(w).close_button));
  EXPECT_EQ(d.tree(d.root()), "Window(V)");
  EXPECT_EQ(d.ui.try_get(upper), nullptr);
  EXPECT_EQ(d.ui.try_get(lower), nullptr);
  EXPECT_EQ(d.floating(), "[W]");
  EXPECT_FALSE(d.ui.node(w).widget().visibility.get());
  EXPECT_EQ(d.ui.node(v).widget().parent, d.root());
  EXPECT_FALSE(d.ui.node(d.get(d.root()).splitter).widget().visibility.get());
}

TEST(Docking, UndockingATabKeepsTheShownWindowShown) {
  DockUi d;
  const Handle<UiNode> a = d.window("a");
  const Handle<UiNode> b = d.window("b");
  const Handle<UiNode> c = d.window("c");
  d.manager(TileContent::MultiWindow{2, {a, b, c}});
  d.ui.try_get_of_mut<Tile>(d.root())->undock(a, d.ui);
  d.settle();
  EXPECT_EQ(d.tree(d.root()), "MultiWindow[b, c]@1");
  EXPECT_TRUE(d.ui.node(c).widget().visibility.get());
  EXPECT_EQ(d.floating(), "[a]");
  // Maximising a docked window undocks it and maximises it on the screen.
  d.ui.send(c, WindowMessage(WindowMessage::Maximize{true}));
  d.settle();
  EXPECT_EQ(d.tree(d.root()), "Window(b)");
  EXPECT_EQ(d.floating(), "[a, c]");
  EXPECT_EQ(d.win(c).size_state, WindowSizeState::Maximized);
}

TEST(Docking, EndToEndOnA1280x720Interface) {
  DockUi d({1280.0f, 720.0f});
  const Handle<UiNode> v = d.window("V");
  const Handle<UiNode> w = d.window("W", {200.0f, 200.0f}, {300.0f, 200.0f});
  d.manager(TileContent::Window{v}, {1280.0f, 720.0f});
  d.ui.send(d.docking, DockingManagerMessage(DockingManagerMessage::AddFloatingWindow{w}));
  // Over the manager, as a floating window opened after it would be.
  d.ui.send(w, WidgetMessage(WidgetMessage::Topmost{}));
  d.settle();

  drag_onto(d, w, d.root(), &Tile::right_anchor);
  EXPECT_EQ(d.tree(d.root()), "HorizontalTiles(0.5)[Window(V) | Window(W)]");
  EXPECT_EQ(d.floating(), "[]");
  EXPECT_EQ(d.bounds_text(w), "(642, 0, 638, 720)");

  d.drag_header(w, {-100.0f, 50.0f});
  EXPECT_EQ(d.tree(d.root()), "Window(V)");
  EXPECT_EQ(d.floating(), "[W]");
  EXPECT_EQ(d.ui.node(w).widget().parent, d.ui.root_canvas);
  EXPECT_TRUE(d.ui.node(w).widget().visibility.get());

  d.click_at(d.centre_of(d.win(w).close_button));
  EXPECT_FALSE(d.ui.node(w).widget().visibility.get());
  EXPECT_EQ(d.tree(d.root()), "Window(V)");
  EXPECT_EQ(d.floating(), "[W]");
}

}  // namespace
}  // namespace torvu
