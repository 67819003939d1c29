#pragma once

// The self-updater. A plain-text manifest on the download site names the published build; when
// its hash differs from the running build's, the client downloads the payload (a zip whose
// `linux/` folder is the installation), checks its size and SHA-256, extracts it into a staging
// folder under the install root, swaps its entries into the root and relaunches itself.
//
// Two callers: the program entry runs the boot sequence before the game exists (and installs at
// once when launched for a scenario, a map or hosting); the main menu drives an `Updater`, whose
// checks and installs run on short-lived worker threads that report over a channel.
//
// Only HTTPS is spoken, redirects included, with the certificate and host name always verified.
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "client/updater/update_channel.hpp"
#include "game/scalars.hpp"

namespace varlen::client::updater {

using game::f32;
using game::f64;
using game::i64;
using game::u32;
using game::u64;
using game::usize;

inline constexpr std::string_view kUpdaterLogTarget = "client::updater";

// The platform key: it names the manifest's keys and the payload's folder.
inline constexpr std::string_view kPlatformKey = "linux";
inline constexpr std::string_view kStagingDirName = ".varlen-update";
inline constexpr std::string_view kOldDirName = ".varlen-old";

inline constexpr std::chrono::milliseconds kManifestTimeout = std::chrono::seconds(3);
// For the whole payload request, however large the payload.
inline constexpr std::chrono::milliseconds kPayloadTimeout = std::chrono::seconds(30);
inline constexpr usize kManifestMaxBytes = 65536;
// The payload is hashed and written in chunks of this size.
inline constexpr usize kPayloadChunkBytes = 262144;
inline constexpr u64 kProgressStepBytes = 1'000'000;
// Progress is reported when it has grown by this share since the last report.
inline constexpr f64 kProgressStepShare = 0.1;
// An announced payload larger than this is refused before anything is fetched.
inline constexpr u64 kPayloadMaxBytes = u64{2} << 30;
// Extraction stops beyond this multiple of the payload's size (a zip bomb).
inline constexpr u64 kExtractSizeFactor = 32;

// Environment markers, each set to "1". A relaunched client offers an update but never installs
// one at boot (no loop when a payload's build differs from its manifest's); a bot started by the
// local host neither checks nor installs.
inline constexpr const char* kUpdatedVariable = "VARLEN_UPDATED";
inline constexpr const char* kHostedBotVariable = "VARLEN_HOSTED_BOT";

// ---- Manifest ------------------------------------------------------------------------------------

struct Manifest {
  std::string version;  // free text shown to the player
  std::string hash;     // the published build's identifier
  std::string sha256;   // the payload's SHA-256, lower-case hex
  u64 bytes = 0;        // the payload's size

  friend bool operator==(const Manifest&, const Manifest&) = default;
};

// "{base}/downloads/manifest.txt" and "{base}/downloads/varlen-linux.zip".
std::string manifest_url(std::string_view base_url);
std::string payload_url(std::string_view base_url);

// Lines of "key=value" (no spaces around "="), trimmed, the first line of a key wins; the keys are
// looked up as `linux_bytes`, `version`, `hash`, `linux_sha256`, the first failure returned.
std::expected<Manifest, std::string> parse_manifest(std::string_view text);

// Extra trust and limits of the HTTPS transport.
struct UpdateTransport {
  // A PEM file of CA certificates trusted besides the system's (`--update-ca-file`); empty: none.
  std::string ca_file;
  std::chrono::milliseconds manifest_timeout = kManifestTimeout;
  std::chrono::milliseconds payload_timeout = kPayloadTimeout;
};

// Fetches and parses the manifest at `url` (blocking, at most the manifest time-out).
std::expected<Manifest, std::string> fetch_manifest(std::string_view url,
                                                    const UpdateTransport& transport = {});

// The same identifier exactly: there is no ordering of versions, any other build is offered.
inline bool is_up_to_date(const Manifest& manifest, std::string_view build_hash) {
  return manifest.hash == build_hash;
}

// ---- Status and messages ----------------------------------------------------------------------

// What the menu shows.
struct UpdateStatus {
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Checking {
    friend bool operator==(const Checking&, const Checking&) = default;
  };
  struct UpToDate {
    friend bool operator==(const UpToDate&, const UpToDate&) = default;
  };
  struct Available {
    friend bool operator==(const Available&, const Available&) = default;
  };
  struct Downloading {
    f32 fraction = 0.0f;  // 0 to 1
    friend bool operator==(const Downloading&, const Downloading&) = default;
  };
  struct Installing {
    friend bool operator==(const Installing&, const Installing&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  using Value = std::variant<Idle, Checking, UpToDate, Available, Downloading, Installing, Failed>;

  Value value;

  UpdateStatus() = default;
  template <class S>
  requires(!std::is_same_v<std::remove_cvref_t<S>, UpdateStatus> && std::is_constructible_v<Value, S>)
      UpdateStatus(S&& state)
      : value(std::forward<S>(state)) {}  // NOLINT: states convert implicitly

  template <class S>
  bool is() const {
    return std::holds_alternative<S>(value);
  }
  template <class S>
  const S* get_if() const {
    return std::get_if<S>(&value);
  }
  friend bool operator==(const UpdateStatus&, const UpdateStatus&) = default;
};

// From a worker thread to the `Updater`.
struct UpdateMsg {
  struct UpToDate {
    friend bool operator==(const UpToDate&, const UpToDate&) = default;
  };
  struct Available {
    Manifest manifest;
    friend bool operator==(const Available&, const Available&) = default;
  };
  struct Progress {
    f32 fraction = 0.0f;  // 0 to 1
    friend bool operator==(const Progress&, const Progress&) = default;
  };
  struct Installing {
    friend bool operator==(const Installing&, const Installing&) = default;
  };
  struct Failed {
    std::string message;
    friend bool operator==(const Failed&, const Failed&) = default;
  };
  using Value = std::variant<UpToDate, Available, Progress, Installing, Failed>;

  Value value;

  UpdateMsg() = default;
  template <class M>
  requires(!std::is_same_v<std::remove_cvref_t<M>, UpdateMsg> && std::is_constructible_v<Value, M>)
      UpdateMsg(M&& message)
      : value(std::forward<M>(message)) {}  // NOLINT: messages convert implicitly

  template <class M>
  bool is() const {
    return std::holds_alternative<M>(value);
  }
  template <class M>
  const M* get_if() const {
    return std::get_if<M>(&value);
  }
  friend bool operator==(const UpdateMsg&, const UpdateMsg&) = default;
};

// Where an install reports `Progress` and `Installing`.
using ProgressSink = std::function<void(const UpdateMsg&)>;

// ---- Installing ---------------------------------------------------------------------------------

// Ends the process: the entry passes its own (which also stops the embedded server and the bots).
// It must not return; if it does, the process ends with `exit_now`.
using EndProcess = void (*)(int status);

// Flushes the standard streams and ends the process without running static destructors, which
// must not run while other threads (the main thread, when a worker installs) still use them.
[[noreturn]] void exit_now(int status);

// What an install needs of the running process, fixed when the process starts.
struct UpdateSetup {
  std::string build_hash;  // the running build's identifier (`game::build_id()`)
  UpdateTransport transport;
  // The running executable's own file, resolved before any swap (afterwards /proc/self/exe names
  // the file moved aside). Empty: resolved when an install starts. Its folder is the install root.
  std::filesystem::path executable;
  // The original command line after the program name, given to the relaunched build.
  std::vector<std::string> args;
  // A scenario run installed at boot: wait for the relaunched build and end with its status, so
  // that the caller sees the scenario's verdict. Otherwise the old process ends at once with 0.
  bool wait_for_relaunch = false;
  EndProcess end_process = &exit_now;

  // This run's: the build identifier, the authorities of `ca_file` (empty: the system's), the
  // executable resolved now and the command line `argv` after the program name.
  static UpdateSetup for_run(std::string ca_file, int argc, const char* const* argv, EndProcess end_process);
};

// The running executable's path (/proc/self/exe); failure: "current_exe: {}".
std::expected<std::filesystem::path, std::string> current_executable();
// The folder holding the running executable; failure also "{} has no parent directory".
std::expected<std::filesystem::path, std::string> install_root();
std::expected<std::filesystem::path, std::string> install_root_of(const std::filesystem::path& executable);

// Downloads, checks and installs the payload of `manifest`, then relaunches and ends the process
// through `setup.end_process`: it returns only on failure, with the error text. A failure before
// the swap changes no installed file; a failure inside the swap puts the moved entries back and
// stops the program through the fatal handler.
std::string download_and_install(std::string_view base_url, const Manifest& manifest,
                                 const ProgressSink& progress, const UpdateSetup& setup);

// The boot install's progress printer, on standard error: "[UPDATE] downloading {}%",
// "[UPDATE] installing — do not close", "[UPDATE] failed: {}". `UpToDate` and `Available` never
// reach it: they stop the program as an internal error.
void install_blocking(const UpdateMsg& message);
// The line `install_blocking` writes, with its line end.
std::string install_blocking_line(const UpdateMsg& message);

// ---- The menu's updater -------------------------------------------------------------------------

// Touched on the main thread only; the workers share nothing with it but the channel. Copies
// share the receiving end.
class Updater {
 public:
  Updater() = default;
  Updater(std::string base_url, UpdateSetup setup);

  std::optional<ChannelReceiver<UpdateMsg>> rx;
  std::string base_url;  // `--update-url`
  // A bot started by a host leaves updating to its host: no check, no install, no request.
  bool hosted_bot = false;
  std::optional<Manifest> available;
  UpdateStatus status;
  UpdateSetup setup;

  // From `Idle` only: `Checking`, and a worker fetches the manifest.
  void start_check();
  // With a manifest held, unless already `Downloading` or `Installing`: `Downloading`(0), and a
  // worker installs it (on success the worker ends the process).
  void start_install();
  // Drains every waiting message and applies it, in arrival order.
  void poll();
  void apply(const UpdateMsg& message);
  // Each menu frame: the first one starts the one check, then messages are applied.
  void on_menu_frame();
  // The main menu's update entry confirmed: install from `Available`; from `Failed` drop the
  // receiver and check again (no manifest held) or install again (a manifest held).
  void on_menu_confirm();
};

// ---- Boot sequence -------------------------------------------------------------------------------

// What the entry knows when it runs the boot sequence (after parsing the command line).
struct BootUpdate {
  std::string update_url;
  bool test_scenario = false;  // `--test-scenario` given
  bool map_or_host = false;    // a map to load, or `--host-map`
  bool updated = false;        // VARLEN_UPDATED=1: offer, never install
  bool hosted_bot = false;     // VARLEN_HOSTED_BOT=1: neither check nor install

  // The two markers from the environment.
  void read_markers();
};

// Whether environment variable `name` is exactly "1".
bool env_marker_set(const char* name);

// Removes `.varlen-update` and `.varlen-old` under `root`, each logged; a root another process is
// installing into is left alone.
void remove_update_leftovers(const std::filesystem::path& root);

// Leftover removal, the check and, for a scenario, map or hosting launch, the install (which ends
// the process when it succeeds; a failure is printed and start-up goes on). Returns the manifest
// still pending, to be offered with `offer_boot_update` once the game exists.
std::optional<Manifest> run_boot_sequence(const BootUpdate& boot, const UpdateSetup& setup);

// Logs "Update available at boot: …" and makes the menu offer `manifest`.
void offer_boot_update(Updater& updater, Manifest manifest);

}  // namespace varlen::client::updater
