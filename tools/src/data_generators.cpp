#include "varlen-tools/data_generators.hpp"

#include "varlen-tools/blender_script.hpp"

#include <fmt/format.h>

#include "torvu-core/io.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/hrir_set.hpp"
#include "varlen-tools/map_library.hpp"
#include "varlen-tools/map_shaders.hpp"
#include "varlen-tools/soldier.hpp"
#include "varlen-tools/sounds.hpp"
#include "varlen-tools/weapons.hpp"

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
  for (const WeaponModel& w : weapon_models()) {
    const std::string_view file = w.file;
    out.push_back({DataPart::Weapons, fmt::format("weapons/{}", file), [file] { return build_weapon_glb(file); }});
  }
  out.push_back({DataPart::Weapons, fmt::format("weapons/{}", kKnifeFile),
                 []() -> std::expected<std::vector<u8>, std::string> { return build_knife_fbx(); }});
  return out;
}

std::vector<DataGenerator> sound_generators() {
  std::vector<DataGenerator> out;
  // The calibrated files take longest: they go first, so that they do not finish last.
  for (const FixedPeak& row : fixed_peaks())
    out.push_back({DataPart::Sounds, sound_path(row.stem), [stem = row.stem] { return build_sound_ogg(stem); }});
  for (std::string_view stem : sound_stems())
    if (!fixed_peak(stem)) out.push_back({DataPart::Sounds, sound_path(stem), [stem] { return build_sound_ogg(stem); }});
  return out;
}

std::vector<DataGenerator> support_generators() {
  std::vector<DataGenerator> out;
  out.push_back({DataPart::Hrir, std::string(kHrirPath),
                 []() -> std::expected<std::vector<u8>, std::string> { return build_hrir_file(); }});
  for (const auto& [path, source] :
       {std::pair{kHudFontPath, kHudFontSource}, std::pair{kFallbackFontPath, kFallbackFontSource}}) {
    out.push_back(
        {DataPart::Fonts, std::string(path), [source]() -> std::expected<std::vector<u8>, std::string> {
           auto bytes = torvu::io::load_file(source);
           if (!bytes)
             return std::unexpected(
                 fmt::format("cannot read {} (from the Debian package fonts-dejavu-core): {}", source,
                             bytes.error().to_string()));
           return std::move(*bytes);
         }});
  }
  for (const MapShader& shader : map_shaders()) {
    const std::string_view text = shader.text;
    out.push_back({DataPart::Shaders, map_shader_path(shader.stem),
                   [text]() -> std::expected<std::vector<u8>, std::string> {
                     return std::vector<u8>(text.begin(), text.end());
                   }});
  }
  out.push_back({DataPart::Scripts, std::string(kBlenderExportScriptPath),
                 []() -> std::expected<std::vector<u8>, std::string> {
                   const std::string_view text = blender_export_script();
                   return std::vector<u8>(text.begin(), text.end());
                 }});
  return out;
}

std::vector<DataGenerator> data_generators() {
  // Sounds first: they hold the slowest files.
  std::vector<DataGenerator> out = sound_generators();
  for (DataGenerator& g : map_generators()) out.push_back(std::move(g));
  for (DataGenerator& g : model_generators()) out.push_back(std::move(g));
  for (DataGenerator& g : support_generators()) out.push_back(std::move(g));
  return out;
}

}  // namespace varlen::tools
