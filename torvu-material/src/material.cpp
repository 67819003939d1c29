/*
 * Implements materials: a shader plus named bindings, each either a texture or a group of typed
 * properties. Saving and loading share one set of visit functions, which walk the same regions in
 * both directions and branch on whether the visitor is reading. Variant cases are stored as
 * numeric ids, so the order of the alternatives is part of the file format. Values set directly on
 * a material go into one reserved property group, which is created on demand and which loading
 * checks to be a group.
 */
#include "torvu-material/material.hpp"

#include <array>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-texture/replace_file.hpp"

namespace torvu {

namespace material_cpp {

// Indexed by the variant index of both MaterialProperty and MaterialPropertyRef, so the two
// variants and this table must keep the same order: index 0 is "Float", 2 is "Int", 19 is "Color".
constexpr std::array<std::string_view, 20> kPropertyNames{
    "Float",   "FloatArray",   "Int",     "IntArray",     "UInt",    "UIntArray",    "Vector2",
    "Vector2Array", "Vector3", "Vector3Array", "Vector4", "Vector4Array", "Matrix2", "Matrix2Array",
    "Matrix3", "Matrix3Array", "Matrix4", "Matrix4Array", "Bool",    "Color"};

// A default value of case `index` (for reading).
template <usize I = 0>
bool emplace_case(MaterialProperty::Value& value, usize index) {
  // Turns a runtime index into a compile-time one by trying the cases in turn: for index 2 it
  // passes 0 and 1, then emplaces case 2. An index of kCaseCount or more reaches the end and
  // returns false with the value untouched.
  if constexpr (I < MaterialProperty::kCaseCount) {
    if (index == I) {
      value.emplace<I>();
      return true;
    }
    return emplace_case<I + 1>(value, index);
  } else {
    return false;
  }
}

VisitResult visit_texture_binding(MaterialTextureBinding& binding, Visitor& visitor) {
  auto region = visitor.enter_region("Value");
  if (!region) return std::unexpected(std::move(region).error());
  // When writing, this is the flag to store; when reading, the visit overwrites it, and any
  // nonzero value counts as present.
  u8 is_some = binding.value.has_value() ? 1 : 0;
  TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
  // Writing ends here. An empty binding stores just the flag and no "Data", which is why reading
  // must check the flag before it looks for "Data".
  if (!visitor.is_reading()) return is_some != 0 ? binding.value->visit("Data", visitor) : VisitResult{};
  if (is_some == 0) {
    binding.value.reset();
    return {};
  }
  // Reads into a local first, so a failure leaves the binding's previous texture in place.
  Resource<Texture> texture;
  TORVU_VISIT_TRY(texture.visit("Data", visitor));
  binding.value = std::move(texture);
  return {};
}

// "Count" and "Item{i}" regions of "Key" and "Value", in the map's iteration order. Reading
// replaces the map and grows it one found entry at a time, never by the stored count.
template <class V, class VisitValue>
VisitResult visit_keyed(EngineMap<ImmutableString, V>& map, Visitor& visitor, VisitValue&& visit_value,
                        V (*make_default)()) {
  u32 count = static_cast<u32>(map.size());
  TORVU_VISIT_TRY(torvu::visit("Count", count, visitor));
  if (!visitor.is_reading()) {
    u32 i = 0;
    for (auto& [key, value] : map) {
      auto item = visitor.enter_region(fmt::format("Item{}", i++));
      if (!item) return std::unexpected(std::move(item).error());
      // Map keys are const while the visitor needs a string it can modify, hence the copy.
      std::string name(key.as_str());
      TORVU_VISIT_TRY(torvu::visit("Key", name, visitor));
      TORVU_VISIT_TRY(visit_value(value, visitor));
    }
    return {};
  }
  // From here on the old entries are gone: if a later item fails, the map holds the items read
  // before it.
  map.clear();
  // With a stored count of 5 but only Item0 and Item1 present, the loop inserts two entries and
  // returns the error for Item2.
  for (u32 i = 0; i < count; ++i) {
    auto item = visitor.enter_region(fmt::format("Item{}", i));
    if (!item) return std::unexpected(std::move(item).error());
    std::string name;
    TORVU_VISIT_TRY(torvu::visit("Key", name, visitor));
    // Gives the visit function an object to fill. Its initial case does not matter, since the
    // stored id selects the real one.
    V value = make_default();
    TORVU_VISIT_TRY(visit_value(value, visitor));
    // If a key occurs twice, the later item wins, and the map ends up smaller than the stored
    // count.
    map.insert_or_assign(ImmutableString(name), std::move(value));
  }
  return {};
}

MaterialProperty default_property() { return MaterialProperty(); }
MaterialResourceBinding default_binding() { return MaterialResourceBinding(MaterialPropertyGroup{}); }

// Id 0 is a texture and 1 a property group. Writing takes the id from the variant index while
// reading spells the numbers out, so reordering the alternatives would break the match between
// them.
VisitResult visit_binding(MaterialResourceBinding& binding, Visitor& visitor) {
  auto region = visitor.enter_region("Value");
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(binding.value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  // The binding must switch to the stored case before its content is visited, because the code
  // below chooses the content's layout from the case the binding holds.
  if (visitor.is_reading()) {
    if (id == 0) {
      binding = MaterialResourceBinding(MaterialTextureBinding{});
    } else if (id == 1) {
      binding = MaterialResourceBinding(MaterialPropertyGroup{});
    } else {
      return std::unexpected(
          VisitError::user(fmt::format("Unknown ID for type `MaterialResourceBinding`: `{}`", id)));
    }
  }
  auto content = visitor.enter_region("0");
  if (!content) return std::unexpected(std::move(content).error());
  if (auto* texture = std::get_if<material_resource_binding::Texture>(&binding.value)) {
    return visit_texture_binding(texture->binding, visitor);
  }
  auto& group = std::get<material_resource_binding::PropertyGroup>(binding.value).group;
  auto properties = visitor.enter_region("Properties");
  if (!properties) return std::unexpected(std::move(properties).error());
  // Nested use of the same keyed layout: the group's properties are again a count and numbered
  // items, inside the item of the binding that owns the group.
  return visit_keyed(
      group.properties, visitor,
      [](MaterialProperty& property, Visitor& v) { return property.visit("Value", v); }, &default_property);
}

}  // namespace material_cpp

std::string_view MaterialProperty::variant_name() const { return material_cpp::kPropertyNames[value.index()]; }

VisitResult MaterialProperty::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // Built separately so that an unknown id is reported with the current value unchanged. With id
    // 2, for instance, this becomes a default Int, which then replaces the value and is filled
    // from field "0" below.
    Value read;
    if (!material_cpp::emplace_case(read, id)) {
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `MaterialProperty`: `{}`", id)));
    }
    value = std::move(read);
  }
  return std::visit([&](auto& c) { return torvu::visit("0", c.value, visitor); }, value);
}

// The result borrows from the property: it must not outlive it, nor be used after the property is
// given another value.
MaterialPropertyRef MaterialPropertyRef::of(const MaterialProperty& property) {
  return std::visit(
      [](const auto& c) -> MaterialPropertyRef {
        using T = std::decay_t<decltype(c.value)>;
        // Value types that offer data() become a span over their elements; the others become a
        // pointer to the single value.
        if constexpr (requires { c.value.data(); }) {
          return MaterialPropertyRef{std::span<const typename T::value_type>(c.value)};
        } else {
          return MaterialPropertyRef{&c.value};
        }
      },
      property.value);
}

std::string_view MaterialPropertyRef::variant_name() const { return material_cpp::kPropertyNames[value.index()]; }

// Returns null for an unknown name. The pointer leads into the map, so do not keep it across
// changes to the group.
const MaterialProperty* MaterialPropertyGroup::property(std::string_view name) const {
  const auto it = properties.find(ImmutableString(name));
  return it == properties.end() ? nullptr : &it->second;
}

// Replaces an existing property whatever its case, so a Float can become a Color; nothing is
// checked against the shader's definition here.
void MaterialPropertyGroup::set_property(std::string_view name, MaterialProperty value) {
  properties.insert_or_assign(ImmutableString(name), std::move(value));
}

const MaterialTextureBinding* MaterialResourceBinding::as_texture() const {
  const auto* texture = std::get_if<material_resource_binding::Texture>(&value);
  return texture == nullptr ? nullptr : &texture->binding;
}

const MaterialPropertyGroup* MaterialResourceBinding::as_property_group() const {
  const auto* group = std::get_if<material_resource_binding::PropertyGroup>(&value);
  return group == nullptr ? nullptr : &group->group;
}

MaterialPropertyGroup* MaterialResourceBinding::as_property_group_mut() {
  auto* group = std::get_if<material_resource_binding::PropertyGroup>(&value);
  return group == nullptr ? nullptr : &group->group;
}

// Sets just the shader. No bindings are created from the shader's resource definitions, so lookups
// by name find nothing until something is bound or set.
Material Material::from_shader(Resource<Shader> shader) {
  Material material;
  material.shader_ = std::move(shader);
  return material;
}

Material Material::standard() { return from_shader(standard_shader().resource); }

// Replaces any earlier binding of that name, even one of the other kind. A texture must not be
// bound under kMaterialPropertiesGroup, since set_property panics when it finds one there.
void Material::bind(std::string_view name, MaterialResourceBinding binding) {
  resource_bindings_.insert_or_assign(ImmutableString(name), std::move(binding));
}

const MaterialResourceBinding* Material::binding_ref(std::string_view name) const {
  const auto it = resource_bindings_.find(ImmutableString(name));
  return it == resource_bindings_.end() ? nullptr : &it->second;
}

// Empty in three cases: the name is not bound, it is bound to a property group, or it is a texture
// binding that holds no texture.
std::optional<Resource<Texture>> Material::texture(std::string_view name) const {
  const MaterialResourceBinding* binding = binding_ref(name);
  if (binding == nullptr || binding->as_texture() == nullptr) return std::nullopt;
  return binding->as_texture()->value;
}

// Inserts an empty group when the name is free. A texture already bound there is not overwritten
// but causes a panic, so callers must know the name is free or belongs to a group.
MaterialPropertyGroup& Material::try_get_or_insert_property_group(std::string_view name) {
  const ImmutableString key(name);
  auto it = resource_bindings_.find(key);
  if (it == resource_bindings_.end()) it = resource_bindings_.emplace(key, MaterialPropertyGroup{}).first;
  MaterialPropertyGroup* group = it->second.as_property_group_mut();
  if (group == nullptr) panic(fmt::format("There's already a material resource binding with {}!", name));
  return *group;
}

void Material::set_property(std::string_view name, MaterialProperty value) {
  try_get_or_insert_property_group(kMaterialPropertiesGroup).set_property(name, std::move(value));
}

// Unlike set_property, this never creates the group: a missing group, a texture in its place and
// an unknown property name all give null.
const MaterialProperty* Material::property(std::string_view name) const {
  const MaterialResourceBinding* binding = binding_ref(kMaterialPropertiesGroup);
  if (binding == nullptr || binding->as_property_group() == nullptr) return nullptr;
  return binding->as_property_group()->property(name);
}

// The whole tree is built in memory first, so a failed visit returns before the file is touched.
// Its error is passed on as the text of a custom file error.
std::expected<void, io::FileError> Material::save(const std::filesystem::path& path) {
  Visitor visitor;
  if (auto written = visit("Material", visitor); !written) {
    return std::unexpected(io::FileError::custom(written.error().to_string()));
  }
  return replace_file_contents(path, visitor.save_ascii_to_string());
}

VisitResult Material::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  if (visitor.is_reading()) {
    // A failed read of the shader keeps the old one. Once it succeeds the new shader stays, even
    // if the bindings after it fail.
    Resource<Shader> shader;
    TORVU_VISIT_TRY(shader.visit("Shader", visitor));
    shader_ = std::move(shader);
  } else {
    TORVU_VISIT_TRY(shader_.visit("Shader", visitor));
  }
  auto bindings = visitor.enter_region("ResourceBindings");
  if (!bindings) return std::unexpected(std::move(bindings).error());
  TORVU_VISIT_TRY(material_cpp::visit_keyed(resource_bindings_, visitor, material_cpp::visit_binding,
                                            &material_cpp::default_binding));
  // Code that sets values relies on "properties" being a group: a file that binds a texture
  // there is refused instead of stopping the program at the first value set.
  if (visitor.is_reading()) {
    const MaterialResourceBinding* properties = binding_ref(kMaterialPropertiesGroup);
    // A missing group is accepted, because the first value set creates it.
    if (properties != nullptr && properties->as_property_group() == nullptr) {
      return std::unexpected(VisitError::user(
          fmt::format("The material binding `{}` must be a property group, not a texture", kMaterialPropertiesGroup)));
    }
  }
  return {};
}

// Explicit instantiation: the template's members for Material are emitted in this translation
// unit.
template class ReflectedAs<Material, ResourceData>;

}  // namespace torvu
