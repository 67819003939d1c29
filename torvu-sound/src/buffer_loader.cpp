/*
 * Loads sound files into buffer resources and registers the sound resource types with a resource
 * manager. The loader hands its settings to a coroutine, which picks the import options, reads the
 * source and then builds a streaming, whole or silent buffer. A separate entry point skips the
 * loader and wraps a data source directly in a ready resource.
 */
#include "torvu-sound/buffer_loader.hpp"

#include "torvu-resource/import_options.hpp"
#include "torvu-sound/decoder.hpp"
#include "torvu-sound/hrir.hpp"

namespace torvu::sound {

namespace buffer_loader_cpp {

// One silent frame in the decoded sound's layout; the same checks as a whole decode.
std::expected<GenericBuffer, SoundBufferResourceLoadError> silent_buffer(DataSource source) {
  // The decoder is opened only for its rate and channel count, so a source it can't open still
  // fails here.
  auto decoder = Decoder::create(std::move(source));
  if (!decoder) return std::unexpected(SoundBufferResourceLoadError::sound_error(decoder.error()));
  const usize channels = decoder->channel_count();
  // One zero per channel makes exactly one frame, and going through `create` refuses anything
  // other than mono or stereo.
  return GenericBuffer::create(DataSource::raw(decoder->sample_rate(), channels, std::vector<f32>(channels, 0.0f)));
}

// The parameters are taken by value so that they live in the coroutine's own frame across
// suspensions, independent of the loader that started it.
Task<ResourceLoader::LoadResult> load_buffer(std::filesystem::path path, SharedResourceIo io,
                                             SoundBufferImportOptions defaults, bool silent) {
  std::optional<SoundBufferImportOptions> options = co_await try_get_import_settings<SoundBufferImportOptions>(path, io);
  // Options found for the file replace the loader's defaults as a whole; the defaults count only
  // when there are none.
  const bool stream = options.value_or(defaults).stream;
  auto source = co_await DataSource::from_file(path, io);
  if (!source) co_return std::unexpected(LoadError::from(std::move(source.error())));
  // Streaming is decided first, so `silent` has no effect on a sound that is to be streamed.
  if (stream) {
    auto buffer = StreamingBuffer::create(std::move(*source));
    if (!buffer) co_return std::unexpected(LoadError("Invalid data source."));
    co_return std::make_unique<SoundBuffer>(std::move(*buffer));
  }
  auto buffer = silent ? silent_buffer(std::move(*source)) : GenericBuffer::create(std::move(*source));
  if (!buffer) co_return std::unexpected(LoadError("Invalid data source."));
  co_return std::make_unique<SoundBuffer>(std::move(*buffer));
}

}  // namespace buffer_loader_cpp

Task<ResourceLoader::LoadResult> SoundBufferLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  return buffer_loader_cpp::load_buffer(std::move(path), std::move(io), default_import_options_value, silent);
}

Task<std::unique_ptr<BaseImportOptions>> SoundBufferLoader::try_load_import_settings(std::filesystem::path path,
                                                                                     SharedResourceIo io) const {
  return try_get_import_settings_opaque<SoundBufferImportOptions>(std::move(path), std::move(io));
}

std::unique_ptr<BaseImportOptions> SoundBufferLoader::default_import_options() const {
  return box_import_options(SoundBufferImportOptions{});
}

// Each call draws a new random id, so building twice from equal data gives two distinct resources.
// A failed build returns its error and creates no resource.
std::expected<Resource<SoundBuffer>, SoundBufferResourceLoadError> new_generic_sound_buffer(DataSource source) {
  const Uuid uuid = Uuid::new_v4();
  auto buffer = GenericBuffer::create(std::move(source));
  if (!buffer) return std::unexpected(std::move(buffer.error()));
  return Resource<SoundBuffer>::new_ok(uuid, ResourceKind::External, SoundBuffer(std::move(*buffer)));
}

void register_sound_resources(const ResourceManager& manager) {
  manager.add_loader<SoundBufferLoader>();
  manager.add_loader<HrirSphereLoader>();
  manager.add_constructor<SoundBuffer>();
  manager.add_constructor<HrirSphereResourceData>();
}

}  // namespace torvu::sound
