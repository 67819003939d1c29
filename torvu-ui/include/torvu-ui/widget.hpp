#pragma once

// The base every widget carries: identity and place in the tree, layout inputs, look, interaction
// switches, user data and the layout cache the measure and arrange passes fill in. Setters that
// change layout report it on the user interface's layout channel.
#include <any>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/input.hpp"
#include "torvu-ui/layout_event.hpp"
#include "torvu-ui/rc_handle.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/thickness.hpp"

namespace torvu {

class UiNode;
class UserInterface;
class WidgetBuilder;
class BuildContext;
// Every widget names its parent and children: the handle's table is built once (widget_reflect.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Handle<UiNode>)
using UiResource = Resource<UserInterface>;
// The UI resource type, known here without the user interface itself.
inline constexpr Uuid kUserInterfaceTypeUuid = uuid_literal("0d065c93-ef9c-4dd2-9fe7-e2b33c1a21b6");

// The widget's cached drawing: what its draw hook and its after-children hook produced.
struct WidgetRenderDataSet {
  RenderData draw_result;
  RenderData post_draw_result;
};

// The material a widget is drawn with. Each default is a new embedded material of its own.
class WidgetMaterial {
 public:
  MaterialResource resource;

  WidgetMaterial();
  explicit WidgetMaterial(MaterialResource material) : resource(std::move(material)) {}

  // By identity of the shared material.
  friend bool operator==(const WidgetMaterial&, const WidgetMaterial&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(WidgetMaterial, "torvu_ui::widget::WidgetMaterial", "torvu-ui", TORVU_FIELD_NAMED("0", resource))
};

// The application's value attached to a widget, shared by the widget's clones.
class UserData {
 public:
  explicit UserData(std::any value) : value_(std::move(value)) {}
  std::timed_mutex& mutex() { return mutex_; }
  std::any& value() { return value_; }

 private:
  std::timed_mutex mutex_;
  std::any value_;
};

class Widget {
 public:
  // Every field empty, zero or false, inheritable fields MODIFIED: what a widget read from a
  // file starts from. Widgets built for use come from `WidgetBuilder`.
  Widget();
  // The same around the given material: a builder's widget takes the builder's, and a default
  // one made here would only be thrown away.
  explicit Widget(WidgetMaterial material);
  // Field by field: shared parts (name, style, user data, tooltip, context menu, resource,
  // material) stay shared, the brushes, children and cached drawings are copied, the layout
  // sender becomes a second sender of the same channel. Defined in widget.cpp: every widget
  // type copies its base, and inline copies of these 60 fields cost each unit its own.
  Widget(const Widget& other);
  Widget& operator=(const Widget& other);
  Widget(Widget&&) noexcept;
  Widget& operator=(Widget&&) noexcept;
  ~Widget();

  // ---- Data, in declaration order ------------------------------------------------------------
  Handle<UiNode> handle;
  ImmutableString name;
  InheritableVariable<glm::vec2> desired_local_position{glm::vec2(0.0f)};
  InheritableVariable<f32> width{0.0f};   // NaN: automatic
  InheritableVariable<f32> height{0.0f};  // NaN: automatic
  InheritableVariable<glm::vec2> min_size{glm::vec2(0.0f)};
  InheritableVariable<glm::vec2> max_size{glm::vec2(0.0f)};
  InheritableVariable<StyledProperty<Brush>> background;
  InheritableVariable<StyledProperty<Brush>> foreground;
  InheritableVariable<usize> row{0};
  InheritableVariable<usize> column{0};
  InheritableVariable<VerticalAlignment> vertical_alignment{VerticalAlignment::Stretch};
  InheritableVariable<HorizontalAlignment> horizontal_alignment{HorizontalAlignment::Stretch};
  InheritableVariable<Thickness> margin;
  InheritableVariable<bool> visibility{false};
  bool global_visibility = false;
  std::vector<Handle<UiNode>> children;
  Handle<UiNode> parent;
  mutable WidgetRenderDataSet render_data_set;
  bool is_mouse_directly_over = false;
  InheritableVariable<bool> hit_test_visibility{false};
  InheritableVariable<usize> z_index{0};
  InheritableVariable<bool> allow_drag{false};
  InheritableVariable<bool> allow_drop{false};
  std::optional<StyleResource> style;
  std::shared_ptr<UserData> user_data;  // null: none
  InheritableVariable<bool> draw_on_top{false};
  InheritableVariable<bool> enabled{false};
  InheritableVariable<std::optional<CursorIcon>> cursor;
  InheritableVariable<std::optional<f32>> opacity;
  std::optional<RcUiNodeHandle> tooltip;
  f32 tooltip_time = 0.0f;
  std::optional<RcUiNodeHandle> context_menu;
  InheritableVariable<bool> clip_to_bounds{false};
  glm::mat3 layout_transform{0.0f};
  glm::mat3 render_transform{0.0f};
  glm::mat3 visual_transform{0.0f};
  bool preview_messages = false;
  bool handle_os_events = false;
  InheritableVariable<std::optional<usize>> tab_index;
  InheritableVariable<bool> tab_stop{false};
  bool need_update = false;
  bool ignore_layout_rounding = false;
  bool accepts_input = false;
  std::optional<LayoutEventSender> layout_events_sender;
  Uuid id;
  bool is_resource_instance_root = false;
  std::optional<UiResource> resource;
  InheritableVariable<WidgetMaterial> material;
  Handle<UiNode> original_handle_in_resource;
  // Layout cache: written by the layout and draw passes through a shared view.
  mutable bool measure_valid = false;
  mutable bool arrange_valid = false;
  mutable bool visual_valid = false;
  mutable glm::vec2 prev_measure{0.0f};
  mutable Rect<f32> prev_arrange;
  mutable glm::vec2 desired_size{0.0f};
  mutable glm::vec2 actual_local_position{0.0f};
  mutable glm::vec2 actual_local_size{0.0f};
  bool prev_global_visibility = false;
  mutable Rect<f32> clip_bounds;

  // ---- Invalidation --------------------------------------------------------------------------
  void invalidate_measure() const;
  void invalidate_arrange() const;
  // A closed layout channel here is a broken invariant.
  void invalidate_visual() const;
  // Measure, arrange, then transform changed.
  void invalidate_layout() const;
  void notify_z_index_changed() const;
  void send_layout_event(LayoutEventKind kind) const;

  // ---- Invalidating setters: they return the previous value ----------------------------------
  f32 set_width_notify(f32 value);
  f32 set_height_notify(f32 value);
  glm::vec2 set_min_size_notify(glm::vec2 value);
  glm::vec2 set_max_size_notify(glm::vec2 value);
  glm::vec2 set_desired_local_position_notify(glm::vec2 value);
  usize set_row_notify(usize value);
  usize set_column_notify(usize value);
  Thickness set_margin_notify(Thickness value);
  VerticalAlignment set_vertical_alignment_notify(VerticalAlignment value);
  HorizontalAlignment set_horizontal_alignment_notify(HorizontalAlignment value);
  bool set_visibility_notify(bool value);
  void set_layout_transform(const glm::mat3& matrix);

  // Clamped into the axis' [min_size, max_size]; queues nothing.
  void set_width(f32 value);
  void set_height(f32 value);

  // ---- Children ------------------------------------------------------------------------------
  void add_child(Handle<UiNode> child, bool in_front);
  void remove_child(Handle<UiNode> child);
  void set_children(std::vector<Handle<UiNode>> children);

  // ---- Queries -------------------------------------------------------------------------------
  bool has_descendant(Handle<UiNode> node, const UserInterface& ui) const;
  // The first node from `start` up to the root that `predicate` accepts; NONE otherwise.
  static Handle<UiNode> find_by_criteria_up(Handle<UiNode> start, const UserInterface& ui,
                                            const std::function<bool(const UiNode&)>& predicate);
  glm::vec2 screen_to_local(glm::vec2 point) const;
  Rect<f32> screen_bounds() const;
  // The size of the widget without its transforms.
  glm::vec2 actual_initial_size() const;
  glm::vec2 actual_global_size() const;
  glm::vec2 screen_position() const { return {visual_transform[2][0], visual_transform[2][1]}; }
  template <class T>
  std::optional<T> user_data_cloned() const;

  // ---- Reading the inheritable values --------------------------------------------------------
  f32 width_value() const { return width.get(); }
  f32 height_value() const { return height.get(); }
  const Thickness& margin_value() const { return margin.get(); }
  bool is_visible() const { return visibility.get(); }
  bool is_enabled() const { return enabled.get(); }
  const Brush& background_brush() const { return background.get().property; }
  const Brush& foreground_brush() const { return foreground.get().property; }
  const MaterialResource& material_resource() const { return material.get().resource; }

  // ---- Messages ------------------------------------------------------------------------------
  // The base reaction to property requests addressed to this widget.
  void handle_routed_message(UserInterface& ui, const UiMessage& message);

  // ---- Saving --------------------------------------------------------------------------------
  // The keys of the widget base inside region `name` (widget types pass "Widget"). A missing or
  // malformed key leaves its field as it was and the later keys are still read; size limits read
  // out of order or as NaN are repaired with a warning.
  VisitResult visit(std::string_view name, Visitor& visitor);
  // The same keys straight into the current region (widgets that save their base inline).
  VisitResult visit_keys(Visitor& visitor);

  std::string debug(bool alternate = false) const;
};

template <class T>
std::optional<T> Widget::user_data_cloned() const {
  if (!user_data) return std::nullopt;
  const auto lock = safe_lock(user_data->mutex());
  if (const T* value = std::any_cast<T>(&user_data->value())) return *value;
  return std::nullopt;
}

// The widget base's field listing (37 fields); layout fields set by name go through the
// invalidating setters.
template <>
struct Reflector<Widget> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = "torvu_ui::widget::Widget";
  static constexpr std::string_view assembly_name_text = "torvu-ui";
  static constexpr std::string_view doc_text =
      " Widget is a base UI element, that is always used to build derived, more complex, widgets. In general, it "
      "is a container for layout information, basic visual appearance, visibility options, parent-child "
      "information. It does almost nothing on its own, instead, the user interface modifies its state "
      "accordingly.";
  static void fields_ref(const Widget& widget, FieldsRefCallback f);
  static void fields_mut(Widget& widget, FieldsMutCallback f);
  // By name without walking the listing: a miss builds nothing.
  static void field(const Widget& widget, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f);
  static void field_mut(Widget& widget, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f);
  static void set_field(Widget& widget, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f);
  static void fmt(const Widget& widget, std::string& out, bool alternate) { out += widget.debug(alternate); }
};
TORVU_REFLECT_TABLE_ELSEWHERE(Widget)

// Collects the settable properties and turns them into a `Widget`.
class WidgetBuilder {
 public:
  std::string name;
  f32 width;
  f32 height;
  std::optional<glm::vec2> min_size;
  std::optional<glm::vec2> max_size;
  glm::vec2 desired_local_position{0.0f};
  std::optional<StyledProperty<Brush>> background;
  std::optional<StyledProperty<Brush>> foreground;
  usize row = 0;
  usize column = 0;
  VerticalAlignment vertical_alignment = VerticalAlignment::Stretch;
  HorizontalAlignment horizontal_alignment = HorizontalAlignment::Stretch;
  Thickness margin;
  bool visibility = true;
  std::vector<Handle<UiNode>> children;
  bool hit_test_visibility = true;
  usize z_index = 0;
  bool allow_drag = false;
  bool allow_drop = false;
  std::shared_ptr<UserData> user_data;
  bool draw_on_top = false;
  bool enabled = true;
  std::optional<CursorIcon> cursor;
  std::optional<f32> opacity;
  std::optional<RcUiNodeHandle> tooltip;
  std::optional<RcUiNodeHandle> context_menu;
  f32 tooltip_time = 0.1f;
  bool clip_to_bounds = true;
  glm::mat3 layout_transform{1.0f};
  glm::mat3 render_transform{1.0f};
  bool preview_messages = false;
  bool handle_os_events = false;
  std::optional<usize> tab_index;
  bool tab_stop = false;
  bool need_update = false;
  bool accepts_input = false;
  Uuid id;
  WidgetMaterial material;

  WidgetBuilder();
  // Out of line, as `Widget`'s are.
  WidgetBuilder(const WidgetBuilder&);
  WidgetBuilder& operator=(const WidgetBuilder&);
  WidgetBuilder(WidgetBuilder&&) noexcept;
  WidgetBuilder& operator=(WidgetBuilder&&) noexcept;
  ~WidgetBuilder();

// The setters that store their argument as it is, listed once for the declarations here and the
// definitions in widget.cpp. Out of line, a builder chain is a row of calls in each caller rather
// than an inlined move of every field it sets.
#define TORVU_WIDGET_BUILDER_PLAIN_SETTERS(X) \
  X(width, f32)                                 \
  X(height, f32)                                \
  X(desired_local_position, glm::vec2)          \
  X(row, usize)                                 \
  X(column, usize)                              \
  X(vertical_alignment, VerticalAlignment)      \
  X(horizontal_alignment, HorizontalAlignment)  \
  X(margin, Thickness)                          \
  X(visibility, bool)                           \
  X(hit_test_visibility, bool)                  \
  X(z_index, usize)                             \
  X(allow_drag, bool)                           \
  X(allow_drop, bool)                           \
  X(draw_on_top, bool)                          \
  X(enabled, bool)                              \
  X(cursor, std::optional<CursorIcon>)          \
  X(opacity, std::optional<f32>)                \
  X(tooltip_time, f32)                          \
  X(clip_to_bounds, bool)                       \
  X(layout_transform, glm::mat3)                \
  X(render_transform, glm::mat3)                \
  X(preview_messages, bool)                     \
  X(handle_os_events, bool)                     \
  X(tab_index, std::optional<usize>)            \
  X(tab_stop, bool)                             \
  X(need_update, bool)                          \
  X(accepts_input, bool)                        \
  X(id, Uuid)                                   \
  X(material, WidgetMaterial)                   \
  X(background, StyledProperty<Brush>)          \
  X(foreground, StyledProperty<Brush>)          \
  X(tooltip, RcUiNodeHandle)                    \
  X(context_menu, RcUiNodeHandle)

#define TORVU_WIDGET_BUILDER_DECLARE_SETTER(field, Type) WidgetBuilder&& with_##field(Type value) &&;
  TORVU_WIDGET_BUILDER_PLAIN_SETTERS(TORVU_WIDGET_BUILDER_DECLARE_SETTER)
#undef TORVU_WIDGET_BUILDER_DECLARE_SETTER

  WidgetBuilder&& with_name(std::string_view text) &&;
  WidgetBuilder&& with_min_size(glm::vec2 size) &&;
  WidgetBuilder&& with_max_size(glm::vec2 size) &&;
  // Appends each handle in order, skipping none handles.
  WidgetBuilder&& with_children(std::initializer_list<Handle<UiNode>> handles) &&;
  WidgetBuilder&& with_children(std::span<const Handle<UiNode>> handles) &&;
  WidgetBuilder&& with_child(Handle<UiNode> handle) &&;
  // With a value, replaces the user data by a new shared holder of it.
  WidgetBuilder&& with_user_data_value_opt(std::optional<std::any> value) &&;

  // Reads only the context's style.
  Widget build(const BuildContext& ctx) &&;
  // Against a given style (the root canvas of a new user interface).
  Widget build_with_style(const StyleResource& style) &&;
};

}  // namespace torvu
