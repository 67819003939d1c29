#pragma once

// What the docking tests share: named windows, a manager over a root tile on a real interface,
// and the tile tree and floating list as text with windows by name ("VerticalTiles(0.5)[Window(A)
// | Empty]").
#include <string>
#include <vector>

#include <fmt/format.h>

#include "pointer_test_support.hpp"
#include "torvu-ui/dock/mod.hpp"
#include "torvu-ui/dock/tile.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/window.hpp"

namespace torvu::dock_test {

struct DockUi : pointer_test::PointerUi {
  explicit DockUi(glm::vec2 screen = {1280.0f, 720.0f}) : PointerUi(screen) {}

  // A window named and labelled `name`, holding a text, at `at` with `size`.
  Handle<UiNode> window(std::string_view name, glm::vec2 at = {0.0f, 0.0f},
                        glm::vec2 size = {200.0f, 150.0f}) {
    const BuildContext ctx(ui);
    const Handle<UiNode> text = TextBuilder(WidgetBuilder()).with_text(name).build(ctx);
    return WindowBuilder(WidgetBuilder()
                             .with_name(name)
                             .with_width(size.x)
                             .with_height(size.y)
                             .with_desired_local_position(at))
        .with_title(WindowTitle::text(name))
        .with_tab_label(name)
        .with_content(text)
        .build(ctx);
  }
  Handle<UiNode> tile(TileContent content, WidgetBuilder base = WidgetBuilder()) {
    return TileBuilder(std::move(base)).with_content(std::move(content)).build(BuildContext(ui));
  }
  // A manager of `size` at the top left whose root tile holds `content`.
  Handle<UiNode> manager(TileContent content, glm::vec2 size = {800.0f, 600.0f}) {
    root_tile = tile(std::move(content));
    docking =
        DockingManagerBuilder(WidgetBuilder().with_width(size.x).with_height(size.y).with_child(root_tile))
            .build(BuildContext(ui));
    settle();
    return docking;
  }

  const Tile& get(Handle<UiNode> h) const { return *ui.try_get_of<Tile>(h); }
  const torvu::ui::Window& win(Handle<UiNode> h) const { return *ui.try_get_of<torvu::ui::Window>(h); }
  const DockingManager& dm() const { return *ui.try_get_of<DockingManager>(docking); }
  Handle<UiNode> root() const { return ui.node(docking).widget().children.front(); }

  std::string name(Handle<UiNode> h) const {
    const UiNode* n = ui.try_get(h);
    if (n == nullptr) return "dead";
    return n->widget().name.as_str().empty() ? fmt::format("{}", h) : std::string(n->widget().name.as_str());
  }
  // The content of `h` and its sub-tiles, windows by name.
  std::string tree(Handle<UiNode> h) const {
    const Tile* t = ui.try_get_of<Tile>(h);
    if (t == nullptr) return "dead";
    const TileContent& c = t->content;
    if (c.as<TileContent::Empty>()) return "Empty";
    if (const auto* w = c.as<TileContent::Window>()) return "Window(" + name(w->window) + ")";
    if (const auto* m = c.as<TileContent::MultiWindow>()) {
      std::string s = "MultiWindow[";
      for (usize i = 0; i < m->windows.size(); ++i) s += (i ? ", " : "") + name(m->windows[i]);
      return s + fmt::format("]@{}", m->index);
    }
    const auto& tiles = *c.split_tiles();
    return fmt::format("{}({})[{} | {}]",
                       c.as<TileContent::VerticalTiles>() ? "VerticalTiles" : "HorizontalTiles",
                       *c.split_fraction(), tree(tiles[0]), tree(tiles[1]));
  }
  std::string floating() const {
    std::string s = "[";
    for (usize i = 0; i < dm().floating_windows.size(); ++i)
      s += (i ? ", " : "") + name(dm().floating_windows[i]);
    return s + "]";
  }
  // Press on the window's header 5 units in, move by `delta` in `steps` steps, release.
  void drag_header(Handle<UiNode> window, glm::vec2 delta, int steps = 4, bool release_at_end = true) {
    const Rect<f32> header = ui.node(win(window).header).widget().screen_bounds();
    const glm::vec2 from = header.position + glm::vec2(40.0f, header.h() * 0.5f);
    move_to(from);
    press();
    for (int i = 1; i <= steps; ++i) move_to(from + delta * (static_cast<f32>(i) / static_cast<f32>(steps)));
    if (release_at_end) release();
  }

  Handle<UiNode> docking;
  Handle<UiNode> root_tile;
};

}  // namespace torvu::dock_test
