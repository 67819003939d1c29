#include <fcntl.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "client/updater/https_get.hpp"
#include "client/updater/payload.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"

extern char** environ;

namespace varlen::client::updater {

namespace fs = std::filesystem;

namespace {

std::string install_errno_text(int error) { return std::error_code(error, std::system_category()).message(); }

struct DigestDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Writes all of `size` bytes, again after an interruption.
std::expected<void, std::string> write_all(int fd, const char* bytes, usize size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fmt::format("writing payload: {}", install_errno_text(errno)));
    }
    bytes += written;
    size -= static_cast<usize>(written);
  }
  return {};
}

// The digest in lower-case hexadecimal.
std::string hex_digest(EVP_MD_CTX* sha) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digest_size = 0;
  EVP_DigestFinal_ex(sha, digest, &digest_size);
  std::string hex;
  hex.reserve(digest_size * 2);
  for (unsigned int i = 0; i < digest_size; ++i) fmt::format_to(std::back_inserter(hex), "{:02x}", digest[i]);
  return hex;
}

// The payload as it arrives: gathered into chunks, each hashed and written whole, the progress
// told once per tenth of the announced size; refused as soon as more than announced arrived.
class PayloadStream {
 public:
  PayloadStream(int fd, EVP_MD_CTX* sha, u64 announced, const ProgressSink& progress)
      : fd_(fd), sha_(sha), announced_(announced), progress_(progress) {
    chunk_.reserve(kPayloadChunkBytes);
  }

  std::expected<void, std::string> take(std::span<const char> piece) {
    received_ += piece.size();
    // Stopped at once: a body longer than announced is never written out whole.
    if (received_ > announced_)
      return std::unexpected(fmt::format("size mismatch: got {} bytes, manifest says {}", received_, announced_));
    while (!piece.empty()) {
      const usize take = std::min(piece.size(), kPayloadChunkBytes - chunk_.size());
      chunk_.insert(chunk_.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
      piece = piece.subspan(take);
      if (chunk_.size() == kPayloadChunkBytes) {
        if (std::expected<void, std::string> done = flush(); !done) return done;
      }
    }
    return {};
  }

  // The chunk gathered so far, hashed and written.
  std::expected<void, std::string> flush() {
    if (chunk_.empty()) return {};
    EVP_DigestUpdate(sha_, chunk_.data(), chunk_.size());
    if (auto written = write_all(fd_, chunk_.data(), chunk_.size()); !written) return written;
    flushed_ += chunk_.size();
    since_report_ += chunk_.size();
    chunk_.clear();
    if (since_report_ >= kProgressStepBytes) report_progress();
    return {};
  }

  u64 received() const { return received_; }

 private:
  void report_progress() {
    const f64 fraction = std::min(static_cast<f64>(flushed_) / static_cast<f64>(announced_), 1.0);
    const i64 step = static_cast<i64>(fraction / kProgressStepShare);
    if (step <= reported_step_) return;
    since_report_ = 0;
    reported_step_ = step;
    if (progress_) progress_(UpdateMsg::Progress{static_cast<f32>(fraction)});
  }

  int fd_;
  EVP_MD_CTX* sha_;
  u64 announced_;
  const ProgressSink& progress_;
  std::vector<char> chunk_;
  u64 received_ = 0;      // bytes that arrived
  u64 flushed_ = 0;       // bytes hashed and written
  u64 since_report_ = 0;
  i64 reported_step_ = 0;  // tenths of the payload reported so far
};

bool path_present(const fs::path& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

}  // namespace

// ---- Lock ----------------------------------------------------------------------------------------

std::expected<InstallLock, std::string> InstallLock::try_acquire(const fs::path& root) {
  const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(fmt::format("locking {}: {}", root.string(), install_errno_text(errno)));
  InstallLock lock(fd);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK)
      return std::unexpected(fmt::format("another update is running in {}", root.string()));
    return std::unexpected(fmt::format("locking {}: {}", root.string(), install_errno_text(errno)));
  }
  return lock;
}

InstallLock& InstallLock::operator=(InstallLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void InstallLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
}

// ---- Download ------------------------------------------------------------------------------------

std::expected<void, std::string> download_payload(std::string_view url, const Manifest& manifest,
                                                  const fs::path& file, const ProgressSink& progress,
                                                  const UpdateTransport& transport) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::unexpected(fmt::format("creating payload: {}", install_errno_text(errno)));
  // A download that fails leaves no file behind: a retry or the next start must not find one.
  struct PartialFile {
    int fd;
    const fs::path& path;
    bool keep = false;
    ~PartialFile() {
      if (fd >= 0) ::close(fd);
      if (!keep) ::unlink(path.c_str());
    }
  } partial{fd, file};

  std::unique_ptr<EVP_MD_CTX, DigestDeleter> sha(EVP_MD_CTX_new());
  if (!sha || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1) {
    return std::unexpected(std::string("downloading: SHA-256 is not available"));
  }
  PayloadStream stream(fd, sha.get(), manifest.bytes, progress);
  std::expected<void, GetError> got = get(url, transport.payload_timeout, transport.ca_file,
                                          [&](std::span<const char> piece) { return stream.take(piece); });
  if (!got) {
    if (got.error().stage == GetError::Stage::Body)
      return std::unexpected("downloading: " + got.error().text);
    return std::unexpected(std::move(got.error().text));
  }
  if (std::expected<void, std::string> done = stream.flush(); !done) return done;
  partial.fd = -1;
  if (::close(fd) != 0) return std::unexpected(fmt::format("writing payload: {}", install_errno_text(errno)));

  if (stream.received() != manifest.bytes) {
    return std::unexpected(
        fmt::format("size mismatch: got {} bytes, manifest says {}", stream.received(), manifest.bytes));
  }
  if (const std::string hex = hex_digest(sha.get()); hex != manifest.sha256) {
    return std::unexpected(fmt::format("checksum mismatch: got {}, manifest says {}", hex, manifest.sha256));
  }
  partial.keep = true;
  return {};
}

std::expected<void, std::string> check_free_space(const fs::path& folder, u64 bytes) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) {
    return std::unexpected(
        fmt::format("checking free space at {}: {}", folder.string(), install_errno_text(errno)));
  }
  const unsigned __int128 free_bytes = static_cast<unsigned __int128>(st.f_bavail) * st.f_frsize;
  if (free_bytes < bytes) {
    return std::unexpected(fmt::format("not enough free space at {}: the update needs {} bytes, {} are free",
                                       folder.string(), bytes, static_cast<u64>(free_bytes)));
  }
  return {};
}

// ---- The new installation --------------------------------------------------------------------

std::expected<fs::path, std::string> check_new_installation(const fs::path& extract_dir,
                                                            std::string_view executable_name) {
  const fs::path new_dir = extract_dir / kPlatformKey;
  std::error_code ec;
  if (fs::symlink_status(new_dir, ec).type() != fs::file_type::directory) {
    return std::unexpected(fmt::format("payload has no `{}/` directory — wrong zip layout", kPlatformKey));
  }
  // Either would move the staging folder aside, or rename a folder into itself, mid-swap.
  for (const std::string_view reserved : {kOldDirName, kStagingDirName}) {
    if (path_present(new_dir / reserved)) {
      return std::unexpected(fmt::format("payload holds reserved entry {}/{}", kPlatformKey, reserved));
    }
  }
  if (fs::symlink_status(new_dir / executable_name, ec).type() != fs::file_type::regular) {
    return std::unexpected(fmt::format("payload has no `{}/{}`", kPlatformKey, executable_name));
  }
  return new_dir;
}

std::expected<void, std::string> check_swap_possible(const fs::path& root, const fs::path& new_dir) {
  // Renaming a folder into another folder rewrites its "..": the folder itself must be writable,
  // as must both parents. Checked before the first rename, so that what would stop the swap
  // halfway is an ordinary failure instead.
  const auto writable = [](const fs::path& path) -> std::expected<void, std::string> {
    if (::access(path.c_str(), W_OK) != 0)
      return std::unexpected(fmt::format("cannot install: {}: {}", path.string(), install_errno_text(errno)));
    return {};
  };
  if (auto ok = writable(root); !ok) return ok;
  std::error_code ec;
  fs::directory_iterator it(new_dir, ec);
  if (ec) return std::unexpected(fmt::format("reading {}: {}", new_dir.string(), ec.message()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    for (const fs::path& moved : {it->path(), root / it->path().filename()}) {
      if (fs::symlink_status(moved, ec).type() != fs::file_type::directory) continue;
      if (auto ok = writable(moved); !ok) return ok;
    }
  }
  if (ec) return std::unexpected(fmt::format("reading {}: {}", new_dir.string(), ec.message()));
  return {};
}

// ---- Swap ----------------------------------------------------------------------------------------

std::error_code rename_path(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::rename(from, to, ec);
  return ec;
}

void swap_into_place(const fs::path& root, const fs::path& new_dir, const RenameFn& rename) {
  const fs::path old = root / kOldDirName;
  std::error_code ec;
  if (path_present(old)) {
    ec = remove_tree(old);
    if (ec) torvu::panic(fmt::format("update: clearing {}: {}", old.string(), ec.message()));
  }
  fs::create_directory(old, ec);
  if (ec) torvu::panic(fmt::format("update: creating {}: {}", old.string(), ec.message()));

  struct SwapStep {
    fs::path name;
    bool moved_aside = false;
    bool installed = false;
  };
  std::vector<SwapStep> steps;
  // Whatever was moved goes back before the program stops, so a failed swap leaves the old build
  // in place (the next start removes `.varlen-old` with everything in it).
  const auto fail = [&](std::string message) {
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
      const fs::path placed = root / step->name;
      std::error_code undo;
      if (step->installed) {
        undo = remove_tree(placed);
        if (undo) VLOG_ERROR(kUpdaterLogTarget, "update: removing {}: {}", placed.string(), undo.message());
      }
      if (step->moved_aside) {
        undo = rename(old / step->name, placed);
        if (undo) VLOG_ERROR(kUpdaterLogTarget, "update: restoring {}: {}", placed.string(), undo.message());
      }
    }
    torvu::panic(message);
  };

  std::vector<fs::path> names;
  fs::directory_iterator it(new_dir, ec);
  if (ec) fail(fmt::format("update: reading {}: {}", new_dir.string(), ec.message()));
  for (; it != fs::directory_iterator(); it.increment(ec)) names.push_back(it->path().filename());
  if (ec) fail(fmt::format("update: reading payload entry: {}", ec.message()));

  for (const fs::path& name : names) {
    steps.push_back(SwapStep{name});
    SwapStep& step = steps.back();
    const fs::path target = root / name;
    if (path_present(target)) {
      if (std::error_code moved = rename(target, old / name)) {
        fail(fmt::format("update: moving {} aside: {}", target.string(), moved.message()));
      }
      step.moved_aside = true;
    }
    const fs::path source = new_dir / name;
    if (std::error_code placed = rename(source, target)) {
      fail(
          fmt::format("update: installing {} -> {}: {}", source.string(), target.string(), placed.message()));
    }
    step.installed = true;
  }
}

// ---- Relaunch ------------------------------------------------------------------------------------

std::expected<int, std::string> spawn_relaunch(const fs::path& executable,
                                               const std::vector<std::string>& args,
                                               const fs::path& working_dir) {
  const std::string updated_prefix = fmt::format("{}=", kUpdatedVariable);
  std::vector<std::string> env_texts;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (std::string_view(*entry).starts_with(updated_prefix)) continue;
    env_texts.emplace_back(*entry);
  }
  env_texts.push_back(updated_prefix + "1");
  std::vector<char*> envp;
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::string program = executable.string();
  std::vector<std::string> arg_texts(args);
  std::vector<char*> argv{program.data()};
  for (std::string& text : arg_texts) argv.push_back(text.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  // The new build starts clean: no signal blocked or ignored by whichever thread installed.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return std::unexpected(install_errno_text(rc));
  return static_cast<int>(pid);
}

int wait_for_exit(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace varlen::client::updater
