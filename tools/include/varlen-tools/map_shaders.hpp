#pragma once

// The custom map shaders of data/shaders/ in the engine's shader definition notation:
// "map_default" (every map surface: diffuse, normal and metallic-roughness maps, the map's sun
// and the baked lightmap on the second texture coordinates), "shadow_blocker" (depth only, casts
// shadows) and "glass_window" (breakable panes, blended). The extension is not ".shader", so
// the engine's resource watcher leaves them to the client, which reloads them itself.
#include <span>
#include <string>
#include <string_view>

namespace varlen::tools {

inline constexpr std::string_view kMapShaderExtension = ".shaderdef";

struct MapShader {
  std::string_view stem;
  std::string_view text;
};
std::span<const MapShader> map_shaders();

// "shaders/<stem>.shaderdef", relative to the data root.
std::string map_shader_path(std::string_view stem);

}  // namespace varlen::tools
