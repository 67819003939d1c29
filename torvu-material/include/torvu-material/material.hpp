#pragma once

// Materials: a shader and the named values one use of it draws with. A binding is a texture
// or a group of typed property values; a material holds only what it sets, and everything it
// does not bind comes from the shader's defaults when drawn.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

// One typed value. The alternatives are in the order of the identifiers stored in files:
// Float, FloatArray, Int, IntArray, UInt, UIntArray, Vector2, Vector2Array, Vector3,
// Vector3Array, Vector4, Vector4Array, Matrix2, Matrix2Array, Matrix3, Matrix3Array, Matrix4,
// Matrix4Array, Bool, Color.
struct MaterialProperty {
  using Value = std::variant<f32, std::vector<f32>, i32, std::vector<i32>, u32, std::vector<u32>, glm::vec2,
                             std::vector<glm::vec2>, glm::vec3, std::vector<glm::vec3>, glm::vec4,
                             std::vector<glm::vec4>, glm::mat2, std::vector<glm::mat2>, glm::mat3,
                             std::vector<glm::mat3>, glm::mat4, std::vector<glm::mat4>, bool, Color>;
  Value value = 0.0f;

  MaterialProperty() = default;
  template <class T>
    requires std::is_constructible_v<Value, T>
  MaterialProperty(T v) : value(std::move(v)) {}  // NOLINT(google-explicit-constructor)

  template <class T>
  const T* as() const {
    return std::get_if<T>(&value);
  }
  // "Float", "Vector3", "Color", ...
  std::string_view variant_name() const;
  friend bool operator==(const MaterialProperty&, const MaterialProperty&) = default;
};

struct MaterialPropertyGroup {
  std::unordered_map<ImmutableString, MaterialProperty> properties;

  const MaterialProperty* property(std::string_view name) const;
  void set_property(std::string_view name, MaterialProperty value);
  friend bool operator==(const MaterialPropertyGroup&, const MaterialPropertyGroup&) = default;
};

struct MaterialTextureBinding {
  // None: the shader's fallback texture is used.
  std::optional<Resource<Texture>> value;
  friend bool operator==(const MaterialTextureBinding&, const MaterialTextureBinding&) = default;
};

struct MaterialResourceBinding {
  std::variant<MaterialTextureBinding, MaterialPropertyGroup> value;

  MaterialResourceBinding() = default;
  MaterialResourceBinding(MaterialTextureBinding texture) : value(std::move(texture)) {}  // NOLINT
  MaterialResourceBinding(MaterialPropertyGroup group) : value(std::move(group)) {}      // NOLINT
  MaterialResourceBinding(Resource<Texture> texture)                                        // NOLINT
      : value(MaterialTextureBinding{std::move(texture)}) {}
  MaterialResourceBinding(std::optional<Resource<Texture>> texture)  // NOLINT
      : value(MaterialTextureBinding{std::move(texture)}) {}

  const MaterialTextureBinding* as_texture() const { return std::get_if<MaterialTextureBinding>(&value); }
  const MaterialPropertyGroup* as_property_group() const { return std::get_if<MaterialPropertyGroup>(&value); }
  friend bool operator==(const MaterialResourceBinding&, const MaterialResourceBinding&) = default;
};

// The group every built-in shader reads its per-material values from.
inline constexpr std::string_view kMaterialPropertiesGroup = "properties";

// Not `ResourceDataOf`: the saved form is written by hand.
class Material final : public ReflectedAs<Material, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("0e54fe44-0c58-4108-a681-d6eefc88c234");

  Material() = default;
  static Material from_shader(Resource<Shader> shader);

  const Resource<Shader>& shader() const { return shader_; }
  void set_shader(Resource<Shader> shader) { shader_ = std::move(shader); }
  const std::unordered_map<ImmutableString, MaterialResourceBinding>& bindings() const { return bindings_; }

  // Replaces whatever was bound under `name`.
  void bind(std::string_view name, MaterialResourceBinding binding);
  const MaterialResourceBinding* binding_ref(std::string_view name) const;
  // The texture of a texture binding holding one; none otherwise.
  std::optional<Resource<Texture>> texture(std::string_view name) const;
  // The group under `name`, created empty when unbound. A texture binding under that name is a
  // caller's bug and stops the program.
  MaterialPropertyGroup& try_get_or_insert_property_group(std::string_view name);
  // Sets `name` in the group "properties".
  void set_property(std::string_view name, MaterialProperty value);
  // The value of `name` in the group "properties", or null.
  const MaterialProperty* property(std::string_view name) const;

  Uuid type_uuid() const override { return kTypeUuid; }
  std::unique_ptr<ResourceData> try_clone_box() const override { return std::make_unique<Material>(*this); }
  // Region `name` with "Shader" (a resource reference) and "ResourceBindings".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Material, "torvu_material::Material", "torvu-material",
                reflect_doc(" A material: a shader and the values it is drawn with."), TORVU_FIELD_NAMED("shader", shader_))

 private:
  Resource<Shader> shader_;
  std::unordered_map<ImmutableString, MaterialResourceBinding> bindings_;
};

}  // namespace torvu
