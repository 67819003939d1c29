#pragma once

// One rectangular cell of a docking layout: empty, one window, several windows behind tab
// headers, or two sub-tiles side by side or one above the other with a draggable splitter. A tree
// of tiles is the docked part of a docking manager; its leaves dock windows dropped on their
// anchors and undock windows dragged away, maximised or closed.
#include <array>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct WidgetMessage;
namespace ui {
class Window;
}

enum class SplitDirection : u8 { Horizontal = 0, Vertical = 1 };
TORVU_REFLECT_ENUM(SplitDirection, "torvu_ui::dock::tile::SplitDirection", "torvu-ui", "Horizontal",
                   "Vertical")
std::string_view split_direction_text(SplitDirection d);

struct TileContent {
  struct Empty {
    friend bool operator==(const Empty&, const Empty&) = default;
    TORVU_REFLECT_CASE(Empty, "Empty")
  };
  struct Window {
    Handle<UiNode> window;
    friend bool operator==(const Window&, const Window&) = default;
    TORVU_REFLECT_CASE(Window, "Window", TORVU_FIELD_NAMED("0", window).display_name("0"))
  };
  struct MultiWindow {
    u32 index = 0;
    std::vector<Handle<UiNode>> windows;
    friend bool operator==(const MultiWindow&, const MultiWindow&) = default;
    TORVU_REFLECT_CASE(MultiWindow, "MultiWindow", TORVU_FIELD(index).display_name("Index"),
                       TORVU_FIELD(windows).display_name("Windows"))
  };
  struct VerticalTiles {
    f32 splitter = 0.5f;
    std::array<Handle<UiNode>, 2> tiles;
    // Exact floats: a NaN splitter never equals.
    friend bool operator==(const VerticalTiles&, const VerticalTiles&) = default;
    TORVU_REFLECT_CASE(VerticalTiles, "VerticalTiles", TORVU_FIELD(splitter).display_name("Splitter"),
                       TORVU_FIELD(tiles).display_name("Tiles"))
  };
  struct HorizontalTiles {
    f32 splitter = 0.5f;
    std::array<Handle<UiNode>, 2> tiles;
    friend bool operator==(const HorizontalTiles&, const HorizontalTiles&) = default;
    TORVU_REFLECT_CASE(HorizontalTiles, "HorizontalTiles", TORVU_FIELD(splitter).display_name("Splitter"),
                       TORVU_FIELD(tiles).display_name("Tiles"))
  };
  using Cases = std::variant<Empty, Window, MultiWindow, VerticalTiles, HorizontalTiles>;
  Cases value;

  TileContent() = default;
  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, TileContent>) TileContent(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a content
  static TileContent vertical(f32 splitter, Handle<UiNode> first, Handle<UiNode> second) {
    return TileContent(VerticalTiles{splitter, {first, second}});
  }
  static TileContent horizontal(f32 splitter, Handle<UiNode> first, Handle<UiNode> second) {
    return TileContent(HorizontalTiles{splitter, {first, second}});
  }

  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  template <class C>
  C* as_mut() {
    return std::get_if<C>(&value);
  }
  bool is_split() const { return as<VerticalTiles>() != nullptr || as<HorizontalTiles>() != nullptr; }
  // The two sub-tiles of a split content; null otherwise.
  const std::array<Handle<UiNode>, 2>* split_tiles() const;
  // The splitter fraction of a split content; null otherwise.
  f32* split_fraction();
  const f32* split_fraction() const;
  // The windows of a window content, in tab order (none for the others).
  std::vector<Handle<UiNode>> window_list() const;

  // Empty → Window(w); Window(v) → MultiWindow [w, v] showing w; MultiWindow appends w and shows
  // it. A split content is a caller's mistake and stops the program.
  TileContent plus_window(Handle<UiNode> window) const;
  bool contains_window(Handle<UiNode> window) const;

  friend bool operator==(const TileContent&, const TileContent&) = default;
  std::string debug() const;
  // Region `name` with "Id" (0 Empty ... 4 HorizontalTiles) and the case's fields; an unknown Id
  // fails with "Unknown ID for type `TileContent`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(TileContent, "torvu_ui::dock::tile::TileContent", "torvu-ui", value)
};

// `content` without any occurrence of `window`, keeping the window shown before shown where it
// stays. A split content is a caller's mistake and stops the program.
TileContent minus_window(const TileContent& content, Handle<UiNode> window);

struct TileMessage {
  struct Content {
    TileContent content;
    friend bool operator==(const Content&, const Content&) = default;
  };
  struct Split {
    Handle<UiNode> window;
    SplitDirection direction = SplitDirection::Horizontal;
    bool first = false;
    friend bool operator==(const Split&, const Split&) = default;
  };
  using Cases = std::variant<Content, Split>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, TileMessage>) TileMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in tile.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const TileMessage&, const TileMessage&);
  std::string debug() const;
};

class Tile final : public ControlOf<Tile> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::dock::tile::Tile");

  Widget widget;
  Handle<UiNode> left_anchor;
  Handle<UiNode> right_anchor;
  Handle<UiNode> top_anchor;
  Handle<UiNode> bottom_anchor;
  Handle<UiNode> center_anchor;
  Handle<UiNode> tabs;
  TileContent content;
  Handle<UiNode> splitter;
  bool dragging_splitter = false;
  // The anchor under a floating window dragged over the tile, or none.
  Cell<Handle<Border>> drop_anchor;

  Tile() = default;
  explicit Tile(Widget base) : widget(std::move(base)) {}

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Drag-to-dock: anchors while a floating window of the manager moves, docking when it stops.
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // Takes `window` out of the content and makes it a floating window of the manager, at the
  // tile's size.
  void undock(Handle<UiNode> window, UserInterface& ui);
  // Detaches every window or sub-tile of the content (by message).
  void unlink_content(UserInterface& ui) const;
  // Shows the listed window whose widget id is `id`.
  void change_active_tab(const Uuid& id, UserInterface& ui);
  // The nearest docking manager above the tile, or the empty handle.
  Handle<UiNode> docking_manager(const UserInterface& ui) const;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Tile, "torvu_ui::dock::tile::Tile", "torvu-ui", TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(left_anchor).display_name("Left Anchor"),
                TORVU_FIELD(right_anchor).display_name("Right Anchor"),
                TORVU_FIELD(top_anchor).display_name("Top Anchor"),
                TORVU_FIELD(bottom_anchor).display_name("Bottom Anchor"),
                TORVU_FIELD(center_anchor).display_name("Center Anchor"),
                TORVU_FIELD(tabs).display_name("Tabs"), TORVU_FIELD(content).display_name("Content"),
                TORVU_FIELD(splitter).display_name("Splitter"),
                TORVU_FIELD(dragging_splitter).display_name("Dragging Splitter"),
                TORVU_FIELD(drop_anchor).display_name("Drop Anchor"))

 private:
  void handle_content(UserInterface& ui, TileContent c);
  void handle_split(UserInterface& ui, const TileMessage::Split& split);
  void handle_splitter(UserInterface& ui, UiMessage& message, const WidgetMessage& w);
  void handle_window(UserInterface& ui, const UiMessage& message);
  void merge(UserInterface& ui);
  std::array<Handle<UiNode>, 5> anchors() const {
    return {left_anchor, right_anchor, top_anchor, bottom_anchor, center_anchor};
  }
};

class TileBuilder {
 public:
  explicit TileBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  TileBuilder&& with_content(TileContent content) && {
    content_ = std::move(content);
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  TileContent content_;
};

// A hidden 30 x 30 drop anchor at `row`, `column` of a tile's anchor grid.
Handle<UiNode> make_default_anchor(const BuildContext& ctx, usize row, usize column);
// The window shown by the tile, or null (no tile, no window content, index past the list).
const torvu::ui::Window* get_tile_window(const UserInterface& ui, Handle<UiNode> tile);
// A split content of which exactly one half shows a minimised window.
bool has_one_minimized(const UserInterface& ui, const TileContent& content);
// Restores the other half's window when `window` is one half's window and the other's is
// minimised, so that at most one half stays collapsed.
void deminimize_other_window(Handle<UiNode> window, const std::array<Handle<UiNode>, 2>& tiles,
                             UserInterface& ui);
// A plain white background for the anchor under the cursor.
void send_background(const UserInterface& ui, Handle<UiNode> anchor);

TORVU_EXTERN_WIDGET(Tile)

}  // namespace torvu
