/*
 * Gives byte access to a sound held in a file or in memory, and pulls single samples from a
 * streaming source. DataSource is a variant: read() and seek() pass file calls to the reader and
 * keep a position of their own for memory. Sources of another kind have no bytes, so both calls
 * panic on them and byte_len() returns nothing.
 */
#include "torvu-sound/data_source.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

#include "torvu-core/panic.hpp"

namespace torvu::sound {

usize RawStreamingDataSource::read(std::span<f32> out) {
  for (usize i = 0; i < out.size(); ++i) {
    const std::optional<f32> sample = next();
    // A missing sample ends the read: the count so far is returned and the rest of the span stays
    // as it was.
    if (!sample) return i;
    out[i] = *sample;
  }
  return out.size();
}

Task<std::expected<DataSource, io::FileError>> DataSource::from_file(std::filesystem::path path,
                                                                      SharedResourceIo io) {
  auto reader = co_await io->file_reader(path);
  if (!reader) co_return std::unexpected(std::move(reader.error()));
  co_return DataSource::file(std::move(path), std::move(*reader));
}

std::expected<usize, io::FileError> DataSource::read(std::span<u8> destination) {
  if (auto* file = std::get_if<File>(&value)) return file->data->read(destination);
  if (auto* memory = std::get_if<Memory>(&value)) {
    const u64 length = memory->bytes.size();
    // A seek may have put the position past the end; clamping it keeps the subtraction below from
    // wrapping. With 10 bytes, position 8 and room for 4, two bytes are copied, and the next read
    // returns 0.
    const u64 start = std::min(memory->position, length);
    const usize count = static_cast<usize>(std::min<u64>(destination.size(), length - start));
    // An empty vector or span may have a null pointer, which memcpy must not be given even for
    // zero bytes.
    if (count > 0) std::memcpy(destination.data(), memory->bytes.data() + start, count);
    memory->position = start + count;
    return count;
  }
  panic("internal error: entered unreachable code: Raw data source does not supports Read trait!");
}

std::expected<u64, io::FileError> DataSource::seek(FileReader::SeekFrom origin, i64 offset) {
  if (auto* file = std::get_if<File>(&value)) return file->data->seek(origin, offset);
  if (auto* memory = std::get_if<Memory>(&value)) {
    if (origin == FileReader::SeekFrom::Start) {
      if (offset < 0) {
        return std::unexpected(io::FileError::io(std::make_error_code(std::errc::invalid_argument),
                                                 "invalid seek to a negative or overflowing position"));
      }
      // Positions beyond the end are accepted; read() then reports zero bytes.
      memory->position = static_cast<u64>(offset);
      return memory->position;
    }
    const u64 base = origin == FileReader::SeekFrom::End ? memory->bytes.size() : memory->position;
    // A negative offset is turned into its size by adding 1 before negating, as plain negation
    // would overflow for the lowest i64. For base 10 and offset -3 this gives 2 + 1 = 3, which
    // fits, and the new position is 7. A refused seek leaves the position unchanged.
    const bool fits = offset >= 0 ? base <= std::numeric_limits<u64>::max() - static_cast<u64>(offset)
                                  : static_cast<u64>(-(offset + 1)) + 1 <= base;
    if (!fits) {
      return std::unexpected(io::FileError::io(std::make_error_code(std::errc::invalid_argument),
                                               "invalid seek to a negative or overflowing position"));
    }
    memory->position = offset >= 0 ? base + static_cast<u64>(offset) : base - (static_cast<u64>(-(offset + 1)) + 1);
    return memory->position;
  }
  panic("internal error: entered unreachable code: Raw data source does not supports Seek trait!");
}

std::optional<u64> DataSource::byte_len() const {
  if (const auto* file = std::get_if<File>(&value)) return file->data->byte_len();
  if (const auto* memory = std::get_if<Memory>(&value)) return memory->bytes.size();
  return std::nullopt;
}

}  // namespace torvu::sound
