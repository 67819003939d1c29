#include "torvu-material/material.hpp"

#include <array>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

namespace material_cpp {

constexpr std::array<std::string_view, 20> kPropertyNames{
    "Float",   "FloatArray",   "Int",     "IntArray",     "UInt",    "UIntArray",    "Vector2",
    "Vector2Array", "Vector3", "Vector3Array", "Vector4", "Vector4Array", "Matrix2", "Matrix2Array",
    "Matrix3", "Matrix3Array", "Matrix4", "Matrix4Array", "Bool",    "Color"};

// Default-constructs alternative `index` of the value variant (for reading).
template <usize I = 0>
bool emplace_index(MaterialProperty::Value& value, usize index) {
  if constexpr (I < std::variant_size_v<MaterialProperty::Value>) {
    if (index == I) {
      value.emplace<I>();
      return true;
    }
    return emplace_index<I + 1>(value, index);
  } else {
    return false;
  }
}

// A tagged value: "Id" and the value under "Value".
VisitResult visit_property(std::string_view name, MaterialProperty& property, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(property.value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading() && !emplace_index(property.value, id)) {
    return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `MaterialProperty`: `{}`", id)));
  }
  return std::visit([&](auto& v) { return torvu::visit("Value", v, visitor); }, property.value);
}

VisitResult visit_binding(std::string_view name, MaterialResourceBinding& binding, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(binding.value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id == 0) {
      binding.value = MaterialTextureBinding{};
    } else if (id == 1) {
      binding.value = MaterialPropertyGroup{};
    } else {
      return std::unexpected(
          VisitError::user(fmt::format("Unknown ID for type `MaterialResourceBinding`: `{}`", id)));
    }
  }
  auto content = visitor.enter_region("0");
  if (!content) return std::unexpected(std::move(content).error());
  if (auto* texture = std::get_if<MaterialTextureBinding>(&binding.value)) {
    return torvu::visit("Value", texture->value, visitor);
  }
  auto& group = std::get<MaterialPropertyGroup>(binding.value);
  auto properties = visitor.enter_region("Properties");
  if (!properties) return std::unexpected(std::move(properties).error());
  std::vector<std::pair<std::string, MaterialProperty>> entries;
  if (!visitor.is_reading()) {
    for (const auto& [key, value] : group.properties) entries.emplace_back(std::string(key.as_str()), value);
  }
  u32 count = static_cast<u32>(entries.size());
  TORVU_VISIT_TRY(torvu::visit("Length", count, visitor));
  // Entries are added as they are found, so a damaged count cannot make the list huge.
  for (u32 i = 0; i < count; ++i) {
    auto item = visitor.enter_region(fmt::format("Item{}", i));
    if (!item) return std::unexpected(std::move(item).error());
    if (visitor.is_reading()) entries.emplace_back();
    TORVU_VISIT_TRY(torvu::visit("Name", entries[i].first, visitor));
    TORVU_VISIT_TRY(visit_property("Property", entries[i].second, visitor));
  }
  if (visitor.is_reading()) {
    group.properties.clear();
    for (auto& [key, value] : entries) group.properties.insert_or_assign(ImmutableString(key), std::move(value));
  }
  return {};
}

}  // namespace material_cpp

std::string_view MaterialProperty::variant_name() const { return material_cpp::kPropertyNames[value.index()]; }

const MaterialProperty* MaterialPropertyGroup::property(std::string_view name) const {
  const auto it = properties.find(ImmutableString(name));
  return it == properties.end() ? nullptr : &it->second;
}

void MaterialPropertyGroup::set_property(std::string_view name, MaterialProperty value) {
  properties.insert_or_assign(ImmutableString(name), std::move(value));
}

Material Material::from_shader(Resource<Shader> shader) {
  Material material;
  material.shader_ = std::move(shader);
  return material;
}

void Material::bind(std::string_view name, MaterialResourceBinding binding) {
  bindings_.insert_or_assign(ImmutableString(name), std::move(binding));
}

const MaterialResourceBinding* Material::binding_ref(std::string_view name) const {
  const auto it = bindings_.find(ImmutableString(name));
  return it == bindings_.end() ? nullptr : &it->second;
}

std::optional<Resource<Texture>> Material::texture(std::string_view name) const {
  const MaterialResourceBinding* binding = binding_ref(name);
  if (binding == nullptr || binding->as_texture() == nullptr) return std::nullopt;
  return binding->as_texture()->value;
}

MaterialPropertyGroup& Material::try_get_or_insert_property_group(std::string_view name) {
  auto [it, inserted] = bindings_.try_emplace(ImmutableString(name), MaterialPropertyGroup{});
  auto* group = std::get_if<MaterialPropertyGroup>(&it->second.value);
  if (group == nullptr) panic(fmt::format("There's already a material resource binding with {}!", name));
  return *group;
}

void Material::set_property(std::string_view name, MaterialProperty value) {
  try_get_or_insert_property_group(kMaterialPropertiesGroup).set_property(name, std::move(value));
}

const MaterialProperty* Material::property(std::string_view name) const {
  const MaterialResourceBinding* binding = binding_ref(kMaterialPropertiesGroup);
  if (binding == nullptr || binding->as_property_group() == nullptr) return nullptr;
  return binding->as_property_group()->property(name);
}

VisitResult Material::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(shader_.visit("Shader", visitor));
  auto bindings = visitor.enter_region("ResourceBindings");
  if (!bindings) return std::unexpected(std::move(bindings).error());
  std::vector<std::pair<std::string, MaterialResourceBinding>> entries;
  if (!visitor.is_reading()) {
    for (const auto& [key, value] : bindings_) entries.emplace_back(std::string(key.as_str()), value);
  }
  u32 count = static_cast<u32>(entries.size());
  TORVU_VISIT_TRY(torvu::visit("Length", count, visitor));
  for (u32 i = 0; i < count; ++i) {
    auto item = visitor.enter_region(fmt::format("Item{}", i));
    if (!item) return std::unexpected(std::move(item).error());
    if (visitor.is_reading()) entries.emplace_back();
    TORVU_VISIT_TRY(torvu::visit("Name", entries[i].first, visitor));
    TORVU_VISIT_TRY(material_cpp::visit_binding("Binding", entries[i].second, visitor));
  }
  if (visitor.is_reading()) {
    bindings_.clear();
    for (auto& [key, value] : entries) bindings_.insert_or_assign(ImmutableString(key), std::move(value));
  }
  return {};
}

}  // namespace torvu
