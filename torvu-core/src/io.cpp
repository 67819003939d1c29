#include "torvu-core/io.hpp"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>

#include <algorithm>

#include "torvu-core/utf8.hpp"

namespace torvu {
namespace {

// Lower-case mapping of one character into up to three characters (count returned).
// The C.UTF-8 locale carries the Unicode simple mappings; U+0130 is the one character whose
// full lower-case form is longer than one character.
usize lower_case(char32_t cp, char32_t (&out)[3]) {
  if (cp == 0x130) {
    out[0] = U'i';
    out[1] = 0x307;
    return 2;
  }
  static const locale_t c_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (cp < 0x80) {
    out[0] = (cp >= U'A' && cp <= U'Z') ? cp + 32 : cp;
  } else {
    out[0] = c_utf8 ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), c_utf8)) : cp;
  }
  return 1;
}

}  // namespace

namespace io {

std::string io_error_text(std::error_code code) {
  return fmt::format("{} (os error {})", code.message(), code.value());
}

std::string FileError::to_string() const {
  if (kind_ == Kind::Custom) return text_;
  return "Io error: " + (text_.empty() ? io_error_text(code_) : text_);
}

std::string FileError::debug() const {
  if (kind_ == Kind::Io) return fmt::format("Io({})", text_.empty() ? io_error_text(code_) : text_);
  std::string escaped;
  for (char c : text_) {
    if (c == '"' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return fmt::format("Custom(\"{}\")", escaped);
}

std::expected<std::vector<u8>, FileError> load_file(const std::filesystem::path& path) {
  const auto fail = [](int err) { return std::unexpected(FileError::io({err, std::generic_category()})); };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  std::vector<u8> bytes;
  struct stat info{};
  // A file opened here reads from its start: its size is what remains.
  const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
  if (sized) {
    // Read straight into the result with a byte of room past the size fstat gave: a read that
    // stops short there has reached the end without another call. A file that grew meanwhile
    // fills the spare byte, and reading goes on.
    const auto size = static_cast<usize>(info.st_size);
    try {
      bytes.resize(size + 1);
    } catch (const std::bad_alloc&) {
      return fail(ENOMEM);
    }
    usize filled = 0;
    for (;;) {
      if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
      const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
      if (n < 0) {
        if (errno == EINTR) continue;
        return fail(errno);
      }
      if (n == 0) break;
      filled += static_cast<usize>(n);
      if (filled == size) break;
    }
    bytes.resize(filled);
    return bytes;
  }
  // Sizes unknown ahead (pipes, files of the proc folder) are read in chunks.
  u8 chunk[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  return bytes;
}

std::expected<std::string, FileError> read_regular_file(const std::filesystem::path& path, usize max_bytes) {
  const auto fail = [](int err) { return std::unexpected(FileError::io({err, std::generic_category()})); };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (S_ISDIR(info.st_mode)) return fail(EISDIR);
    return std::unexpected(FileError::custom("not a regular file"));
  }
  const auto too_large = [max_bytes] {
    return std::unexpected(FileError::custom(fmt::format("larger than {} bytes", max_bytes)));
  };
  const auto size = static_cast<usize>(info.st_size);
  if (size > max_bytes) return too_large();
  std::string bytes;
  // The whole file in one allocation; it may still grow while being read, up to the cap.
  bytes.reserve(size + 1);
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<usize>(n));
    if (bytes.size() > max_bytes) return too_large();
  }
}

bool exists(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

bool is_dir(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_file(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace io

std::filesystem::path replace_slashes(const std::filesystem::path& path) {
  std::string text = utf8::to_lossy(path.native());
  std::replace(text.begin(), text.end(), '\\', '/');
  return std::filesystem::path(std::move(text));
}

bool cmp_strings_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // A byte that is not UTF-8 stands for U+FFFD, as in a lossy conversion.
  const auto next = [](std::string_view text, usize& at) {
    char32_t cp = 0xFFFD;
    const usize length = utf8::decode(text, at, cp);
    at += length != 0 ? length : utf8::invalid_run(text, at);
    return cp;
  };
  // ASCII bytes stand for themselves: compared in place up to the first byte that is not.
  usize ia = 0;
  for (; ia < a.size(); ++ia) {
    const auto ca = static_cast<unsigned char>(a[ia]);
    const auto cb = static_cast<unsigned char>(b[ia]);
    if ((ca | cb) >= 0x80) break;
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (lower(ca) != lower(cb)) return false;
  }
  usize ib = ia;
  while (ia < a.size() && ib < b.size()) {
    char32_t la[3], lb[3];
    const usize na = lower_case(next(a, ia), la);
    const usize nb = lower_case(next(b, ib), lb);
    if (na != nb) return false;
    for (usize i = 0; i < na; ++i) {
      if (la[i] != lb[i]) return false;
    }
  }
  return true;
}

}  // namespace torvu
