/*
 * Turns the bytes of a `.surface` file into a SurfaceData: load hands over to a coroutine that
 * reads the bytes, parses them into a Visitor and lets SurfaceData::visit fill a fresh object. The
 * first step that fails ends the load with its error wrapped as a LoadError.
 */
#include "torvu-impl/scene/surface_data_loader.hpp"

#include "torvu-core/io.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu {

namespace surface_data_loader_cpp {

// Both parameters are taken by value so that they live in the coroutine frame across the co_await.
Task<ResourceLoader::LoadResult> load_surface(std::filesystem::path path, SharedResourceIo io) {
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(LoadError::from(std::move(bytes.error())));
  auto visitor = Visitor::load_from_memory(std::span<const u8>(*bytes));
  if (!visitor) co_return std::unexpected(LoadError::from(std::move(visitor.error())));
  auto data = std::make_unique<SurfaceData>();
  if (auto read = data->visit("SurfaceData", *visitor); !read) {
    co_return std::unexpected(LoadError::from(std::move(read.error())));
  }
  co_return std::unique_ptr<ResourceData>(std::move(data));
}

}  // namespace surface_data_loader_cpp

bool SurfaceDataLoader::is_native_extension(std::string_view extension) const {
  return cmp_strings_case_insensitive(extension, "surface");
}

Uuid SurfaceDataLoader::data_type_uuid() const { return SurfaceData::kTypeUuid; }

Task<ResourceLoader::LoadResult> SurfaceDataLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  return surface_data_loader_cpp::load_surface(std::move(path), std::move(io));
}

}  // namespace torvu
