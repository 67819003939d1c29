#pragma once

// Shader programs and what a shader declares that a draw call must supply: textures (read
// through a sampler of a given kind, with a fallback) and property groups (typed uniform values
// packed into one std140 block). The backend declares these in GLSL; names beginning with
// "torvu_" are built-in, and the renderer supplies their values.
#include <expected>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/notation/error.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// The stage of a shader.
enum class ShaderKind : u8 { Vertex, Fragment };

class GpuShaderTrait {
 public:
  virtual ~GpuShaderTrait() = default;
};
using GpuShader = std::shared_ptr<GpuShaderTrait>;

class GpuProgramTrait {
 public:
  virtual ~GpuProgramTrait() = default;
};
using GpuProgram = std::shared_ptr<GpuProgramTrait>;

// The GLSL sampler type through which a shader reads a texture.
enum class SamplerKind : u8 {
  Sampler1D,
  Sampler2D,
  Sampler3D,
  SamplerCube,
  USampler1D,
  USampler2D,
  USampler3D,
  USamplerCube,
  Sampler2DArray,
};
TORVU_REFLECT_ENUM(SamplerKind, "torvu_graphics::gpu_program::SamplerKind", "torvu-graphics", "Sampler1D",
                   "Sampler2D", "Sampler3D", "SamplerCube", "USampler1D", "USampler2D", "USampler3D", "USamplerCube",
                   "Sampler2DArray")

// The dummy texture bound when a material supplies no usable texture: all white, a flat normal
// map pointing up (+Y), all black, or the dummy volume texture.
enum class SamplerFallback : u8 { White, Normal, Black, Volume };
TORVU_REFLECT_ENUM(SamplerFallback, "torvu_graphics::gpu_program::SamplerFallback", "torvu-graphics", "White",
                   "Normal", "Black", "Volume")

// The cases of `ShaderPropertyKind`, at namespace scope so that they are complete (and
// default-constructible) before the variant that holds them.
namespace shader_property_kind {
#define TORVU_GRAPHICS_SCALAR_KIND(Case, T, init)                                              \
  struct Case {                                                                                \
    T value init;                                                                              \
    friend bool operator==(const Case&, const Case&) = default;                                \
    TORVU_REFLECT_CASE(Case, #Case, TORVU_FIELD(value).doc(" Default value."))                 \
  };
#define TORVU_GRAPHICS_ARRAY_KIND(Case, T)                                                     \
  struct Case {                                                                                \
    std::vector<T> value;                                                                      \
    usize max_len = 0;                                                                         \
    friend bool operator==(const Case&, const Case&) = default;                                \
    TORVU_REFLECT_CASE(Case, #Case, TORVU_FIELD(value).doc(" Default value."),                 \
                       TORVU_FIELD(max_len).doc(" `max_len` defines the maximum number of elements in the shader.")) \
  };
  TORVU_GRAPHICS_SCALAR_KIND(Float, f32, = 0.0f)
  TORVU_GRAPHICS_ARRAY_KIND(FloatArray, f32)
  TORVU_GRAPHICS_SCALAR_KIND(Int, i32, = 0)
  TORVU_GRAPHICS_ARRAY_KIND(IntArray, i32)
  TORVU_GRAPHICS_SCALAR_KIND(UInt, u32, = 0)
  TORVU_GRAPHICS_ARRAY_KIND(UIntArray, u32)
  TORVU_GRAPHICS_SCALAR_KIND(Bool, bool, = false)
  TORVU_GRAPHICS_SCALAR_KIND(Vector2, glm::vec2, {0.0f})
  TORVU_GRAPHICS_ARRAY_KIND(Vector2Array, glm::vec2)
  TORVU_GRAPHICS_SCALAR_KIND(Vector3, glm::vec3, {0.0f})
  TORVU_GRAPHICS_ARRAY_KIND(Vector3Array, glm::vec3)
  TORVU_GRAPHICS_SCALAR_KIND(Vector4, glm::vec4, {0.0f})
  TORVU_GRAPHICS_ARRAY_KIND(Vector4Array, glm::vec4)
  TORVU_GRAPHICS_SCALAR_KIND(Matrix2, glm::mat2, {0.0f})
  TORVU_GRAPHICS_ARRAY_KIND(Matrix2Array, glm::mat2)
  TORVU_GRAPHICS_SCALAR_KIND(Matrix3, glm::mat3, {0.0f})
  TORVU_GRAPHICS_ARRAY_KIND(Matrix3Array, glm::mat3)
  TORVU_GRAPHICS_SCALAR_KIND(Matrix4, glm::mat4, {0.0f})
  TORVU_GRAPHICS_ARRAY_KIND(Matrix4Array, glm::mat4)
#undef TORVU_GRAPHICS_SCALAR_KIND
#undef TORVU_GRAPHICS_ARRAY_KIND
  // Channels in 0..=255; a shader reads them divided by 255.
  struct Color {
    u8 r = 255;
    u8 g = 255;
    u8 b = 255;
    u8 a = 255;
    friend bool operator==(const Color&, const Color&) = default;
    TORVU_REFLECT_CASE(Color, "Color", TORVU_FIELD(r).doc(" Default red."), TORVU_FIELD(g).doc(" Default green."),
                       TORVU_FIELD(b).doc(" Default blue."), TORVU_FIELD(a).doc(" Default alpha."))
  };

}  // namespace shader_property_kind

// The type and default value of one property of a group; matrices column-major. The array kinds
// also hold `max_len`, the element count declared in the shader: what reaches the GPU is cut
// or zero-padded to it.
struct ShaderPropertyKind {
  using Float = shader_property_kind::Float;
  using FloatArray = shader_property_kind::FloatArray;
  using Int = shader_property_kind::Int;
  using IntArray = shader_property_kind::IntArray;
  using UInt = shader_property_kind::UInt;
  using UIntArray = shader_property_kind::UIntArray;
  using Bool = shader_property_kind::Bool;
  using Vector2 = shader_property_kind::Vector2;
  using Vector2Array = shader_property_kind::Vector2Array;
  using Vector3 = shader_property_kind::Vector3;
  using Vector3Array = shader_property_kind::Vector3Array;
  using Vector4 = shader_property_kind::Vector4;
  using Vector4Array = shader_property_kind::Vector4Array;
  using Matrix2 = shader_property_kind::Matrix2;
  using Matrix2Array = shader_property_kind::Matrix2Array;
  using Matrix3 = shader_property_kind::Matrix3;
  using Matrix3Array = shader_property_kind::Matrix3Array;
  using Matrix4 = shader_property_kind::Matrix4;
  using Matrix4Array = shader_property_kind::Matrix4Array;
  using Color = shader_property_kind::Color;

  using Value = std::variant<Float, FloatArray, Int, IntArray, UInt, UIntArray, Bool, Vector2, Vector2Array, Vector3,
                             Vector3Array, Vector4, Vector4Array, Matrix2, Matrix2Array, Matrix3, Matrix3Array,
                             Matrix4, Matrix4Array, Color>;
  static constexpr usize kVariantCount = 20;

  Value value{Float{}};

  ShaderPropertyKind() = default;
  template <class Case>
    requires std::is_constructible_v<Value, Case>
  ShaderPropertyKind(Case c) : value(std::move(c)) {}  // NOLINT(google-explicit-constructor)

  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }
  // "Float", "FloatArray", ... "Color".
  std::string_view variant_name() const;
  // `max_len` of the array kinds; none for the others.
  std::optional<usize> max_len() const;
  // "FloatArray { value: [], max_len: 4 }".
  std::string debug(bool alternate = false) const;

  friend bool operator==(const ShaderPropertyKind&, const ShaderPropertyKind&) = default;
  // Region `name` with "Id", then "Value" (and "MaxLen" for the arrays) or "R", "G", "B", "A".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(ShaderPropertyKind, "torvu_graphics::gpu_program::ShaderPropertyKind", "torvu-graphics",
                        value,
                        reflect_doc(" A data type and default value for a uniform within a shader; the actual value "
                                    "comes from a material's property."))
};

// A uniform value supplied to a shader by a material.
struct ShaderProperty {
  ImmutableString name;  // the member name in GLSL and the name a material sets
  ShaderPropertyKind kind;

  friend bool operator==(const ShaderProperty&, const ShaderProperty&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ShaderProperty, "torvu_graphics::gpu_program::ShaderProperty", "torvu-graphics",
                reflect_doc(" A uniform value that is supplied to a shader by a material."),
                TORVU_FIELD(name).doc(" The name of the value in the shader and when editing the value in the "
                                      "material."),
                TORVU_FIELD(kind).doc(" The property's data type and default value."))
};

namespace shader_resource_kind {
  struct Texture {
    SamplerKind kind = SamplerKind::Sampler2D;
    SamplerFallback fallback = SamplerFallback::White;
    friend bool operator==(const Texture&, const Texture&) = default;
    TORVU_REFLECT_CASE(Texture, "Texture", TORVU_FIELD(kind).doc(" Kind of the texture."),
                       TORVU_FIELD(fallback).doc(" The values fetched when no texture is set (normal pointing up, "
                                                 "height zero, emission zero in the standard shader); also helps "
                                                 "to spot missing textures."))
  };
  // The members of the block, in declaration order.
  struct PropertyGroup {
    std::vector<ShaderProperty> properties;
    friend bool operator==(const PropertyGroup&, const PropertyGroup&) = default;
    TORVU_REFLECT_CASE(PropertyGroup, "PropertyGroup", TORVU_FIELD_NAMED("0", properties))
  };

}  // namespace shader_resource_kind

struct ShaderResourceKind {
  using Texture = shader_resource_kind::Texture;
  using PropertyGroup = shader_resource_kind::PropertyGroup;

  std::variant<Texture, PropertyGroup> value{PropertyGroup{}};

  ShaderResourceKind() = default;
  ShaderResourceKind(Texture texture) : value(texture) {}                   // NOLINT
  ShaderResourceKind(PropertyGroup group) : value(std::move(group)) {}      // NOLINT

  const Texture* as_texture() const { return std::get_if<Texture>(&value); }
  const PropertyGroup* as_property_group() const { return std::get_if<PropertyGroup>(&value); }

  friend bool operator==(const ShaderResourceKind&, const ShaderResourceKind&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(ShaderResourceKind, "torvu_graphics::gpu_program::ShaderResourceKind", "torvu-graphics",
                        value, reflect_doc(" A shader property with default value."))
};

// One resource of a shader.
struct ShaderResourceDefinition {
  // As written in GLSL (a group's block instance name); "torvu_" names are built-in.
  ImmutableString name;
  ShaderResourceKind kind;
  // A group's uniform-buffer binding point, or a texture's texture unit.
  u64 binding = 0;

  bool is_built_in() const { return name.as_str().starts_with("torvu_"); }

  friend bool operator==(const ShaderResourceDefinition&, const ShaderResourceDefinition&) = default;
  // Region `name` with "Name", "Kind" and the u64 "Binding".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ShaderResourceDefinition, "torvu_graphics::gpu_program::ShaderResourceDefinition", "torvu-graphics",
                reflect_doc(" Shader resource definition."),
                TORVU_FIELD(name).doc(" The name of the uniform as it is in the shader source code; ready for the "
                                      "uniform-location query. Names beginning with \"torvu_\" are treated "
                                      "specially and get their values from the renderer by name (such as "
                                      "\"torvu_sceneDepth\")."),
                TORVU_FIELD(kind).doc(" A kind of resource."),
                TORVU_FIELD(binding).doc(" The uniform-buffer binding point of a block, set with the block-binding "
                                         "call; for textures the texture unit, set on the sampler uniform."))
};

#define TORVU_GRAPHICS_DECLARE_ENUM_VISIT(E)                                      \
  template <>                                                                     \
  struct VisitTraits<E> {                                                         \
    static VisitResult visit(std::string_view name, E& value, Visitor& visitor); \
  }
TORVU_GRAPHICS_DECLARE_ENUM_VISIT(SamplerKind);
TORVU_GRAPHICS_DECLARE_ENUM_VISIT(SamplerFallback);
#undef TORVU_GRAPHICS_DECLARE_ENUM_VISIT

// The text form in shader definitions (text_form.cpp).
template <class T>
struct NotationTraits;
#define TORVU_GRAPHICS_DECLARE_NOTATION(T)                                    \
  template <>                                                                 \
  struct NotationTraits<T> {                                                  \
    static std::expected<NotationValue, NotationError> to(const T& value);   \
    static std::expected<T, NotationError> from(const NotationValue& value); \
  }
TORVU_GRAPHICS_DECLARE_NOTATION(SamplerKind);
TORVU_GRAPHICS_DECLARE_NOTATION(SamplerFallback);
TORVU_GRAPHICS_DECLARE_NOTATION(ShaderPropertyKind);
TORVU_GRAPHICS_DECLARE_NOTATION(ShaderProperty);
TORVU_GRAPHICS_DECLARE_NOTATION(ShaderResourceKind);
TORVU_GRAPHICS_DECLARE_NOTATION(ShaderResourceDefinition);
#undef TORVU_GRAPHICS_DECLARE_NOTATION

}  // namespace torvu
