#pragma once

// The text of data/scripts/export_blender.py, which hosting runs inside Blender to export a .blend
// map to GLB.
#include <string_view>

namespace varlen::tools {

inline constexpr std::string_view kBlenderExportScriptPath = "scripts/export_blender.py";
std::string_view blender_export_script();

}  // namespace varlen::tools
