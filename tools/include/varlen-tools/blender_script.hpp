#pragma once

// The scripts that run inside Blender: the text of data/scripts/export_blender.py, which hosting
// runs to export a .blend map to GLB (baking its lightmap into the atlas its second UV set lays
// out), and the one `varlen_datagen --blend` runs to make a .blend map from a generated GLB.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace varlen::tools {

inline constexpr std::string_view kBlenderExportScriptPath = "scripts/export_blender.py";
std::string_view blender_export_script();

// Run as `blender --background --factory-startup --python-exit-code 1 --python-expr <it> -- GLB
// BLEND`: imports GLB into an empty scene, packs its images and saves BLEND.
std::string_view blender_import_script();

// Makes maps/<map>/map.blend under `root` from the map's generated GLB there, through the
// `blender` found on PATH; the path written, or why not.
std::expected<std::filesystem::path, std::string> write_map_blend(const std::filesystem::path& root,
                                                                  std::string_view map);

}  // namespace varlen::tools
