/*
 * Serves configured responses over TLS on the loopback interface, and supplies the temporary
 * folder, digest and manifest helpers that go with it. The constructor makes the certificate and
 * listening socket, then starts an accept thread; that thread starts one handler thread per
 * connection, which reads a request head, counts the path, copies its route and writes one
 * response. Routes, counts and the handler list share one mutex, which is not held while a
 * response is written. The atomic stop flag is polled by the accept loop, the write loop and the
 * stalled response, so that the destructor can join them.
 */
#include "client-test/updater/https_fixture.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace varlen::client::updater::testing {

namespace fs = std::filesystem;
using game::usize;

// Owns the server context. It is a member built before the constructor's body runs, so the context
// is freed even when that body throws.
struct HttpsFixture::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() {
    if (ctx != nullptr) SSL_CTX_free(ctx);
  }
};

namespace {

[[noreturn]] void fixture_failed(std::string_view what) {
  throw std::runtime_error(fmt::format("HTTPS fixture: {}", what));
}

// Appends one extension given in OpenSSL's text form. The certificate is both issuer and subject
// here because it signs itself. The "hash" value is computed from the public key, so the key must
// be set first. X509_add_ext stores a copy, hence the free.
void add_extension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) fixture_failed("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A self-signed certificate for IP 127.0.0.1, valid from an hour ago for a day.
X509* make_loopback_certificate(EVP_PKEY* key) {
  X509* cert = X509_new();
  // Versions count from zero: 2 means X.509 v3, the version that has extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(
      X509_get_serialNumber(cert),
      static_cast<long>(std::chrono::system_clock::now().time_since_epoch().count() & 0x7fffffff));
  // Both offsets are seconds from now, so the window runs from 3600 s back to 86400 s ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                             -1, -1, 0);
  X509_set_issuer_name(cert, name);
  add_extension(cert, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_extension(cert, NID_ext_key_usage, "serverAuth");
  add_extension(cert, NID_subject_key_identifier, "hash");
  add_extension(cert, NID_subject_alt_name, "IP:127.0.0.1");
  // Signing comes last, since the signature covers the fields and extensions set above.
  if (X509_sign(cert, key, EVP_sha256()) == 0) fixture_failed("signing the certificate");
  return cert;
}

// Sends pieces of at most 1 MiB, which fits SSL_write's int length and lets the stop flag be seen
// between pieces: 2.5 MiB takes at least three calls. A stop before the end returns false, like a
// failed write; size 0 returns true.
bool ssl_write_all(SSL* ssl, const char* data, usize size, const std::atomic<bool>& stopping) {
  while (size > 0 && !stopping.load()) {
    const int n = SSL_write(ssl, data, static_cast<int>(std::min<usize>(size, 1 << 20)));
    if (n <= 0) return false;
    data += n;
    size -= static_cast<usize>(n);
  }
  return size == 0;
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

}  // namespace

HttpsFixture::HttpsFixture() : tls_(std::make_unique<Tls>()) {
  // A client that stops reading early must not end the test process.
  std::signal(SIGPIPE, SIG_IGN);
  ca_file_ = dir_.path() / "ca.pem";

  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) fixture_failed("key generation");
  X509* cert = make_loopback_certificate(key);
  FILE* pem = std::fopen(ca_file_.c_str(), "w");
  if (pem == nullptr || PEM_write_X509(pem, cert) != 1) fixture_failed("writing the CA file");
  std::fclose(pem);

  tls_->ctx = SSL_CTX_new(TLS_server_method());
  if (tls_->ctx == nullptr || SSL_CTX_use_certificate(tls_->ctx, cert) != 1 ||
      SSL_CTX_use_PrivateKey(tls_->ctx, key) != 1) {
    fixture_failed("server context");
  }
  // The context holds its own references to both, so the local ones can go.
  X509_free(cert);
  EVP_PKEY_free(key);

  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) fixture_failed("socket");
  const int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below.
  address.sin_port = 0;
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 64) != 0) {
    fixture_failed("bind");
  }
  socklen_t length = sizeof address;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

// The accept thread goes first: once it is joined, no handler can be added and nothing polls the
// socket that is then closed.
HttpsFixture::~HttpsFixture() {
  stopping_ = true;
  if (acceptor_.joinable()) acceptor_.join();
  ::close(listen_fd_);
  std::vector<std::thread> connections;
  {
    // Only the swap is done under the lock. Handlers take the same mutex to count their request,
    // so joining them while holding it could deadlock.
    std::lock_guard lock(mutex_);
    connections.swap(connections_);
  }
  for (std::thread& t : connections) t.join();
}

std::string HttpsFixture::base_url() const { return fmt::format("https://127.0.0.1:{}", port_); }

// Replaces an earlier route for the path. A request past its lookup keeps the copy it took, so
// routes can change while the server runs.
void HttpsFixture::serve(const std::string& path, FixtureRoute route) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void HttpsFixture::serve_body(const std::string& path, std::string body, int status) {
  FixtureRoute route;
  route.status = status;
  route.body = std::make_shared<const std::string>(std::move(body));
  serve(path, std::move(route));
}

// Includes requests answered with 404; a path nobody asked for gives 0.
usize HttpsFixture::requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

usize HttpsFixture::total_requests() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void HttpsFixture::accept_loop() {
  while (!stopping_.load()) {
    pollfd p{listen_fd_, POLLIN, 0};
    // The 20 ms timeout bounds how long a stop goes unnoticed; a bare accept would block until a
    // client came.
    if (::poll(&p, 1, 20) <= 0) continue;
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, fd] { handle(fd); });
  }
}

void HttpsFixture::handle(int fd) {
  // Nothing waits forever: a silent client is dropped.
  timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  SSL* ssl = SSL_new(tls_->ctx);
  SSL_set_fd(ssl, fd);
  // Used on each way out. The shutdown notice needs the socket still open, and SSL_free does not
  // close a descriptor given through SSL_set_fd, so it is closed separately.
  const auto finish = [&] {
    SSL_shutdown(ssl);
    SSL_free(ssl);
    ::close(fd);
  };
  if (SSL_accept(ssl) <= 0) {
    finish();
    return;
  }
  std::string request;
  char buffer[4096];
  // Stops at the blank line after the headers, or once 16384 bytes are held; with 4096-byte reads
  // that is 20479 at most.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    const int n = SSL_read(ssl, buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<usize>(n));
  }
  // "GET /path HTTP/1.1"
  const usize first_space = request.find(' ');
  // With no space at all, npos + 1 wraps to 0 and this search fails too, so the check below covers
  // both cases.
  const usize second_space = request.find(' ', first_space + 1);
  if (first_space == std::string::npos || second_space == std::string::npos) {
    finish();
    return;
  }
  // For "GET /a.zip HTTP/1.1" the spaces are at 3 and 10, which gives 6 characters, "/a.zip". A
  // query string stays part of the path.
  const std::string path = request.substr(first_space + 1, second_space - first_space - 1);

  FixtureRoute route;
  bool found = false;
  {
    // Counted before the response is sent, so a client that has its answer is already in the
    // counts.
    std::lock_guard lock(mutex_);
    ++counts_[path];
    ++total_;
    if (const auto it = routes_.find(path); it != routes_.end()) {
      route = it->second;
      found = true;
    }
  }
  if (!found) {
    route.status = 404;
    route.body = std::make_shared<const std::string>("not found");
  }

  if (route.kind == FixtureRoute::Kind::Redirect) {
    const std::string head =
        fmt::format("HTTP/1.1 302 Found\r\nLocation: {}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                    route.location);
    ssl_write_all(ssl, head.data(), head.size(), stopping_);
    finish();
    return;
  }
  const std::string head = fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: application/octet-stream\r\nContent-Length: {}\r\n"
      "Connection: close\r\n\r\n",
      route.status, reason_phrase(route.status), route.body->size());
  if (!ssl_write_all(ssl, head.data(), head.size(), stopping_)) {
    finish();
    return;
  }
  // The head has promised the whole body, so the client goes on waiting. The connection is held
  // for up to 15 s, with the stop flag checked about every 10 ms.
  if (route.kind == FixtureRoute::Kind::Stall) {
    ssl_write_all(ssl, route.body->data(), std::min(route.stall_after, route.body->size()), stopping_);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!stopping_.load() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    finish();
    return;
  }
  ssl_write_all(ssl, route.body->data(), route.body->size(), stopping_);
  finish();
}

TempDir::TempDir() {
  // mkdtemp creates the folder and replaces the X's in place, so it needs a writable string.
  std::string pattern = (fs::temp_directory_path() / "varlen-updater-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fixture_failed("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  std::string hex;
  // Padding to two digits keeps the length at 64: byte 10 becomes "0a".
  for (unsigned int i = 0; i < size; ++i) hex += fmt::format("{:02x}", digest[i]);
  return hex;
}

std::string manifest_text(std::string_view version, std::string_view hash, std::string_view sha256,
                          game::u64 bytes) {
  return fmt::format("version={}\nhash={}\nlinux_sha256={}\nlinux_bytes={}\n", version, hash, sha256, bytes);
}

}  // namespace varlen::client::updater::testing
