/*
 * Holds the client's checks on what a server sends while joining and playing: the map path, the
 * map's hash, ping times and tunables. A map path is checked as text, then against the file
 * system, and sha256_file opens the file and checks it again for itself. Failures come back as a
 * message in std::expected, not as exceptions of these functions' own making.
 */
#include "client/net/join_rules.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/tuning.hpp"

namespace varlen::client {

namespace fs = std::filesystem;

namespace {

// The text rules, before the file system is asked anything.
std::expected<void, std::string> check_path_text(std::string_view path) {
  if (path.empty()) return std::unexpected(std::string("the path is empty"));
  if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
    return std::unexpected(std::string("the path holds a NUL or a backslash"));
  if (path.front() == '/') return std::unexpected(std::string("the path is absolute"));
  if (!path.starts_with("data/maps/"))
    return std::unexpected(std::string("the path is not under data/maps/"));
  if (!path.ends_with(".glb")) return std::unexpected(std::string("the path does not end in .glb"));
  usize start = 0;
  // The last component has no slash after it: find gives npos, min turns that into the length, and
  // start then passes the end and stops the loop. In data/maps/../a.glb the third part is refused.
  while (start <= path.size()) {
    const usize end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..")
      return std::unexpected(std::string("the path has an empty, '.' or '..' component"));
    start = end + 1;
  }
  return {};
}

}  // namespace

std::expected<std::string, std::string> validate_server_map_path(std::string_view path, u64 max_bytes) {
  if (auto text = check_path_text(path); !text) return std::unexpected(std::move(text.error()));
  std::error_code ec;
  const fs::path data = fs::canonical("data", ec);
  if (ec) return std::unexpected(fmt::format("there is no local data folder: {}", ec.message()));
  const fs::path file = fs::canonical(fs::path(std::string(path)), ec);
  if (ec) return std::unexpected(fmt::format("the map is not here: {}", ec.message()));
  // A link may lead out of the data folder; what counts is where it ends.
  const fs::path inside = file.lexically_relative(data);
  // Both paths are canonical by now, so links are already followed. With /g/data as the folder, a
  // file at /g/other/a.glb becomes ../other/a.glb and is refused for its first part. A link to
  // another place within data/ passes.
  if (inside.empty() || *inside.begin() == ".." || inside.is_absolute())
    return std::unexpected(std::string("the path leads out of data/"));
  const fs::file_status status = fs::status(file, ec);
  if (ec || status.type() != fs::file_type::regular)
    return std::unexpected(std::string("the map is not a regular file"));
  const u64 size = fs::file_size(file, ec);
  if (ec) return std::unexpected(fmt::format("the map's size cannot be read: {}", ec.message()));
  if (size > max_bytes)
    return std::unexpected(
        fmt::format("the map is {} bytes, more than the {} a map may have", size, max_bytes));
  // The path comes back as it was given, not in its resolved form.
  return std::string(path);
}

std::expected<Sha256, std::string> sha256_file(const fs::path& path, u64 max_bytes) {
  // O_NONBLOCK: a FIFO put in the file's place opens at once and reads empty instead of waiting
  // for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks the open descriptor, not the path, so the type and size are those of the very file read
  // below, even if the name is given to another file meanwhile.
  if (::fstat(fd, &st) != 0) return std::unexpected(std::string(std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return std::unexpected(std::string("not a regular file"));
  if (static_cast<u64>(st.st_size) > max_bytes)
    return std::unexpected(fmt::format("{} bytes, more than the {} a map may have", st.st_size, max_bytes));

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    return std::unexpected(std::string("SHA-256 is not available"));
  constexpr usize kBlock = 1u << 20;
  std::vector<unsigned char> block(kBlock);
  u64 total = 0;
  while (true) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    if (got == 0) break;
    total += static_cast<u64>(got);
    // The file may grow while it is read.
    if (total > max_bytes)
      return std::unexpected(fmt::format("more than the {} bytes a map may have", max_bytes));
    if (EVP_DigestUpdate(ctx.get(), block.data(), static_cast<usize>(got)) != 1)
      return std::unexpected(std::string("SHA-256 update failed"));
  }
  Sha256 digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size())
    return std::unexpected(std::string("SHA-256 final failed"));
  return digest;
}

// Bytes 0a, ff, 00, 1c give 0aff001c. Four bytes of the hash are too few to prove two files equal,
// so compare the full digest for that.
std::string hex_short(const Sha256& hash) {
  return fmt::format("{:02x}{:02x}{:02x}{:02x}", hash[0], hash[1], hash[2], hash[3]);
}

u32 pong_sample_ms(u64 now_unix_ms, u64 echoed_unix_ms) {
  // The clock may have been set back since the echoed time was taken. The unsigned difference
  // would then wrap to a huge ping, so 0 is returned.
  if (echoed_unix_ms >= now_unix_ms) return 0;
  return static_cast<u32>(std::min<u64>(now_unix_ms - echoed_unix_ms, std::numeric_limits<u32>::max()));
}

// A ping of 0 stands for no sample yet, so the first is taken whole. After that a new sample
// counts for a fifth: 50 with a sample of 100 gives 300 / 5 = 60. The division rounds down, so 50
// with 53 stays 50.
u32 smoothed_ping_ms(u32 current_ping_ms, u32 sample) {
  if (current_ping_ms == 0) return sample;
  // Never above the larger of the two, so the 64-bit quotient fits back.
  return static_cast<u32>((4 * static_cast<u64>(current_ping_ms) + sample) / 5);
}

// Refuses a value for a tunable known here as not replicated, so a server cannot change the
// client's own settings. An unknown name is not stopped here and goes on to client_apply. The gate
// is static and shared by all names, so refusals of many different ones are held back together.
void take_server_tunable(std::string_view name, game::f32 value) {
  const game::Tunable* tunable = game::tunable_named(name);
  if (tunable != nullptr && !tunable->replicated()) {
    static game::log::GateEntry gate;
    if (const std::optional<u32> held = gate.pass(game::log::GateClock::now()))
      VLOG_WARN("client::game_net", "Refused the server's value for '{}': it is a client-only tunable{}",
                tunable->name, game::log::held_back_note(*held));
    return;
  }
  game::client_apply(name, value);
}

}  // namespace varlen::client
