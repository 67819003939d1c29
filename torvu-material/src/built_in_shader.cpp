/*
 * Parses the embedded shader texts into shader resources and keeps each in a function-local static
 * built on first use. The accessors pass an id, an embedded path, a text and a fixed UUID to one
 * maker, which stops the program if the text cannot be parsed. The two-sided shader has no text of
 * its own: it is derived from the standard one by text replacement. The viewmodel shader takes a
 * separate, shorter route and yields a bare resource without a record.
 */
#include "torvu-material/built_in_shader.hpp"

#include <fmt/format.h>

#include "shaders/shader_texts.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu {

namespace built_in_shader_cpp {

// The standard text with its name and with no face culled in any pass; kept for the whole run
// because the built-in record borrows it.
const std::string& two_sides_text() {
  static const std::string text = [] {
    std::string out(shader_texts::standard());
    // Each search resumes just past the inserted text, so a replacement is never scanned again.
    // For example, a 21-character "cull_face: Some(Back)" found at offset 100 becomes the
    // 15-character "cull_face: None", and the next search starts at 115.
    const auto replace_all = [&](std::string_view from, std::string_view to) {
      for (usize at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size())) {
        out.replace(at, from.size(), to);
      }
    };
    // Both patterns are matched byte for byte, and a pattern that is not found changes nothing and
    // raises no error. Any change to the spelling or spacing of these fields in the standard text
    // must be repeated here.
    replace_all("name: \"StandardShader\"", "name: \"StandardTwoSidesShader\"");
    replace_all("cull_face: Some(Back)", "cull_face: None");
    return out;
  }();
  return text;
}

}  // namespace built_in_shader_cpp

// The text must outlive the returned record, because the data source keeps a view of these bytes
// instead of a copy. Callers therefore pass embedded texts or a static string, never a temporary.
BuiltInResource<Shader> make_built_in_shader(std::string_view id, std::string_view embedded_path,
                                             std::string_view text, Uuid uuid) {
  const std::span<const u8> bytes(reinterpret_cast<const u8*>(text.data()), text.size());
  auto shader = Shader::from_string_bytes(bytes);
  // This covers invalid UTF-8 and text the definition parser refuses. The GLSL inside the passes
  // is not compiled at this point, so a mistake there does not show up here.
  if (!shader) panic(fmt::format("The built-in shader {} does not compile: {}", id, shader.error().to_string()));
  // Only the extension of the embedded path is used; nothing is opened under that path. A path
  // without an extension gives an empty one.
  const std::optional<std::string> extension = resource_path::extension(std::filesystem::path(embedded_path));
  DataSource source{std::string(extension.value_or("")), bytes};
  return BuiltInResource<Shader>{std::filesystem::path(id), std::move(source),
                                 Resource<Shader>::new_ok(uuid, ResourceKind::External, std::move(*shader))};
}

const BuiltInResource<Shader>& standard_shader() {
  static const BuiltInResource<Shader> shader =
      make_built_in_shader("Default Shader", "standard/standard.shader", shader_texts::standard(),
                           uuid_literal("87195f6e-cba4-4c27-9f89-d0bf726db965"));
  return shader;
}

// The text comes from a static inside two_sides_text(), which is complete before the maker runs,
// so the view stored in the record stays valid.
const BuiltInResource<Shader>& standard_two_sides_shader() {
  static const BuiltInResource<Shader> shader =
      make_built_in_shader("Two Sides Shader", "standard/standard-two-sides.shader",
                           built_in_shader_cpp::two_sides_text(), uuid_literal("f7979409-5185-4e1c-a644-d53cea64af8f"));
  return shader;
}

const BuiltInResource<Shader>& standard_terrain_shader() {
  static const BuiltInResource<Shader> shader =
      make_built_in_shader("Terrain Shader", "standard/terrain.shader", shader_texts::terrain(),
                           uuid_literal("4911aafe-9bb1-4115-a958-25b57b87b51e"));
  return shader;
}

const BuiltInResource<Shader>& standard_2d_shader() {
  static const BuiltInResource<Shader> shader =
      make_built_in_shader("2D Shader", "standard/standard2d.shader", shader_texts::standard_2d(),
                           uuid_literal("55fa05b0-3c25-4e46-bae7-65f093185b75"));
  return shader;
}

const BuiltInResource<Shader>& standard_tile_shader() {
  static const BuiltInResource<Shader> shader =
      make_built_in_shader("Tile Shader", "standard/tile.shader", shader_texts::tile(),
                           uuid_literal("5f29dd3a-ea99-480c-bb02-d2c6420843b1"));
  return shader;
}

const BuiltInResource<Shader>& standard_sprite_shader() {
  static const BuiltInResource<Shader> shader =
      make_built_in_shader("Sprite Shader", "standard/standard_sprite.shader", shader_texts::sprite(),
                           uuid_literal("a135826a-4c1b-46d5-ba1f-0c9a226aa52c"));
  return shader;
}

const BuiltInResource<Shader>& standard_widget_shader() {
  static const BuiltInResource<Shader> shader =
      make_built_in_shader("Widget Shader", "standard/widget.shader", shader_texts::widget(),
                           uuid_literal("f5908aa4-e187-42a8-95d2-dc6577f6def4"));
  return shader;
}

const BuiltInResource<Shader>& standard_particle_system_shader() {
  static const BuiltInResource<Shader> shader =
      make_built_in_shader("Particle System Shader", "standard/standard_particle_system.shader",
                           shader_texts::particle_system(), uuid_literal("eb474445-6a25-4481-bca9-f919699c300f"));
  return shader;
}

// Building the list parses every shader in it that has not been asked for before, so a broken
// embedded text stops the program here at the latest. The viewmodel shader is not part of the
// list.
std::array<const BuiltInResource<Shader>*, 8> built_in_shaders() {
  return {&standard_shader(),        &standard_2d_shader(),      &standard_particle_system_shader(),
          &standard_sprite_shader(), &standard_terrain_shader(), &standard_two_sides_shader(),
          &standard_tile_shader(),   &standard_widget_shader()};
}

// Parses straight from the text and returns the resource by value, with no id, path or data source
// attached. The static makes later calls reuse the resource of the first instead of parsing again
// under the same UUID.
Resource<Shader> viewmodel_pbr_shader() {
  static const Resource<Shader> shader = [] {
    auto definition = ShaderDefinition::from_str(shader_texts::viewmodel_pbr());
    if (!definition) {
      panic(fmt::format("The ViewmodelPbr shader must parse, since its text is embedded at build time: {}",
                        definition.error().to_string()));
    }
    return Resource<Shader>::new_ok(uuid_literal("4f9a2b14-7c83-4f1e-9e0a-2d3a8b6e5c11"), ResourceKind::External,
                                    Shader(std::move(*definition)));
  }();
  return shader;
}

}  // namespace torvu
