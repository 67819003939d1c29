#include "client/map/game/map_resources.hpp"

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "client/app/shader_watcher.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client {

torvu::Resource<torvu::Texture> single_texel_texture(unsigned char r, unsigned char g, unsigned char b,
                                                     unsigned char a) {
  auto texture =
      torvu::Texture::from_bytes(torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8,
                                 std::vector<torvu::u8>{r, g, b, a});
  if (!texture) torvu::panic("1×1 RGBA8 layout matches a 4-byte buffer");
  return torvu::Resource<torvu::Texture>::new_embedded(std::move(*texture));
}

// Until the map load lands: the least forms its callers need.
torvu::Resource<torvu::Texture> build_white_emission_texture() {
  return single_texel_texture(255, 255, 255, 255);
}

torvu::Resource<torvu::Shader> load_shader_resource(std::string_view name) {
  const std::string path = fmt::format("{}/{}.{}", kShaderFolder, name, kShaderDefinitionExtension);
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  if (!file) torvu::panic(fmt::format("FATAL: cannot read custom shader {}", path));
  auto shader = torvu::Shader::from_str(text.str());
  if (!shader)
    torvu::panic(fmt::format("FATAL: custom shader {} does not parse: {}", path, shader.error().debug()));
  return torvu::Resource<torvu::Shader>::new_embedded(std::move(*shader));
}

}  // namespace varlen::client
