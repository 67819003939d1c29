#pragma once

// Styles: tables of named look values (numbers, thicknesses, colours, brushes, textures) that
// widgets take their appearance from, and styled properties, which keep a value together with
// the name of the style entry it came from so that a later style can refresh it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/io.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-resource/built_in_resource.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/thickness.hpp"

namespace torvu {

class Style;
// Texture data stays out of the UI base headers: styles only hold, compare and save handles.
class Texture;
using StyleResource = Resource<Style>;
using TextureResource = Resource<Texture>;

namespace style_property_case {
struct Number {
  f32 value = 0.0f;
  friend bool operator==(const Number&, const Number&) = default;
  TORVU_REFLECT_CASE(Number, "Number", TORVU_FIELD_NAMED("0", value))
};
struct ThicknessCase {
  Thickness value;
  friend bool operator==(const ThicknessCase&, const ThicknessCase&) = default;
  TORVU_REFLECT_CASE(ThicknessCase, "Thickness", TORVU_FIELD_NAMED("0", value))
};
struct ColorCase {
  Color value;
  friend bool operator==(const ColorCase&, const ColorCase&) = default;
  TORVU_REFLECT_CASE(ColorCase, "Color", TORVU_FIELD_NAMED("0", value))
};
struct BrushCase {
  Brush value;
  friend bool operator==(const BrushCase&, const BrushCase&) = default;
  TORVU_REFLECT_CASE(BrushCase, "Brush", TORVU_FIELD_NAMED("0", value))
};
struct TextureCase {
  TextureResource value;
  friend bool operator==(const TextureCase&, const TextureCase&) = default;
  TORVU_REFLECT_CASE(TextureCase, "Texture", TORVU_FIELD_NAMED("0", value))
};
}  // namespace style_property_case

// The value of one style entry. The case number is what files store.
class StyleProperty {
 public:
  using Number = style_property_case::Number;
  using ThicknessCase = style_property_case::ThicknessCase;
  using ColorCase = style_property_case::ColorCase;
  using BrushCase = style_property_case::BrushCase;
  using TextureCase = style_property_case::TextureCase;
  using Cases = std::variant<Number, ThicknessCase, ColorCase, BrushCase, TextureCase>;

  StyleProperty() = default;
  StyleProperty(f32 value) : cases_(Number{value}) {}                   // NOLINT
  StyleProperty(Thickness value) : cases_(ThicknessCase{value}) {}      // NOLINT
  StyleProperty(Color value) : cases_(ColorCase{value}) {}              // NOLINT
  StyleProperty(Brush value) : cases_(BrushCase{std::move(value)}) {}   // NOLINT
  StyleProperty(TextureResource value) : cases_(TextureCase{std::move(value)}) {}  // NOLINT

  u32 id() const { return static_cast<u32>(cases_.index()); }
  const Cases& cases() const { return cases_; }

  // The payload when the entry holds a T (f32, Thickness, Color, Brush or TextureResource).
  template <class T>
  const T* get() const;

  friend bool operator==(const StyleProperty&, const StyleProperty&) = default;

  // Region `name` with "Id" and the payload as "0"; an unknown id fails with
  // "Unknown ID for type `StyleProperty`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT_VARIANT(StyleProperty, "torvu_ui::style::StyleProperty", "torvu-ui", cases_,
                        reflect_doc(" A set of potential values for styled properties."))

 private:
  Cases cases_;
};

template <class T>
const T* StyleProperty::get() const {
  if constexpr (std::is_same_v<T, f32>) {
    const auto* c = std::get_if<Number>(&cases_);
    return c ? &c->value : nullptr;
  } else if constexpr (std::is_same_v<T, Thickness>) {
    const auto* c = std::get_if<ThicknessCase>(&cases_);
    return c ? &c->value : nullptr;
  } else if constexpr (std::is_same_v<T, Color>) {
    const auto* c = std::get_if<ColorCase>(&cases_);
    return c ? &c->value : nullptr;
  } else if constexpr (std::is_same_v<T, Brush>) {
    const auto* c = std::get_if<BrushCase>(&cases_);
    return c ? &c->value : nullptr;
  } else {
    static_assert(std::is_same_v<T, TextureResource>, "not a style property kind");
    const auto* c = std::get_if<TextureCase>(&cases_);
    return c ? &c->value : nullptr;
  }
}

struct StylePropertyContainer {
  ImmutableString name;
  StyleProperty value;

  friend bool operator==(const StylePropertyContainer&, const StylePropertyContainer&) = default;
  // Region `name` with the string "Name" and the region "Value".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(StylePropertyContainer, "torvu_ui::style::StylePropertyContainer", "torvu-ui",
                reflect_doc(" Named style property container."),
                TORVU_FIELD(name).doc(" Name of the property."),
                TORVU_FIELD(value).doc(" The actual value of the property."))
};

class Style final : public ReflectedAs<Style, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("38a63b49-d765-4c01-8fb5-202cc43d607e");

  std::optional<StyleResource> parent;
  // Sorted by the interned name's key, no two entries with the same key.
  std::vector<StylePropertyContainer> properties;

  Style() = default;

  // Inserts the entry or replaces the value of the entry of that name; keeps the order.
  Style& set(std::string_view name, StyleProperty value);
  Style& set(const ImmutableString& name, StyleProperty value);
  Style&& with(std::string_view name, StyleProperty value) && { return std::move(set(name, std::move(value))); }
  // Adds the other style's entries this one lacks; its own stay.
  Style& merge(const Style& other);
  // The own entry of that name (the parent is not asked).
  std::optional<StyleProperty> get_raw(const ImmutableString& name) const;
  const StyleProperty* find(const ImmutableString& name) const;
  // The own entries laid over the parent chain's. A parent that is not loaded, or that would be
  // visited twice (a style that is its own ancestor), counts as empty, with a warning for a cycle.
  // `self` is the identity of the resource holding this style when the caller has it locked
  // (`UntypedResource::identity`), so that a chain leading back to it is not waited on.
  Style all_properties(const void* self = nullptr) const;

  // The entries every built-in style starts from.
  static Style base_style();

  // The text object-tree form, root region "Style".
  std::expected<void, VisitError> save_to_file(const std::filesystem::path& path);

  Uuid type_uuid() const override { return kTypeUuid; }
  bool can_be_saved() const override { return true; }
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  std::unique_ptr<ResourceData> try_clone_box() const override;
  // Region `name` with "Parent" (optional resource) and "Properties" (a list). Entries read out
  // of order are sorted, and a repeated name keeps the later entry, with a warning.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Style, "torvu_ui::style::Style", "torvu-ui",
                reflect_doc(" Style is a simple container for a named properties. Styles can be based on some "
                            "other style, thus allowing cascaded styling. Such cascading allows to define some "
                            "base style with common properties and then create any amount of derived styles "
                            "(for example light and dark). A style reaches widgets through the build context's "
                            "style, the style widget message, or the user interface's style setter."),
                TORVU_FIELD(parent), TORVU_FIELD(properties))
};

// A value bound to a style entry by name. Equality looks at the value alone.
template <class T>
struct StyledProperty {
  T property{};
  ImmutableString name;

  StyledProperty() = default;
  StyledProperty(T value) : property(std::move(value)) {}  // NOLINT: an unbound value
  StyledProperty(T value, ImmutableString bound) : property(std::move(value)), name(std::move(bound)) {}
  // Defaulted below the class, so that the extern instances cover them: defaulted in the class,
  // every unit that copied a brush property built the brush's copy, assignment and release.
  StyledProperty(const StyledProperty& other);
  StyledProperty(StyledProperty&& other) noexcept;
  StyledProperty& operator=(const StyledProperty& other);
  StyledProperty& operator=(StyledProperty&& other) noexcept;
  ~StyledProperty();

  const T& get() const { return property; }
  const T& operator*() const { return property; }
  const T* operator->() const { return &property; }

  // Re-reads the bound entry from `style`; an entry of another kind or a missing one keeps the value.
  void update(const StyleResource& style);

  friend bool operator==(const StyledProperty& a, const StyledProperty& b) { return a.property == b.property; }

  // Saved exactly as the bare value; reading keeps the bound name.
  VisitResult visit(std::string_view key, Visitor& visitor) { return torvu::visit(key, property, visitor); }
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(StyledProperty, (generic_type_name_v<"torvu_ui::style::StyledProperty", T>), "torvu-ui",
                reflect_doc(" A property value that can be bound to a style entry. The value is stored beside "
                            "the bound name so that a style is optional, a value can be fixed in code, and each "
                            "property can be updated on its own."),
                TORVU_FIELD(property).doc(" Property value."),
                TORVU_FIELD(name).display_name("Property Name").doc(" Name of the property in a style table.").read_only())
};

template <class T>
StyledProperty<T>::StyledProperty(const StyledProperty&) = default;
template <class T>
StyledProperty<T>::StyledProperty(StyledProperty&&) noexcept = default;
template <class T>
StyledProperty<T>& StyledProperty<T>::operator=(const StyledProperty&) = default;
template <class T>
StyledProperty<T>& StyledProperty<T>::operator=(StyledProperty&&) noexcept = default;
template <class T>
StyledProperty<T>::~StyledProperty() = default;

extern template struct StyledProperty<Brush>;
extern template struct StyledProperty<f32>;
extern template struct StyledProperty<Thickness>;
extern template struct StyledProperty<Color>;
extern template struct StyledProperty<TextureResource>;

// The entry's value bound to the entry's name, or the kind's default (solid white, 0, zero
// thickness) when the entry is missing or of another kind. A style resource that is not a loaded
// style logs "Unable to get style property, because the resource is invalid!" (once per resource)
// and still binds the name, so that a later style update finds the entry.
StyledProperty<Brush> style_brush(const StyleResource& style, std::string_view name);
StyledProperty<f32> style_number(const StyleResource& style, std::string_view name);
StyledProperty<Thickness> style_thickness(const StyleResource& style, std::string_view name);
// The bare value of a brush entry, not bound.
Brush style_brush_or_default(const StyleResource& style, std::string_view name);

// The built-in dark style ("Default Style") and light style ("Light Style"), made on first use.
const BuiltInResource<Style>& default_style();
const BuiltInResource<Style>& light_style();

extern template class ReflectedAs<Style, ResourceData>;

}  // namespace torvu
