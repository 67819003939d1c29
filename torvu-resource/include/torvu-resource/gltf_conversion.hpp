#pragma once

// The two loader operations of the glTF loader that follow the general loader rules: which
// extensions it takes, and how a glTF or GLB file is converted for use elsewhere (copied: the
// glTF formats are not the engine's native format, so the text-to-binary branch never applies).
#include <array>
#include <expected>
#include <filesystem>
#include <string_view>

#include "torvu-core/io.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu {

// The loader's extensions, in this order, without the leading dot.
inline constexpr std::array<std::string_view, 2> kGltfExtensions{"gltf", "glb"};

// True for "gltf" or "glb" in any mixture of case (same byte length, equal after lower-casing).
bool gltf_supports_extension(std::string_view extension);
// No extension is native to the glTF loader.
constexpr bool gltf_is_native_extension(std::string_view) { return false; }

// Copies `source` to `destination` through `io` when the task is first driven and yields the
// copy's result unchanged and unlogged. Only the given file is copied, not the buffers or
// images a glTF text file refers to. Nothing is touched before the task is driven.
Task<std::expected<void, io::FileError>> convert_gltf(std::filesystem::path source, std::filesystem::path destination,
                                                      SharedResourceIo io);

}  // namespace torvu
