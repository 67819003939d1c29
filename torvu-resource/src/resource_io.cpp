/*
 * Builds the reading helpers of FileReader on read and seek, and wraps a plain list of paths as a
 * PathSequence. A read of zero bytes counts as the end of the stream. The helpers pass on the
 * first error they meet and do not restore the stream position when they fail.
 */
#include "torvu-resource/resource_io.hpp"

#include "torvu-resource/resource_path.hpp"

namespace torvu {
namespace resource_io_detail {

class ListSource final : public PathSequence::Source {
 public:
  explicit ListSource(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {}
  std::optional<std::filesystem::path> next() override {
    if (next_ >= paths_.size()) return std::nullopt;
    // Paths are moved out, so each is given once; after the last one the source keeps answering
    // nullopt.
    return std::move(paths_[next_++]);
  }

 private:
  std::vector<std::filesystem::path> paths_;
  usize next_ = 0;
};

io::FileError stream_error(std::errc code, std::string message) {
  return io::FileError::io(std::make_error_code(code), std::move(message));
}

}  // namespace resource_io_detail

PathSequence PathSequence::from(std::vector<std::filesystem::path> paths) {
  return PathSequence(std::make_unique<resource_io_detail::ListSource>(std::move(paths)));
}

std::vector<std::filesystem::path> PathSequence::collect() && {
  std::vector<std::filesystem::path> out;
  while (auto path = next()) out.push_back(std::move(*path));
  return out;
}

std::expected<void, io::FileError> FileReader::read_exact(std::span<u8> buffer) {
  // A read may deliver less than asked: 10 bytes can arrive as 6 and then 4. An empty buffer
  // succeeds without reading, and on failure the buffer may already be partly overwritten.
  while (!buffer.empty()) {
    auto n = read(buffer);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) {
      return std::unexpected(resource_io_detail::stream_error(std::errc::io_error, "failed to fill whole buffer"));
    }
    buffer = buffer.subspan(*n);
  }
  return {};
}

std::expected<std::vector<u8>, io::FileError> FileReader::read_to_end() {
  std::vector<u8> out;
  u8 chunk[8192];
  for (;;) {
    auto n = read(chunk);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) return out;
    // Only the first *n bytes of the chunk belong to this read; the rest may be left over from an
    // earlier one.
    out.insert(out.end(), chunk, chunk + *n);
  }
}

std::expected<std::string, io::FileError> FileReader::read_to_string() {
  auto bytes = read_to_end();
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  std::string text(bytes->begin(), bytes->end());
  // Checked on the whole text, since a character may be split between two chunks.
  if (!resource_path::is_valid_utf8(text)) {
    return std::unexpected(
        resource_io_detail::stream_error(std::errc::illegal_byte_sequence, "stream did not contain valid UTF-8"));
  }
  return text;
}

std::expected<void, io::FileError> FileReader::rewind() {
  auto position = seek(SeekFrom::Start, 0);
  if (!position) return std::unexpected(std::move(position.error()));
  return {};
}

std::expected<u64, io::FileError> FileReader::stream_position() { return seek(SeekFrom::Current, 0); }

std::expected<u64, io::FileError> FileReader::stream_len() {
  // The position is noted before the jump to the end and restored afterwards: at 100 in a stream
  // of 4096 bytes this returns 4096 and leaves the reader at 100. If the last seek fails, the
  // length is dropped and the error returned.
  auto position = stream_position();
  if (!position) return position;
  auto end = seek(SeekFrom::End, 0);
  if (!end) return end;
  auto back = seek(SeekFrom::Start, static_cast<i64>(*position));
  if (!back) return std::unexpected(std::move(back.error()));
  return end;
}

}  // namespace torvu
