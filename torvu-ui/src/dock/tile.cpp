/*
 * Lays out and runs one node of the docking tree, which is empty, holds one window, holds several
 * as tabs, or is split between two sub-tiles. Docking, splitting, undocking and merging post a
 * Content message, and its handler brings the tabs, the splitter and the links to children in line
 * with the new content. Measuring and arranging then read the content to place those children,
 * with measuring first because arranging uses the desired sizes. While a floating window is
 * dragged, previewed messages show the anchors and remember the one under the cursor, which
 * decides where the window docks when the move ends.
 */
#include "torvu-ui/dock/tile.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "../control_helpers.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/dock/mod.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/tab_control.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

namespace tile_cpp {

using M = WidgetMessage;
using W = TileContent::Window;
using MW = TileContent::MultiWindow;
using VT = TileContent::VerticalTiles;
using HT = TileContent::HorizontalTiles;

// Arranging takes half of this from each sub-tile, and measuring adds it once to the size along
// the split.
constexpr f32 kSplitterThickness = 5.0f;
constexpr f32 kUndockDistance = 20.0f;
// Used as a width or height that is not set, which leaves the size of a docked window to the
// tile's layout.
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

// A fraction fit to divide a tile with: a NaN is the middle, the rest is kept within [0, 1].
f32 usable_fraction(f32 f) {
  // Tested before the clamp because std::clamp hands a NaN back unchanged.
  if (std::isnan(f)) return 0.5f;
  return std::clamp(f, 0.0f, 1.0f);
}

// A missing node counts as zero size, so the layout code can add sizes up without checking each
// handle.
glm::vec2 desired(const UserInterface& ui, Handle<UiNode> h) {
  const UiNode* n = ui.try_get(h);
  return n != nullptr ? n->widget().desired_size : glm::vec2(0.0f);
}

const torvu::ui::Window* window_of(const UserInterface& ui, Handle<UiNode> h) {
  return ui.try_get_of<torvu::ui::Window>(h);
}

std::string handles_text(std::span<const Handle<UiNode>> hs) {
  std::string s = "[";
  for (usize i = 0; i < hs.size(); ++i) s += (i ? ", " : "") + fmt::format("{}", hs[i]);
  return s + "]";
}

// The tab carries the window's id, and that id is how tabs and windows are matched later. The
// window itself is not given to the tab, because it is linked to the tile as a child.
TabDefinition tab_for(const BuildContext& ctx, const torvu::ui::Window& window) {
  const Handle<UiNode> header =
      TextBuilder(
          WidgetBuilder().with_min_size({50.0f, 12.0f}).with_margin(Thickness{4.0f, 2.0f, 4.0f, 2.0f}))
          .with_text(window.tab_label)
          .build(ctx);
  return TabDefinition{window.widget.id, header, Handle<UiNode>(), false, std::nullopt};
}

// The sub-tile whose shown window is minimised (index 0 or 1), when exactly one is.
std::optional<usize> minimized_half(const UserInterface& ui, const TileContent& content) {
  const std::array<Handle<UiNode>, 2>* tiles = content.split_tiles();
  if (tiles == nullptr) return std::nullopt;
  bool minimized[2];
  for (usize i = 0; i < 2; ++i) {
    // Null for a half that is empty or itself split, which then counts as not minimised.
    const torvu::ui::Window* w = get_tile_window(ui, (*tiles)[i]);
    minimized[i] = w != nullptr && w->size_state == WindowSizeState::Minimized;
  }
  // Both or neither minimised gives no answer, and the tile is laid out as an ordinary split.
  if (minimized[0] == minimized[1]) return std::nullopt;
  return minimized[0] ? 0 : 1;
}

bool contains_point(const Rect<f32>& b, glm::vec2 p) {
  // All four edges count as inside, so a point on an edge shared by two anchors is in both and the
  // caller's order decides.
  return b.x() <= p.x && p.x <= b.x() + b.w() && b.y() <= p.y && p.y <= b.y() + b.h();
}

// Serves the preview path, which has only a const UI to post through.
void send_to(const UserInterface& ui, Handle<UiNode> h, WidgetMessage m) {
  ui.send_message(UiMessage::to_widget(h, std::move(m)));
}

}  // namespace tile_cpp

std::string_view split_direction_text(SplitDirection d) {
  return d == SplitDirection::Horizontal ? "Horizontal" : "Vertical";
}

// ---- Content ---------------------------------------------------------------------------------

const std::array<Handle<UiNode>, 2>* TileContent::split_tiles() const {
  // The pointer leads into the content itself and dangles once the content is replaced. Code that
  // goes on to rearrange the halves copies the array first.
  if (const auto* v = as<VerticalTiles>()) return &v->tiles;
  if (const auto* h = as<HorizontalTiles>()) return &h->tiles;
  return nullptr;
}

f32* TileContent::split_fraction() {
  if (auto* v = as_mut<VerticalTiles>()) return &v->splitter;
  if (auto* h = as_mut<HorizontalTiles>()) return &h->splitter;
  return nullptr;
}

// The cast removes const only to share the lookup; nothing is written, and the result is const
// again.
const f32* TileContent::split_fraction() const { return const_cast<TileContent*>(this)->split_fraction(); }

// A split gives an empty list, not the windows of its sub-tiles, so a caller that wants those must
// walk the tiles itself.
std::vector<Handle<UiNode>> TileContent::window_list() const {
  if (const auto* w = as<Window>()) return {w->window};
  if (const auto* m = as<MultiWindow>()) return m->windows;
  return {};
}

// The added window becomes the one on show in each case. Next to a lone window it goes in front
// with index 0; in a tab list it goes at the end.
TileContent TileContent::plus_window(Handle<UiNode> window) const {
  if (as<Empty>()) return TileContent(Window{window});
  if (const auto* w = as<Window>()) return TileContent(MultiWindow{0, {window, w->window}});
  if (const auto* m = as<MultiWindow>()) {
    MultiWindow more = *m;
    // Read before the push, so it is the position the new window will take: adding to two windows
    // gives index 2.
    more.index = static_cast<u32>(more.windows.size());
    more.windows.push_back(window);
    return TileContent(std::move(more));
  }
  // Callers must rule out a split first, as the drop handling does.
  panic("Cannot add window to split tile");
}

// Looks at windows held directly; for a split the answer is false even when a sub-tile holds the
// window.
bool TileContent::contains_window(Handle<UiNode> window) const {
  if (const auto* w = as<Window>()) return w->window == window;
  if (const auto* m = as<MultiWindow>()) return std::ranges::find(m->windows, window) != m->windows.end();
  return false;
}

// Returns the content without the window and in its simplest form: two tabs less one become a
// plain window, and the last window leaves the tile empty. Content that does not hold the window
// comes back with the same windows. A split panics, so callers pass unsplit content.
TileContent minus_window(const TileContent& content, Handle<UiNode> window) {
  using tile_cpp::MW;
  if (content.as<TileContent::Empty>()) return content;
  if (const auto* w = content.as<TileContent::Window>()) {
    return w->window == window ? TileContent() : content;
  }
  if (const auto* m = content.as<MW>()) {
    // The index is checked because nothing in the type keeps it within the list. A null here makes
    // the first remaining window the shown one.
    const Handle<UiNode>* shown = m->index < m->windows.size() ? &m->windows[m->index] : nullptr;
    std::vector<Handle<UiNode>> left;
    for (const Handle<UiNode> h : m->windows)
      if (h != window) left.push_back(h);
    if (left.empty()) return TileContent();
    if (left.size() == 1) return TileContent(TileContent::Window{left[0]});
    u32 index = 0;
    // The shown window is searched for again because its position may have moved. With A, B, C, D
    // and C shown at index 2, removing A leaves B, C, D and index 1. If the shown window is the
    // one removed, index 0 stands.
    if (shown && *shown != window) index = static_cast<u32>(std::ranges::find(left, *shown) - left.begin());
    return TileContent(MW{index, std::move(left)});
  }
  panic("Cannot subtract window from split tile");
}

std::string TileContent::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Empty>) return "Empty";
        if constexpr (std::is_same_v<C, Window>) return fmt::format("Window({})", c.window);
        if constexpr (std::is_same_v<C, MultiWindow>) {
          return fmt::format("MultiWindow {{ index: {}, windows: {} }}", c.index,
                             tile_cpp::handles_text(c.windows));
        }
        if constexpr (std::is_same_v<C, VerticalTiles> || std::is_same_v<C, HorizontalTiles>) {
          return fmt::format("{} {{ splitter: {}, tiles: {} }}",
                             std::is_same_v<C, VerticalTiles> ? "VerticalTiles" : "HorizontalTiles",
                             ui_text::float_text(c.splitter), tile_cpp::handles_text(c.tiles));
        }
        return "";
      },
      value);
}

VisitResult TileContent::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // On reading, the id selects the alternative whose fields are visited next, so it cannot come
  // later.
  TORVU_VISIT_TRY(visit_variant_id(value, "TileContent", visitor));
  return std::visit(
      [&](auto& c) -> VisitResult {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Window>) {
          return torvu::visit("0", c.window, visitor);
        } else if constexpr (std::is_same_v<C, MultiWindow>) {
          TORVU_VISIT_TRY(torvu::visit("Index", c.index, visitor));
          return torvu::visit("Windows", c.windows, visitor);
        } else if constexpr (std::is_same_v<C, VerticalTiles> || std::is_same_v<C, HorizontalTiles>) {
          TORVU_VISIT_TRY(torvu::visit("Splitter", c.splitter, visitor));
          // A file's splitter divides like any other: a NaN is the middle, the rest within [0, 1].
          if (visitor.is_reading()) c.splitter = tile_cpp::usable_fraction(c.splitter);
          return torvu::visit("Tiles", c.tiles, visitor);
        } else {
          return VisitResult{};
        }
      },
      value);
}

bool operator==(const TileMessage&, const TileMessage&) = default;

std::string TileMessage::debug() const {
  if (const auto* c = as<Content>()) return "Content(" + c->content.debug() + ")";
  const Split& s = std::get<Split>(value);
  return fmt::format("Split {{ window: {}, direction: {}, first: {} }}", s.window,
                     split_direction_text(s.direction), s.first);
}

// ---- Free functions --------------------------------------------------------------------------

Handle<UiNode> make_default_anchor(const BuildContext& ctx, usize row, usize column) {
  // Built hidden and shown while a floating window is dragged. Drawing on top keeps it visible
  // over the docked window, and the grey is the colour that dragging restores before it highlights
  // one anchor.
  return BorderBuilder(WidgetBuilder()
                           .with_width(30.0f)
                           .with_height(30.0f)
                           .with_margin(Thickness::uniform(1.0f))
                           .with_visibility(false)
                           .with_draw_on_top(true)
                           .with_background(Brush::solid(Color{150, 150, 150, 255}))
                           .with_row(row)
                           .with_column(column))
      .with_corner_radius(3.0f)
      .build(ctx);
}

// The window a tile has on show: the lone one, or the one at the current tab index. Null for an
// empty or split tile, an index past the end, or a handle that is no live window.
const torvu::ui::Window* get_tile_window(const UserInterface& ui, Handle<UiNode> tile) {
  const Tile* t = ui.try_get_of<Tile>(tile);
  if (t == nullptr) return nullptr;
  if (const auto* w = t->content.as<TileContent::Window>()) return tile_cpp::window_of(ui, w->window);
  if (const auto* m = t->content.as<TileContent::MultiWindow>()) {
    return m->index < m->windows.size() ? tile_cpp::window_of(ui, m->windows[m->index]) : nullptr;
  }
  return nullptr;
}

bool has_one_minimized(const UserInterface& ui, const TileContent& content) {
  return tile_cpp::minimized_half(ui, content).has_value();
}

// Keeps two minimised halves from arising, since the collapsed layout applies when exactly one is.
// When the window being minimised is shown in one half and the other half is already minimised,
// that other one is restored. Nothing happens if either half shows no window of its own.
void deminimize_other_window(Handle<UiNode> window, const std::array<Handle<UiNode>, 2>& tiles,
                             UserInterface& ui) {
  const torvu::ui::Window* a = get_tile_window(ui, tiles[0]);
  const torvu::ui::Window* b = get_tile_window(ui, tiles[1]);
  if (a == nullptr || b == nullptr) return;
  if (window == a->widget.handle && b->size_state == WindowSizeState::Minimized) {
    ui.send(b->widget.handle, WindowMessage(WindowMessage::Minimize{false}));
  } else if (window == b->widget.handle && a->size_state == WindowSizeState::Minimized) {
    ui.send(a->widget.handle, WindowMessage(WindowMessage::Minimize{false}));
  }
}

// White marks the anchor a drop would use, against the grey of the others.
void send_background(const UserInterface& ui, Handle<UiNode> anchor) {
  tile_cpp::send_to(ui, anchor,
                    tile_cpp::M(tile_cpp::M::Background{Brush::solid(Color{255, 255, 255, 255})}));
}

// ---- Layout ----------------------------------------------------------------------------------

glm::vec2 Tile::measure_override(const UserInterface& ui, glm::vec2 available) const {
  using tile_cpp::desired;
  const f32 w = available.x;
  const f32 h_all = available.y;
  const f32 inf = std::numeric_limits<f32>::infinity();
  // With one half minimised, the halves are stacked top to bottom whichever way the tile is split.
  // The collapsed half is measured first with unlimited height, so it asks for its natural one and
  // the other gets the rest: of 600, a collapsed 30 leaves 570.
  if (const std::optional<usize> k = tile_cpp::minimized_half(ui, content)) {
    const std::array<Handle<UiNode>, 2>& tiles = *content.split_tiles();
    const Handle<UiNode> collapsed = tiles[*k];
    const Handle<UiNode> other = tiles[1 - *k];
    if (ui.try_get(collapsed)) ui.measure_node(collapsed, {w, inf});
    const glm::vec2 m = desired(ui, collapsed);
    if (ui.try_get(other)) ui.measure_node(other, {w, h_all - m.y});
    // No height is given because the splitter has nothing to divide in this state.
    if (ui.try_get(splitter)) ui.measure_node(splitter, {w, 0.0f});
    const glm::vec2 o = desired(ui, other);
    return {control_helpers::max_keep(o.x, m.x), m.y + o.y};
  }
  // Measured before the other children because its height is taken off what they are offered.
  if (ui.try_get(tabs)) ui.measure_node(tabs, {w, inf});
  const glm::vec2 t = desired(ui, tabs);
  const f32 h = h_all - t.y;
  const std::array<Handle<UiNode>, 2>* split = content.split_tiles();
  // Adjusted here as well as on reading, since content built in code can carry any fraction.
  const f32 f = split != nullptr ? tile_cpp::usable_fraction(*content.split_fraction()) : 0.0f;
  const bool vertical = content.as<tile_cpp::VT>() != nullptr;
  for (const Handle<UiNode> child : widget.children) {
    if (child == tabs) continue;
    glm::vec2 size{w, h};
    // The halves share the space by the fraction: at 0.25 a width of 800 gives 200 and 600. Other
    // children, such as the anchor grid or a docked window, are offered the full area.
    if (split != nullptr && child == (*split)[0]) {
      size = vertical ? glm::vec2(w, f * h) : glm::vec2(f * w, h);
    } else if (split != nullptr && child == (*split)[1]) {
      size = vertical ? glm::vec2(w, (1.0f - f) * h) : glm::vec2((1.0f - f) * w, h);
    }
    ui.measure_node(child, size);
  }
  if (const auto* one = content.as<tile_cpp::W>()) return desired(ui, one->window);
  // The windows behind other tabs were measured above but do not affect the tile's size.
  if (const auto* many = content.as<tile_cpp::MW>()) {
    const glm::vec2 d =
        many->index < many->windows.size() ? desired(ui, many->windows[many->index]) : glm::vec2(0.0f);
    const f32 width = std::isnan(t.x) ? d.x : std::max(d.x, t.x);
    // The tab strip's height comes off twice where the height is bounded.
    const f32 height = std::isfinite(h_all) ? std::max(h - t.y, 0.0f) : t.y + d.y;
    return {width, height};
  }
  if (split != nullptr) {
    const glm::vec2 a = desired(ui, (*split)[0]);
    const glm::vec2 b = desired(ui, (*split)[1]);
    // Sizes add up along the split, with the splitter between them, and the larger one counts
    // across it.
    if (vertical) return {std::max({a.x, b.x, 0.0f}), a.y + tile_cpp::kSplitterThickness + b.y};
    return {a.x + tile_cpp::kSplitterThickness + b.x, std::max({a.y, b.y, 0.0f})};
  }
  return {0.0f, 0.0f};
}

glm::vec2 Tile::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  const f32 w = final_size.x;
  const f32 h = final_size.y;
  const auto arrange = [&](Handle<UiNode> node, f32 x, f32 y, f32 rw, f32 rh) {
    // Content may name a node that no longer exists, so each one is checked before being placed.
    if (ui.try_get(node)) ui.arrange_node(node, Rect<f32>(x, y, rw, rh));
  };
  if (const std::optional<usize> k = tile_cpp::minimized_half(ui, content)) {
    const std::array<Handle<UiNode>, 2>& tiles = *content.split_tiles();
    // Relies on the desired size left by measuring, so that pass must have run.
    const f32 mh = tile_cpp::desired(ui, tiles[*k]).y;
    // The collapsed half keeps its side: tiles[0] sits at the top and tiles[1] at the bottom. With
    // a height of 600 and a collapsed height of 30, tiles[1] starts at 570 and tiles[0] fills the
    // 570 above it.
    if (*k == 0) {
      arrange(tiles[0], 0, 0, w, mh);
      arrange(splitter, 0, mh, w, 0);
      arrange(tiles[1], 0, mh, w, h - mh);
    } else {
      arrange(tiles[1], 0, h - mh, w, mh);
      arrange(splitter, 0, h - mh, w, 0);
      arrange(tiles[0], 0, 0, w, h - mh);
    }
    return final_size;
  }
  const f32 th = tile_cpp::desired(ui, tabs).y;
  arrange(tabs, 0, 0, w, th);
  const std::array<Handle<UiNode>, 2>* split = content.split_tiles();
  const f32 f = split != nullptr ? tile_cpp::usable_fraction(*content.split_fraction()) : 0.0f;
  const bool vertical = content.as<tile_cpp::VT>() != nullptr;
  // The splitter is centred on the dividing line. With a height of 400 and a fraction of 0.5, the
  // first half covers 0 to 197.5, the splitter 197.5 to 202.5, and the second half the remaining
  // 197.5.
  const f32 half = tile_cpp::kSplitterThickness * 0.5f;
  for (const Handle<UiNode> child : widget.children) {
    // Already placed above; falling through would stretch it over the content area.
    if (child == tabs) continue;
    if (split != nullptr && vertical) {
      if (child == (*split)[0]) {
        arrange(child, 0, 0, w, f * h - half);
        continue;
      }
      if (child == (*split)[1]) {
        arrange(child, 0, f * h + half, w, (1.0f - f) * h - half);
        continue;
      }
      if (child == splitter) {
        arrange(child, 0, f * h - half, w, tile_cpp::kSplitterThickness);
        continue;
      }
    } else if (split != nullptr) {
      if (child == (*split)[0]) {
        arrange(child, 0, 0, f * w - half, h);
        continue;
      }
      if (child == (*split)[1]) {
        arrange(child, f * w + half, 0, (1.0f - f) * w - half, h);
        continue;
      }
      if (child == splitter) {
        arrange(child, f * w - half, 0, tile_cpp::kSplitterThickness, h);
        continue;
      }
    }
    // Reached by children that are not part of a split, such as the anchor grid and docked
    // windows, which fill the area below the tab strip.
    arrange(child, 0, th, w, h - th);
  }
  return final_size;
}

// ---- Messages --------------------------------------------------------------------------------

Handle<UiNode> Tile::docking_manager(const UserInterface& ui) const {
  // The walk is limited by the number of node records, so parents that form a loop end it with a
  // none handle instead of hanging. A sub-tile reaches the manager through its parent tiles.
  Handle<UiNode> h = widget.parent;
  for (usize steps = 0; steps <= ui.nodes().record_count(); ++steps) {
    const UiNode* n = ui.try_get(h);
    if (n == nullptr) return Handle<UiNode>();
    if (n->query_component<DockingManager>() != nullptr) return h;
    h = n->widget().parent;
  }
  return Handle<UiNode>();
}

// The content is stored at once, while the changes to tabs, splitter and children are posted as
// messages. Windows that were in the old content are not unlinked here, so whoever takes one out
// posts that separately.
void Tile::handle_content(UserInterface& ui, TileContent c) {
  using tile_cpp::M;
  content = std::move(c);
  const Handle<UiNode> self = widget.handle;
  ui.send(tabs, M(M::Visibility{content.as<tile_cpp::MW>() != nullptr}));
  // A docked window may not be resized by hand and has its own size cleared, so that it fills the
  // tile. Undocking reverses both.
  const auto dock_window = [&](Handle<UiNode> w, bool shown) {
    ui.send(w, M(M::Visibility{shown}));
    ui.send(w, M(M::LinkWith{self}));
    ui.send(w, WindowMessage(WindowMessage::CanResize{false}));
    ui.send(w, M(M::Width{tile_cpp::kNaN}));
    ui.send(w, M(M::Height{tile_cpp::kNaN}));
  };
  if (content.as<TileContent::Empty>()) {
    ui.send(splitter, M(M::Visibility{false}));
  } else if (const auto* one = content.as<tile_cpp::W>()) {
    ui.send(splitter, M(M::Visibility{false}));
    dock_window(one->window, true);
  } else if (const auto* many = content.as<tile_cpp::MW>()) {
    ui.send(splitter, M(M::Visibility{false}));
    const TabControl* control = ui.try_get_of<TabControl>(tabs);
    std::vector<Uuid> ids;
    // Only live windows give an id, so a tab whose window is gone is removed below.
    for (const Handle<UiNode> h : many->windows)
      if (const torvu::ui::Window* w = tile_cpp::window_of(ui, h)) ids.push_back(w->widget.id);
    if (control != nullptr) {
      for (const Tab& tab : control->tabs)
        if (std::ranges::find(ids, tab.uuid) == ids.end())
          ui.send(tabs, TabControlMessage(TabControlMessage::RemoveTab{tab.uuid}));
    }
    for (usize i = 0; i < many->windows.size(); ++i) {
      const torvu::ui::Window* w = tile_cpp::window_of(ui, many->windows[i]);
      if (w == nullptr) continue;
      // Tabs that already exist are kept, so switching between windows does not rebuild their
      // headers.
      if (control != nullptr && !control->find_tab(w->widget.id)) {
        ui.send(tabs, TabControlMessage(TabControlMessage::AddTab{tile_cpp::tab_for(BuildContext(ui), *w)}));
      }
      dock_window(many->windows[i], i == many->index);
    }
    if (many->index < many->windows.size()) {
      if (const torvu::ui::Window* w = tile_cpp::window_of(ui, many->windows[many->index])) {
        // Posted after the AddTab messages, because the window to activate may have received its
        // tab just now.
        ui.send(tabs, TabControlMessage(TabControlMessage::ActiveTab{w->widget.id}));
      }
    }
  } else if (const std::array<Handle<UiNode>, 2>* tiles = content.split_tiles()) {
    ui.send((*tiles)[0], M(M::LinkWith{self}));
    ui.send((*tiles)[1], M(M::LinkWith{self}));
    ui.send(splitter, M(M::Visibility{true}));
    // The cursor follows the direction the splitter moves in: sideways for halves side by side, up
    // and down for stacked ones.
    ui.send(splitter, M(M::Cursor{content.as<tile_cpp::HT>() ? CursorIcon::WResize : CursorIcon::NResize}));
  }
}

// Replaces a tile's windows with two sub-tiles, one holding the dropped window and the other the
// windows that were here. An empty or already split tile ignores the request.
void Tile::handle_split(UserInterface& ui, const TileMessage::Split& split) {
  if (!content.as<tile_cpp::W>() && !content.as<tile_cpp::MW>()) return;
  const BuildContext ctx(ui);
  const TileContent docked(TileContent::Window{split.window});
  const Handle<UiNode> a =
      TileBuilder(WidgetBuilder()).with_content(split.first ? docked : TileContent()).build(ctx);
  const Handle<UiNode> b =
      TileBuilder(WidgetBuilder()).with_content(split.first ? TileContent() : docked).build(ctx);
  // Emptied at once so that this tile no longer claims windows that are on their way to a
  // sub-tile.
  TileContent old = std::exchange(content, TileContent());
  // The old content goes to the half built empty: when the dropped window is first it is in a, and
  // the old windows go to b.
  ui.send(split.first ? b : a, TileMessage(TileMessage::Content{std::move(old)}));
  const TileContent halves = split.direction == SplitDirection::Vertical
                                 ? TileContent::vertical(0.5f, a, b)
                                 : TileContent::horizontal(0.5f, a, b);
  ui.send(widget.handle, TileMessage(TileMessage::Content{halves}));
}

void Tile::handle_splitter(UserInterface& ui, UiMessage& message, const WidgetMessage& w) {
  using tile_cpp::M;
  if (w.is<M::MouseDown>()) {
    // A split with one half minimised cannot be dragged, since its layout does not use the
    // fraction.
    if (message.handled() || message.destination() != splitter || has_one_minimized(ui, content)) return;
    message.set_handled(true);
    dragging_splitter = true;
    // Capturing the pointer keeps the drag going when it leaves the thin splitter. A capture that
    // another node holds is respected.
    if (ui.captured_node.is_none()) ui.captured_node = splitter;
  } else if (w.is<M::MouseUp>()) {
    if (message.handled() || message.destination() != splitter) return;
    message.set_handled(true);
    dragging_splitter = false;
    ui.captured_node = Handle<UiNode>();
  } else if (const auto* move = w.as<M::MouseMove>()) {
    f32* fraction = content.split_fraction();
    if (!dragging_splitter || fraction == nullptr) return;
    const Rect<f32> b = widget.screen_bounds();
    const bool vertical = content.as<tile_cpp::VT>() != nullptr;
    const f32 extent = vertical ? b.h() : b.w();
    // The fraction is the pointer's distance into the tile: for stacked halves in a tile at y 100
    // with height 400, a pointer at y 200 gives 0.25. A zero extent yields infinity or NaN here,
    // which the next test rejects.
    const f32 f = vertical ? (move->pos.y - b.y()) / extent : (move->pos.x - b.x()) / extent;
    // A tile with no extent gives no fraction; a NaN kept would turn every rectangle NaN.
    if (!(extent > 0.0f) || !std::isfinite(f)) return;
    *fraction = std::clamp(f, 0.0f, 1.0f);
    // The fraction is changed in place without a Content message, so the layout has to be
    // invalidated by hand.
    widget.invalidate_layout();
  }
}

void Tile::change_active_tab(const Uuid& id, UserInterface& ui) {
  const auto* many = content.as<tile_cpp::MW>();
  if (many == nullptr) return;
  for (usize i = 0; i < many->windows.size(); ++i) {
    const torvu::ui::Window* w = tile_cpp::window_of(ui, many->windows[i]);
    if (w == nullptr || w->widget.id != id) continue;
    // Ends the exchange with the tab control: activating a tab makes it report back, and by then
    // the index already matches.
    if (i == many->index) return;
    ui.send(widget.handle,
            TileMessage(TileMessage::Content{TileContent(tile_cpp::MW{static_cast<u32>(i), many->windows})}));
    return;
  }
}

// Detaches the children so they survive the removal of this tile. The content is left as it is,
// because the parent still copies it.
void Tile::unlink_content(UserInterface& ui) const {
  using tile_cpp::M;
  if (const std::array<Handle<UiNode>, 2>* tiles = content.split_tiles()) {
    for (const Handle<UiNode> t : *tiles) ui.send(t, M(M::Unlink{}));
    return;
  }
  for (const Handle<UiNode> w : content.window_list()) ui.send(w, M(M::Unlink{}));
}

namespace tile_cpp {

// Undocking with a known manager (a sub-tile's walk up would meet its parent taken out while
// the parent handles a message).
void undock_from(Tile& tile, Handle<UiNode> window, Handle<UiNode> manager, UserInterface& ui) {
  // Posted before the Unlink so the tile has given up the window before it is detached. The
  // content must not be a split, or minus_window panics.
  ui.send(tile.widget.handle, TileMessage(TileMessage::Content{minus_window(tile.content, window)}));
  ui.send(window, M(M::Unlink{}));
  ui.send(window, WindowMessage(WindowMessage::CanResize{true}));
  // Docking cleared the window's size, so it is given the tile's size and floats as large as it
  // was docked.
  ui.send(window, M(M::Width{tile.widget.actual_local_size.x}));
  const torvu::ui::Window* w = window_of(ui, window);
  const bool minimized = w != nullptr && w->size_state == WindowSizeState::Minimized;
  // A minimised window keeps an unset height; the tile's full height would stretch it while it is
  // collapsed.
  ui.send(window, M(M::Height{minimized ? kNaN : tile.widget.actual_local_size.y}));
  // Listed once, however many times a drag passes through.
  if (const DockingManager* m = ui.try_get_of<DockingManager>(manager)) m->add_floating_window(window);
}

}  // namespace tile_cpp

void Tile::undock(Handle<UiNode> window, UserInterface& ui) {
  tile_cpp::undock_from(*this, window, docking_manager(ui), ui);
}

void Tile::handle_window(UserInterface& ui, const UiMessage& message) {
  using tile_cpp::M;
  const WindowMessage* msg = message.data<WindowMessage>();
  const Handle<UiNode> window = message.destination();
  if (msg->as<WindowMessage::Move>()) {
    // The request only: its answer passes here too before the undock has taken effect.
    if (message.direction() != MessageDirection::ToWidget || !content.contains_window(window)) return;
    const torvu::ui::Window* w = tile_cpp::window_of(ui, window);
    // The distance is measured in a straight line and must be exceeded: a drag of (12, 16) has
    // length 20 and stays docked. Smaller movements do not tear a window out by accident.
    if (w != nullptr && glm::length(w->drag_delta) > tile_cpp::kUndockDistance) undock(window, ui);
  } else if (const auto* max = msg->as<WindowMessage::Maximize>()) {
    if (!max->value || !content.contains_window(window) || tile_cpp::window_of(ui, window) == nullptr) return;
    undock(window, ui);
    // Repeated so that it takes effect after the undocking messages, which set a size of their
    // own. By then the tile no longer holds the window, so the repeat does not undock it again.
    ui.send(window, WindowMessage(WindowMessage::Maximize{true}));
  } else if (const auto* min = msg->as<WindowMessage::Minimize>()) {
    // Handled by the split above the window, which is the tile that knows both halves.
    if (const std::array<Handle<UiNode>, 2>* tiles = content.split_tiles(); min->value && tiles != nullptr) {
      deminimize_other_window(window, *tiles, ui);
    }
  } else if (msg->as<WindowMessage::Close>()) {
    // A window alone in its half is closed by the parent split, which then takes over what the
    // other half holds. Nothing is done for a window deeper down or among tabs, since the tile
    // holding it sees the message as well.
    if (const std::array<Handle<UiNode>, 2>* tiles = content.split_tiles()) {
      // Copied because the handles are needed to the end, whatever becomes of the content.
      const std::array<Handle<UiNode>, 2> halves = *tiles;
      const auto holds_only = [&](Handle<UiNode> t) -> Tile* {
        Tile* tile = ui.try_get_of_mut<Tile>(t);
        return tile != nullptr && tile->content == TileContent(tile_cpp::W{window}) ? tile : nullptr;
      };
      Tile* from = holds_only(halves[0]);
      Handle<UiNode> other = halves[1];
      if (from == nullptr) {
        from = holds_only(halves[1]);
        other = halves[0];
      }
      if (from == nullptr) return;
      tile_cpp::undock_from(*from, window, docking_manager(ui), ui);
      ui.send(window, M(M::Unlink{}));
      if (const Tile* o = ui.try_get_of<Tile>(other)) {
        // The other half's children are detached before the halves are removed, or they would go
        // with it. This tile then receives the same content and links them to itself.
        o->unlink_content(ui);
        ui.send(widget.handle, TileMessage(TileMessage::Content{o->content}));
      }
      ui.send(halves[0], M(M::Remove{}));
      ui.send(halves[1], M(M::Remove{}));
    } else if (const auto* many = content.as<tile_cpp::MW>()) {
      // Closing a tabbed window takes it out of the tile, and the remaining tabs stay docked.
      if (std::ranges::find(many->windows, window) != many->windows.end() &&
          tile_cpp::window_of(ui, window)) {
        undock(window, ui);
      }
    }
  }
}

// Collapses a split once a half has become empty: what the other half holds moves up into this
// tile and both halves are removed. With no empty half it does nothing, so it may be called on any
// Unlink.
void Tile::merge(UserInterface& ui) {
  using tile_cpp::M;
  const std::array<Handle<UiNode>, 2>* tiles = content.split_tiles();
  if (tiles == nullptr) return;
  const std::array<Handle<UiNode>, 2> halves = *tiles;
  const Tile* parts[2] = {ui.try_get_of<Tile>(halves[0]), ui.try_get_of<Tile>(halves[1])};
  const auto empty = [](const Tile* t) {
    return t != nullptr && t->content.as<TileContent::Empty>() != nullptr;
  };
  // A half that is no live tile does not count as empty.
  if (!empty(parts[0]) && !empty(parts[1])) return;
  const Handle<UiNode> self = widget.handle;
  bool moved_up = false;
  // At least one half is empty at this point, so no more than one of them posts content here.
  for (const Tile* part : parts) {
    if (part == nullptr) continue;
    const TileContent& c = part->content;
    if (const auto* one = c.as<tile_cpp::W>()) {
      // Detached first, because the removal of the halves below would otherwise take the window
      // along.
      ui.send(one->window, M(M::Unlink{}));
      ui.send(self, TileMessage(TileMessage::Content{c}));
      ui.send(splitter, M(M::Visibility{false}));
      moved_up = true;
    } else if (const auto* many = c.as<tile_cpp::MW>()) {
      for (const Handle<UiNode> w : many->windows) ui.send(w, M(M::Unlink{}));
      ui.send(self, TileMessage(TileMessage::Content{c}));
      ui.send(splitter, M(M::Visibility{false}));
      moved_up = true;
    } else if (const std::array<Handle<UiNode>, 2>* sub = c.split_tiles()) {
      // The sub-tiles move up in the same way, and the splitter stays visible because the new
      // content is again a split.
      ui.send((*sub)[0], M(M::Unlink{}));
      ui.send((*sub)[1], M(M::Unlink{}));
      ui.send(self, TileMessage(TileMessage::Content{c}));
      moved_up = true;
    }
  }
  // Both halves empty: nothing moves up, and the tile must not keep naming the removed halves.
  if (!moved_up) ui.send(self, TileMessage(TileMessage::Content{TileContent()}));
  ui.send(halves[0], M(M::Remove{}));
  ui.send(halves[1], M(M::Remove{}));
}

void Tile::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using tile_cpp::M;
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const TileMessage* t = message.data<TileMessage>()) {
    // Messages for a sub-tile pass through its parents as well and must not change their content.
    if (message.destination() != self) return;
    if (const auto* c = t->as<TileMessage::Content>()) {
      handle_content(ui, c->content);
    } else if (const auto* s = t->as<TileMessage::Split>()) {
      handle_split(ui, *s);
    }
  } else if (const WidgetMessage* w = message.data<WidgetMessage>()) {
    handle_splitter(ui, message, *w);
    if (w->is<M::Topmost>()) {
      // Bringing a tabbed window to the front also makes its tab the current one.
      if (const auto* many = content.as<tile_cpp::MW>();
          many != nullptr && std::ranges::find(many->windows, message.destination()) != many->windows.end()) {
        if (const torvu::ui::Window* win = tile_cpp::window_of(ui, message.destination())) {
          change_active_tab(win->widget.id, ui);
        }
      }
    } else if (w->is<M::Unlink>()) {
      // Done for any Unlink that passes through, since a window leaving a sub-tile may have left
      // that half empty.
      merge(ui);
    }
  } else if (const TabControlMessage* tab = message.data<TabControlMessage>()) {
    const auto* active = tab->as<TabControlMessage::ActiveTab>();
    // Only the tab control's own report counts, not a request on its way to it. A report without a
    // uuid names no tab to show and is ignored.
    if (active != nullptr && active->uuid && message.direction() == MessageDirection::FromWidget &&
        message.destination() == tabs) {
      change_active_tab(*active->uuid, ui);
    }
  } else if (message.data<WindowMessage>() != nullptr) {
    handle_window(ui, message);
  }
}

void Tile::preview_message(const UserInterface& ui, UiMessage& message) {
  using tile_cpp::M;
  const WindowMessage* msg = message.data<WindowMessage>();
  if (msg == nullptr || message.direction() != MessageDirection::FromWidget) return;
  const DockingManager* manager = ui.try_get_of<DockingManager>(docking_manager(ui));
  const Handle<UiNode> window = message.destination();
  // Only a window the manager lists as floating can be dropped, so moving a docked window brings
  // up no anchors.
  if (manager == nullptr ||
      std::ranges::find(manager->floating_windows, window) == manager->floating_windows.end()) {
    return;
  }
  if (msg->as<WindowMessage::Move>()) {
    // The sub-tiles cover a split tile and offer anchors of their own.
    if (content.is_split()) return;
    for (const Handle<UiNode> a : anchors()) tile_cpp::send_to(ui, a, M(M::Visibility{true}));
    // Colours are reset before the search below, so that the previous highlight goes when the
    // cursor moves on.
    for (const Handle<UiNode> a : anchors()) {
      tile_cpp::send_to(ui, a, M(M::Background{Brush::solid(Color{150, 150, 150, 255})}));
    }
    // Cleared on each move, so leaving an anchor before letting go cancels the drop.
    drop_anchor.set(Handle<Border>::NONE);
    for (const Handle<UiNode> a : anchors()) {
      const UiNode* n = ui.try_get(a);
      if (n == nullptr || !tile_cpp::contains_point(n->widget().screen_bounds(), ui.cursor_position))
        continue;
      send_background(ui, a);
      drop_anchor.set(ui.typed<Border>(a));  // an anchor read from a file may be no border
      break;
    }
  } else if (msg->as<WindowMessage::MoveEnd>()) {
    // Hidden before the early returns, so the anchors also disappear when the window is dropped
    // elsewhere.
    for (const Handle<UiNode> a : anchors()) tile_cpp::send_to(ui, a, M(M::Visibility{false}));
    const Handle<UiNode> dropped = drop_anchor.get();
    if (dropped.is_none()) return;
    const Handle<UiNode> self = widget.handle;
    const auto send_tile = [&](TileMessage m) { ui.send_message(UiMessage::to_widget(self, std::move(m))); };
    if (content.as<TileContent::Empty>()) {
      // An empty tile has nothing to share its space with, so the side anchors do not dock here.
      if (dropped != center_anchor) return;
      send_tile(TileMessage::Content{TileContent(tile_cpp::W{window})});
      tile_cpp::send_to(ui, window, M(M::LinkWith{self}));
    } else if (!content.is_split()) {
      if (dropped == center_anchor) {
        send_tile(TileMessage::Content{content.plus_window(window)});
        return;
      }
      // Ties each side anchor to a split direction and to the half the dropped window takes. Left
      // splits horizontally with the window first, so it becomes tiles[0] on the left and the
      // existing windows move to the right.
      const struct {
        Handle<UiNode> anchor;
        SplitDirection direction;
        bool first;
      } sides[] = {{left_anchor, SplitDirection::Horizontal, true},
                   {right_anchor, SplitDirection::Horizontal, false},
                   {top_anchor, SplitDirection::Vertical, true},
                   {bottom_anchor, SplitDirection::Vertical, false}};
      for (const auto& side : sides) {
        if (dropped != side.anchor) continue;
        send_tile(TileMessage::Split{window, side.direction, side.first});
        // The split links the window while building its half, with no message the manager sees.
        manager->remove_floating_window(window);
        return;
      }
    }
  }
}

// ---- Saved form and building -----------------------------------------------------------------

VisitResult Tile::visit(std::string_view name, Visitor& visitor) {
  // The handles to the anchors, tab control and splitter are saved with the widget, because
  // reading does not run the builder that creates them.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("LeftAnchor", left_anchor, visitor));
  TORVU_VISIT_TRY(torvu::visit("RightAnchor", right_anchor, visitor));
  TORVU_VISIT_TRY(torvu::visit("TopAnchor", top_anchor, visitor));
  TORVU_VISIT_TRY(torvu::visit("BottomAnchor", bottom_anchor, visitor));
  TORVU_VISIT_TRY(torvu::visit("CenterAnchor", center_anchor, visitor));
  TORVU_VISIT_TRY(torvu::visit("Tabs", tabs, visitor));
  TORVU_VISIT_TRY(content.visit("Content", visitor));
  TORVU_VISIT_TRY(torvu::visit("Splitter", splitter, visitor));
  TORVU_VISIT_TRY(torvu::visit("DraggingSplitter", dragging_splitter, visitor));
  return drop_anchor.visit("DropAnchor", visitor);
}

WidgetConstructor Tile::constructor() {
  return WidgetConstructor::of<Tile>()
      .with_variant("Tile",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          TileBuilder(WidgetBuilder().with_name("Tile")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

Handle<UiNode> TileBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  const Handle<UiNode> left = make_default_anchor(ctx, 2, 1);
  const Handle<UiNode> right = make_default_anchor(ctx, 2, 3);
  const Handle<UiNode> center = make_default_anchor(ctx, 2, 2);
  const Handle<UiNode> top = make_default_anchor(ctx, 1, 2);
  const Handle<UiNode> bottom = make_default_anchor(ctx, 3, 2);
  // The stretched outer rows and columns take up the free space, so the three automatic ones in
  // between stay centred. Centre is at row 2, column 2, and the other anchors sit one cell away,
  // forming a cross.
  const std::vector<GridDimension> dims = {GridDimension::stretch(), GridDimension::automatic(),
                                           GridDimension::automatic(), GridDimension::automatic(),
                                           GridDimension::stretch()};
  const Handle<UiNode> anchor_grid =
      GridBuilder(
          WidgetBuilder().with_child(left).with_child(center).with_child(right).with_child(top).with_child(
              bottom))
          .add_rows(dims)
          .add_columns(dims)
          .build(ctx);
  const bool split = content_.is_split();
  // Stays unset for a tile that is not split; handle_content sets the cursor if it is split later.
  std::optional<CursorIcon> cursor;
  if (content_.as<tile_cpp::VT>()) cursor = CursorIcon::NResize;
  if (content_.as<tile_cpp::HT>()) cursor = CursorIcon::WResize;
  const Handle<UiNode> splitter = BorderBuilder(WidgetBuilder().with_visibility(split).with_cursor(cursor))
                                      .with_stroke_thickness(Thickness::uniform(0.0f))
                                      .with_corner_radius(0.0f)
                                      .build(ctx);
  // Created for each tile, even without tabs, so that windows can be added later by message. It is
  // visible only with tabbed content.
  TabControlBuilder tab_builder(WidgetBuilder()
                                    .with_background(Brush::solid(Color{0, 0, 0, 255}))
                                    .with_visibility(content_.as<tile_cpp::MW>() != nullptr));
  // The setters change the builder in place, so it is used again after std::move and the returned
  // value is not needed.
  std::move(tab_builder).with_tab_drag(true);
  if (const auto* many = content_.as<tile_cpp::MW>()) {
    for (const Handle<UiNode> h : many->windows) {
      if (const torvu::ui::Window* w = tile_cpp::window_of(ui, h))
        std::move(tab_builder).with_tab(tile_cpp::tab_for(ctx, *w));
    }
    std::move(tab_builder).with_initial_tab(many->index);
  }
  const Handle<UiNode> tabs = std::move(tab_builder).build(ctx);
  // A listed node that is no live window takes no part.
  const auto prepare = [&](Handle<UiNode> h, std::optional<bool> shown) {
    // Makes the same changes as docking by message, but directly on the window, since the tile
    // does not exist yet. A nullopt leaves the visibility alone, and false tells the caller not to
    // add the node as a child.
    torvu::ui::Window* w = ui.try_get_of_mut<torvu::ui::Window>(h);
    if (w == nullptr) return false;
    w->can_resize = false;
    w->widget.width.replace_and_mark(tile_cpp::kNaN);
    w->widget.height.replace_and_mark(tile_cpp::kNaN);
    if (shown) w->widget.set_visibility_notify(*shown);
    return true;
  };
  WidgetBuilder base = std::move(widget_builder_).with_preview_messages(true);
  std::move(base).with_child(anchor_grid).with_child(splitter).with_child(tabs);
  if (const auto* one = content_.as<tile_cpp::W>()) {
    if (prepare(one->window, std::nullopt)) std::move(base).with_child(one->window);
  } else if (const auto* many = content_.as<tile_cpp::MW>()) {
    for (usize i = 0; i < many->windows.size(); ++i)
      if (prepare(many->windows[i], i == many->index)) std::move(base).with_child(many->windows[i]);
  } else if (const std::array<Handle<UiNode>, 2>* halves = content_.split_tiles()) {
    // Halves that are no live tiles are not linked. The content still names them, and the layout
    // passes over them.
    for (const Handle<UiNode> t : *halves)
      if (ui.try_get_of<Tile>(t) != nullptr) std::move(base).with_child(t);
  }
  Tile tile(std::move(base).build(ctx));
  tile.left_anchor = left;
  tile.right_anchor = right;
  tile.top_anchor = top;
  tile.bottom_anchor = bottom;
  tile.center_anchor = center;
  tile.tabs = tabs;
  // Moved only now, because the tabs, the cursor and the children above were all derived from it.
  tile.content = std::move(content_);
  tile.splitter = splitter;
  return ctx.add(std::move(tile));
}

TORVU_INSTANTIATE_WIDGET(Tile)

}  // namespace torvu
