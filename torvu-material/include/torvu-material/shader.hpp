#pragma once

// Shaders: a definition read from its text (the readable record notation) with the shader's
// name, its resources (textures with their fallbacks, property groups with typed defaults,
// each at a binding point) and its render passes (render state and the GLSL of both stages),
// and the `Shader` resource data that holds one.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/io.hpp"
#include "torvu-core/notation/error.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-material/draw_parameters.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

// The GLSL sampler type through which a shader reads a texture.
enum class SamplerKind : u32 {
  Sampler1D,
  Sampler2D,
  Sampler3D,
  SamplerCube,
  USampler1D,
  USampler2D,
  USampler3D,
  USamplerCube,
};

// The dummy texture bound to a sampler that has no texture.
enum class SamplerFallback : u32 { White, Normal, Black, Volume };

// The type and default value of one property of a property group. The alternatives follow
// the kind's own order: Float, FloatArray, Int, IntArray, UInt, UIntArray, Bool, Vector2,
// Vector2Array, Vector3, Vector3Array, Vector4, Vector4Array, Matrix2, Matrix2Array, Matrix3,
// Matrix3Array, Matrix4, Matrix4Array, Color.
struct ShaderPropertyKind {
  using Value = std::variant<f32, std::vector<f32>, i32, std::vector<i32>, u32, std::vector<u32>, bool, glm::vec2,
                             std::vector<glm::vec2>, glm::vec3, std::vector<glm::vec3>, glm::vec4,
                             std::vector<glm::vec4>, glm::mat2, std::vector<glm::mat2>, glm::mat3,
                             std::vector<glm::mat3>, glm::mat4, std::vector<glm::mat4>, Color>;

  Value value = 0.0f;
  // The element bound of the array kinds; 0 for the others.
  usize max_len = 0;

  // "Float", "FloatArray", ...
  std::string_view variant_name() const;
  friend bool operator==(const ShaderPropertyKind&, const ShaderPropertyKind&) = default;
};

struct ShaderProperty {
  std::string name;
  ShaderPropertyKind kind;
  friend bool operator==(const ShaderProperty&, const ShaderProperty&) = default;
};

struct ShaderResourceKind {
  struct Texture {
    SamplerKind kind = SamplerKind::Sampler2D;
    SamplerFallback fallback = SamplerFallback::White;
    friend bool operator==(const Texture&, const Texture&) = default;
  };
  struct PropertyGroup {
    std::vector<ShaderProperty> properties;
    friend bool operator==(const PropertyGroup&, const PropertyGroup&) = default;
  };

  std::variant<Texture, PropertyGroup> value{PropertyGroup{}};

  const Texture* as_texture() const { return std::get_if<Texture>(&value); }
  const PropertyGroup* as_property_group() const { return std::get_if<PropertyGroup>(&value); }
  friend bool operator==(const ShaderResourceKind&, const ShaderResourceKind&) = default;
};

struct ShaderResourceDefinition {
  std::string name;
  ShaderResourceKind kind;
  u64 binding = 0;
  friend bool operator==(const ShaderResourceDefinition&, const ShaderResourceDefinition&) = default;
};

struct RenderPassDefinition {
  std::string name;
  DrawParameters draw_parameters;
  std::string vertex_shader;
  i64 vertex_shader_line = 0;
  std::string fragment_shader;
  i64 fragment_shader_line = 0;
  friend bool operator==(const RenderPassDefinition&, const RenderPassDefinition&) = default;
};

struct ShaderDefinition {
  std::string name;
  std::vector<RenderPassDefinition> passes;
  std::vector<ShaderResourceDefinition> resources;
  std::vector<std::string> disabled_passes;

  // Reads a whole definition text. Fields of a record may come in any order; unknown fields
  // are skipped; a record may carry its own type name and no other.
  static std::expected<ShaderDefinition, NotationError> from_str(std::string_view text);

  const RenderPassDefinition* find_pass(std::string_view name) const;
  const ShaderResourceDefinition* find_resource(std::string_view name) const;
  // The property `property` of the property group `group`, or null.
  const ShaderProperty* find_property(std::string_view group, std::string_view property) const;

  friend bool operator==(const ShaderDefinition&, const ShaderDefinition&) = default;
};

class ShaderError {
 public:
  enum class Kind : u8 { Io, ParseError, NotUtf8Source };

  static ShaderError io(const io::FileError& error) { return ShaderError(Kind::Io, error.debug()); }
  static ShaderError parse(const NotationError& error) { return ShaderError(Kind::ParseError, error.debug()); }
  static ShaderError not_utf8() { return ShaderError(Kind::NotUtf8Source, {}); }

  Kind kind() const { return kind_; }
  // "A file load error has occurred {}", "A parsing error has occurred {}",
  // "Bytes does not represent Utf8-encoded string."
  std::string to_string() const;
  std::string debug() const;

 private:
  ShaderError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::string text_;
};

// Not `ResourceDataOf`: the saved form is written by hand.
class Shader final : public ReflectedAs<Shader, ResourceData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("f1346417-b726-492a-b80f-c02096c6c019");

  ShaderDefinition definition;
  // The text the definition was read from.
  std::string source;

  Shader() = default;

  // Valid UTF-8 definition text, parsed.
  static std::expected<Shader, ShaderError> from_string_bytes(std::span<const u8> bytes);
  static std::expected<Shader, ShaderError> from_str(std::string_view text);

  Uuid type_uuid() const override { return kTypeUuid; }
  std::unique_ptr<ResourceData> try_clone_box() const override { return std::make_unique<Shader>(*this); }
  // Region `name` with the definition text under "Source"; reading parses it again.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Shader, "torvu_material::shader::Shader", "torvu-material",
                reflect_doc(" Internal state of the shader."), TORVU_FIELD(source))
};

}  // namespace torvu
