#pragma once

// Shaders: a definition read from its text (the readable record notation) with the shader's
// name, its resources (textures with their fallbacks, property groups with typed defaults,
// each at a binding point; the types are the GPU layer's) and its render passes (render state
// and the GLSL of both stages), and the `Shader` resource data that holds one.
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
#include "torvu-graphics/draw_parameters.hpp"
#include "torvu-graphics/gpu_program.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

struct RenderPassDefinition {
  std::string name;
  DrawParameters draw_parameters;
  std::string vertex_shader;
  // The line of the definition text on which the source's first line stands (the line of its
  // opening quote); a program built from it takes `vertex_shader_line - 1` as its line offset,
  // so that compiler messages name lines of the file.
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
