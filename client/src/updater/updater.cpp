#include "client/updater/updater.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include <fmt/format.h>

#include "game/log.hpp"
#include "torvu-core/panic.hpp"

extern char** environ;

namespace varlen::client {

namespace fs = std::filesystem;

namespace updater_detail {

constexpr std::string_view kPlatform = "linux";
constexpr std::string_view kStaging = ".varlen-update";
constexpr std::string_view kOld = ".varlen-old";
constexpr usize kChunk = 256 * 1024;

std::string system_error(int error) { return std::strerror(error); }

// One HTTP GET with a limit on the whole request; `body` takes the bytes as they arrive and
// returns false to stop.
std::expected<void, std::string> http_get(const std::string& url, long timeout_seconds,
                                          const std::function<bool(std::string_view)>& body) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return std::unexpected(std::string("could not start the HTTP client"));
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return std::unexpected(std::string("could not start the HTTP client"));
  struct Context {
    const std::function<bool(std::string_view)>* body;
  } context{&body};
  const auto write = +[](char* data, size_t size, size_t count, void* user) -> size_t {
    auto* c = static_cast<Context*>(user);
    return (*c->body)(std::string_view(data, size * count)) ? size * count : 0;
  };
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, timeout_seconds);
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &context);
  const CURLcode code = curl_easy_perform(curl.get());
  if (code != CURLE_OK)
    return std::unexpected(error[0] != '\0' ? std::string(error) : curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return std::unexpected(fmt::format("HTTP {}", status));
  return {};
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::optional<std::string_view> manifest_value(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const usize end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const usize eq = line.find('=');
    if (eq != std::string_view::npos && line.substr(0, eq) == key) return line.substr(eq + 1);
  }
  return std::nullopt;
}

// Refuses entries that would land outside the extraction folder.
bool safe_entry(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  for (const auto& part : fs::path(std::string(name)))
    if (part == "..") return false;
  return true;
}

std::expected<void, std::string> extract(const fs::path& payload, const fs::path& target) {
  int error = 0;
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(payload.c_str(), ZIP_RDONLY, &error),
                                                         &zip_discard);
  if (!archive) {
    zip_error_t z;
    zip_error_init_with_code(&z, error);
    std::string text = zip_error_strerror(&z);
    zip_error_fini(&z);
    return std::unexpected(fmt::format("reading payload: {}", text));
  }
  const auto fail = [](std::string text) {
    return std::unexpected(fmt::format("extracting payload: {}", text));
  };
  std::error_code ec;
  fs::create_directories(target, ec);
  if (ec) return fail(ec.message());
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), i, 0, &stat) != 0) return fail(zip_strerror(archive.get()));
    const std::string_view name = stat.name;
    if (!safe_entry(name)) return fail(fmt::format("entry {} leaves the target directory", name));
    const fs::path out = target / std::string(name);
    if (name.ends_with('/')) {
      fs::create_directories(out, ec);
      if (ec) return fail(ec.message());
      continue;
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(archive.get(), i, 0, &opsys, &attributes);
    const mode_t mode = opsys == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive.get(), i, 0),
                                                            &zip_fclose);
    if (!file) return fail(zip_strerror(archive.get()));
    std::string bytes(static_cast<usize>(stat.size), '\0');
    if (stat.size > 0 &&
        zip_fread(file.get(), bytes.data(), stat.size) != static_cast<zip_int64_t>(stat.size))
      return fail(zip_file_strerror(file.get()));
    fs::create_directories(out.parent_path(), ec);
    if (ec) return fail(ec.message());
    if (S_ISLNK(mode)) {
      fs::create_symlink(bytes, out, ec);
      if (ec) return fail(ec.message());
      continue;
    }
    std::ofstream stream(out, std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!stream) return fail(fmt::format("writing {}", out.string()));
    stream.close();
    if ((mode & 07777) != 0) ::chmod(out.c_str(), mode & 07777);
  }
  return {};
}

void swap_into_place(const fs::path& root, const fs::path& incoming) {
  std::error_code ec;
  const fs::path old = root / kOld;
  if (fs::exists(old)) {
    fs::remove_all(old, ec);
    if (ec) torvu::panic(fmt::format("update: clearing {}: {}", old.string(), ec.message()));
  }
  fs::create_directories(old, ec);
  if (ec) torvu::panic(fmt::format("update: creating {}: {}", old.string(), ec.message()));
  fs::directory_iterator it(incoming, ec);
  if (ec) torvu::panic(fmt::format("update: reading {}: {}", incoming.string(), ec.message()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) torvu::panic(fmt::format("update: reading payload entry: {}", ec.message()));
    const fs::path name = it->path().filename();
    const fs::path destination = root / name;
    if (fs::symlink_status(destination).type() != fs::file_type::not_found) {
      fs::rename(destination, old / name, ec);
      if (ec) torvu::panic(fmt::format("update: moving {} aside: {}", destination.string(), ec.message()));
    }
    fs::rename(it->path(), destination, ec);
    if (ec) {
      torvu::panic(fmt::format("update: installing {} -> {}: {}", it->path().string(), destination.string(),
                               ec.message()));
    }
  }
}

// Held for the whole install: a second client starting in the same root (bot children of one
// host) finds it taken and starts without installing.
class InstallLock {
 public:
  explicit InstallLock(const fs::path& root) {
    fd_ = ::open((root / ".varlen-update.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      error_ = errno;
      ::close(fd_);
      fd_ = -1;
    } else if (fd_ < 0) {
      error_ = errno;
    }
  }
  ~InstallLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  InstallLock(const InstallLock&) = delete;
  InstallLock& operator=(const InstallLock&) = delete;
  bool held() const { return fd_ >= 0; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

[[noreturn]] void end_after_relaunch(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace updater_detail

std::expected<fs::path, std::string> install_root() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(fmt::format("current_exe: {}", ec.message()));
  if (!exe.has_parent_path()) return std::unexpected(fmt::format("{} has no parent directory", exe.string()));
  return exe.parent_path();
}

std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
  using updater_detail::manifest_value;
  Manifest manifest;
  const std::string bytes_key = fmt::format("{}_bytes", updater_detail::kPlatform);
  const auto bytes = manifest_value(text, bytes_key);
  if (!bytes) return std::unexpected(fmt::format("manifest is missing `{}`", bytes_key));
  std::string_view digits = *bytes;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), manifest.bytes);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    const std::string reason = digits.empty() ? "cannot parse integer from empty string"
                               : error == std::errc::result_out_of_range
                                   ? "number too large to fit in target type"
                                   : "invalid digit found in string";
    return std::unexpected(fmt::format("manifest `{}` is not a number: {}", bytes_key, reason));
  }
  if (manifest.bytes == 0) return std::unexpected(fmt::format("manifest `{}` is zero", bytes_key));
  const std::string sha_key = fmt::format("{}_sha256", updater_detail::kPlatform);
  for (const auto& [key, field] : {std::pair<std::string_view, std::string*>{"version", &manifest.version},
                                   {"hash", &manifest.hash},
                                   {sha_key, &manifest.sha256}}) {
    const auto value = manifest_value(text, key);
    if (!value) return std::unexpected(fmt::format("manifest is missing `{}`", key));
    *field = std::string(*value);
  }
  return manifest;
}

std::expected<Manifest, std::string> fetch_manifest(const std::string& url) {
  std::string body;
  auto got = updater_detail::http_get(url, 3, [&](std::string_view chunk) {
    body.append(chunk);
    return body.size() <= 1 << 20;  // a manifest is a few lines
  });
  if (!got) return std::unexpected(std::move(got).error());
  return parse_manifest(body);
}

std::expected<Relaunch, std::string> Relaunch::current(std::vector<std::string> args, bool wait_for_exit) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(fmt::format("current_exe: {}", ec.message()));
  return Relaunch{exe, std::move(args), wait_for_exit};
}

std::string download_and_install(const std::string& base_url, const Manifest& manifest,
                                 const UpdateSink& progress, const Relaunch& relaunch) {
  using namespace updater_detail;
  auto root = install_root();
  if (!root) return root.error();
  InstallLock lock(*root);
  if (!lock.held())
    return fmt::format("another install is running in {} ({})", root->string(), system_error(lock.error()));
  const fs::path staging = *root / kStaging;
  std::error_code ec;
  if (fs::exists(staging)) {
    fs::remove_all(staging, ec);
    if (ec) return fmt::format("clearing {}: {}", staging.string(), ec.message());
  }
  fs::create_directories(staging, ec);
  if (ec) return fmt::format("creating {}: {}", staging.string(), ec.message());

  const fs::path payload = staging / "payload.zip";
  const int fd = ::open(payload.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fmt::format("creating payload: {}", system_error(errno));
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
  u64 received = 0;
  u64 last_report = 0;
  std::string write_error;
  std::string buffer;
  buffer.reserve(kChunk);
  const auto flush = [&]() -> bool {
    EVP_DigestUpdate(sha.get(), buffer.data(), buffer.size());
    std::string_view rest = buffer;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        write_error = fmt::format("writing payload: {}", system_error(errno));
        return false;
      }
      rest.remove_prefix(static_cast<usize>(n));
    }
    buffer.clear();
    return true;
  };
  const std::string url = fmt::format("{}/downloads/varlen-{}.zip", base_url, kPlatform);
  auto got = http_get(url, 30, [&](std::string_view chunk) {
    while (!chunk.empty()) {
      const usize take = std::min(kChunk - buffer.size(), chunk.size());
      buffer.append(chunk.substr(0, take));
      chunk.remove_prefix(take);
      received += take;
      if (buffer.size() == kChunk && !flush()) return false;
      if (received - last_report >= 1'000'000) {
        last_report = received;
        progress(UpdateMsg{UpdateMsg::Progress{std::min(
            static_cast<f32>(static_cast<double>(received) / static_cast<double>(manifest.bytes)), 1.0f)}});
      }
    }
    return true;
  });
  if (got && !buffer.empty()) flush();
  ::close(fd);
  if (!write_error.empty()) return write_error;
  // A request that never got a byte failed as a request; one that broke off, while downloading.
  if (!got) return received == 0 ? got.error() : fmt::format("downloading: {}", got.error());
  if (received != manifest.bytes)
    return fmt::format("size mismatch: got {} bytes, manifest says {}", received, manifest.bytes);
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(sha.get(), digest.data(), &length);
  std::string hex;
  for (unsigned char b : digest) hex += fmt::format("{:02x}", b);
  if (hex != manifest.sha256)
    return fmt::format("checksum mismatch: got {}, manifest says {}", hex, manifest.sha256);
  return install_payload(*root, payload, progress, relaunch);
}

std::string install_payload(const fs::path& root, const fs::path& payload, const UpdateSink& progress,
                            const Relaunch& relaunch) {
  using namespace updater_detail;
  progress(UpdateMsg{UpdateMsg::Installing{}});
  const fs::path staging = root / kStaging;
  const fs::path extracted = staging / "extract";
  if (auto done = extract(payload, extracted); !done) return done.error();
  const fs::path incoming = extracted / kPlatform;
  if (!fs::is_directory(incoming))
    return fmt::format("payload has no `{}/` directory — wrong zip layout", kPlatform);
  swap_into_place(root, incoming);
  VLOG_INFO("client::updater", "Update installed into {}", root.string());
  std::error_code ec;
  fs::remove_all(staging, ec);

  // The running executable's own name: a copy renamed from the build's is relaunched as itself.
  const fs::path executable = root / relaunch.executable.filename();
  std::vector<std::string> argv_text{executable.string()};
  argv_text.insert(argv_text.end(), relaunch.args.begin(), relaunch.args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
  pid_t child = 0;
  const int spawned = posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return fmt::format("relaunching {}: {}", executable.string(), system_error(spawned));
  VLOG_INFO("client::updater", "Relaunched {} after update", executable.string());
  if (relaunch.wait_for_exit) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    end_after_relaunch(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
  }
  std::fputs("[EXIT] update installed, relaunched\n", stderr);
  end_after_relaunch(0);
}

void install_blocking(const UpdateMsg& message) {
  std::string line;
  if (const auto* p = std::get_if<UpdateMsg::Progress>(&message.value)) {
    line =
        fmt::format("[UPDATE] downloading {}%\n", static_cast<game::u32>(std::round(p->fraction * 100.0f)));
  } else if (std::holds_alternative<UpdateMsg::Installing>(message.value)) {
    line = "[UPDATE] installing — do not close\n";
  } else if (const auto* f = std::get_if<UpdateMsg::Failed>(&message.value)) {
    line = fmt::format("[UPDATE] failed: {}\n", f->message);
  } else {
    torvu::panic("internal error: entered unreachable code: the install path never checks the manifest");
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace varlen::client
