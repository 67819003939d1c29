#pragma once

// The self-updater: the manifest the download site publishes, its check, and the install of a
// newer build into the directory that holds the running executable.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::u64;
using game::usize;

struct Manifest {
  std::string version;  // shown to users
  std::string hash;     // the published build's identifier
  std::string sha256;   // of the payload, lower-case hex
  u64 bytes = 0;        // the payload's size
  friend bool operator==(const Manifest&, const Manifest&) = default;
};

struct UpdateStatus {
  struct Idle {};
  struct Checking {};
  struct UpToDate {};
  struct Available {};
  struct Downloading {
    f32 fraction = 0.0f;
  };
  struct Installing {};
  struct Failed {
    std::string message;
  };
  std::variant<Idle, Checking, UpToDate, Available, Downloading, Installing, Failed> value;
};

// What an install reports while it runs.
struct UpdateMsg {
  struct UpToDate {};
  struct Available {
    Manifest manifest;
  };
  struct Progress {
    f32 fraction = 0.0f;
  };
  struct Installing {};
  struct Failed {
    std::string message;
  };
  std::variant<UpToDate, Available, Progress, Installing, Failed> value;
};
using UpdateSink = std::function<void(const UpdateMsg&)>;

// The menu's front end: base address, the update on offer and what the menu shows.
struct Updater {
  std::string base_url;
  std::optional<Manifest> available;
  UpdateStatus status;
};

// The directory that holds the running executable.
std::expected<std::filesystem::path, std::string> install_root();

// The manifest's text, one "key=value" a line.
std::expected<Manifest, std::string> parse_manifest(std::string_view text);
// Fetches and parses the manifest at `url`; blocks for at most 3 s.
std::expected<Manifest, std::string> fetch_manifest(const std::string& url);

// How the installed build is started: the running executable's own file name under the install
// root, resolved before anything is swapped, with the arguments this process got. A run whose
// outcome its caller reads (a test scenario) waits for the new build and exits with its status.
struct Relaunch {
  std::filesystem::path executable;
  std::vector<std::string> args;
  bool wait_for_exit = false;

  // The running executable and these arguments.
  static std::expected<Relaunch, std::string> current(std::vector<std::string> args, bool wait_for_exit);
};

// Downloads, verifies and installs the build the manifest names, then starts it and ends this
// process. Returns only on failure, with the reason; another install already running in the
// same root is a failure too (bot children of one host share it).
std::string download_and_install(const std::string& base_url, const Manifest& manifest,
                                 const UpdateSink& progress, const Relaunch& relaunch);

// The installing half of it, for a payload already on disk under `root`/.varlen-update/.
std::string install_payload(const std::filesystem::path& root, const std::filesystem::path& payload,
                            const UpdateSink& progress, const Relaunch& relaunch);

// The boot install's reporter: progress lines on standard error.
void install_blocking(const UpdateMsg& message);

}  // namespace varlen::client
