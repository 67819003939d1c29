#pragma once

// Shader definitions: the shader's name, its resources (textures with their fallbacks, property
// groups with typed defaults, each at a binding point; the types are the GPU layer's) and its
// render passes (render state and the GLSL of both stages), read from and written as a text in
// the readable record notation.
//
//   (
//       name: "Example",
//       resources: [(name: "diffuseTexture", kind: Texture(kind: Sampler2D, fallback: White), binding: 0)],
//       passes: [(name: "Forward", vertex_shader: r#"..."#, fragment_shader: r#"..."#)],
//   )
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-core/notation/error.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-graphics/draw_parameters.hpp"
#include "torvu-graphics/gpu_program.hpp"

namespace torvu {

// The GLSL source of one stage: one text, reflected and kept in object trees as the field "0",
// written in the definition text as a bare string. It converts to and from its text, so that a
// source reads and is assigned like one.
struct ShaderSourceCode {
  std::string value;

  ShaderSourceCode() = default;
  ShaderSourceCode(std::string text) : value(std::move(text)) {}  // NOLINT: a source is its text
  ShaderSourceCode(const char* text) : value(text) {}             // NOLINT
  operator const std::string&() const noexcept { return value; }  // NOLINT
  operator std::string_view() const noexcept { return value; }    // NOLINT

  usize find(std::string_view what, usize from = 0) const noexcept { return value.find(what, from); }

  friend bool operator==(const ShaderSourceCode&, const ShaderSourceCode&) = default;
  friend bool operator==(const ShaderSourceCode& source, std::string_view text) { return source.value == text; }
  friend bool operator==(const ShaderSourceCode& source, const std::string& text) { return source.value == text; }
  friend bool operator==(const ShaderSourceCode& source, const char* text) { return source.value == text; }
  // ShaderSourceCode("...")
  std::string debug(bool alternate) const;

  TORVU_REFLECT(ShaderSourceCode, "torvu_material::shader::ShaderSourceCode", "torvu-material",
                reflect_doc(" A simple wrapper over string to hold shader source code."),
                TORVU_FIELD_NAMED("0", value))
};

// In object trees each source stands in a region of its own under the field "0".
struct RenderPassDefinition {
  std::string name;
  // A pass without render state in its text gets the default one.
  DrawParameters draw_parameters;
  ShaderSourceCode vertex_shader;
  // The line of the definition text at which the vertex source begins (see `from_str`); a
  // program built from the pass takes `vertex_shader_line - 1` as its line offset.
  i64 vertex_shader_line = 0;
  ShaderSourceCode fragment_shader;
  i64 fragment_shader_line = 0;

  friend bool operator==(const RenderPassDefinition&, const RenderPassDefinition&) = default;
  // Region `name`: "Name", "DrawParameters", "VertexShader" (field "0"), "VertexShaderLine",
  // "FragmentShader" (field "0"), "FragmentShaderLine". Every failure is returned.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(RenderPassDefinition, "torvu_material::shader::RenderPassDefinition", "torvu-material",
                reflect_doc(" A render pass definition. See [`ShaderResource`] docs for more info about render "
                            "passes."),
                TORVU_FIELD(name).doc(" A name of render pass."),
                TORVU_FIELD(draw_parameters).doc(" A set of parameters that will be used in a render pass."),
                TORVU_FIELD(vertex_shader).doc(" A source code of vertex shader."),
                TORVU_FIELD(fragment_shader).doc(" A source code of fragment shader."))
};

struct ShaderDefinition {
  std::string name;
  std::vector<RenderPassDefinition> passes;
  std::vector<ShaderResourceDefinition> resources;
  // Passes the shader does not provide on purpose: the renderer skips them without a message.
  std::vector<std::string> disabled_passes;

  // Reads a whole definition text: fields in any order, unknown fields skipped, a record may
  // carry its own type name and no other, comments anywhere, at most 128 levels of nesting,
  // nothing but blanks and comments after it. Then fills the property lists of the reserved
  // groups and records where each pass's sources begin.
  static std::expected<ShaderDefinition, NotationError> from_str(std::string_view text);
  // The saved layout: four spaces per level, every field written, strings escaped on one line,
  // no line break after the final ")".
  std::string to_text() const;

  const RenderPassDefinition* find_pass(std::string_view name) const;
  bool is_pass_disabled(std::string_view name) const;
  const ShaderResourceDefinition* find_resource(std::string_view name) const;
  // The property `property` of the property group `group`, or null.
  const ShaderProperty* find_property(std::string_view group, std::string_view property) const;

  friend bool operator==(const ShaderDefinition&, const ShaderDefinition&) = default;
  // Region `name` with "Name", "Passes", "Resources" and "DisabledPasses"; every failure is returned.
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ShaderDefinition, "torvu_material::shader::ShaderDefinition", "torvu-material",
                reflect_doc(" A definition of the shader."), TORVU_FIELD(name).doc(" A name of the shader."),
                TORVU_FIELD(passes).doc(" A set of render passes."),
                TORVU_FIELD(resources).doc(" A set of resource definitions."),
                TORVU_FIELD(disabled_passes)
                    .doc(" A list of names of disabled render passes. It is used to strictly indicate that certain "
                         "passes are intentionally disabled in the rendering process."))
};

// The seven property groups whose members the renderer writes for every draw. A definition
// declares them by name (by convention with an empty list holding "// Autogenerated"); reading
// replaces whatever list it wrote with the fixed one, since the renderer writes the values in
// exactly this order and layout.
inline constexpr std::string_view kInstanceDataGroup = "torvu_instanceData";
inline constexpr std::string_view kBoneMatricesGroup = "torvu_boneMatrices";
inline constexpr std::string_view kGraphicsSettingsGroup = "torvu_graphicsSettings";
inline constexpr std::string_view kCameraDataGroup = "torvu_cameraData";
inline constexpr std::string_view kLightDataGroup = "torvu_lightData";
inline constexpr std::string_view kLightsBlockGroup = "torvu_lightsBlock";
inline constexpr std::string_view kWidgetDataGroup = "torvu_widgetData";

// The fixed members of a reserved group (name compared byte for byte), or none.
std::optional<std::vector<ShaderProperty>> built_in_property_group(std::string_view name);

}  // namespace torvu
