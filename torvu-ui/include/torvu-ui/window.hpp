#pragma once

// A floating frame with a header (title, minimise, maximise and close buttons) above one content
// widget. It is dragged by its header, resized by eight grips along its edges and corners,
// minimised to its header, maximised to the screen and restored; opening can make it modal, focus
// its content and place it. Message boxes, file selectors and dialogs are windows.
#include <array>
#include <optional>
#include <string>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/font.hpp"
#include "torvu-ui/input.hpp"

namespace torvu {

struct WidgetMessage;

enum class WindowSizeState : u8 { Normal = 0, Minimized = 1, Maximized = 2 };
TORVU_REFLECT_ENUM(WindowSizeState, "torvu_ui::window::WindowSizeState", "torvu-ui", "Normal", "Minimized",
                   "Maximized")

enum class GripKind : u8 {
  LeftTopCorner = 0,
  RightTopCorner = 1,
  RightBottomCorner = 2,
  LeftBottomCorner = 3,
  Left = 4,
  Top = 5,
  Right = 6,
  Bottom = 7,
};
TORVU_REFLECT_ENUM(GripKind, "torvu_ui::window::GripKind", "torvu-ui", "LeftTopCorner", "RightTopCorner",
                   "RightBottomCorner", "LeftBottomCorner", "Left", "Top", "Right", "Bottom")

// Regions with the u32 "Id"; an Id past the last value fails with "Unknown ID for type `...`".
template <>
struct VisitTraits<WindowSizeState> {
  static VisitResult visit(std::string_view name, WindowSizeState& value, Visitor& visitor);
};
template <>
struct VisitTraits<GripKind> {
  static VisitResult visit(std::string_view name, GripKind& value, Visitor& visitor);
};

// One resize grip: its rectangle in the window's local space (set by arranging), whether it is
// being dragged, and the cursor it shows.
struct Grip {
  GripKind kind = GripKind::LeftTopCorner;
  Rect<f32> bounds;
  bool is_dragging = false;
  CursorIcon cursor = CursorIcon::Default;

  friend bool operator==(const Grip&, const Grip&) = default;
  // Region with "Kind", "Bounds", "IsDragging", "Cursor".
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(Grip, "torvu_ui::window::Grip", "torvu-ui", TORVU_FIELD(kind).display_name("Kind"),
                TORVU_FIELD(bounds).display_name("Bounds").doc("Bounds of the grip in local-space."),
                TORVU_FIELD(is_dragging)
                    .display_name("Is Dragging")
                    .doc("A flag, that is raised when the grip is being dragged."),
                TORVU_FIELD(cursor).display_name("Cursor").doc("Cursor type of the grip."))
};

// The eight grips in their fixed order, bounds empty.
std::array<Grip, 8> default_grips();

// What opening does to the window's position.
struct WindowAlignment {
  enum class Kind : u8 { None, Center, Position, Relative };
  Kind kind = Kind::None;
  glm::vec2 position{0.0f};    // Position
  Handle<UiNode> relative_to;  // Relative, with the alignments and the margin
  HorizontalAlignment horizontal_alignment = HorizontalAlignment::Stretch;
  VerticalAlignment vertical_alignment = VerticalAlignment::Stretch;
  Thickness margin;

  static WindowAlignment none() { return WindowAlignment{}; }
  static WindowAlignment center() {
    WindowAlignment a;
    a.kind = Kind::Center;
    return a;
  }
  static WindowAlignment at(glm::vec2 p) {
    WindowAlignment a;
    a.kind = Kind::Position;
    a.position = p;
    return a;
  }
  static WindowAlignment relative(Handle<UiNode> to, HorizontalAlignment h, VerticalAlignment v,
                                  Thickness margin) {
    return WindowAlignment{Kind::Relative, glm::vec2(0.0f), to, h, v, margin};
  }
  // Same kind with equal fields of that kind (floats exactly, so a NaN never equals).
  friend bool operator==(const WindowAlignment& a, const WindowAlignment& b);
  std::string debug() const;
};

// A text title built by the window, or any widget used as the title.
struct WindowTitle {
  struct Text {
    std::string text;
    std::optional<FontResource> font;
    std::optional<StyledProperty<f32>> font_size;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Node {
    Handle<UiNode> handle;
    friend bool operator==(const Node&, const Node&) = default;
  };
  std::variant<Text, Node> value;

  static WindowTitle text(std::string_view s) {
    return WindowTitle{Text{std::string(s), std::nullopt, std::nullopt}};
  }
  static WindowTitle node(Handle<UiNode> h) { return WindowTitle{Node{h}}; }
  friend bool operator==(const WindowTitle&, const WindowTitle&) = default;
  std::string debug() const;
};

struct WindowMessage {
  struct Open {
    WindowAlignment alignment;
    bool modal = false;
    bool focus_content = false;
    friend bool operator==(const Open&, const Open&) = default;
  };
  struct Close {
    friend bool operator==(const Close&, const Close&) = default;
  };
  struct Minimize {
    bool value = false;
    friend bool operator==(const Minimize&, const Minimize&) = default;
  };
  struct Maximize {
    bool value = false;
    friend bool operator==(const Maximize&, const Maximize&) = default;
  };
  struct CanMinimize {
    bool value = false;
    friend bool operator==(const CanMinimize&, const CanMinimize&) = default;
  };
  struct CanClose {
    bool value = false;
    friend bool operator==(const CanClose&, const CanClose&) = default;
  };
  struct CanResize {
    bool value = false;
    friend bool operator==(const CanResize&, const CanResize&) = default;
  };
  struct MoveStart {
    friend bool operator==(const MoveStart&, const MoveStart&) = default;
  };
  struct Move {
    glm::vec2 position{0.0f};
    friend bool operator==(const Move&, const Move&) = default;
  };
  struct MoveEnd {
    friend bool operator==(const MoveEnd&, const MoveEnd&) = default;
  };
  struct Title {
    WindowTitle title;
    friend bool operator==(const Title&, const Title&) = default;
  };
  struct SafeBorderSize {
    std::optional<glm::vec2> size;
    friend bool operator==(const SafeBorderSize&, const SafeBorderSize&) = default;
  };

  using Cases = std::variant<Open, Close, Minimize, Maximize, CanMinimize, CanClose, CanResize, MoveStart,
                             Move, MoveEnd, Title, SafeBorderSize>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, WindowMessage>) WindowMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // Defaulted in window.cpp, so that a unit reading or sending the message does not build it.
  friend bool operator==(const WindowMessage&, const WindowMessage&);
  std::string debug() const;
};

// In `ui`: the engine's operating-system window is `torvu::Window`.
namespace ui {

class Window final : public ControlOf<Window> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::window::Window");

  Widget widget;
  std::string tab_label;
  glm::vec2 mouse_click_pos{0.0f};
  glm::vec2 initial_position{0.0f};
  glm::vec2 initial_size{0.0f};
  bool is_dragging = false;
  WindowSizeState size_state = WindowSizeState::Normal;
  bool can_minimize = true;
  bool can_maximize = true;
  bool can_close = true;
  bool can_resize = true;
  Handle<UiNode> header;
  Handle<UiNode> minimize_button;
  Handle<UiNode> maximize_button;
  Handle<UiNode> close_button;
  glm::vec2 drag_delta{0.0f};
  Handle<UiNode> content;
  mutable std::array<Grip, 8> grips = default_grips();  // arranging writes their bounds
  Handle<UiNode> title;
  Handle<UiNode> title_grid;
  std::optional<glm::vec2> safe_border_size = glm::vec2(25.0f, 20.0f);
  std::optional<Rect<f32>> prev_bounds;
  bool close_by_esc = true;
  bool remove_on_close = false;

  Window() = default;
  explicit Window(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Every child in the whole rectangle, then the grips along the edges of `final_size`.
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // Normal, minimised (only the header) or maximised (the whole screen); the bounds before
  // leaving the normal state are kept to restore.
  void update_size_state(WindowSizeState new_state, UserInterface& ui);

  static WidgetConstructor constructor();

  TORVU_REFLECT(
      Window, "torvu_ui::window::Window", "torvu-ui",
      reflect_doc(" The Window widget provides a standard window that can contain another widget."),
      TORVU_FIELD(widget).display_name("Widget"),
      TORVU_FIELD(tab_label).display_name("Tab Label").doc("The text to put in the tab for this window."),
      TORVU_FIELD(mouse_click_pos).display_name("Mouse Click Pos"),
      TORVU_FIELD(initial_position).display_name("Initial Position"),
      TORVU_FIELD(initial_size).display_name("Initial Size"),
      TORVU_FIELD(is_dragging).display_name("Is Dragging"),
      TORVU_FIELD(size_state).display_name("Size State"),
      TORVU_FIELD(can_minimize).display_name("Can Minimize"),
      TORVU_FIELD(can_maximize).display_name("Can Maximize"),
      TORVU_FIELD(can_close).display_name("Can Close"), TORVU_FIELD(can_resize).display_name("Can Resize"),
      TORVU_FIELD(header).display_name("Header"),
      TORVU_FIELD(minimize_button).display_name("Minimize Button"),
      TORVU_FIELD(maximize_button).display_name("Maximize Button"),
      TORVU_FIELD(close_button).display_name("Close Button"),
      TORVU_FIELD(drag_delta).display_name("Drag Delta"), TORVU_FIELD(content).display_name("Content"),
      TORVU_FIELD(grips).display_name("Grips"), TORVU_FIELD(title).display_name("Title"),
      TORVU_FIELD(title_grid).display_name("Title Grid"),
      TORVU_FIELD(safe_border_size)
          .display_name("Safe Border Size")
          .doc("Optional size of the border around the screen in which the window will be forced to stay."),
      TORVU_FIELD(prev_bounds).display_name("Prev Bounds"),
      TORVU_FIELD(close_by_esc).display_name("Close By Esc"),
      TORVU_FIELD(remove_on_close).display_name("Remove On Close"))

 private:
  void handle_grips(UserInterface& ui, const UiMessage& message, const WidgetMessage& w);
  void handle_header(UserInterface& ui, const UiMessage& message, const WidgetMessage& w);
  void handle_request(UserInterface& ui, const UiMessage& message, const WindowMessage& msg);
  void resize_by(UserInterface& ui, const Grip& grip, glm::vec2 pos);
};

}  // namespace ui

// A Text title: vertically centred, row 0 and column 0 of the title grid, 5 units from the left.
Handle<UiNode> make_text_title(const BuildContext& ctx, std::string_view text, FontResource font,
                               StyledProperty<f32> font_size);
// 0 the close button, 1 the minimise button, 2 the maximise button.
Handle<UiNode> make_header_button(const BuildContext& ctx, usize kind);

class WindowBuilder {
 public:
  explicit WindowBuilder(WidgetBuilder widget_builder) : widget_builder(std::move(widget_builder)) {}
  WindowBuilder&& with_tab_label(std::string_view text) && {
    tab_label = std::string(text);
    return std::move(*this);
  }
  WindowBuilder&& with_title(WindowTitle t) && {
    title = std::move(t);
    return std::move(*this);
  }
  WindowBuilder&& with_content(Handle<UiNode> h) && {
    content = h;
    return std::move(*this);
  }
  WindowBuilder&& with_close_button(Handle<UiNode> h) && {
    close_button = h;
    return std::move(*this);
  }
  WindowBuilder&& with_minimize_button(Handle<UiNode> h) && {
    minimize_button = h;
    return std::move(*this);
  }
  WindowBuilder&& with_maximize_button(Handle<UiNode> h) && {
    maximize_button = h;
    return std::move(*this);
  }
  WindowBuilder&& with_safe_border_size(std::optional<glm::vec2> s) && {
    safe_border_size = s;
    return std::move(*this);
  }
  WindowBuilder&& can_close(bool v) && {
    can_close_ = v;
    return std::move(*this);
  }
  WindowBuilder&& can_minimize(bool v) && {
    can_minimize_ = v;
    return std::move(*this);
  }
  WindowBuilder&& can_maximize(bool v) && {
    can_maximize_ = v;
    return std::move(*this);
  }
  WindowBuilder&& can_resize(bool v) && {
    can_resize_ = v;
    return std::move(*this);
  }
  WindowBuilder&& open(bool v) && {
    open_ = v;
    return std::move(*this);
  }
  // Kept for callers; only `WindowMessage::Open` makes a window modal.
  WindowBuilder&& modal(bool v) && {
    modal_ = v;
    return std::move(*this);
  }
  WindowBuilder&& with_close_by_esc(bool v) && {
    close_by_esc = v;
    return std::move(*this);
  }
  WindowBuilder&& with_remove_on_close(bool v) && {
    remove_on_close = v;
    return std::move(*this);
  }

  // The sub-tree into the UI and the window record, not added (widgets built on a window embed it).
  torvu::ui::Window build_window(const BuildContext& ctx) &&;
  Handle<UiNode> build(const BuildContext& ctx) &&;

  WidgetBuilder widget_builder;
  std::string tab_label;
  std::optional<WindowTitle> title;
  Handle<UiNode> content;
  std::optional<Handle<UiNode>> close_button;
  std::optional<Handle<UiNode>> minimize_button;
  std::optional<Handle<UiNode>> maximize_button;
  std::optional<glm::vec2> safe_border_size = glm::vec2(25.0f, 20.0f);
  bool can_close_ = true;
  bool can_minimize_ = true;
  bool can_maximize_ = true;
  bool open_ = true;
  bool modal_ = false;
  bool can_resize_ = true;
  bool close_by_esc = true;
  bool remove_on_close = false;
};

TORVU_EXTERN_WIDGET(ui::Window)

}  // namespace torvu
