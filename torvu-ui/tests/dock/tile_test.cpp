#include "torvu-ui/dock/tile.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "dock/dock_test_support.hpp"
#include "editors_test_support.hpp"
#include "torvu-ui/tab_control.hpp"

namespace torvu {
namespace {

using controls_test::placed;
using controls_test::rect_text;
using dock_test::DockUi;

TEST(Tile, AMultiWindowTileShowsTheWindowAtItsIndexBehindTabs) {
  DockUi d;
  const Handle<UiNode> a = d.window("A");
  const Handle<UiNode> b = d.window("B");
  const Handle<UiNode> c = d.window("C");
  const Handle<UiNode> tile =
      d.tile(TileContent::MultiWindow{1, {a, b, c}}, WidgetBuilder().with_width(400.0f).with_height(300.0f));
  d.settle();
  std::string shown;
  for (const Handle<UiNode> w : {a, b, c}) shown += d.ui.node(w).widget().visibility.get() ? '1' : '0';
  EXPECT_EQ(shown, "010");
  const Tile& t = d.get(tile);
  EXPECT_TRUE(d.ui.node(t.tabs).widget().visibility.get());
  const TabControl& tabs = *d.ui.try_get_of<TabControl>(t.tabs);
  ASSERT_EQ(tabs.tabs.size(), 3u);
  EXPECT_EQ(tabs.active_tab, std::optional<usize>(1));
  EXPECT_EQ(tabs.tabs[1].uuid, d.ui.node(b).widget().id);
  EXPECT_EQ(editors_test::shown_text(d.ui, tabs.tabs[2].header_content), "C");
  for (const Handle<UiNode> w : {a, b, c}) {
    EXPECT_EQ(d.ui.node(w).widget().parent, tile);
    EXPECT_FALSE(d.win(w).can_resize);
  }
  // Each window fills the tile below the tab strip.
  const f32 th = placed(d.ui, t.tabs).h();
  EXPECT_GT(th, 10.0f);
  EXPECT_EQ(rect_text(placed(d.ui, b)), fmt::format("(0, {}, 400, {})", th, 300 - th));
  // A tab click shows its window.
  d.click_at(d.centre_of(tabs.tabs[2].header_button.transmute<UiNode>()));
  EXPECT_EQ(d.tree(tile), "MultiWindow[A, B, C]@2");
  EXPECT_TRUE(d.ui.node(c).widget().visibility.get());
  EXPECT_FALSE(d.ui.node(b).widget().visibility.get());
}

TEST(Tile, SplitTilesAreArrangedAroundTheSplitter) {
  struct Case {
    const char* name;
    bool vertical;
    f32 splitter;
    const char* first;
    const char* bar;
    const char* second;
  };
  const Case cases[] = {
      {"vertical", true, 0.25f, "(0, 0, 300, 47.5)", "(0, 47.5, 300, 5)", "(0, 52.5, 300, 147.5)"},
      {"horizontal", false, 0.5f, "(0, 0, 147.5, 200)", "(147.5, 0, 5, 200)", "(152.5, 0, 147.5, 200)"},
  };
  for (const Case& c : cases) {
    DockUi d;
    const Handle<UiNode> first = d.tile(TileContent());
    const Handle<UiNode> second = d.tile(TileContent());
    const TileContent content = c.vertical ? TileContent::vertical(c.splitter, first, second)
                                           : TileContent::horizontal(c.splitter, first, second);
    const Handle<UiNode> tile = d.tile(content, WidgetBuilder().with_width(300.0f).with_height(200.0f));
    const Tile& t = d.get(tile);
    for (const Handle<UiNode> h : {first, second, t.splitter}) controls_test::no_rounding(d.ui, h);
    d.settle();
    EXPECT_EQ(rect_text(placed(d.ui, first)), c.first) << c.name;
    EXPECT_EQ(rect_text(placed(d.ui, t.splitter)), c.bar) << c.name;
    EXPECT_EQ(rect_text(placed(d.ui, second)), c.second) << c.name;
    EXPECT_TRUE(d.ui.node(t.splitter).widget().visibility.get());
    EXPECT_EQ(d.ui.node(t.splitter).widget().cursor.get(),
              std::optional(c.vertical ? CursorIcon::NResize : CursorIcon::WResize));
  }
}

TEST(Tile, AMinimisedHalfTakesItsHeaderHeightAndLocksTheSplitter) {
  for (const bool vertical : {true, false}) {
    DockUi d;
    const Handle<UiNode> a = d.window("A");
    const Handle<UiNode> b = d.window("B");
    const Handle<UiNode> first = d.tile(TileContent::Window{a});
    const Handle<UiNode> second = d.tile(TileContent::Window{b});
    const TileContent content =
        vertical ? TileContent::vertical(0.5f, first, second) : TileContent::horizontal(0.5f, first, second);
    const Handle<UiNode> tile = d.tile(content, WidgetBuilder().with_width(300.0f).with_height(200.0f));
    d.settle();
    d.ui.send(a, WindowMessage(WindowMessage::Minimize{true}));
    d.settle();
    EXPECT_EQ(d.ui.node(first).widget().desired_size.y, 24.0f);
    EXPECT_EQ(rect_text(placed(d.ui, first)), "(0, 0, 300, 24)") << vertical;
    EXPECT_EQ(rect_text(placed(d.ui, second)), "(0, 24, 300, 176)") << vertical;
    const Tile& t = d.get(tile);
    d.ui.post(t.splitter, WidgetMessage(WidgetMessage::MouseDown{{10.0f, 24.0f}, MouseButton::left()}));
    d.settle();
    EXPECT_FALSE(d.get(tile).dragging_splitter) << vertical;
    // Minimising the other half restores this one.
    d.ui.send(b, WindowMessage(WindowMessage::Minimize{true}));
    d.settle();
    EXPECT_EQ(d.win(a).size_state, WindowSizeState::Normal) << vertical;
    EXPECT_EQ(d.win(b).size_state, WindowSizeState::Minimized) << vertical;
  }
}

TEST(Tile, DraggingTheSplitterStaysWithinTheTile) {
  DockUi d;
  const Handle<UiNode> first = d.tile(TileContent());
  const Handle<UiNode> second = d.tile(TileContent());
  const Handle<UiNode> tile = d.tile(
      TileContent::horizontal(0.5f, first, second),
      WidgetBuilder().with_width(300.0f).with_height(200.0f).with_desired_local_position({50.0f, 50.0f}));
  d.settle();
  d.move_to(d.centre_of(d.get(tile).splitter));
  d.press();
  EXPECT_TRUE(d.get(tile).dragging_splitter);
  struct Step {
    f32 x;
    f32 splitter;
  };
  for (const Step s : {Step{20.0f, 0.0f}, Step{125.0f, 0.25f}, Step{900.0f, 1.0f}}) {
    d.move_to({s.x, 100.0f});
    EXPECT_EQ(*d.get(tile).content.split_fraction(), s.splitter) << s.x;
  }
  d.release();
  EXPECT_FALSE(d.get(tile).dragging_splitter);
  d.move_to({200.0f, 100.0f});
  EXPECT_EQ(*d.get(tile).content.split_fraction(), 1.0f);
}

TEST(Tile, ADragOverATileWithNoHeightLeavesTheSplitterAsItWas) {
  DockUi d;
  const Handle<UiNode> first = d.tile(TileContent());
  const Handle<UiNode> second = d.tile(TileContent());
  const Handle<UiNode> tile = d.tile(
      TileContent::vertical(0.5f, first, second),
      WidgetBuilder().with_width(300.0f).with_height(200.0f).with_desired_local_position({0.0f, 100.0f}));
  d.settle();
  d.move_to(d.centre_of(d.get(tile).splitter));
  d.press();
  ASSERT_TRUE(d.get(tile).dragging_splitter);
  d.ui.send(tile, WidgetMessage(WidgetMessage::Height{0.0f}));
  d.settle();
  // At the tile's top edge: 0 / 0.
  d.move_to({10.0f, 100.0f});
  EXPECT_EQ(*d.get(tile).content.split_fraction(), 0.5f);
  d.move_to({10.0f, 150.0f});
  EXPECT_EQ(*d.get(tile).content.split_fraction(), 0.5f);
  for (const Handle<UiNode> h : {first, second, d.get(tile).splitter}) {
    const Rect<f32> r = placed(d.ui, h);
    EXPECT_TRUE(std::isfinite(r.y()) && std::isfinite(r.h())) << rect_text(r);
  }
}

TEST(Tile, SplittingPutsTheWindowInTheAskedHalf) {
  struct Case {
    SplitDirection direction;
    bool first;
    const char* tree;
  };
  const Case cases[] = {
      {SplitDirection::Horizontal, true, "HorizontalTiles(0.5)[Window(W) | Window(V)]"},
      {SplitDirection::Horizontal, false, "HorizontalTiles(0.5)[Window(V) | Window(W)]"},
      {SplitDirection::Vertical, true, "VerticalTiles(0.5)[Window(W) | Window(V)]"},
  };
  for (const Case& c : cases) {
    DockUi d;
    const Handle<UiNode> v = d.window("V");
    const Handle<UiNode> w = d.window("W");
    const Handle<UiNode> tile =
        d.tile(TileContent::Window{v}, WidgetBuilder().with_width(300.0f).with_height(200.0f));
    d.settle();
    d.ui.send(tile, TileMessage(TileMessage::Split{w, c.direction, c.first}));
    d.settle();
    EXPECT_EQ(d.tree(tile), c.tree);
    const auto& halves = *d.get(tile).content.split_tiles();
    EXPECT_EQ(d.ui.node(halves[0]).widget().parent, tile);
    EXPECT_EQ(d.ui.node(c.first ? w : v).widget().parent, halves[0]);
    EXPECT_TRUE(d.ui.node(d.get(tile).splitter).widget().visibility.get());
  }
  // Nothing to split beside.
  DockUi d;
  const Handle<UiNode> w = d.window("W");
  const Handle<UiNode> tile = d.tile(TileContent());
  d.settle();
  d.ui.send(tile, TileMessage(TileMessage::Split{w, SplitDirection::Vertical, true}));
  d.settle();
  EXPECT_EQ(d.tree(tile), "Empty");
  EXPECT_EQ(d.ui.node(w).widget().parent, d.ui.root_canvas);
}

TEST(Tile, ReplacingTheContentSendsItsRequestsInOrder) {
  DockUi d;
  const Handle<UiNode> a = d.window("A");
  const Handle<UiNode> b = d.window("B");
  const Handle<UiNode> tile = d.tile(TileContent());
  d.settle();
  const Tile& t = d.get(tile);
  const auto named = [&](std::vector<std::string> lines) {
    std::vector<std::string> out;
    for (std::string& line : lines) {
      if (!line.starts_with("To ")) continue;
      for (const auto& [h, n] :
           {std::pair{a, "A"}, {b, "B"}, {tile, "tile"}, {t.tabs, "tabs"}, {t.splitter, "splitter"}}) {
        const std::string key = fmt::format("{}", h);
        for (usize at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
          const bool whole = (at == 0 || !std::isdigit(static_cast<unsigned char>(line[at - 1]))) &&
                             (at + key.size() == line.size() ||
                              !std::isdigit(static_cast<unsigned char>(line[at + key.size()])));
          if (whole) line.replace(at, key.size(), n);
        }
      }
      out.push_back(line.substr(3));
    }
    return out;
  };
  d.ui.send(tile, TileMessage(TileMessage::Content{TileContent::Window{a}}));
  std::vector<std::string> lines = named(d.settle());
  lines.resize(std::min<usize>(lines.size(), 8));
  EXPECT_EQ(lines,
            (std::vector<std::string>{"tile Content(Window(A))", "tabs Visibility(false)",
                                      "splitter Visibility(false)", "A Visibility(true)", "A LinkWith(tile)",
                                      "A CanResize(false)", "A Width(nan)", "A Height(nan)"}));
  // Activating the shown tab again sends no new content.
  d.ui.send(tile, TileMessage(TileMessage::Content{TileContent::MultiWindow{0, {a, b}}}));
  d.settle();
  EXPECT_EQ(d.tree(tile), "MultiWindow[A, B]@0");
  d.get(tile);
  Tile& mutable_tile = *d.ui.try_get_of_mut<Tile>(tile);
  mutable_tile.change_active_tab(d.ui.node(a).widget().id, d.ui);
  for (const std::string& line : named(d.settle())) EXPECT_FALSE(line.starts_with("tile Content")) << line;
  mutable_tile.change_active_tab(d.ui.node(b).widget().id, d.ui);
  d.settle();
  EXPECT_EQ(d.tree(tile), "MultiWindow[A, B]@1");
}

TEST(Tile, ContentOperations) {
  const Handle<UiNode> a(1, 1), b(2, 1), c(3, 1);
  struct Case {
    TileContent content;
    const char* plus;
    const char* minus;
  };
  const Case cases[] = {
      {TileContent(), "Window(3:1)", "Empty"},
      {TileContent::Window{a}, "MultiWindow { index: 0, windows: [3:1, 1:1] }", "Empty"},
      {TileContent::Window{b}, "MultiWindow { index: 0, windows: [3:1, 2:1] }", "Window(2:1)"},
      {TileContent::MultiWindow{2, {a, b, c}}, "MultiWindow { index: 3, windows: [1:1, 2:1, 3:1, 3:1] }",
       "MultiWindow { index: 1, windows: [2:1, 3:1] }"},
      {TileContent::MultiWindow{0, {a, b, c}}, "MultiWindow { index: 3, windows: [1:1, 2:1, 3:1, 3:1] }",
       "MultiWindow { index: 0, windows: [2:1, 3:1] }"},
      {TileContent::MultiWindow{1, {a, b}}, "MultiWindow { index: 2, windows: [1:1, 2:1, 3:1] }",
       "Window(2:1)"},
      {TileContent::MultiWindow{7, {a, b, c, a}},
       "MultiWindow { index: 4, windows: [1:1, 2:1, 3:1, 1:1, 3:1] }",
       "MultiWindow { index: 0, windows: [2:1, 3:1] }"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.content.plus_window(c).debug(), k.plus);
    EXPECT_EQ(minus_window(k.content, a).debug(), k.minus);
    EXPECT_TRUE(k.content.plus_window(c).contains_window(c));
  }
}

TEST(Tile, SavedFormReadsBackAndRefusesUnknownContent) {
  DockUi d;
  const Handle<UiNode> first = d.tile(TileContent());
  const Handle<UiNode> second = d.tile(TileContent());
  const Handle<UiNode> h = d.tile(TileContent::vertical(0.25f, first, second));
  Tile source = d.get(h);
  source.dragging_splitter = true;
  Visitor writer;
  ASSERT_TRUE(source.visit("Tile", writer).has_value());
  const std::string text = writer.save_ascii_to_string();
  EXPECT_TRUE(editors_test::keys_in_order(
      text, {"Tile", "Widget", "LeftAnchor", "RightAnchor", "TopAnchor", "BottomAnchor", "CenterAnchor",
             "Tabs", "Content", "Tiles", "Item0", "ItemData", "Item1", "Splitter", "DropAnchor"}))
      << text;
  EXPECT_NE(text.find("Content[Id<u32:3>Splitter<f32:0.25>]"), std::string::npos) << text;
  EXPECT_NE(text.find("Tile[DraggingSplitter<bool:true>]"), std::string::npos) << text;
  Visitor reader = ui_test::reader_of(writer, true);
  Tile read;
  ASSERT_TRUE(read.visit("Tile", reader).has_value());
  EXPECT_EQ(read.content, source.content);
  EXPECT_EQ(read.tabs, source.tabs);
  EXPECT_EQ(read.center_anchor, source.center_anchor);
  EXPECT_TRUE(read.dragging_splitter);

  // Each content read alone: unknown ids refused, splitters fit to divide with.
  struct Bad {
    u32 id;
    f32 splitter;
    const char* result;
  };
  const Bad bads[] = {
      {7, 0.0f, "Unknown ID for type `TileContent`: `7`"},
      {3, std::numeric_limits<f32>::quiet_NaN(), "VerticalTiles { splitter: 0.5, tiles: [0:0, 0:0] }"},
      {4, 1.5f, "HorizontalTiles { splitter: 1.0, tiles: [0:0, 0:0] }"},
      {4, -2.0f, "HorizontalTiles { splitter: 0.0, tiles: [0:0, 0:0] }"},
  };
  for (const Bad& b : bads) {
    Visitor w;
    {
      auto region = w.enter_region("Content");
      u32 id = b.id;
      f32 s = b.splitter;
      std::array<Handle<UiNode>, 2> tiles;
      ASSERT_TRUE(torvu::visit("Id", id, w).has_value());
      ASSERT_TRUE(torvu::visit("Splitter", s, w).has_value());
      ASSERT_TRUE(torvu::visit("Tiles", tiles, w).has_value());
    }
    Visitor r = ui_test::reader_of(w, false);
    TileContent content;
    const VisitResult result = content.visit("Content", r);
    const std::string got = result ? content.debug() : result.error().to_string();
    EXPECT_TRUE(got.ends_with(b.result)) << got;
  }
}

TEST(Tile, MergingTwoEmptyHalvesLeavesAnEmptyTile) {
  DockUi d;
  const Handle<UiNode> first = d.tile(TileContent());
  const Handle<UiNode> second = d.tile(TileContent());
  const Handle<UiNode> tile = d.tile(TileContent::vertical(0.5f, first, second),
                                     WidgetBuilder().with_width(300.0f).with_height(200.0f));
  const Handle<UiNode> probe = controls_test::sized(d.ui, {4.0f, 4.0f});
  ui_test::link(d.ui, probe, first);
  d.settle();
  d.ui.send(probe, WidgetMessage(WidgetMessage::Unlink{}));
  d.settle();
  EXPECT_EQ(d.tree(tile), "Empty");
  EXPECT_FALSE(d.ui.node(d.get(tile).splitter).widget().visibility.get());
  EXPECT_EQ(d.ui.try_get(first), nullptr);
  EXPECT_EQ(d.ui.try_get(second), nullptr);
  // And stays a working tile: a window docks into it.
  const Handle<UiNode> w = d.window("W");
  d.ui.send(tile, TileMessage(TileMessage::Content{TileContent::Window{w}}));
  d.settle();
  EXPECT_EQ(rect_text(placed(d.ui, w)), "(0, 0, 300, 200)");
}

}  // namespace
}  // namespace torvu
