#include "varlen-tools/data_generators.hpp"

#include <fmt/format.h>

#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_library.hpp"
#include "varlen-tools/soldier.hpp"

namespace varlen::tools {

std::vector<DataGenerator> map_generators() {
  std::vector<DataGenerator> out;
  for (const ShippedMap& shipped : shipped_maps()) {
    auto map = parse_map_description(shipped.text);
    std::string file = map ? std::string(map->file_name()) : std::string("map.glb");
    const std::string folder(shipped.folder);
    out.push_back({DataPart::Maps, fmt::format("maps/{}/{}", folder, file),
                   [folder, text = shipped.text]() -> std::expected<std::vector<u8>, std::string> {
                     auto parsed = parse_map_description(text);
                     if (!parsed) return std::unexpected(fmt::format("{}.map: {}", folder, parsed.error().to_string()));
                     auto bytes = write_map_glb(*parsed);
                     if (!bytes) return std::unexpected(bytes.error().to_string());
                     return std::move(*bytes);
                   }});
  }
  return out;
}

std::vector<DataGenerator> model_generators() {
  std::vector<DataGenerator> out;
  out.push_back({DataPart::Characters, "characters/soldier.glb", [] { return build_soldier_glb(); }});
  return out;
}

std::vector<DataGenerator> data_generators() {
  std::vector<DataGenerator> out = map_generators();
  for (DataGenerator& g : model_generators()) out.push_back(std::move(g));
  return out;
}

}  // namespace varlen::tools
