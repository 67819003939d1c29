#pragma once

// Sound buffers as resources: the loader of ".wav" and ".ogg" files (decoded whole, or streamed
// when the file's side file says "stream: true", or silent in a process nobody hears), samples
// made in memory wrapped as a ready resource, and what the engine registers with its resource
// manager.
#include <array>
#include <expected>
#include <string_view>

#include "torvu-resource/loader.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/options/sound_buffer_import_options.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-sound/buffer.hpp"

namespace torvu::sound {

class SoundBufferLoader final : public ResourceLoader {
 public:
  static constexpr std::array<std::string_view, 2> kExtensions{"wav", "ogg"};

  SoundBufferImportOptions default_import_options_value;
  // Every file decoded whole becomes one silent frame with the file's channel count and rate:
  // only its header and first packet are read. For a process whose sound nobody hears, which
  // then holds no decoded sound; streamed files stream, and missing and undecodable files fail,
  // as they do when heard.
  bool silent = false;

  SoundBufferLoader() = default;
  explicit SoundBufferLoader(SoundBufferImportOptions defaults) : default_import_options_value(defaults) {}
  static SoundBufferLoader silent_loader() {
    SoundBufferLoader loader;
    loader.silent = true;
    return loader;
  }

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  Uuid data_type_uuid() const override { return SoundBuffer::kTypeUuid; }
  // A missing file fails with the file error; anything that does not decode (or has other than
  // 1 or 2 channels while decoded whole) with "Invalid data source.".
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;
  Task<std::unique_ptr<BaseImportOptions>> try_load_import_settings(std::filesystem::path path,
                                                                    SharedResourceIo io) const override;
  // Fresh options with `stream` off (not the loader's defaults).
  std::unique_ptr<BaseImportOptions> default_import_options() const override;
};

// A loaded resource (External, fresh UUID) holding a generic buffer made from `source`.
std::expected<Resource<SoundBuffer>, SoundBufferResourceLoadError> new_generic_sound_buffer(DataSource source);

// The sound buffer loader (streaming off by default), the HRIR sphere loader and the default
// data constructors of both types.
void register_sound_resources(const ResourceManager& manager);

}  // namespace torvu::sound
