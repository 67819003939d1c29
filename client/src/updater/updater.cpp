/*
 * Updates the client in place: a text manifest names the published build, and when it differs from
 * the running one the payload is downloaded and unpacked in a staging folder under the install
 * root, swapped in and relaunched. Two callers lead to `download_and_install`. The menu's
 * `Updater` works on background threads, which report through a channel that `poll` drains, so
 * only `apply` turns their messages into status. `run_boot_sequence` does the same work on the
 * calling thread and prints its progress to standard error. The lock on the install root keeps an
 * install and the removal of leftovers apart.
 */
#include "client/updater/updater.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "client/updater/background.hpp"
#include "client/updater/https_get.hpp"
#include "client/updater/payload.hpp"
#include "game/build_id.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client::updater {

namespace fs = std::filesystem;
namespace log = game::log;

namespace {

// Writes `text` to standard error in one call, as the log does, so lines of threads never mix.
void write_stderr(std::string_view text) {
  // Goes round again only after a short write; an error or a zero return drops the rest without a
  // report.
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<usize>(written));
  }
}

bool manifest_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Gives a view into the caller's text, without the '\r' of a CRLF file; a blank line comes out
// empty and so can match no key.
std::string_view trim_manifest_line(std::string_view line) {
  while (!line.empty() && manifest_space(line.front())) line.remove_prefix(1);
  while (!line.empty() && manifest_space(line.back())) line.remove_suffix(1);
  return line;
}

// The value of the first line whose key is exactly `key`.
std::optional<std::string_view> manifest_value(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    const usize end = text.find('\n');
    const std::string_view line = trim_manifest_line(text.substr(0, end));
    // A last line without a newline was taken whole above; emptying `text` then ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const usize equals = line.find('=');
    // Only the ends of the line were trimmed: "version = 1" has the key "version " and does not
    // match. The value runs from the first '=' on, so "a=b=c" gives "b=c", and "a=" gives an empty
    // value, which is not the same as a missing one.
    if (equals != std::string_view::npos && line.substr(0, equals) == key) return line.substr(equals + 1);
  }
  return std::nullopt;
}

// Unsigned decimal with an optional "+", checked character by character like the standard
// integer parsers, which give these texts.
std::expected<u64, std::string> parse_manifest_u64(std::string_view text) {
  if (text.empty()) return std::unexpected(std::string("cannot parse integer from empty string"));
  if (text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty()) return std::unexpected(std::string("invalid digit found in string"));
  }
  u64 value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::unexpected(std::string("invalid digit found in string"));
    const u64 digit = static_cast<u64>(c - '0');
    // Tested before multiplying, so `value` never wraps. With 1844674407370955161 read so far, a
    // digit 5 passes and gives the largest u64, while for a 6 the limit drops to
    // 1844674407370955160 and the number is refused.
    if (value > (~u64{0} - digit) / 10) {
      return std::unexpected(std::string("number too large to fit in target type"));
    }
    value = value * 10 + digit;
  }
  return value;
}

// An overflowing product becomes the largest u64; wrapped, it would turn a size limit into a
// small, arbitrary one.
u64 saturating_mul(u64 a, u64 b) {
  u64 out = 0;
  return __builtin_mul_overflow(a, b, &out) ? ~u64{0} : out;
}

// An empty result means failure, with the reason in `error`. The path stored in the setup wins,
// and the running process is asked only when there is none.
fs::path resolve_executable(const UpdateSetup& setup, std::string& error) {
  if (!setup.executable.empty()) return setup.executable;
  std::expected<fs::path, std::string> exe = current_executable();
  if (!exe) {
    error = exe.error();
    return {};
  }
  return *exe;
}

}  // namespace

// ---- Manifest ------------------------------------------------------------------------------------

std::string manifest_url(std::string_view base_url) {
  return fmt::format("{}/downloads/manifest.txt", base_url);
}

std::string payload_url(std::string_view base_url) {
  return fmt::format("{}/downloads/varlen-{}.zip", base_url, kPlatformKey);
}

// The size is checked first, so a manifest lacking several keys is reported by its size key. The
// version and both hashes need only be present here; their contents are not looked at. The values
// are views into `text` until they are copied into the manifest at the end.
std::expected<Manifest, std::string> parse_manifest(std::string_view text) {
  const std::string bytes_key = fmt::format("{}_bytes", kPlatformKey);
  const std::string sha_key = fmt::format("{}_sha256", kPlatformKey);
  const auto missing = [](std::string_view key) { return fmt::format("manifest is missing `{}`", key); };

  Manifest manifest;
  const std::optional<std::string_view> bytes = manifest_value(text, bytes_key);
  if (!bytes) return std::unexpected(missing(bytes_key));
  std::expected<u64, std::string> size = parse_manifest_u64(*bytes);
  if (!size)
    return std::unexpected(fmt::format("manifest `{}` is not a number: {}", bytes_key, size.error()));
  // Zero parses as a number, so it needs its own refusal; a manifest returned from here has a size
  // of at least 1.
  if (*size == 0) return std::unexpected(fmt::format("manifest `{}` is zero", bytes_key));
  manifest.bytes = *size;

  const std::optional<std::string_view> version = manifest_value(text, "version");
  if (!version) return std::unexpected(missing("version"));
  const std::optional<std::string_view> hash = manifest_value(text, "hash");
  if (!hash) return std::unexpected(missing("hash"));
  const std::optional<std::string_view> sha256 = manifest_value(text, sha_key);
  if (!sha256) return std::unexpected(missing(sha_key));
  manifest.version = std::string(*version);
  manifest.hash = std::string(*hash);
  manifest.sha256 = std::string(*sha256);
  return manifest;
}

std::expected<Manifest, std::string> fetch_manifest(std::string_view url, const UpdateTransport& transport) {
  std::string body;
  std::expected<void, GetError> got = get(
      url, transport.manifest_timeout, transport.ca_file,
      [&body](std::span<const char> piece) -> std::expected<void, std::string> {
        // Tested before the piece is appended, so `body` never outgrows the limit, whatever length
        // the server announced; exactly `kManifestMaxBytes` bytes still pass.
        if (body.size() + piece.size() > kManifestMaxBytes) {
          return std::unexpected(fmt::format("reading manifest: larger than {} bytes", kManifestMaxBytes));
        }
        body.append(piece.data(), piece.size());
        return {};
      });
  if (!got) {
    if (got.error().stage == GetError::Stage::Body)
      return std::unexpected("reading manifest: " + got.error().text);
    return std::unexpected(std::move(got.error().text));
  }
  // Checked on the whole body, since a character of several bytes may be split between two pieces.
  if (!torvu::utf8::is_valid(body)) {
    return std::unexpected(std::string("reading manifest: stream did not contain valid UTF-8"));
  }
  return parse_manifest(body);
}

// ---- Installing ---------------------------------------------------------------------------------

void exit_now(int status) {
  // `_Exit` runs no destructors or exit handlers and need not flush the C streams, so buffered
  // output is written out first.
  std::fflush(nullptr);
  std::_Exit(status);
}

// `argc` must be at least 1, as the program's own name is skipped. When the executable can't be
// found here its path stays empty, and `resolve_executable` tries again later.
UpdateSetup UpdateSetup::for_run(std::string ca_file, int argc, const char* const* argv,
                                 EndProcess end_process) {
  UpdateSetup setup;
  setup.build_hash = std::string(game::build_id());
  setup.transport.ca_file = std::move(ca_file);
  // Resolved before any swap: afterwards /proc/self/exe names the file moved aside.
  if (auto exe = current_executable()) setup.executable = *exe;
  setup.args.assign(argv + 1, argv + argc);
  setup.end_process = end_process;
  return setup;
}

std::expected<fs::path, std::string> current_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(fmt::format("current_exe: {}", ec.message()));
  return exe;
}

std::expected<fs::path, std::string> install_root_of(const fs::path& executable) {
  const fs::path parent = executable.parent_path();
  // "/opt/game/client" gives "/opt/game"; a bare "client" has no parent and "/opt/game/" has no
  // file name, so both are refused.
  if (parent.empty() || !executable.has_filename()) {
    return std::unexpected(fmt::format("{} has no parent directory", executable.string()));
  }
  return parent;
}

// Reads the running process's path anew instead of taking the one kept in an `UpdateSetup`, so its
// answer holds only before a swap.
std::expected<fs::path, std::string> install_root() {
  std::expected<fs::path, std::string> exe = current_executable();
  if (!exe) return std::unexpected(exe.error());
  return install_root_of(*exe);
}

// Returns only on failure, with the reason as text; after a successful install the process ends
// inside this call. It blocks throughout, so the menu runs it on a background thread.
std::string download_and_install(std::string_view base_url, const Manifest& manifest,
                                 const ProgressSink& progress, const UpdateSetup& setup) {
  std::string error;
  const fs::path executable = resolve_executable(setup, error);
  if (executable.empty()) return error;
  std::expected<fs::path, std::string> root_or = install_root_of(executable);
  if (!root_or) return root_or.error();
  const fs::path root = *root_or;
  // Taken before the staging folder is touched: clearing it without the lock could delete the
  // download of another running client.
  std::expected<InstallLock, std::string> lock = InstallLock::try_acquire(root);
  if (!lock) return lock.error();

  if (manifest.bytes > kPayloadMaxBytes) {
    return fmt::format("the update is {} bytes, more than the {} an update may have", manifest.bytes,
                       kPayloadMaxBytes);
  }

  const fs::path staging = root / kStagingDirName;
  // `extract_payload` makes its target with a plain mkdir, which fails on an existing folder, so
  // the remains of an earlier attempt must go first.
  if (const std::error_code ec = remove_tree(staging))
    return fmt::format("clearing {}: {}", staging.string(), ec.message());
  std::error_code ec;
  fs::create_directories(staging, ec);
  if (ec) return fmt::format("creating {}: {}", staging.string(), ec.message());
  // Whatever a failed install leaves (a partial download, a hostile tree) goes with it.
  const auto failed = [&staging](std::string error) {
    // A failed cleanup is only logged, so the caller still gets the error that stopped the
    // install.
    if (const std::error_code removed = remove_tree(staging))
      VLOG_WARN(kUpdaterLogTarget, "Could not remove {}: {}", staging.string(), removed.message());
    return error;
  };

  if (std::expected<void, std::string> room = check_free_space(staging, manifest.bytes); !room)
    return failed(room.error());
  const fs::path zip = staging / "payload.zip";
  std::expected<void, std::string> downloaded =
      download_payload(payload_url(base_url), manifest, zip, progress, setup.transport);
  if (!downloaded) return failed(downloaded.error());

  if (progress) progress(UpdateMsg::Installing{});
  const fs::path extract = staging / "extract";
  std::expected<void, std::string> extracted =
      extract_payload(zip, extract, saturating_mul(manifest.bytes, kExtractSizeFactor));
  if (!extracted) return failed(extracted.error());
  std::expected<fs::path, std::string> new_dir =
      check_new_installation(extract, executable.filename().string());
  if (!new_dir) return failed(new_dir.error());
  if (std::expected<void, std::string> movable = check_swap_possible(root, *new_dir); !movable)
    return failed(movable.error());

  // The swap hands back no result to test here, so whatever can refuse the new build has to do so
  // above this line.
  swap_into_place(root, *new_dir);

  VLOG_INFO(kUpdaterLogTarget, "Update installed into {}", root.string());
  (void)remove_tree(staging);
  // The new build removes `.varlen-old` when it starts: it must find the root unlocked.
  lock->release();

  // Uses the path found before the swap. A failure here is returned like the earlier ones,
  // although the new files are already in place.
  std::expected<int, std::string> pid = spawn_relaunch(executable, setup.args, root);
  if (!pid) return fmt::format("relaunching {}: {}", executable.string(), pid.error());
  VLOG_INFO(kUpdaterLogTarget, "Relaunched {} after update", executable.string());
  // When asked to wait, this process stays until the new one ends and passes its exit status on;
  // otherwise it leaves at once with 0.
  const int status = setup.wait_for_relaunch ? wait_for_exit(*pid) : 0;
  write_stderr("[EXIT] update installed, relaunched\n");
  setup.end_process(status);
  // Ends the process even if the `end_process` hook returns; no string is returned on this path.
  exit_now(status);
}

std::string install_blocking_line(const UpdateMsg& message) {
  if (const auto* p = message.get_if<UpdateMsg::Progress>()) {
    // Rounded half away from zero, then saturated into u32 (NaN counts as 0).
    const f32 percent = std::round(p->fraction * 100.0f);
    // Written as "not greater than zero" because each comparison with NaN is false. 4294967295 as
    // a float is really 4294967296, so the second test catches each value the cast could not hold.
    // A fraction of 0.426 becomes 42.6, is rounded to 43 and shown as 43%.
    const u32 shown = !(percent > 0.0f)          ? 0u
                      : percent >= 4294967295.0f ? 4294967295u
                                                 : static_cast<u32>(percent);
    return fmt::format("[UPDATE] downloading {}%\n", shown);
  }
  if (message.is<UpdateMsg::Installing>()) return "[UPDATE] installing — do not close\n";
  if (const auto* failed = message.get_if<UpdateMsg::Failed>()) {
    // The message may quote entry names taken from the zip, so it is escaped before it reaches the
    // terminal.
    return fmt::format("[UPDATE] failed: {}\n", log::escape(failed->message));
  }
  torvu::panic("internal error: entered unreachable code: the install path never checks the manifest");
}

void install_blocking(const UpdateMsg& message) { write_stderr(install_blocking_line(message)); }

// ---- The menu's updater -------------------------------------------------------------------------

Updater::Updater(std::string base_url_in, UpdateSetup setup_in)
    : base_url(std::move(base_url_in)), setup(std::move(setup_in)) {}

// Called on each menu frame; the Idle test lets only the first call through, as the status leaves
// Idle before the thread starts.
void Updater::start_check() {
  if (hosted_bot || !status.is<UpdateStatus::Idle>()) return;
  status = UpdateStatus::Checking{};
  auto [sender, receiver] = make_channel<UpdateMsg>();
  rx = receiver;
  // The thread gets copies of all it needs and never touches the `Updater`; its single message is
  // the only way back.
  const bool started = spawn_background([sender, url = manifest_url(base_url), transport = setup.transport,
                                         build = setup.build_hash] {
    std::expected<Manifest, std::string> manifest = fetch_manifest(url, transport);
    if (!manifest) {
      sender.send(UpdateMsg::Failed{std::move(manifest.error())});
    } else if (is_up_to_date(*manifest, build)) {
      sender.send(UpdateMsg::UpToDate{});
    } else {
      sender.send(UpdateMsg::Available{std::move(*manifest)});
    }
  });
  // Sent through the channel like a worker's failure, so `apply` handles both in the same way.
  if (!started) sender.send(UpdateMsg::Failed{"starting the update check: no thread could be started"});
}

void Updater::start_install() {
  if (hosted_bot || !available || status.is<UpdateStatus::Downloading>() || status.is<UpdateStatus::Installing>())
    return;
  // Set before the thread starts, so a second confirm can't begin another install while the first
  // message is still on its way.
  status = UpdateStatus::Downloading{0.0f};
  auto [sender, receiver] = make_channel<UpdateMsg>();
  // Replacing the receiver also leaves behind unread messages of an earlier check or install.
  rx = receiver;
  const bool started = spawn_background([sender, base = base_url, manifest = *available, worker_setup = setup] {
    const std::string error = download_and_install(
        base, manifest, [&sender](const UpdateMsg& message) { sender.send(message); }, worker_setup);
    // Reached only when the install failed, as success ends the whole process.
    sender.send(UpdateMsg::Failed{error});
  });
  if (!started) sender.send(UpdateMsg::Failed{"starting the update: no thread could be started"});
}

void Updater::apply(const UpdateMsg& message) {
  std::visit(
      [this](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, UpdateMsg::UpToDate>) {
          VLOG_INFO(kUpdaterLogTarget, "Client is up to date ({})", setup.build_hash);
          status = UpdateStatus::UpToDate{};
        } else if constexpr (std::is_same_v<M, UpdateMsg::Available>) {
          VLOG_INFO(kUpdaterLogTarget, "Update available: {} (hash {}), we are {}",
                    log::escape(m.manifest.version), log::escape(m.manifest.hash), setup.build_hash);
          // A later failure does not clear this, and `on_menu_confirm` relies on it to tell a
          // failed install from a failed check.
          available = m.manifest;
          status = UpdateStatus::Available{};
        } else if constexpr (std::is_same_v<M, UpdateMsg::Progress>) {
          status = UpdateStatus::Downloading{m.fraction};
        } else if constexpr (std::is_same_v<M, UpdateMsg::Installing>) {
          status = UpdateStatus::Installing{};
        } else {
          // The branch for `Failed`. A new message type without a branch of its own would land
          // here too.
          VLOG_WARN(kUpdaterLogTarget, "Update failed: {}", log::escape(m.message));
          status = UpdateStatus::Failed{m.message};
        }
      },
      message.value);
}

void Updater::poll() {
  if (!rx) return;
  const ChannelReceiver<UpdateMsg> receiver = *rx;
  while (std::optional<UpdateMsg> message = receiver.try_recv()) apply(*message);
}

// Polling after the check is started lets a thread that could not be started show as failed in the
// same frame.
void Updater::on_menu_frame() {
  start_check();
  poll();
}

void Updater::on_menu_confirm() {
  if (status.is<UpdateStatus::Available>()) {
    start_install();
  } else if (status.is<UpdateStatus::Failed>()) {
    rx.reset();
    if (!available) {
      // `start_check` does nothing unless the status is Idle, so a retry has to go back there
      // first.
      status = UpdateStatus::Idle{};
      start_check();
    } else {
      status = UpdateStatus::Available{};
      start_install();
    }
  }
}

// ---- Boot sequence -------------------------------------------------------------------------------

bool env_marker_set(const char* name) {
  // Only the exact text "1" counts; "0", "true" and an empty value read as not set.
  const char* value = std::getenv(name);
  return value != nullptr && std::string_view(value) == "1";
}

void BootUpdate::read_markers() {
  updated = env_marker_set(kUpdatedVariable);
  hosted_bot = env_marker_set(kHostedBotVariable);
}

void remove_update_leftovers(const fs::path& root) {
  std::expected<InstallLock, std::string> lock = InstallLock::try_acquire(root);
  if (!lock) {
    VLOG_DEBUG(kUpdaterLogTarget, "Leaving the update directories alone: {}", lock.error());
    return;
  }
  for (const std::string_view name : {kStagingDirName, kOldDirName}) {
    const fs::path dir = root / name;
    std::error_code ec;
    // Looks at the entry itself, so a dangling link is still found and removed. Other errors don't
    // give `not_found` and go on to `remove_tree`. Without this test an absent folder would be
    // logged as removed, since `remove_tree` reports success for it.
    if (fs::symlink_status(dir, ec).type() == fs::file_type::not_found) continue;
    ec = remove_tree(dir);
    if (ec) {
      VLOG_WARN(kUpdaterLogTarget, "Could not remove {}: {}", dir.string(), ec.message());
    } else {
      VLOG_INFO(kUpdaterLogTarget, "Removed leftover update directory {}", dir.string());
    }
  }
}

// A returned manifest means a newer build is still to be installed, also after a failed attempt
// here. Nothing is returned for a hosted bot, a failed check or a current client, so a failed
// check never stops the launch.
std::optional<Manifest> run_boot_sequence(const BootUpdate& boot, const UpdateSetup& setup) {
  if (boot.hosted_bot) return std::nullopt;

  std::string ignored;
  const fs::path executable = resolve_executable(setup, ignored);
  if (!executable.empty()) {
    if (std::expected<fs::path, std::string> root = install_root_of(executable))
      remove_update_leftovers(*root);
  }

  std::expected<Manifest, std::string> manifest =
      fetch_manifest(manifest_url(boot.update_url), setup.transport);
  if (!manifest) {
    VLOG_WARN(kUpdaterLogTarget, "Update check failed: {}", log::escape(manifest.error()));
    return std::nullopt;
  }
  if (is_up_to_date(*manifest, setup.build_hash)) {
    VLOG_INFO(kUpdaterLogTarget, "Client is up to date ({})", setup.build_hash);
    return std::nullopt;
  }
  // An ordinary start goes on to the menu, where the player decides; only a test scenario or a
  // start straight into a map or as host installs here.
  if (!boot.test_scenario && !boot.map_or_host) return std::move(*manifest);
  // Stops a loop: if the relaunched build still doesn't match the manifest, it would otherwise
  // install and relaunch again without end.
  if (boot.updated) {
    VLOG_INFO(kUpdaterLogTarget, "Started by an update: not installing {} (hash {}) again before launch",
              log::escape(manifest->version), log::escape(manifest->hash));
    return std::move(*manifest);
  }

  // Whole megabytes of 1,000,000 bytes, rounded down: 52,900,000 bytes show as 52 MB.
  write_stderr(fmt::format("[UPDATE] {} published ({} MB) — installing before launch\n",
                           log::escape(manifest->version), manifest->bytes / 1'000'000));
  UpdateSetup install_setup = setup;
  // Only a test scenario waits for the new process, so whoever started this one gets the new one's
  // exit status.
  install_setup.wait_for_relaunch = boot.test_scenario;
  const std::string error =
      download_and_install(boot.update_url, *manifest, &install_blocking, install_setup);
  // Getting here means the install failed; the error is printed and the caller still gets the
  // manifest.
  install_blocking(UpdateMsg::Failed{error});
  return std::move(*manifest);
}

// Leaves the updater as `apply` would after a check that found an update: the status is no longer
// Idle, so the menu starts no check of its own, and a confirm goes straight to the install.
void offer_boot_update(Updater& updater, Manifest manifest) {
  VLOG_INFO(kUpdaterLogTarget, "Update available at boot: {} (hash {}), we are {}",
            log::escape(manifest.version), log::escape(manifest.hash), updater.setup.build_hash);
  updater.available = std::move(manifest);
  updater.status = UpdateStatus::Available{};
}

}  // namespace varlen::client::updater
