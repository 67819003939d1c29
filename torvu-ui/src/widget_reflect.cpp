// Reflection of the widget base: 37 fields; layout fields set by name go through the
// invalidating setters, as a message would.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-material/material.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget.hpp"

namespace torvu {

namespace widget_reflect_cpp {

// Fills a default descriptor member by member, so whatever is not assigned here keeps the default
// its type gives it.
constexpr FieldDescriptor describe(std::string_view name, std::string_view display_name, std::string_view doc,
                                   bool read_only = false) {
  FieldDescriptor d;
  d.name = name;
  d.display_name = display_name;
  d.doc = doc;
  d.read_only = read_only;
  return d;
}

// The position of an entry is the index of the field, and the same number is used in listing:
// "row" stands at position 8 and is paired there with field(8, w.row). A new field needs an entry
// at the same position in both, and one put in the middle shifts all numbers after it. Only
// "resource" is marked read-only.
constexpr std::array<FieldDescriptor, 37> kFields{{
    describe("name", "Name", " Name of the widget, for look-ups and debugging."),
    describe("desired_local_position", "Desired Local Position", " Wished position relative to the parent."),
    describe("width", "Width", " Explicit width; NaN means automatic."),
    describe("height", "Height", " Explicit height; NaN means automatic."),
    describe("min_size", "Min Size", " Smallest width and height."),
    describe("max_size", "Max Size", " Largest width and height."),
    describe("background", "Background", " Background brush and the style entry it is bound to."),
    describe("foreground", "Foreground", " Foreground brush and the style entry it is bound to."),
    describe("row", "Row", " Grid row (used only inside a grid panel)."),
    describe("column", "Column", " Grid column (used only inside a grid panel)."),
    describe("vertical_alignment", "Vertical Alignment", " Placement in the parent's slot along Y."),
    describe("horizontal_alignment", "Horizontal Alignment", " Placement in the parent's slot along X."),
    describe("margin", "Margin", " Space kept free around the widget on each side."),
    describe("visibility", "Visibility", " Local visibility of the widget."),
    describe("hit_test_visibility", "Hit Test Visibility", " Whether the widget can be picked by the mouse."),
    describe("z_index", "Z Index", " Sort key of the widget among its siblings for drawing and picking."),
    describe("allow_drag", "Allow Drag", " Whether a drag can start on this widget."),
    describe("allow_drop", "Allow Drop", " Whether a drop is accepted here."),
    describe("style", "Style", " The style the brushes were read from."),
    describe("draw_on_top", "Draw On Top", " Drawn in a separate pass after all normally drawn widgets."),
    describe("enabled", "Enabled", " A disabled widget takes no input and is drawn greyed."),
    describe("cursor", "Cursor", " Cursor shape while hovering."),
    describe("opacity", "Opacity", " Opacity from 0 (transparent) to 1 (opaque); none sets no opacity of its own."),
    describe("tooltip", "Tooltip", " Tooltip widget, shared and counted."),
    describe("tooltip_time", "Tooltip Time", " Seconds the tooltip may stay after the cursor has left."),
    describe("context_menu", "Context Menu", " Context-menu widget, shared and counted."),
    describe("clip_to_bounds", "Clip To Bounds", " Whether the widget is clipped by its parent's bounds."),
    describe("preview_messages", "Preview Messages", " Whether the widget previews messages addressed to others."),
    describe("handle_os_events", "Handle Os Events", " Whether the widget receives raw window events."),
    describe("tab_index", "Tab Index", " Keyboard-focus order; none means Tab does nothing here."),
    describe("tab_stop", "Tab Stop", " Whether Tab navigation skips this widget."),
    describe("need_update", "Need Update", " Whether the widget is updated every frame."),
    describe("ignore_layout_rounding", "Ignore Layout Rounding", " Whether layout rounding is switched off."),
    describe("accepts_input", "Accepts Input", " Whether the widget takes keyboard input."),
    describe("id", "Id", " Unique identifier of the widget."),
    describe("resource", "Resource", " The user interface resource this widget was instantiated from.", true),
    describe("material", "Material", " Material used to draw the widget."),
}};

// Shorter names first, then by bytes: the order the by-name look-up searches.
constexpr bool name_before(std::string_view a, std::string_view b) {
  // So "row" comes before "name" (3 characters against 4) and "width" before "height" (5 against
  // 6). Characters are compared only when the lengths are equal. The sort and the search must use
  // this same order, or the binary search would miss names that exist.
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The fields' indices in that order, so that a look-up compares about six names, not 37.
constexpr std::array<u8, kFields.size()> kByName = [] {
  // Begins as 0, 1, 2 and so on and is then sorted by the name behind each index, so kFields
  // itself keeps its order. A u8 is wide enough for the 37 indices, and the work is done at
  // compile time.
  std::array<u8, kFields.size()> order{};
  for (usize i = 0; i < order.size(); ++i) order[i] = static_cast<u8>(i);
  std::ranges::sort(order, name_before, [](u8 i) { return kFields[i].name; });
  return order;
}();

// Returns the field index, not the place in the sorted order: "row" is second in that order, after
// "id", but the result is 8.
std::optional<usize> field_index(std::string_view name) {
  const auto at = std::ranges::lower_bound(kByName, name, name_before, [](u8 i) { return kFields[i].name; });
  // The search yields the first name that is not before the wanted one, which need not be equal:
  // "col" lands on "row" and is refused by the comparison. The test for the end comes first
  // because a name that sorts after all the others leaves nothing to dereference.
  if (at == kByName.end() || kFields[*at].name != name) return std::nullopt;
  return *at;
}

// Joins the descriptor to the address of the member and the function table for its declared type.
// Nothing is copied, so the result is valid only while the widget lives and stays where it is.
template <class T>
FieldRef ref_of(usize index, const T& value) {
  return FieldRef{&kFields[index], FieldValueRef(&value, &reflect_vtable<T>)};
}
template <class T>
FieldMut mut_of(usize index, T& value) {
  return FieldMut{&kFields[index], FieldValueMut(&value, &reflect_vtable<T>)};
}

// The one place that ties index numbers to members. W is deduced as Widget or const Widget, so
// both kinds of access share the list. The number passed to field must equal the position in the
// array, because ref_at and mut_at pick the element by position while the descriptor is picked by
// the number. The callback must return the same type for each member, or the array type cannot be
// deduced.
template <class W, class Field>
auto listing(W& w, Field&& field) {
  return std::array{
      field(0, w.name), field(1, w.desired_local_position), field(2, w.width), field(3, w.height),
      field(4, w.min_size), field(5, w.max_size), field(6, w.background), field(7, w.foreground),
      field(8, w.row), field(9, w.column), field(10, w.vertical_alignment), field(11, w.horizontal_alignment),
      field(12, w.margin), field(13, w.visibility), field(14, w.hit_test_visibility), field(15, w.z_index),
      field(16, w.allow_drag), field(17, w.allow_drop), field(18, w.style), field(19, w.draw_on_top),
      field(20, w.enabled), field(21, w.cursor), field(22, w.opacity), field(23, w.tooltip),
      field(24, w.tooltip_time), field(25, w.context_menu), field(26, w.clip_to_bounds),
      field(27, w.preview_messages), field(28, w.handle_os_events), field(29, w.tab_index), field(30, w.tab_stop),
      field(31, w.need_update), field(32, w.ignore_layout_rounding), field(33, w.accepts_input), field(34, w.id),
      field(35, w.resource), field(36, w.material)};
}

// One field by index without making the other 36: each entry is the listing cut down to one
// element, which the optimiser reduces to that element's two pointers.
template <usize I>
FieldRef ref_at(const Widget& w) {
  // The array is a temporary, but the element is returned by value and points into the widget, so
  // nothing refers to the array afterwards.
  return listing(w, [](usize i, const auto& v) { return ref_of(i, v); })[I];
}
template <usize I>
FieldMut mut_at(Widget& w) {
  return listing(w, [](usize i, auto& v) { return mut_of(i, v); })[I];
}
template <usize... I>
constexpr auto ref_table(std::index_sequence<I...>) {
  // One function pointer per field, which turns an index known only at run time into the template
  // argument that ref_at needs.
  return std::array<FieldRef (*)(const Widget&), sizeof...(I)>{&ref_at<I>...};
}
template <usize... I>
constexpr auto mut_table(std::index_sequence<I...>) {
  return std::array<FieldMut (*)(Widget&), sizeof...(I)>{&mut_at<I>...};
}
// kRefAt[8](widget) gives the "row" field. The subscript is not checked, so the index must come
// from a successful field_index.
constexpr auto kRefAt = ref_table(std::make_index_sequence<kFields.size()>{});
constexpr auto kMutAt = mut_table(std::make_index_sequence<kFields.size()>{});

// Stores `value` through `setter` when it holds exactly a T; the previous value is handed back
// in the very box offered (no allocation). The variable is marked first, as its own `set` would
// be: a refused value leaves it marked too.
template <class T, class Setter>
SetFieldResult set_through(InheritableVariable<T>& variable, ReflectBox value, Setter&& setter) {
  variable.mark_modified();
  // The type must match exactly, with no numeric conversion: a box holding an int is refused for a
  // usize such as "row". The cast below relies on this test.
  if (value.type_id() != TypeId::of<T>()) {
    // The offered box travels back inside the error, so the caller does not lose the value it
    // tried to set.
    return std::unexpected(FieldSetError{FieldSetError::WrongValueType{type_name_v<T>, std::move(value)}});
  }
  // Refers to the storage inside the box, which first supplies the new value and then receives the
  // old one.
  T& slot = *static_cast<T*>(value.get_mut().data());
  // With a row of 2 and a box holding 5, the setter takes 5 and returns 2, and the box then holds
  // 2. The setter gets its argument by value, so overwriting the slot afterwards cannot disturb
  // what was stored.
  slot = setter(std::move(slot));
  return value;
}

}  // namespace widget_reflect_cpp

using namespace widget_reflect_cpp;

// The array lives on this stack frame, so the callback must use the fields during the call and
// keep no reference to the array.
void Reflector<Widget>::fields_ref(const Widget& widget, FieldsRefCallback f) {
  const auto fields = listing(widget, [](usize i, const auto& v) { return ref_of(i, v); });
  f(fields);
}

// The array is not const here, so that the callback can receive fields through which it may write.
void Reflector<Widget>::fields_mut(Widget& widget, FieldsMutCallback f) {
  auto fields = listing(widget, [](usize i, auto& v) { return mut_of(i, v); });
  f(fields);
}

// Calls f exactly once: with nothing for an unknown name, otherwise with the one field, made
// without building the whole listing.
void Reflector<Widget>::field(const Widget& widget, std::string_view name,
                              FunctionRef<void(std::optional<ReflectRef>)> f) {
  const std::optional<usize> index = field_index(name);
  if (!index) return f(std::nullopt);
  f(kRefAt[*index](widget).value.field_value_as_reflect());
}

// Hands out direct access to the stored member. What the callback writes does not pass through the
// notifying setters that set_field uses for the layout fields, so layout is not invalidated from
// here.
void Reflector<Widget>::field_mut(Widget& widget, std::string_view name,
                                  FunctionRef<void(std::optional<ReflectMut>)> f) {
  const std::optional<usize> index = field_index(name);
  if (!index) return f(std::nullopt);
  // The lookup has already bounded the index by the table size, so the subscript is within range.
  f(kMutAt[*index](widget).value.field_value_as_reflect_mut());
}

// Eleven names are matched by hand and go through set_through with the setter of their field; the
// rest use the general path at the end. Each branch must return, because the value has been moved
// out by then and f is to be called once. A name spelled differently from its entry in kFields
// would slip past its branch and be stored without the notifying setter.
void Reflector<Widget>::set_field(Widget& w, std::string_view name, ReflectBox value,
                                  FunctionRef<void(SetFieldResult)> f) {
  // The type the box must hold comes from the variable, not from the lambda: w.row makes it usize.
  if (name == "row") return f(set_through(w.row, std::move(value), [&](usize v) { return w.set_row_notify(v); }));
  if (name == "column") {
    return f(set_through(w.column, std::move(value), [&](usize v) { return w.set_column_notify(v); }));
  }
  if (name == "width") return f(set_through(w.width, std::move(value), [&](f32 v) { return w.set_width_notify(v); }));
  if (name == "height") {
    return f(set_through(w.height, std::move(value), [&](f32 v) { return w.set_height_notify(v); }));
  }
  if (name == "margin") {
    return f(set_through(w.margin, std::move(value), [&](Thickness v) { return w.set_margin_notify(v); }));
  }
  if (name == "min_size") {
    return f(set_through(w.min_size, std::move(value), [&](glm::vec2 v) { return w.set_min_size_notify(v); }));
  }
  if (name == "max_size") {
    return f(set_through(w.max_size, std::move(value), [&](glm::vec2 v) { return w.set_max_size_notify(v); }));
  }
  // Visibility is in this group too, so that a change made by name passes through its notifying
  // setter like a change of size.
  if (name == "visibility") {
    return f(set_through(w.visibility, std::move(value), [&](bool v) { return w.set_visibility_notify(v); }));
  }
  if (name == "vertical_alignment") {
    return f(set_through(w.vertical_alignment, std::move(value),
                         [&](VerticalAlignment v) { return w.set_vertical_alignment_notify(v); }));
  }
  if (name == "horizontal_alignment") {
    return f(set_through(w.horizontal_alignment, std::move(value),
                         [&](HorizontalAlignment v) { return w.set_horizontal_alignment_notify(v); }));
  }
  if (name == "desired_local_position") {
    return f(set_through(w.desired_local_position, std::move(value),
                         [&](glm::vec2 v) { return w.set_desired_local_position_notify(v); }));
  }
  // Reached only when none of the names above matched, so the value is still whole. The table and
  // the pointer are passed untyped side by side and must both belong to Widget.
  reflect_detail::set_field_from_listing(&reflect_vtable<Widget>, &w, name, std::move(value), f);
}

TORVU_REFLECT_TABLE_HOME(Widget)
TORVU_REFLECT_TABLE_HOME(Handle<UiNode>)

}  // namespace torvu
