#pragma once

// The binary data of a glTF document: its buffers (the GLB binary chunk, Base64 data URIs, or
// files next to the model read through the resource io) and its images as the importer holds
// them before decoding: bytes of their own, a view into a loaded buffer, or the path of a
// file to search for. Image bytes are never decoded here.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "torvu-core/task_pool.hpp"
#include "torvu-core/types.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/import/gltf/error.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu::gltf {

// Where buffer files may be read from: `model_path` names the model (its folder is where
// relative URIs start); `root`, when given, is the folder they may reach instead of the
// model's own folder.
struct BufferSource {
  std::filesystem::path model_path;
  SharedResourceIo io;
  std::optional<std::filesystem::path> root;
};

// Loads every buffer in order. A buffer without URI takes the binary chunk, which serves one
// buffer only (`MissingEmbeddedBin` after that or without a chunk); a data URI with a payload
// is decoded as Base64 (`Base64`); a relative URI is percent-decoded and read next to the
// model (`File`; `UnsupportedURI` when absolute or outside the allowed folder; `InvalidPath`
// when the model path has no folder); every other URI is `UnsupportedURI`. A buffer whose
// data is shorter than its declared length fails with a `Gltf` range error, so that every
// checked buffer view lies in bytes that were loaded.
Task<std::expected<BufferData, GltfLoadError>> import_buffers(std::vector<Buffer> buffers,
                                                              std::optional<BufferBytes> bin,
                                                              BufferSource source);

// One glTF image before decoding.
struct SourceImage {
  enum class Kind : u8 {
    Data,      // a data URI, decoded
    View,      // a buffer view, borrowed from the loaded buffers
    External,  // a relative URI: a file to search for
  };

  Kind kind = Kind::Data;
  std::vector<u8> data;                  // Data
  std::span<const u8> view;              // View
  std::filesystem::path path;            // External: decoded and normalised
  std::string uri;                       // External: as written
  std::optional<std::string> mime_type;  // the image's media type, or the data URI's

  // The bytes of a `Data` or `View` image; empty for `External`.
  std::span<const u8> bytes() const { return kind == Kind::Data ? std::span<const u8>(data) : view; }
};

// Every image in order. A view on a buffer that is not loaded, or that reaches beyond the
// loaded bytes, fails with `InvalidIndex`; a data URI that is not Base64 with `Base64`; any
// other URI that is not relative, or that leaves its folder, with `UnsupportedURI`.
// `View` images borrow from `buffers`, which must outlive them.
std::expected<std::vector<SourceImage>, GltfMaterialError> import_images(
    const Document& document, std::span<const BufferBytes> buffers);

}  // namespace torvu::gltf
