/*
 * Refuses to save: the path is ignored and an error returned.
 */
#include "torvu-resource/resource_data.hpp"

namespace torvu {

std::expected<void, io::FileError> ResourceData::save(const std::filesystem::path&) {
  return std::unexpected(io::FileError::custom("Saving is not supported!"));
}

}  // namespace torvu
