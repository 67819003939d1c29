#pragma once

// A small HTTPS server for the updater's tests and benchmarks: 127.0.0.1 on an ephemeral port, a
// P-256 key and a self-signed certificate for IP 127.0.0.1 made when it starts (the certificate is
// the CA file the client is told to trust), one thread per connection, one response per
// connection. Each path is served as configured; every request is counted.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client::updater::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct FixtureRoute {
  enum class Kind {
    Body,      // `status` with `body`
    Stall,     // the headers announce `body`, `stall_after` bytes of it are sent, then nothing
    Redirect,  // 302 to `location`
  };
  Kind kind = Kind::Body;
  int status = 200;
  std::shared_ptr<const std::string> body = std::make_shared<const std::string>();
  game::usize stall_after = 0;
  std::string location{};
};

class HttpsFixture {
 public:
  HttpsFixture();
  ~HttpsFixture();
  HttpsFixture(const HttpsFixture&) = delete;
  HttpsFixture& operator=(const HttpsFixture&) = delete;

  game::u16 port() const { return port_; }
  // "https://127.0.0.1:{port}"
  std::string base_url() const;
  // The certificate in PEM, for `--update-ca-file`.
  const std::filesystem::path& ca_file() const { return ca_file_; }

  // Paths not configured answer 404.
  void serve(const std::string& path, FixtureRoute route);
  void serve_body(const std::string& path, std::string body, int status = 200);

  game::usize requests(const std::string& path) const;
  game::usize total_requests() const;

 private:
  struct Tls;
  void accept_loop();
  void handle(int fd);

  std::unique_ptr<Tls> tls_;
  TempDir dir_;
  std::filesystem::path ca_file_;
  int listen_fd_ = -1;
  game::u16 port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, FixtureRoute> routes_;
  std::map<std::string, game::usize> counts_;
  game::usize total_ = 0;
  std::vector<std::thread> connections_;
  std::thread acceptor_;
};

// 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

// A manifest file as the download site publishes it.
std::string manifest_text(std::string_view version, std::string_view hash, std::string_view sha256,
                          game::u64 bytes);

}  // namespace varlen::client::updater::testing
