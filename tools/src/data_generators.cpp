/*
 * Builds the list of everything the data set can contain, as entries of a part, a relative path
 * and a function that makes the bytes. Building the list is cheap next to running it: the maps are
 * parsed for their names and probe positions, but bakes, models, sounds and font reads wait until
 * an entry's function is called. Those functions may run on several threads and in any order, so
 * each captures what it needs by value. The one state they share is a map's bake, held through a
 * shared pointer by the map's GLB entry and its probe face entries.
 */
#include "varlen-tools/data_generators.hpp"

#include "varlen-tools/blender_script.hpp"

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "torvu-core/io.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/hrir_set.hpp"
#include "varlen-tools/map_library.hpp"
#include "varlen-tools/map_shaders.hpp"
#include "varlen-tools/probe_faces.hpp"
#include "varlen-tools/soldier.hpp"
#include "varlen-tools/sounds.hpp"
#include "varlen-tools/weapons.hpp"

namespace varlen::tools {

namespace data_generators_detail {

// One map's geometry and light bake, made once by whichever of its files asks first (the file
// and its probe faces are made on several threads).
class SharedBake {
 public:
  // The folder is copied but the description is kept as a view, so the text passed in must outlive
  // this object and the generators that hold it.
  SharedBake(std::string folder, std::string_view text) : folder_(std::move(folder)), text_(text) {}

  // Returns a reference into this object, so the caller must keep the SharedBake alive while using
  // it. Nothing writes the result after the first call has finished, which lets several threads
  // read it at once without a lock.
  const std::expected<BakedMap, std::string>& get() {
    // Threads that arrive during the bake block here until it is done. A failure is stored like a
    // result, so later callers get the same error and the bake is not tried again.
    std::call_once(once_, [&] {
      auto parsed = parse_map_description(text_);
      if (!parsed) {
        baked_ = std::unexpected(fmt::format("{}.map: {}", folder_, parsed.error().to_string()));
        return;
      }
      auto baked = bake_map(std::move(*parsed));
      if (!baked) baked_ = std::unexpected(baked.error().to_string());
      else baked_ = std::move(*baked);
    });
    return baked_;
  }

 private:
  std::string folder_;
  std::string_view text_;
  std::once_flag once_;
  // An error with no text stands in until the first get() replaces it; no caller sees it, because
  // get() returns only after the bake has stored its outcome.
  std::expected<BakedMap, std::string> baked_ = std::unexpected(std::string());
};

// The test maps are never hosted by a player: their probes stay as their rows were measured,
// with the grey faces the client falls back on.
bool hosted_by_players(std::string_view folder) { return !folder.starts_with("_tests/"); }

}  // namespace data_generators_detail

std::vector<DataGenerator> map_generators() {
  using data_generators_detail::SharedBake;
  std::vector<DataGenerator> out;
  // The description is parsed here for the file name and the probe positions only; the shared bake
  // parses the text again when it is first needed.
  for (const ShippedMap& shipped : shipped_maps()) {
    auto map = parse_map_description(shipped.text);
    // A map that does not parse still gets an entry, under a fallback name. Its function then
    // returns the parse error, so the run fails with a message and the map does not vanish
    // silently from the set.
    std::string file = map ? std::string(map->file_name()) : std::string("map.glb");
    const std::string folder(shipped.folder);
    auto bake = std::make_shared<SharedBake>(folder, shipped.text);
    out.push_back({DataPart::Maps, fmt::format("maps/{}/{}", folder, file),
                   [bake]() -> std::expected<std::vector<u8>, std::string> {
                     const auto& baked = bake->get();
                     if (!baked) return std::unexpected(baked.error());
                     auto bytes = write_map_glb(*baked);
                     if (!bytes) return std::unexpected(bytes.error().to_string());
                     return std::move(*bytes);
                   }});
    // What the client's capture would write when a player first hosts the map.
    if (!map || !data_generators_detail::hosted_by_players(folder)) continue;
    // Adds one entry per probe and face: two probes with six faces each would give twelve files,
    // all lit from the same single bake.
    for (const ProbeCapture& probe : probe_captures(*map))
      for (const ProbeFace& face : kProbeFaces)
        out.push_back({DataPart::Maps, probe_face_path(folder, probe.stem, face.name),
                       [bake, at = probe.position, face]() -> std::expected<std::vector<u8>, std::string> {
                         const auto& baked = bake->get();
                         if (!baked) return std::unexpected(baked.error());
                         return probe_face_jpeg(*baked, at, face);
                       }});
  }
  return out;
}

std::vector<DataGenerator> model_generators() {
  std::vector<DataGenerator> out;
  out.push_back({DataPart::Characters, "characters/soldier.glb", [] { return build_soldier_glb(); }});
  out.push_back({DataPart::Characters, "characters/soldier_far.glb", [] { return build_soldier_far_glb(); }});
  out.push_back({DataPart::Characters, "characters/soldier_tiny.glb", [] { return build_soldier_tiny_glb(); }});
  for (const WeaponModel& w : weapon_models()) {
    // Copies the view out of the row so that the function below captures it by value and not the
    // loop's reference.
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
  // Stems with a fixed peak already have an entry from the loop above. Adding them again would
  // give two entries with one path, which two threads could then write at the same time.
  for (std::string_view stem : sound_stems())
    if (!fixed_peak(stem)) out.push_back({DataPart::Sounds, sound_path(stem), [stem] { return build_sound_ogg(stem); }});
  return out;
}

std::vector<DataGenerator> support_generators() {
  std::vector<DataGenerator> out;
  out.push_back({DataPart::Hrir, std::string(kHrirPath),
                 []() -> std::expected<std::vector<u8>, std::string> { return build_hrir_file(); }});
  // The font is read when the entry runs, so the paths can be listed on a machine where the font
  // package is not installed.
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
  // Ships the export script as an ordinary data file, byte for byte the text that
  // blender_export_script() returns.
  out.push_back({DataPart::Scripts, std::string(kBlenderExportScriptPath),
                 []() -> std::expected<std::vector<u8>, std::string> {
                   const std::string_view text = blender_export_script();
                   return std::vector<u8>(text.begin(), text.end());
                 }});
  return out;
}

// The order matters for speed only: the writer hands entries out from the front, and it sorts its
// report by path afterwards.
std::vector<DataGenerator> data_generators() {
  // Sounds first: they hold the slowest files.
  std::vector<DataGenerator> out = sound_generators();
  for (DataGenerator& g : map_generators()) out.push_back(std::move(g));
  for (DataGenerator& g : model_generators()) out.push_back(std::move(g));
  for (DataGenerator& g : support_generators()) out.push_back(std::move(g));
  return out;
}

}  // namespace varlen::tools
