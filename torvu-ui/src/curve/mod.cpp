// The curve editor's model: its companion records, messages, saved form, builder and registry
// entry. Drawing, editing requests and pointer handling have files of their own.
#include "torvu-ui/curve/mod.hpp"

#include <limits>

#include <fmt/format.h>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu::curve {

// Converting an out-of-range float to an integer is undefined in C++, so those values are caught
// first. NaN gives 0, 1e20 gives the i64 maximum, and -2.7 truncates to -2.
i64 saturating_i64(f32 value) {
  // 2^63 is exact in f32; every f32 below it in magnitude truncates into range.
  constexpr f32 kLimit = 9223372036854775808.0f;
  if (std::isnan(value)) return 0;
  // The limit itself is one more than the largest i64, hence >= and not >.
  if (value >= kLimit) return std::numeric_limits<i64>::max();
  if (value <= -kLimit) return std::numeric_limits<i64>::min();
  return static_cast<i64>(value);
}

// ---- Companion records -----------------------------------------------------------------------

CurvesContainer CurvesContainer::from_native(const Brush& brush, std::span<const Curve> curves) {
  // Every curve receives its own copy of the same brush; build() then replaces it for the
  // background curves.
  CurvesContainer out;
  out.curves.reserve(curves.size());
  for (const Curve& c : curves) out.curves.emplace_back(c, brush);
  return out;
}

// Linear search in curve and key order; the first match wins, and null means no such key. The
// pointer refers to a slot in a vector, so after sorting, adding or removing keys it may show
// another key or dangle.
CurveKeyView* CurvesContainer::key_mut(const Uuid& id) {
  for (CurveKeyViewContainer& container : curves)
    for (CurveKeyView& key : container.keys)
      if (key.id == id) return &key;
  return nullptr;
}

const CurveKeyView* CurvesContainer::key(const Uuid& id) const {
  // Dropping const is harmless here: key_mut only searches, and the result is const again on
  // return.
  return const_cast<CurvesContainer*>(this)->key_mut(id);
}

VisitResult CurvesContainer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return torvu::visit("Curves", curves, visitor);
}

std::string HighlightZone::debug() const {
  return fmt::format("HighlightZone {{ rect: {}, brush: {} }}", rect.debug(), brush.debug());
}

VisitResult HighlightZone::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(rect.visit("Rect", visitor));
  return brush.visit("Brush", visitor);
}

VisitResult ContextMenu::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  // The strings are the names in the saved form, so changing one breaks the reading of data saved
  // before. A new menu handle needs a row here to be saved and restored.
  const std::pair<std::string_view, Handle<UiNode>*> handles[] = {
      {"AddKey", &add_key},         {"Remove", &remove},
      {"Key", &key},                {"MakeConstant", &make_constant},
      {"MakeLinear", &make_linear}, {"MakeCubic", &make_cubic},
      {"ZoomToFit", &zoom_to_fit},  {"KeyProperties", &key_properties},
      {"KeyValue", &key_value},     {"KeyLocation", &key_location},
      {"CopyKeys", &copy_keys},     {"PasteKeys", &paste_keys},
  };
  // Stops at the first handle that fails and returns its error.
  for (const auto& [entry, handle] : handles) TORVU_VISIT_TRY(handle->visit(entry, visitor));
  return {};
}

// A selected tangent counts as its key being selected.
bool Selection::selects_key(const Uuid& id) const {
  if (const auto* keys = as<Keys>()) return keys->keys.contains(id);
  if (const auto* left = as<LeftTangent>()) return left->key_id == id;
  // Relies on there being just three kinds of selection; with a fourth, as() could return null
  // here.
  return as<RightTangent>()->key_id == id;
}

// ---- Messages --------------------------------------------------------------------------------

namespace curve_mod_cpp {

std::string curves_text(const std::vector<Curve>& curves) {
  std::string out = "[";
  // The size is 1 only while `out` holds just the bracket, so the separator is left out before the
  // first curve: two curves give "[A, B]" and none gives "[]".
  for (const Curve& c : curves) out += (out.size() == 1 ? "" : ", ") + c.debug();
  return out + "]";
}

}  // namespace curve_mod_cpp

std::string CurveEditorMessage::debug() const {
  using ui_text::float_text;
  using ui_text::vec2_text;
  // The branches are resolved at compile time for each message type. The final else takes whatever
  // is left and reads c.show, so a new message type without such a field fails to compile until it
  // has its own branch.
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        using M = CurveEditorMessage;
        if constexpr (std::is_same_v<C, M::SyncBackground>) {
          return "SyncBackground(" + curve_mod_cpp::curves_text(c.curves) + ")";
        } else if constexpr (std::is_same_v<C, M::Sync>) {
          return "Sync(" + curve_mod_cpp::curves_text(c.curves) + ")";
        } else if constexpr (std::is_same_v<C, M::Colorize>) {
          std::string out = "Colorize([";
          // Each pair is written as "(id, brush)", with a comma before all but the first.
          for (usize i = 0; i < c.colors.size(); ++i)
            out += fmt::format("{}({}, {})", i == 0 ? "" : ", ", c.colors[i].first.to_string(),
                               c.colors[i].second.debug());
          return out + "])";
        } else if constexpr (std::is_same_v<C, M::ViewPosition>) {
          return "ViewPosition(" + vec2_text(c.position) + ")";
        } else if constexpr (std::is_same_v<C, M::Zoom>) {
          return "Zoom(" + vec2_text(c.zoom) + ")";
        } else if constexpr (std::is_same_v<C, M::ZoomToFit>) {
          return fmt::format("ZoomToFit {{ after_layout: {} }}", c.after_layout);
        } else if constexpr (std::is_same_v<C, M::HighlightZones>) {
          std::string out = "HighlightZones([";
          for (usize i = 0; i < c.zones.size(); ++i) out += (i == 0 ? "" : ", ") + c.zones[i].debug();
          return out + "])";
        } else if constexpr (std::is_same_v<C, M::ChangeSelectedKeysKind>) {
          return "ChangeSelectedKeysKind(" + c.kind.debug() + ")";
        } else if constexpr (std::is_same_v<C, M::ChangeSelectedKeysValue>) {
          return "ChangeSelectedKeysValue(" + float_text(c.value) + ")";
        } else if constexpr (std::is_same_v<C, M::ChangeSelectedKeysLocation>) {
          return "ChangeSelectedKeysLocation(" + float_text(c.location) + ")";
        } else if constexpr (std::is_same_v<C, M::RemoveSelection>) {
          return "RemoveSelection";
        } else if constexpr (std::is_same_v<C, M::CopySelection>) {
          return "CopySelection";
        } else if constexpr (std::is_same_v<C, M::PasteSelection>) {
          return "PasteSelection";
        } else if constexpr (std::is_same_v<C, M::AddKey>) {
          return "AddKey(" + vec2_text(c.position) + ")";
        } else {
          return fmt::format("ShowBackgroundCurves({})", c.show);
        }
      },
      value);
}

// ---- Saved form and registry entry -----------------------------------------------------------

VisitResult CurveEditor::visit(std::string_view name, Visitor& visitor) {
  // The region stays open until the function returns, so the fields below are nested under `name`.
  // The selection, the operation in progress, the view transform and the formatted text are not
  // visited and so are not part of the saved form.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(background_curves.visit("BackgroundCurves", visitor));
  TORVU_VISIT_TRY(curves.visit("Curves", visitor));
  TORVU_VISIT_TRY(key_brush.visit("KeyBrush", visitor));
  TORVU_VISIT_TRY(selected_key_brush.visit("SelectedKeyBrush", visitor));
  TORVU_VISIT_TRY(torvu::visit("KeySize", key_size, visitor));
  TORVU_VISIT_TRY(grid_brush.visit("GridBrush", visitor));
  TORVU_VISIT_TRY(background_curve_brush.visit("BackgroundCurveBrush", visitor));
  TORVU_VISIT_TRY(torvu::visit("HandleRadius", handle_radius, visitor));
  TORVU_VISIT_TRY(context_menu.visit("ContextMenu", visitor));
  TORVU_VISIT_TRY(torvu::visit("ViewBounds", view_bounds, visitor));
  TORVU_VISIT_TRY(torvu::visit("ShowXValues", show_x_values, visitor));
  TORVU_VISIT_TRY(torvu::visit("ShowYValues", show_y_values, visitor));
  TORVU_VISIT_TRY(torvu::visit("GridSize", grid_size, visitor));
  TORVU_VISIT_TRY(torvu::visit("MinZoom", min_zoom, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaxZoom", max_zoom, visitor));
  TORVU_VISIT_TRY(torvu::visit("HighlightZones", highlight_zones, visitor));
  return torvu::visit("ShowBackgroundCurves", show_background_curves, visitor);
}

WidgetConstructor CurveEditor::constructor() {
  // The variant runs the ordinary builder with nothing but a name set, so an editor made from the
  // registry has the builder's default bounds, zoom limits and grid.
  return WidgetConstructor::of<CurveEditor>()
      .with_variant("Curve Editor",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          CurveEditorBuilder(WidgetBuilder().with_name("Curve Editor")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

// ---- Building --------------------------------------------------------------------------------

namespace curve_mod_cpp {

// `enabled` is only the state at the start. Leaving `items` empty makes a plain entry; passing
// handles makes a submenu, so those items must be built first.
Handle<UiNode> make_menu_item(const BuildContext& ctx, std::string_view text, bool enabled,
                              std::vector<Handle<UiNode>> items = {}) {
  return MenuItemBuilder(WidgetBuilder().with_enabled(enabled))
      .with_content(MenuItemContent::Text{std::string(text), "", Handle<UiNode>(), true})
      .with_items(std::move(items))
      .build(ctx);
}

// Fills column 0 of the properties grid; make_field fills column 1, and the same `row` puts a
// label beside its field.
Handle<UiNode> make_label(const BuildContext& ctx, std::string_view text, usize row) {
  return TextBuilder(WidgetBuilder()
                         .with_row(row)
                         .with_column(0)
                         .with_margin(Thickness::uniform(1.0f))
                         .with_vertical_alignment(VerticalAlignment::Center))
      .with_text(text)
      .build(ctx);
}

Handle<UiNode> make_field(const BuildContext& ctx, usize row) {
  return NumericUpDownBuilder<f32>(
             WidgetBuilder().with_row(row).with_column(1).with_margin(Thickness::uniform(1.0f)))
      .build(ctx);
}

}  // namespace curve_mod_cpp

// Consumes the builder: the widget settings and highlight zones are moved out of it. Construction
// runs from the inside out, because a parent takes the handles of its children: fields and menu
// items, then the panel, the popup and last the editor that refers to it.
Handle<CurveEditor> CurveEditorBuilder::build(const BuildContext& ctx) && {
  using namespace curve_mod_cpp;
  const Brush background_curve_brush = style_brush_or_default(ctx.style, "Global.Brush.Light");
  const Brush key_brush = Brush::solid(Color(140, 140, 140, 255));

  CurvesContainer background = CurvesContainer::from_native(key_brush, background_curves_);
  // from_native gave these curves the key brush, so it is replaced here; the edited curves keep
  // it.
  for (CurveKeyViewContainer& container : background.curves) container.brush = background_curve_brush;
  CurvesContainer edited = CurvesContainer::from_native(key_brush, curves_);

  ContextMenu menu;
  const Handle<UiNode> location_label = make_label(ctx, "Location", 0);
  menu.key_location = make_field(ctx, 0);
  const Handle<UiNode> value_label = make_label(ctx, "Value", 1);
  menu.key_value = make_field(ctx, 1);
  // The properties grid, "Remove" and "Key..." start disabled, since a newly built editor has no
  // selected keys for them to act on. The two fixed rows match rows 0 and 1 given to the labels
  // and fields above, so another property needs another row.
  menu.key_properties =
      GridBuilder(WidgetBuilder().with_enabled(false).with_children(
                      {location_label, menu.key_location, value_label, menu.key_value}))
          .add_columns({GridDimension::automatic(), GridDimension::stretch()})
          .add_rows({GridDimension::strict(22.0f), GridDimension::strict(22.0f)})
          .build(ctx);

  menu.add_key = make_menu_item(ctx, "Add Key", true);
  menu.remove = make_menu_item(ctx, "Remove", false);
  menu.make_constant = make_menu_item(ctx, "Constant", true);
  menu.make_linear = make_menu_item(ctx, "Linear", true);
  menu.make_cubic = make_menu_item(ctx, "Cubic", true);
  // Only this parent item is disabled; its three entries are built enabled.
  menu.key = make_menu_item(ctx, "Key...", false, {menu.make_constant, menu.make_linear, menu.make_cubic});
  menu.zoom_to_fit = make_menu_item(ctx, "Zoom To Fit", true);
  menu.copy_keys = make_menu_item(ctx, "Copy Selected Keys", true);
  menu.paste_keys = make_menu_item(ctx, "Paste Keys", true);

  // The order of this list is the order of the entries in the menu. The three key kinds are absent
  // because they belong to the "Key..." item.
  const Handle<UiNode> panel =
      StackPanelBuilder(WidgetBuilder().with_children({menu.key_properties, menu.add_key, menu.remove, menu.key,
                                                       menu.zoom_to_fit, menu.copy_keys, menu.paste_keys}))
          .build(ctx);
  const Handle<UiNode> popup = ContextMenuBuilder(PopupBuilder(WidgetBuilder())
                                                      .with_content(panel)
                                                      .with_placement(Placement::cursor())
                                                      .stays_open(false)
                                                      .with_smart_placement(true)
                                                      .with_restrict_picking(false))
                                   .build(ctx);
  // Must be set before the editor's widget is built, which takes this same handle as its context
  // menu.
  menu.widget = RcUiNodeHandle(popup, ctx.ui().sender());

  WidgetBuilder base = std::move(widget_builder_);
  // A foreground chosen by the caller wins over the style.
  if (!base.foreground) base.foreground = style_brush(ctx.style, "Global.Brush.Bright");
  // Previewing messages goes with preview_message, which acts on messages addressed to the menu's
  // items and fields and not to the editor.
  CurveEditor editor(std::move(base)
                         .with_context_menu(menu.widget)
                         .with_preview_messages(true)
                         .with_need_update(true)
                         .build(ctx));
  editor.text = FormattedTextBuilder(ctx.default_font())
                    .with_font_size(StyledProperty<f32>(14.0f))
                    .with_brush(Brush::solid(Color(100, 100, 100, 255)))
                    .with_constraint(glm::vec2(128.0f, 128.0f))
                    .build();
  editor.background_curves = std::move(background);
  editor.curves = std::move(edited);
  editor.key_brush = key_brush;
  editor.selected_key_brush = Brush::solid(Color(220, 220, 220, 255));
  // pick() uses half of this for both keys and handles: a key is hit up to 4 pixels from its
  // centre on each axis, a handle within 4 pixels of its end.
  editor.key_size = 8.0f;
  editor.grid_brush = Brush::solid(Color(110, 110, 110, 50));
  editor.background_curve_brush = background_curve_brush;
  // Distance on screen from a key to the ends of its tangent handles. It has to stay well above
  // half of key_size, because pick() tests the key's square first and would hide a handle lying
  // inside it.
  editor.handle_radius = 36.0f;
  // Moved only now, after the widget above has taken menu.widget.
  editor.context_menu = std::move(menu);
  editor.view_bounds = view_bounds_;
  editor.show_x_values = show_x_values_;
  editor.show_y_values = show_y_values_;
  editor.grid_size = grid_size_;
  editor.min_zoom = min_zoom_;
  editor.max_zoom = max_zoom_;
  editor.highlight_zones = std::move(highlight_zones_);
  editor.show_background_curves = show_background_curves_;
  // The node is added under the general node type, and its handle is then retyped to the editor's.
  return ctx.add(std::move(editor)).transmute<CurveEditor>();
}

}  // namespace torvu::curve

namespace torvu {
// With OwnTypeOnly, Control's component queries answer for CurveEditor itself but not for Widget.
TORVU_INSTANTIATE_WIDGET(curve::CurveEditor, OwnTypeOnly)
}  // namespace torvu
