/*
 * Stores named values such as numbers, brushes and textures in a list sorted by key, and hands
 * them to widgets together with the name they were found under. A lookup locks the style resource,
 * binary-searches that style's own entries and copies the value out, so the result does not depend
 * on the lock. Because the name travels with the value, it can later be refreshed from another
 * style. Parents come in when a style is flattened into one list. Searching relies on the list
 * being sorted with unique keys, which setting a value and loading both maintain.
 */
#include "torvu-ui/style.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "inspector/value_of_impl.hpp"
#include "style_keys.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-core/visitor/visitor_file.hpp"
#include "torvu-texture/texture.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace style_cpp {

// The data of a loaded style resource, or null; the guard keeps it locked.
const Style* loaded_style(const UntypedResource::Guard& guard) {
  const ResourceState::Ok* loaded = guard->state.as_ok();
  // The type is compared before the cast below, so a loaded resource holding some other kind of
  // data yields null and is not misread.
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Style>()) return nullptr;
  return static_cast<const Style*>(&loaded->data.get());
}

void log_invalid_style(const StyleResource& style) {
  // Once per resource: a widget tree built against a pending style would repeat it per widget.
  Log::writeln_once(std::hash<const void*>{}(style.untyped.identity()) ^ 0x5354594cull, LogLevel::Error,
                    "Unable to get style property, because the resource is invalid!");
}

// Returns the stored value if the name exists with type T, and a default T otherwise. The name is
// attached in each case, so a property that found nothing can still pick up a value in a later
// update. Only a resource without loaded style data is logged; a missing name is not.
template <class T>
StyledProperty<T> lookup(const StyleResource& style, const ImmutableString& key) {
  auto guard = style.untyped.lock();
  if (const Style* data = loaded_style(guard)) {
    if (const StyleProperty* found = data->find(key)) {
      // A value stored under this name with another type counts as missing.
      if (const T* value = found->get<T>()) return StyledProperty<T>(*value, key);
    }
    return StyledProperty<T>(T{}, key);
  }
  // The lock is released first because logging needs nothing of the guarded data.
  guard.unlock();
  log_invalid_style(style);
  return StyledProperty<T>(T{}, key);
}

// Finds the first entry whose key is not smaller than the given one, which is either the match or
// the place to insert. Entries are ordered by this number, not alphabetically.
auto lower_bound(std::vector<StylePropertyContainer>& properties, u64 key) {
  return std::lower_bound(properties.begin(), properties.end(), key,
                          [](const StylePropertyContainer& entry, u64 k) { return entry.name.key() < k; });
}

// Goes up to the furthest ancestor first and writes each style's entries on the way back, so the
// nearer style overrides. If a grandparent sets a size of 10 and the parent 12, a style without
// its own size ends up with 12.
void all_properties_into(const Style& style, Style& out, std::unordered_set<const void*>& visited) {
  if (style.parent) {
    const StyleResource& parent = *style.parent;
    if (!visited.insert(parent.untyped.identity()).second) {
      // Its header is locked further up this walk: nothing of it can be read here.
      Log::warn("A style is its own ancestor; the repeated parent is ignored.");
    } else {
      // The lock is held throughout the recursion, since the parent's entries are read after those
      // of its own ancestors.
      auto guard = parent.untyped.lock();
      // A parent still loading or failed counts as empty.
      if (const Style* data = loaded_style(guard)) all_properties_into(*data, out, visited);
    }
  }
  for (const StylePropertyContainer& entry : style.properties) out.set(entry.name, entry.value);
}

}  // namespace style_cpp

// ---- StyleProperty ---------------------------------------------------------------------------

VisitResult StyleProperty::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The identifier comes before the value: when reading, it selects the alternative that the next
  // line then fills.
  TORVU_VISIT_TRY(visit_variant_id(cases_, "StyleProperty", visitor));
  return std::visit([&](auto& c) { return torvu::visit("0", c.value, visitor); }, cases_);
}

std::string StyleProperty::debug(bool) const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Number>) {
          return "Number(" + ui_text::float_text(c.value) + ")";
        } else if constexpr (std::is_same_v<C, ThicknessCase>) {
          return fmt::format("Thickness(Thickness {{ left: {}, top: {}, right: {}, bottom: {} }})",
                             ui_text::float_text(c.value.left), ui_text::float_text(c.value.top),
                             ui_text::float_text(c.value.right), ui_text::float_text(c.value.bottom));
        } else if constexpr (std::is_same_v<C, ColorCase>) {
          return "Color(" + c.value.debug() + ")";
        } else if constexpr (std::is_same_v<C, BrushCase>) {
          return "Brush(" + c.value.debug() + ")";
        } else {
          // This last branch takes whatever is not tested above, so a new kind of value needs its
          // own test ahead of it.
          return "Texture(" + c.value.untyped.to_string() + ")";
        }
      },
      cases_);
}

// The parameter is called region_name because name would hide the member that is visited below.
VisitResult StylePropertyContainer::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  return torvu::visit("Value", value, visitor);
}

// ---- Style -------------------------------------------------------------------------------------

Style& Style::set(std::string_view name, StyleProperty value) { return set(ImmutableString(name), std::move(value)); }

// Replaces the value if the key is present and otherwise inserts at the position found, so the
// list stays sorted without a separate sort and holds one entry per key.
Style& Style::set(const ImmutableString& name, StyleProperty value) {
  const auto it = style_cpp::lower_bound(properties, name.key());
  if (it != properties.end() && it->name.key() == name.key()) {
    it->name = name;
    it->value = std::move(value);
  } else {
    // Inserting may move the entries in memory, so pointers obtained from find must not be used
    // afterwards.
    properties.insert(it, StylePropertyContainer{name, std::move(value)});
  }
  return *this;
}

// Adds just the entries that are missing: a style with a corner radius of 2 keeps it when the
// other one says 4. This is the reverse of flattening, where the later write replaces the earlier.
Style& Style::merge(const Style& other) {
  for (const StylePropertyContainer& entry : other.properties) {
    if (find(entry.name) == nullptr) set(entry.name, entry.value);
  }
  return *this;
}

// Searches this style's own entries and does not go on to the parent. The pointer refers into the
// list and lasts until the list changes.
const StyleProperty* Style::find(const ImmutableString& name) const {
  const auto it = std::lower_bound(properties.begin(), properties.end(), name.key(),
                                   [](const StylePropertyContainer& entry, u64 k) { return entry.name.key() < k; });
  // For an absent name the search stops at the next larger key or at the end, hence both tests.
  if (it == properties.end() || it->name.key() != name.key()) return nullptr;
  return &it->value;
}

// Returns a copy, which stays valid when the style is edited later.
std::optional<StyleProperty> Style::get_raw(const ImmutableString& name) const {
  if (const StyleProperty* found = find(name)) return *found;
  return std::nullopt;
}

// The argument is the identity of the resource that holds this style, or null if there is none.
// Recording it up front lets a parent chain that leads back here be noticed before that resource
// is locked again.
Style Style::all_properties(const void* self) const {
  Style out;
  std::unordered_set<const void*> visited;
  if (self != nullptr) visited.insert(self);
  style_cpp::all_properties_into(*this, out, visited);
  return out;
}

// Holds the sizes and thicknesses shared by the built-in styles; the brushes are added per style.
// The four groups use different name prefixes, so the order in which they are merged makes no
// difference.
Style Style::base_style() {
  Style style;
  style.set("Global.Font.Size", 14.0f);
  Style button = Style().with("Button.CornerRadius", 4.0f).with("Button.BorderThickness", Thickness::uniform(1.0f));
  Style check_box = Style()
                        .with("CheckBox.CornerRadius", 4.0f)
                        .with("CheckBox.BorderThickness", Thickness::uniform(1.0f))
                        .with("CheckBox.CheckMarkSize", 12.0f);
  Style dropdown = Style().with("DropdownList.CornerRadius", 4.0f);
  Style toggle = Style()
                     .with("ToggleButton.CornerRadius", 4.0f)
                     .with("ToggleButton.BorderThickness", Thickness::uniform(1.0f));
  style.merge(button).merge(check_box).merge(dropdown).merge(toggle);
  return style;
}

VisitResult Style::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Parent", parent, visitor));
  TORVU_VISIT_TRY(torvu::visit("Properties", properties, visitor));
  // Writing needs no such pass, because it does not change the list.
  if (visitor.is_reading()) {
    // Lookups binary-search by key: put entries edited out of order back in order; the later of
    // two entries with one name wins.
    std::stable_sort(properties.begin(), properties.end(),
                     [](const StylePropertyContainer& a, const StylePropertyContainer& b) {
                       return a.name.key() < b.name.key();
                     });
    // After the stable sort, equal keys are neighbours in their listed order, so comparing with
    // the last kept entry is enough. Keys 7, 3, 7 with values a, b, c sort to 3b, 7a, 7c and end
    // as 3b, 7c.
    std::vector<StylePropertyContainer> unique;
    unique.reserve(properties.size());
    for (StylePropertyContainer& entry : properties) {
      if (!unique.empty() && unique.back().name.key() == entry.name.key()) {
        // The name has to be logged before the next line moves the entry away.
        Log::warn(fmt::format("Style entry {} is listed twice; the later value is used.", entry.name.as_str()));
        unique.back() = std::move(entry);
      } else {
        unique.push_back(std::move(entry));
      }
    }
    properties = std::move(unique);
  }
  return {};
}

// Gathers the style in memory first and writes the file afterwards, so a failed visit returns
// before the path is touched.
std::expected<void, VisitError> Style::save_to_file(const std::filesystem::path& path) {
  Visitor visitor;
  TORVU_VISIT_TRY(visit("Style", visitor));
  return save_ascii_to_file(visitor, path);
}

// Wraps the call above for callers that expect a file error, carrying the visit error over as
// text.
std::expected<void, io::FileError> Style::save(const std::filesystem::path& path) {
  auto written = save_to_file(path);
  if (!written) return std::unexpected(io::FileError::custom(written.error().to_string()));
  return {};
}

std::unique_ptr<ResourceData> Style::try_clone_box() const { return std::make_unique<Style>(*this); }

// ---- StyledProperty ----------------------------------------------------------------------------

template <class T>
void StyledProperty<T>::update(const StyleResource& style) {
  auto guard = style.untyped.lock();
  if (const Style* data = style_cpp::loaded_style(guard)) {
    if (const StyleProperty* found = data->find(name)) {
      // If the name is missing or has another type, the present value stays. A fresh lookup would
      // give a default in that case, so changing to a style with fewer entries does not blank a
      // widget.
      if (const T* value = found->template get<T>()) property = *value;
    }
    return;
  }
  guard.unlock();
  style_cpp::log_invalid_style(style);
}

template <class T>
std::string StyledProperty<T>::debug(bool) const {
  std::string value;
  Reflector<T>::fmt(property, value, false);
  return fmt::format("StyledProperty {{ property: {}, name: {} }}", value, name.debug());
}

// After the members' definitions: clang instantiates only the members defined before this point.
template struct StyledProperty<Brush>;
// Other units link against these instances, because the member definitions live in this source
// file. A further property type needs its own line here.
template struct StyledProperty<f32>;
template struct StyledProperty<Thickness>;
template struct StyledProperty<Color>;
template struct StyledProperty<TextureResource>;

// The overloads taking a string view build the key on each call; those taking an ImmutableString
// reuse one the caller already has.
StyledProperty<Brush> style_brush(const StyleResource& style, std::string_view name) {
  return style_cpp::lookup<Brush>(style, ImmutableString(name));
}
StyledProperty<f32> style_number(const StyleResource& style, std::string_view name) {
  return style_cpp::lookup<f32>(style, ImmutableString(name));
}
StyledProperty<Thickness> style_thickness(const StyleResource& style, std::string_view name) {
  return style_cpp::lookup<Thickness>(style, ImmutableString(name));
}
// Gives the bare brush without its name, so the result cannot be refreshed from another style
// later.
Brush style_brush_or_default(const StyleResource& style, std::string_view name) {
  return style_cpp::lookup<Brush>(style, ImmutableString(name)).property;
}
StyledProperty<Brush> style_brush(const StyleResource& style, const ImmutableString& name) {
  return style_cpp::lookup<Brush>(style, name);
}
StyledProperty<f32> style_number(const StyleResource& style, const ImmutableString& name) {
  return style_cpp::lookup<f32>(style, name);
}

// ---- Built-in styles -------------------------------------------------------------------------

namespace style_cpp {

// The name is a view and owns nothing; the tables below fill it from string literals, which last
// for the whole run.
struct BrushEntry {
  std::string_view name;
  Color color;
};

// Lays the brushes over the shared base values and wraps the result as a resource that is loaded
// from the start. The uuid text must be well formed, because the parse result is dereferenced
// without a test.
BuiltInResource<Style> make_built_in(std::string_view id, std::string_view uuid, std::span<const BrushEntry> brushes) {
  Style style = Style::base_style();
  for (const BrushEntry& entry : brushes) style.set(entry.name, Brush::solid(entry.color));
  BuiltInResource<Style> built;
  built.id = std::string(id);
  built.resource = StyleResource::new_ok(*Uuid::parse(uuid), ResourceKind::External, std::move(style));
  return built;
}

// Colours are opaque unless an alpha is given.
constexpr Color rgba(u8 r, u8 g, u8 b, u8 a = 255) { return Color{r, g, b, a}; }

// The greys climb from 20 for Darkest to 160 for Brightest. The order of the rows is free, as
// setting a value sorts it in.
constexpr BrushEntry kDark[] = {
    {"Global.Brush.Darkest", rgba(20, 20, 20)},         {"Global.Brush.Darker", rgba(30, 30, 30)},
    {"Global.Brush.Dark", rgba(40, 40, 40)},            {"Global.Brush.Primary", rgba(50, 50, 50)},
    {"Global.Brush.LighterPrimary", rgba(60, 60, 60)},  {"Global.Brush.Light", rgba(70, 70, 70)},
    {"Global.Brush.Lighter", rgba(85, 85, 85)},         {"Global.Brush.Lightest", rgba(100, 100, 100)},
    {"Global.Brush.Bright", rgba(130, 130, 130)},       {"Global.Brush.Brightest", rgba(160, 160, 160)},
    {"Global.Brush.BrightBlue", rgba(80, 118, 178)},    {"Global.Brush.Highlight", rgba(80, 118, 178)},
    {"Global.Brush.DimBlue", rgba(66, 99, 149)},        {"Global.Brush.Text", rgba(190, 190, 190)},
    {"Global.Brush.Foreground", rgba(255, 255, 255)},   {"Global.Brush.Information", rgba(250, 235, 215)},
    {"Global.Brush.Warning", rgba(255, 215, 0)},        {"Global.Brush.Error", rgba(255, 0, 0)},
    {"Global.Brush.Ok", rgba(0, 255, 0)},               {"Global.Brush.Ok.Normal", rgba(0, 130, 0)},
    {"Global.Brush.Ok.Hover", rgba(0, 150, 0)},         {"Global.Brush.Ok.Pressed", rgba(0, 170, 0)},
    {"Global.Brush.Cancel.Normal", rgba(130, 0, 0)},    {"Global.Brush.Cancel.Hover", rgba(150, 0, 0)},
    {"Global.Brush.Cancel.Pressed", rgba(170, 0, 0)},
};

// Here the greys climb from 140 for Darkest to 220 for Lightest, but Bright and Brightest drop to
// 40 and 30. Those two are used for marks drawn on the other greys: the search bar's icon is 40 on
// a background of 150 here, and 130 on 30 in the dark table.
constexpr BrushEntry kLight[] = {
    {"Global.Brush.Darkest", rgba(140, 140, 140)},      {"Global.Brush.Darker", rgba(150, 150, 150)},
    {"Global.Brush.Dark", rgba(160, 160, 160)},         {"Global.Brush.Primary", rgba(170, 170, 170)},
    {"Global.Brush.LighterPrimary", rgba(180, 180, 180)}, {"Global.Brush.Light", rgba(190, 190, 190)},
    {"Global.Brush.Lighter", rgba(205, 205, 205)},      {"Global.Brush.Lightest", rgba(220, 220, 220)},
    {"Global.Brush.Bright", rgba(40, 40, 40)},          {"Global.Brush.Brightest", rgba(30, 30, 30)},
    {"Global.Brush.BrightBlue", rgba(80, 118, 178)},    {"Global.Brush.Highlight", rgba(80, 118, 178)},
    {"Global.Brush.DimBlue", rgba(66, 99, 149)},        {"Global.Brush.Text", rgba(0, 0, 0)},
    {"Global.Brush.Foreground", rgba(255, 255, 255)},   {"Global.Brush.Information", rgba(65, 105, 225)},
    {"Global.Brush.Warning", rgba(255, 242, 0)},        {"Global.Brush.Error", rgba(255, 0, 0)},
};

}  // namespace style_cpp

// The style is built on the first call, and the language guarantees that this happens once even if
// several threads arrive together. The returned reference stays valid until static objects are
// destroyed at exit.
const BuiltInResource<Style>& default_style() {
  static const BuiltInResource<Style> style =
      style_cpp::make_built_in("Default Style", "1e0716e8-e728-491c-a65b-ca11b15048be", style_cpp::kDark);
  return style;
}

// Built separately on its own first call, so a program that does not ask for it does not construct
// it.
const BuiltInResource<Style>& light_style() {
  static const BuiltInResource<Style> style =
      style_cpp::make_built_in("Light Style", "05141b18-2a27-4fe3-ae6e-7af11c2e7471", style_cpp::kLight);
  return style;
}

template class ReflectedAs<Style, ResourceData>;

// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<Style>();
template const ReflectVTable* inspector::value_table<StyleProperty>();
template const ReflectVTable* inspector::value_table<StylePropertyContainer>();

}  // namespace torvu
