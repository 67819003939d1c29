/*
 * Converts the record that gives a resource file its UUID to and from notation text, and reads and
 * writes that text as a side file. Both directions go through the traits specialised here; the
 * asynchronous functions add the file access, and reading turns parse errors into file errors.
 */
#include "torvu-resource/meta.hpp"

#include <fmt/format.h>

#include <vector>

#include "torvu-core/notation/notation.hpp"

namespace torvu {

// Must stay above the functions that read and write the record: a specialization has to be
// declared before the first use that would instantiate the template.
template <>
struct NotationTraits<ResourceMetadata> {
  static std::expected<NotationValue, NotationError> to(const ResourceMetadata& meta) {
    return NotationRecordWriter("ResourceMetadata").field("resource_id", meta.resource_id).finish();
  }
  static std::expected<ResourceMetadata, NotationError> from(const NotationValue& value) {
    auto reader = NotationRecordReader::open(value, "ResourceMetadata");
    if (!reader) return std::unexpected(std::move(reader.error()));
    ResourceMetadata meta;
    // A record without resource_id is an error, so a caller never receives a default UUID in its
    // place.
    if (auto done = reader->field("resource_id", meta.resource_id, NotationPresence::Required).finish(); !done) {
      return std::unexpected(std::move(done.error()));
    }
    return meta;
  }
};

ResourceMetadata ResourceMetadata::new_with_random_id() { return ResourceMetadata{Uuid::new_v4()}; }

std::filesystem::path ResourceMetadata::side_file_path(const std::filesystem::path& resource_path) {
  return append_side_file_extension(resource_path, "meta");
}

std::string ResourceMetadata::to_text() const {
  // A UUID always has a text form, so writing cannot fail.
  auto text = write_notation(*this);
  return text ? std::move(*text) : std::string();
}

std::expected<ResourceMetadata, NotationError> ResourceMetadata::from_text(std::string_view text) {
  return parse_notation<ResourceMetadata>(
      text, NotationReadOptions{.nesting_limit = kNotationDefaultNestingLimit, .require_end = true});
}

std::expected<ResourceMetadata, io::FileError> ResourceMetadata::from_bytes(std::string_view bytes) {
  auto meta = from_text(bytes);
  if (!meta) {
    return std::unexpected(io::FileError::custom(
        fmt::format("Unable to deserialize the resource metadata. Reason: {}", meta.error().debug())));
  }
  return *meta;
}

Task<std::expected<ResourceMetadata, io::FileError>> ResourceMetadata::load_async(std::filesystem::path path,
                                                                                  SharedResourceIo io) {
  auto bytes = co_await io->load_file(std::move(path));
  if (!bytes) co_return std::unexpected(std::move(bytes.error()));
  // The view borrows the loaded bytes, which live in the task's frame until parsing is done; the
  // record returned does not refer to them.
  co_return from_bytes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

namespace meta_detail {

// The text and path are owned by the task's frame, so the span stays valid during the write. The
// write itself is synchronous and occupies the thread that drives the task.
Task<std::expected<void, io::FileError>> write_meta_text(std::string text, std::filesystem::path path,
                                                         SharedResourceIo io) {
  co_return io->write_file_atomic_sync(path,
                                       std::span<const u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
}

}  // namespace meta_detail

// The text is made at once, so the task does not depend on the record staying alive.
Task<std::expected<void, io::FileError>> ResourceMetadata::save_async(std::filesystem::path path,
                                                                      SharedResourceIo io) const {
  return meta_detail::write_meta_text(to_text(), std::move(path), std::move(io));
}

// Appends to the whole file name instead of replacing its extension: "a/b.png" with "meta" gives
// "a/b.png.meta", so "a/b.png" and "a/b.jpg" get separate side files. Both "a/b/" and "a/b/." give
// "a/b.meta".
std::filesystem::path append_side_file_extension(const std::filesystem::path& resource_path,
                                                 std::string_view extension) {
  std::vector<std::filesystem::path> parts(resource_path.begin(), resource_path.end());
  // Trailing separators (an empty last element) and "." components name no file.
  while (!parts.empty() && (parts.back().empty() || parts.back() == ".")) parts.pop_back();
  if (parts.empty()) return resource_path;
  const std::filesystem::path& name = parts.back();
  // Neither ".." nor a bare root has a file name to extend, so the path comes back unchanged, as
  // it does when no component is left.
  if (name == ".." || (name.has_root_directory() && name.relative_path().empty())) return resource_path;

  std::filesystem::path out;
  // Joins all but the last component. For "/a/b.png" this builds "/" and then "/a", and the
  // extended name follows.
  for (usize i = 0; i + 1 < parts.size(); ++i) out /= parts[i];
  std::string file_name = name.native();
  file_name += '.';
  file_name += extension;
  out /= file_name;
  return out;
}

}  // namespace torvu
