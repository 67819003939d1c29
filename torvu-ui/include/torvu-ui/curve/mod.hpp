#pragma once

// The curve editor: keyframe curves on a zoomable, pannable grid with value labels, whose keys are
// picked, box-selected, dragged, retyped, deleted, copied and pasted, and whose cubic tangents are
// dragged. Every edit is reported as a fresh list of all curves (`CurveEditorMessage::Sync`,
// FromWidget); the owner drives it with the same requests its own gestures send it.
//
//   auto editor = curve::CurveEditorBuilder(WidgetBuilder().with_width(400.0f).with_height(200.0f))
//                     .with_curves({curve})
//                     .build(ctx);
//   ui.send(editor, curve::CurveEditorMessage(curve::CurveEditorMessage::ZoomToFit{true}));
//
// Coordinates: curve space (x a key's location, y its value, y up), the editor's local space and
// the screen (pixels, y down). The view transform between them sits behind a lock of its own so
// that drawing, which holds the editor read-only, can recompute it.
#include <iterator>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/copy_guards.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/curve/key.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/rc_handle.hpp"

namespace torvu {

class DrawingContext;
struct WidgetMessage;

namespace curve {

// ---- Curves, zones and the menu record -------------------------------------------------------

struct CurvesContainer {
  std::vector<CurveKeyViewContainer> curves;  // one per curve, in the order given

  // One container per curve, each with a copy of `brush`.
  static CurvesContainer from_native(const Brush& brush, std::span<const Curve> curves);

  // The first key with `id`, searching the containers in order; null when none has it.
  CurveKeyView* key_mut(const Uuid& id);
  const CurveKeyView* key(const Uuid& id) const;

  friend bool operator==(const CurvesContainer&, const CurvesContainer&) = default;
  // The list "Curves".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(CurvesContainer, "torvu_ui::curve::CurvesContainer", "torvu-ui",
                TORVU_FIELD(curves).display_name("Curves"))
};

struct HighlightZone {
  Rect<f32> rect;  // curve space
  Brush brush;

  friend bool operator==(const HighlightZone&, const HighlightZone&) = default;
  std::string debug() const;
  // "Rect", "Brush".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(HighlightZone, "torvu_ui::curve::HighlightZone", "torvu-ui",
                reflect_doc(" Highlight zone in values space."), TORVU_FIELD(rect).display_name("Rect"),
                TORVU_FIELD(brush).display_name("Brush"))
};

// The editor's record of its context menu: the shared popup handle (also the editor widget's
// context menu) and the handles of the menu's items and key fields.
struct ContextMenu {
  RcUiNodeHandle widget = RcUiNodeHandle::unattached();  // saveable before it is read
  Handle<UiNode> add_key;
  Handle<UiNode> remove;
  Handle<UiNode> key;  // "Key...", holding the three kind items
  Handle<UiNode> make_constant;
  Handle<UiNode> make_linear;
  Handle<UiNode> make_cubic;
  Handle<UiNode> zoom_to_fit;
  Handle<UiNode> key_properties;  // the grid of the two key fields
  Handle<UiNode> key_value;
  Handle<UiNode> key_location;
  Handle<UiNode> copy_keys;
  Handle<UiNode> paste_keys;

  // "Widget", then the twelve handles.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ContextMenu, "torvu_ui::curve::ContextMenu", "torvu-ui",
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(add_key).display_name("Add Key"),
                TORVU_FIELD(remove).display_name("Remove"), TORVU_FIELD(key).display_name("Key"),
                TORVU_FIELD(make_constant).display_name("Make Constant"),
                TORVU_FIELD(make_linear).display_name("Make Linear"),
                TORVU_FIELD(make_cubic).display_name("Make Cubic"),
                TORVU_FIELD(zoom_to_fit).display_name("Zoom To Fit"),
                TORVU_FIELD(key_properties).display_name("Key Properties"),
                TORVU_FIELD(key_value).display_name("Key Value"),
                TORVU_FIELD(key_location).display_name("Key Location"),
                TORVU_FIELD(copy_keys).display_name("Copy Keys"),
                TORVU_FIELD(paste_keys).display_name("Paste Keys"))
};

// ---- Selection and pointer operations --------------------------------------------------------

struct Selection {
  struct Keys {
    std::unordered_set<Uuid> keys;  // of any curve
    friend bool operator==(const Keys&, const Keys&) = default;
  };
  struct LeftTangent {
    Uuid key_id;
    friend bool operator==(const LeftTangent&, const LeftTangent&) = default;
  };
  struct RightTangent {
    Uuid key_id;
    friend bool operator==(const RightTangent&, const RightTangent&) = default;
  };
  using Cases = std::variant<Keys, LeftTangent, RightTangent>;
  Cases value;

  static Selection single_key(const Uuid& id) { return Selection{Keys{{id}}}; }
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  template <class C>
  C* as_mut() {
    return std::get_if<C>(&value);
  }
  // The key's square is drawn selected: the set holds it, or one of its handles is selected.
  bool selects_key(const Uuid& id) const;
  friend bool operator==(const Selection&, const Selection&) = default;
};

struct DragEntry {
  Uuid key_id;
  glm::vec2 initial_position{0.0f};  // the key's position when the drag began
  friend bool operator==(const DragEntry&, const DragEntry&) = default;
};

struct OperationContext {
  // Where a dragged key was last found: a drag move looks there first, since sorting moves a
  // key only past the neighbours it passed.
  struct KeyPlace {
    u32 curve = 0;
    u32 index = 0;
    friend bool operator==(const KeyPlace&, const KeyPlace&) = default;
  };
  struct DragKeys {
    glm::vec2 initial_mouse_pos{0.0f};  // curve space
    std::vector<DragEntry> entries;
    std::vector<KeyPlace> places;  // one per entry
    friend bool operator==(const DragKeys&, const DragKeys&) = default;
  };
  struct MoveView {
    glm::vec2 initial_mouse_pos{0.0f};  // screen space
    glm::vec2 initial_view_pos{0.0f};   // the view centre when the drag began
    friend bool operator==(const MoveView&, const MoveView&) = default;
  };
  struct DragTangent {
    Uuid key_id;
    bool left = false;
    friend bool operator==(const DragTangent&, const DragTangent&) = default;
  };
  struct BoxSelection {
    glm::vec2 initial_mouse_pos{0.0f};  // curve space, like the corners
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    friend bool operator==(const BoxSelection&, const BoxSelection&) = default;
  };
  using Cases = std::variant<DragKeys, MoveView, DragTangent, BoxSelection>;
  Cases value;

  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  template <class C>
  C* as_mut() {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const OperationContext&, const OperationContext&) = default;
};

struct PickResult {
  enum class Kind : u8 { Key, LeftTangent, RightTangent };
  Kind kind = Kind::Key;
  Uuid key_id;
  friend bool operator==(const PickResult&, const PickResult&) = default;
};

// ---- The view transform ----------------------------------------------------------------------

// The positions of the grid lines along one axis: i * step for i in [from, to).
struct GridSteps {
  i64 from = 0;
  i64 to = 0;
  f32 step = 0.0f;

  struct iterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = f32;
    using difference_type = i64;
    using pointer = const f32*;
    using reference = f32;
    i64 i;
    f32 step;
    f32 operator*() const { return static_cast<f32>(i) * step; }
    iterator& operator++() {
      ++i;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++i;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.i == b.i; }
  };
  iterator begin() const { return {from, step}; }
  iterator end() const { return {from < to ? to : from, step}; }
  // Unsigned: the distance of two i64 always fits.
  usize size() const { return from < to ? static_cast<usize>(to) - static_cast<usize>(from) : 0; }
};

struct CurveTransform {
  glm::vec2 position{0.0f};  // the curve point at the centre of the view
  glm::vec2 scale{1.0f};     // pixels per curve unit along x and y
  Rect<f32> bounds;          // the editor's screen bounds at the last frame
  glm::mat3 curve_to_local{1.0f};
  glm::mat3 local_to_curve{1.0f};
  glm::mat3 screen_to_curve{1.0f};
  glm::mat3 curve_to_screen{1.0f};

  // The four matrices for `bounds` from `position` and `scale`; a zero scale component gives
  // all-zero inverses.
  void update_transform(const Rect<f32>& bounds);
  // Homogeneous: divided by the third coordinate unless it is exactly zero.
  static glm::vec2 convert(const glm::mat3& matrix, glm::vec2 point);

  // Grid positions along x (y) for a wanted spacing of `grid_size` pixels: a step of the
  // 0.1 ... 100 table from the zoom, widened tenfold while it would give more positions than the
  // view has pixels on that axis plus 2, from the last multiple at or before the view's lower
  // edge to the first at or after its upper edge.
  GridSteps x_step_iter(f32 grid_size) const;
  GridSteps y_step_iter(f32 grid_size) const;

  friend bool operator==(const CurveTransform&, const CurveTransform&) = default;
};

// The lock around the view transform (10-second deadline, then "lock timeout"). Each operation
// holds it only while it copies or converts; nothing is sent while it is held.
class CurveTransformCell {
 public:
  CurveTransformCell() = default;
  explicit CurveTransformCell(CurveTransform transform) : cell_(std::move(transform)) {}

  glm::vec2 position() const {
    return cell_.with([](const CurveTransform& t) { return t.position; });
  }
  glm::vec2 scale() const {
    return cell_.with([](const CurveTransform& t) { return t.scale; });
  }
  void set_position(glm::vec2 position) {
    cell_.with([&](CurveTransform& t) { t.position = position; });
  }
  // The matrices follow at the next frame.
  void set_scale(glm::vec2 scale) {
    cell_.with([&](CurveTransform& t) { t.scale = scale; });
  }
  CurveTransform copy() const { return cell_.copy(); }
  // `f` with the transform, under the lock.
  template <class F>
  decltype(auto) with(F&& f) const {
    return cell_.with(std::forward<F>(f));
  }
  template <class F>
  decltype(auto) with(F&& f) {
    return cell_.with(std::forward<F>(f));
  }

 private:
  CopiedUnderLock<CurveTransform> cell_;
};

// ---- Messages --------------------------------------------------------------------------------

struct CurveEditorMessage {
  struct SyncBackground {
    std::vector<Curve> curves;
    friend bool operator==(const SyncBackground&, const SyncBackground&) = default;
  };
  // A request replaces the edited curves; the editor reports its curves with it after each edit.
  struct Sync {
    std::vector<Curve> curves;
    friend bool operator==(const Sync&, const Sync&) = default;
  };
  struct Colorize {
    std::vector<std::pair<Uuid, Brush>> colors;
    friend bool operator==(const Colorize&, const Colorize&) = default;
  };
  struct ViewPosition {
    glm::vec2 position{0.0f};
    friend bool operator==(const ViewPosition&, const ViewPosition&) = default;
  };
  struct Zoom {
    glm::vec2 zoom{0.0f};
    friend bool operator==(const Zoom&, const Zoom&) = default;
  };
  struct ZoomToFit {
    bool after_layout = false;
    friend bool operator==(const ZoomToFit&, const ZoomToFit&) = default;
  };
  struct HighlightZones {
    std::vector<HighlightZone> zones;
    friend bool operator==(const HighlightZones&, const HighlightZones&) = default;
  };
  struct ChangeSelectedKeysKind {
    CurveKeyKind kind;
    friend bool operator==(const ChangeSelectedKeysKind&, const ChangeSelectedKeysKind&) = default;
  };
  struct ChangeSelectedKeysValue {
    f32 value = 0.0f;
    friend bool operator==(const ChangeSelectedKeysValue&, const ChangeSelectedKeysValue&) = default;
  };
  struct ChangeSelectedKeysLocation {
    f32 location = 0.0f;
    friend bool operator==(const ChangeSelectedKeysLocation&, const ChangeSelectedKeysLocation&) = default;
  };
  struct RemoveSelection {
    friend bool operator==(const RemoveSelection&, const RemoveSelection&) = default;
  };
  struct CopySelection {
    friend bool operator==(const CopySelection&, const CopySelection&) = default;
  };
  struct PasteSelection {
    friend bool operator==(const PasteSelection&, const PasteSelection&) = default;
  };
  struct AddKey {
    glm::vec2 position{0.0f};  // screen space
    friend bool operator==(const AddKey&, const AddKey&) = default;
  };
  struct ShowBackgroundCurves {
    bool show = false;
    friend bool operator==(const ShowBackgroundCurves&, const ShowBackgroundCurves&) = default;
  };

  using Cases = std::variant<SyncBackground, Sync, Colorize, ViewPosition, Zoom, ZoomToFit, HighlightZones,
                             ChangeSelectedKeysKind, ChangeSelectedKeysValue, ChangeSelectedKeysLocation,
                             RemoveSelection, CopySelection, PasteSelection, AddKey, ShowBackgroundCurves>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, CurveEditorMessage>) CurveEditorMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  // A fit needs the arranged size.
  bool need_perform_layout() const { return std::holds_alternative<ZoomToFit>(value); }
  friend bool operator==(const CurveEditorMessage&, const CurveEditorMessage&) = default;
  // "Zoom([20.0, 20.0])", "ZoomToFit { after_layout: true }", "RemoveSelection".
  std::string debug() const;
};

// ---- The editor ------------------------------------------------------------------------------

class CurveEditor final : public ControlOf<CurveEditor, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::curve::CurveEditor");
  using Message = CurveEditorMessage;
  // The delayed fit runs on this update pass after its request.
  static constexpr usize kZoomToFitDelay = 10;

  Widget widget;
  CurvesContainer background_curves;  // drawn behind; no edit changes them
  CurvesContainer curves;             // the edited curves
  // Drawing recomputes it from a read-only editor.
  mutable CurveTransformCell curve_transform;
  Brush key_brush;           // unselected keys; also every new curve's brush
  Brush selected_key_brush;
  f32 key_size = 0.0f;       // side of a key's square, pixels
  Brush grid_brush;
  Brush background_curve_brush;
  std::optional<OperationContext> operation_context;
  std::optional<Selection> selection;
  f32 handle_radius = 0.0f;  // length of a tangent handle, pixels
  ContextMenu context_menu;
  // The one text every value label is laid out in; drawing takes it for sole use.
  mutable FormattedText text;
  std::optional<Rect<f32>> view_bounds;  // limits the view centre
  bool show_x_values = false;
  bool show_y_values = false;
  glm::vec2 grid_size{0.0f};  // wanted grid spacing, pixels
  glm::vec2 min_zoom{0.0f};
  glm::vec2 max_zoom{0.0f};
  std::vector<HighlightZone> highlight_zones;
  std::optional<usize> zoom_to_fit_timer;  // update passes left before a fit
  // Copied keys: each one's offset from the curve point of the menu position, and its kind.
  std::vector<std::pair<glm::vec2, CurveKeyKind>> clipboard;
  bool show_background_curves = false;

  // Every field empty, zero, false or white: what a saved editor is read into.
  CurveEditor() = default;
  explicit CurveEditor(Widget base) : widget(std::move(base)) {}

  // ---- Hooks ----
  void draw(DrawingContext& ctx) const override;
  void update(f32 dt, UserInterface& ui) override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  // Group "Input", variant "Curve Editor".
  static WidgetConstructor constructor();

  // ---- View ----
  glm::vec2 point_to_local_space(glm::vec2 curve_point) const;
  glm::vec2 point_to_screen_space(glm::vec2 curve_point) const;
  glm::vec2 screen_to_curve_space(glm::vec2 screen_point) const;
  void draw_curves(std::span<const CurveKeyViewContainer> containers, DrawingContext& ctx) const;
  void draw_keys(std::span<const CurveKeyViewContainer> containers, const Brush& brush, DrawingContext& ctx) const;
  // The first container with each pair's id takes a copy of its brush.
  static void colorize(std::vector<CurveKeyViewContainer>& containers,
                       std::span<const std::pair<Uuid, Brush>> colors);

  // ---- Picking and editing ----
  // The first key square, then that key's handles, in curve and key order.
  std::optional<PickResult> pick(glm::vec2 screen_point) const;
  void set_selection(std::optional<Selection> new_selection, UserInterface& ui);
  void sort_keys();
  // Posts Sync with every curve.
  void send_curves(UserInterface& ui) const;
  void set_view_position(glm::vec2 position);
  // Requests the zoom and then the view centre that show every key.
  void zoom_to_fit(const UiMessageSender& sender) const;
  void remove_selection(UserInterface& ui);
  void change_selected_keys_value(f32 value, UserInterface& ui);
  void change_selected_keys_location(f32 location, UserInterface& ui);
  void change_selected_keys_kind(CurveKeyKind kind, UserInterface& ui);
  void copy_selection(const UserInterface& ui);
  void paste_selection(UserInterface& ui);
  void add_key(glm::vec2 screen_point, UserInterface& ui);

  TORVU_REFLECT(CurveEditor, "torvu_ui::curve::CurveEditor", "torvu-ui", reflect_derived<UiNode>(),
                TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(background_curves).display_name("Background Curves"),
                TORVU_FIELD(curves).display_name("Curves"), TORVU_FIELD(key_brush).display_name("Key Brush"),
                TORVU_FIELD(selected_key_brush).display_name("Selected Key Brush"),
                TORVU_FIELD(key_size).display_name("Key Size"),
                TORVU_FIELD(grid_brush).display_name("Grid Brush"),
                TORVU_FIELD(background_curve_brush).display_name("Background Curve Brush"),
                TORVU_FIELD(handle_radius).display_name("Handle Radius"),
                TORVU_FIELD(context_menu).display_name("Context Menu"),
                TORVU_FIELD(view_bounds).display_name("View Bounds"),
                TORVU_FIELD(show_x_values).display_name("Show X Values"),
                TORVU_FIELD(show_y_values).display_name("Show Y Values"),
                TORVU_FIELD(grid_size).display_name("Grid Size"),
                TORVU_FIELD(min_zoom).display_name("Min Zoom"), TORVU_FIELD(max_zoom).display_name("Max Zoom"),
                TORVU_FIELD(highlight_zones).display_name("Highlight Zones"),
                TORVU_FIELD(show_background_curves).display_name("Show Background Curves"))

 private:
  void handle_request(UserInterface& ui, const UiMessage& message, const CurveEditorMessage& request);
  void handle_pointer(UserInterface& ui, UiMessage& message, const WidgetMessage& input);
  void handle_mouse_down(UserInterface& ui, glm::vec2 pos, const MouseButton& button);
  void handle_mouse_move(UserInterface& ui, glm::vec2 pos, const MouseState& state);
  void handle_mouse_up(UserInterface& ui);
  // Where copy, paste and "Add Key" place keys: the menu popup's screen position, or the
  // cursor's when the popup is gone.
  glm::vec2 menu_position(const UserInterface& ui) const;
  void draw_labels(DrawingContext& ctx, const CurveTransform& view) const;
};

class CurveEditorBuilder {
 public:
  explicit CurveEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  CurveEditorBuilder&& with_curves(std::vector<Curve> curves) && {
    curves_ = std::move(curves);
    return std::move(*this);
  }
  CurveEditorBuilder&& with_background_curves(std::vector<Curve> curves) && {
    background_curves_ = std::move(curves);
    return std::move(*this);
  }
  CurveEditorBuilder&& with_highlight_zones(std::vector<HighlightZone> zones) && {
    highlight_zones_ = std::move(zones);
    return std::move(*this);
  }
  CurveEditorBuilder&& with_view_bounds(std::optional<Rect<f32>> bounds) && {
    view_bounds_ = bounds;
    return std::move(*this);
  }
  CurveEditorBuilder&& with_show_x_values(bool show) && {
    show_x_values_ = show;
    return std::move(*this);
  }
  CurveEditorBuilder&& with_show_y_values(bool show) && {
    show_y_values_ = show;
    return std::move(*this);
  }
  CurveEditorBuilder&& with_grid_size(glm::vec2 size) && {
    grid_size_ = size;
    return std::move(*this);
  }
  CurveEditorBuilder&& with_min_zoom(glm::vec2 zoom) && {
    min_zoom_ = zoom;
    return std::move(*this);
  }
  CurveEditorBuilder&& with_max_zoom(glm::vec2 zoom) && {
    max_zoom_ = zoom;
    return std::move(*this);
  }
  CurveEditorBuilder&& with_show_background_curves(bool show) && {
    show_background_curves_ = show;
    return std::move(*this);
  }

  // The key fields and their grid, the menu items, their panel, the context menu, then the
  // editor, which is returned.
  Handle<CurveEditor> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<Curve> curves_;
  std::vector<Curve> background_curves_;
  std::vector<HighlightZone> highlight_zones_;
  std::optional<Rect<f32>> view_bounds_;
  bool show_x_values_ = true;
  bool show_y_values_ = true;
  glm::vec2 grid_size_{50.0f, 50.0f};
  glm::vec2 min_zoom_{0.001f, 0.001f};
  glm::vec2 max_zoom_{1000.0f, 1000.0f};
  bool show_background_curves_ = true;
};

// ---- Shared arithmetic -----------------------------------------------------------------------

// The one float-to-integer conversion of the editor: truncates, saturates at the i64 range, NaN
// gives 0.
i64 saturating_i64(f32 value);

}  // namespace curve

TORVU_EXTERN_WIDGET(curve::CurveEditor, OwnTypeOnly)

}  // namespace torvu
