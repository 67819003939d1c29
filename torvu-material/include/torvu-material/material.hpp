#pragma once

// Materials: a shader and the named values one use of it draws with. A binding is a texture or
// a group of typed property values; a material holds only what it sets, and everything it does
// not bind comes from the shader's defaults when drawn. Bindings and properties are found by
// the names the shader declares; names it does not declare are kept, saved and ignored.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

// The cases of `MaterialProperty`, each holding its value as the field "0".
namespace material_property {
#define TORVU_MATERIAL_PROPERTY_CASE(Case, T)                                   \
  struct Case {                                                                 \
    using value_type = T;                                                       \
    T value{};                                                                  \
    friend bool operator==(const Case&, const Case&) = default;                 \
    TORVU_REFLECT_CASE(Case, #Case, TORVU_FIELD_NAMED("0", value))              \
  };
TORVU_MATERIAL_PROPERTY_CASE(Float, f32)
TORVU_MATERIAL_PROPERTY_CASE(FloatArray, std::vector<f32>)
TORVU_MATERIAL_PROPERTY_CASE(Int, i32)
TORVU_MATERIAL_PROPERTY_CASE(IntArray, std::vector<i32>)
TORVU_MATERIAL_PROPERTY_CASE(UInt, u32)
TORVU_MATERIAL_PROPERTY_CASE(UIntArray, std::vector<u32>)
TORVU_MATERIAL_PROPERTY_CASE(Vector2, glm::vec2)
TORVU_MATERIAL_PROPERTY_CASE(Vector2Array, std::vector<glm::vec2>)
TORVU_MATERIAL_PROPERTY_CASE(Vector3, glm::vec3)
TORVU_MATERIAL_PROPERTY_CASE(Vector3Array, std::vector<glm::vec3>)
TORVU_MATERIAL_PROPERTY_CASE(Vector4, glm::vec4)
TORVU_MATERIAL_PROPERTY_CASE(Vector4Array, std::vector<glm::vec4>)
TORVU_MATERIAL_PROPERTY_CASE(Matrix2, glm::mat2)
TORVU_MATERIAL_PROPERTY_CASE(Matrix2Array, std::vector<glm::mat2>)
TORVU_MATERIAL_PROPERTY_CASE(Matrix3, glm::mat3)
TORVU_MATERIAL_PROPERTY_CASE(Matrix3Array, std::vector<glm::mat3>)
TORVU_MATERIAL_PROPERTY_CASE(Matrix4, glm::mat4)
TORVU_MATERIAL_PROPERTY_CASE(Matrix4Array, std::vector<glm::mat4>)
TORVU_MATERIAL_PROPERTY_CASE(Bool, bool)
#undef TORVU_MATERIAL_PROPERTY_CASE
// Read with every channel 255.
struct Color {
  using value_type = torvu::Color;
  torvu::Color value{255, 255, 255, 255};
  friend bool operator==(const Color&, const Color&) = default;
  TORVU_REFLECT_CASE(Color, "Color", TORVU_FIELD_NAMED("0", value))
};
}  // namespace material_property

// One typed value; the cases are in the order of the identifiers stored in files (Bool comes
// after the matrices here, unlike the shader's property kinds). Built from a plain value of a
// case's type (a f32 makes a Float) and read back with `as<T>()` of that type.
struct MaterialProperty {
  using Value = std::variant<material_property::Float, material_property::FloatArray, material_property::Int,
                             material_property::IntArray, material_property::UInt, material_property::UIntArray,
                             material_property::Vector2, material_property::Vector2Array, material_property::Vector3,
                             material_property::Vector3Array, material_property::Vector4,
                             material_property::Vector4Array, material_property::Matrix2,
                             material_property::Matrix2Array, material_property::Matrix3,
                             material_property::Matrix3Array, material_property::Matrix4,
                             material_property::Matrix4Array, material_property::Bool, material_property::Color>;
  static constexpr usize kCaseCount = std::variant_size_v<Value>;

  // The index of the case holding a T, or kCaseCount.
  template <class T>
  static constexpr usize case_of() {
    return []<usize... I>(std::index_sequence<I...>) {
      usize found = kCaseCount;
      ((std::is_same_v<typename std::variant_alternative_t<I, Value>::value_type, T> ? (found = I, true) : false) ||
       ...);
      return found;
    }(std::make_index_sequence<kCaseCount>());
  }

  Value value;

  MaterialProperty() = default;
  template <class T>
    requires(case_of<std::decay_t<T>>() < kCaseCount)
  MaterialProperty(T v)  // NOLINT(google-explicit-constructor)
      : value(std::in_place_index<case_of<std::decay_t<T>>()>, std::variant_alternative_t<case_of<std::decay_t<T>>(), Value>{std::move(v)}) {}

  template <class T>
  const T* as() const {
    constexpr usize index = case_of<T>();
    static_assert(index < kCaseCount, "not a material property value type");
    const auto* c = std::get_if<index>(&value);
    return c == nullptr ? nullptr : &c->value;
  }
  // "Float", "Vector3", "Color", ...: the names of `ShaderPropertyKind` too.
  std::string_view variant_name() const;
  friend bool operator==(const MaterialProperty&, const MaterialProperty&) = default;
  // Region `name` with the u32 "Id" and the value under "0"; an unknown "Id" fails with
  // "Unknown ID for type `MaterialProperty`: `{}`" and leaves the value as it was.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(MaterialProperty, "torvu_material::MaterialProperty", "torvu-material", value,
                        reflect_doc(" A set of possible material property types."))
};

// A borrowed view of a property value, in the same variant order: lists as spans.
struct MaterialPropertyRef {
  using Value = std::variant<const f32*, std::span<const f32>, const i32*, std::span<const i32>, const u32*,
                             std::span<const u32>, const glm::vec2*, std::span<const glm::vec2>, const glm::vec3*,
                             std::span<const glm::vec3>, const glm::vec4*, std::span<const glm::vec4>,
                             const glm::mat2*, std::span<const glm::mat2>, const glm::mat3*,
                             std::span<const glm::mat3>, const glm::mat4*, std::span<const glm::mat4>, const bool*,
                             const Color*>;
  Value value;

  static MaterialPropertyRef of(const MaterialProperty& property);
  std::string_view variant_name() const;
};

// Absent: the shader's fallback texture of that sampler is drawn.
struct MaterialTextureBinding {
  std::optional<Resource<Texture>> value;
  friend bool operator==(const MaterialTextureBinding&, const MaterialTextureBinding&) = default;

  TORVU_REFLECT(MaterialTextureBinding, "torvu_material::MaterialTextureBinding", "torvu-material",
                reflect_doc(" A texture binding."),
                TORVU_FIELD(value).doc(" Actual value of the texture binding. Could be [`None`], in this case "
                                       "fallback value of the shader will be used."))
};

struct MaterialPropertyGroup {
  EngineMap<ImmutableString, MaterialProperty> properties;

  const MaterialProperty* property(std::string_view name) const;
  // Replaces any earlier value of that name, whatever its variant.
  void set_property(std::string_view name, MaterialProperty value);
  friend bool operator==(const MaterialPropertyGroup&, const MaterialPropertyGroup&) = default;

  TORVU_REFLECT(MaterialPropertyGroup, "torvu_material::MaterialPropertyGroup", "torvu-material",
                reflect_doc(" Property group stores a bunch of named values of a fixed set of types, that will be "
                            "used for rendering with some shader."),
                TORVU_FIELD(properties))
};

namespace material_resource_binding {
struct Texture {
  MaterialTextureBinding binding;
  friend bool operator==(const Texture&, const Texture&) = default;
  TORVU_REFLECT_CASE(Texture, "Texture", TORVU_FIELD_NAMED("0", binding))
};
struct PropertyGroup {
  MaterialPropertyGroup group;
  friend bool operator==(const PropertyGroup&, const PropertyGroup&) = default;
  TORVU_REFLECT_CASE(PropertyGroup, "PropertyGroup", TORVU_FIELD_NAMED("0", group))
};
}  // namespace material_resource_binding

// Identifier 0 texture, 1 property group.
struct MaterialResourceBinding {
  std::variant<material_resource_binding::Texture, material_resource_binding::PropertyGroup> value;

  MaterialResourceBinding() = default;
  MaterialResourceBinding(MaterialTextureBinding texture)  // NOLINT(google-explicit-constructor)
      : value(material_resource_binding::Texture{std::move(texture)}) {}
  MaterialResourceBinding(MaterialPropertyGroup group)  // NOLINT(google-explicit-constructor)
      : value(material_resource_binding::PropertyGroup{std::move(group)}) {}
  MaterialResourceBinding(Resource<Texture> texture)  // NOLINT(google-explicit-constructor)
      : MaterialResourceBinding(MaterialTextureBinding{std::move(texture)}) {}
  MaterialResourceBinding(std::optional<Resource<Texture>> texture)  // NOLINT(google-explicit-constructor)
      : MaterialResourceBinding(MaterialTextureBinding{std::move(texture)}) {}

  const MaterialTextureBinding* as_texture() const;
  const MaterialPropertyGroup* as_property_group() const;
  MaterialPropertyGroup* as_property_group_mut();
  friend bool operator==(const MaterialResourceBinding&, const MaterialResourceBinding&) = default;

  TORVU_REFLECT_VARIANT(MaterialResourceBinding, "torvu_material::MaterialResourceBinding", "torvu-material", value,
                        reflect_doc(" A value of a resource binding that will be used for rendering.\n\n # "
                                    "Limitations\n\n There is a limited set of possible types that can be passed "
                                    "to a shader, most of them are just simple data types."))
};

// The group every built-in shader reads its per-material values from.
inline constexpr std::string_view kMaterialPropertiesGroup = "properties";

// Not `ResourceDataOf`: the saved form is written by hand.
class Material final : public ReflectedAs<Material, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("0e54fe44-0c58-4108-a681-d6eefc88c234");

  Material() = default;
  static Material from_shader(Resource<Shader> shader);
  // The standard shader and no bindings.
  static Material standard();

  const Resource<Shader>& shader() const { return shader_; }
  void set_shader(Resource<Shader> shader) { shader_ = std::move(shader); }
  const EngineMap<ImmutableString, MaterialResourceBinding>& bindings() const { return resource_bindings_; }

  // Replaces whatever was bound under `name`, a texture by a group and the reverse.
  void bind(std::string_view name, MaterialResourceBinding binding);
  const MaterialResourceBinding* binding_ref(std::string_view name) const;
  // The texture of a texture binding holding one; none otherwise.
  std::optional<Resource<Texture>> texture(std::string_view name) const;
  // The group under `name`, created empty when unbound. A texture binding under that name is a
  // caller's bug: the program stops with "There's already a material resource binding with {}!".
  MaterialPropertyGroup& try_get_or_insert_property_group(std::string_view name);
  // Sets `name` in the group "properties".
  void set_property(std::string_view name, MaterialProperty value);
  // The value of `name` in the group "properties", or null.
  const MaterialProperty* property(std::string_view name) const;

  Uuid type_uuid() const override { return kTypeUuid; }
  // The object tree in its text encoding under "Material"; the file is replaced whole or not at all.
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }
  std::unique_ptr<ResourceData> try_clone_box() const override { return std::make_unique<Material>(*this); }
  // Region `name` with "Shader" (a resource reference) and "ResourceBindings" ("Count", then
  // "Item{i}" with "Key" and "Value"). Reading replaces every binding; the first failure ends it.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Material, "torvu_material::Material", "torvu-material",
                reflect_doc(" Material defines a set of resource bindings for a shader. It could be textures and "
                            "property groups.\n\n Materials are shared: one material drawn by many objects costs "
                            "one set of bindings, and every object that refers to it changes with it. Each distinct "
                            "material drawn in a frame costs a change of GPU state, so prefer few materials shared "
                            "widely over many nearly equal ones."),
                TORVU_FIELD_NAMED("shader", shader_), TORVU_FIELD_NAMED("resource_bindings", resource_bindings_))

 private:
  Resource<Shader> shader_;
  EngineMap<ImmutableString, MaterialResourceBinding> resource_bindings_;
};

extern template class ReflectedAs<Material, ResourceData>;

}  // namespace torvu
