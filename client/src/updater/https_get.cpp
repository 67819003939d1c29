#include "client/updater/https_get.hpp"

#include "client/updater/background.hpp"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <memory>
#include <mutex>
#include <string>

#include <fmt/format.h>

#include "torvu-core/io.hpp"

namespace varlen::client::updater {

using game::usize;

namespace {

// An authority file is a few kilobytes; a system bundle is a few hundred.
constexpr usize kMaxCaFileBytes = 8u << 20;

struct HttpsGetState {
  CURL* easy = nullptr;
  BodySink on_body;
  std::string ca_file{};
  std::string ca_pem{};  // the file's bytes, read before the request
  bool headers_done = false;  // the final response's headers are in: what follows is its body
  bool body_started = false;
  std::string status_error{};  // "HTTP {}"
  std::string sink_error{};
  std::string ca_error{};
};

// A request of a background thread gives up once the process is ending.
int on_https_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return background_stopping() ? 1 : 0; }

bool https_scheme(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size()) return false;
  for (usize i = 0; i < kScheme.size(); ++i) {
    char c = url[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return false;
  }
  return true;
}

usize on_https_header(char* data, usize size, usize count, void* user) {
  auto* state = static_cast<HttpsGetState*>(user);
  const std::string_view line(data, size * count);
  if (line != "\r\n" && line != "\n") return size * count;
  // The end of one response's headers; redirects and interim responses are followed by more.
  long status = 0;
  curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) {
    state->status_error = fmt::format("HTTP {}", status);
    return 0;
  }
  if (status >= 200 && status < 300) state->headers_done = true;
  return size * count;
}

usize on_https_body(char* data, usize size, usize count, void* user) {
  auto* state = static_cast<HttpsGetState*>(user);
  state->body_started = true;
  std::expected<void, std::string> taken = state->on_body(std::span<const char>(data, size * count));
  if (!taken) {
    state->sink_error = std::move(taken.error());
    return 0;
  }
  return size * count;
}

// The certificates and revocation lists of the PEM text, added as a file of them would be.
bool add_pem_authorities(X509_STORE* store, const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio) return false;
  STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio.get(), nullptr, nullptr, nullptr);
  if (infos == nullptr) return false;
  int added = 0;
  bool failed = false;
  for (int i = 0; i < sk_X509_INFO_num(infos); ++i) {
    const X509_INFO* info = sk_X509_INFO_value(infos, i);
    if (info->x509 != nullptr) {
      failed |= X509_STORE_add_cert(store, info->x509) != 1;
      ++added;
    }
    if (info->crl != nullptr) {
      failed |= X509_STORE_add_crl(store, info->crl) != 1;
      ++added;
    }
  }
  sk_X509_INFO_pop_free(infos, X509_INFO_free);
  return added > 0 && !failed;
}

CURLcode add_extra_ca(CURL*, void* ssl_ctx, void* user) {
  auto* state = static_cast<HttpsGetState*>(user);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(ssl_ctx));
  if (store == nullptr || !add_pem_authorities(store, state->ca_pem)) {
    state->ca_error = fmt::format("update CA file {} could not be read", state->ca_file);
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

std::string trimmed_error(const char* text) {
  std::string out(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out;
}

}  // namespace

std::expected<void, GetError> get(std::string_view url, std::chrono::milliseconds timeout,
                                  std::string_view ca_file, BodySink on_body) {
  if (!https_scheme(url)) {
    return std::unexpected(
        GetError{GetError::Stage::Request, fmt::format("update URL must be https: {}", url)});
  }
  init_transport();

  std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
  if (!easy) return std::unexpected(GetError{GetError::Stage::Request, "could not start an HTTP request"});
  CURL* h = easy.get();

  HttpsGetState state{.easy = h, .on_body = on_body, .ca_file = std::string(ca_file)};
  if (!state.ca_file.empty()) {
    // Read once before the request: a pipe or a device named as the file cannot hold or feed it.
    auto pem = torvu::io::read_regular_file(state.ca_file, kMaxCaFileBytes);
    if (!pem)
      return std::unexpected(
          GetError{GetError::Stage::Request, fmt::format("update CA file {} could not be read", state.ca_file)});
    state.ca_pem = std::move(*pem);
  }
  char error_buffer[CURL_ERROR_SIZE] = {};
  const std::string url_text(url);

  curl_easy_setopt(h, CURLOPT_URL, url_text.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  // Worker threads: no signals for name-resolution time-outs.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A proxy from the environment never sees a request to this machine.
  curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(h, CURLOPT_USERAGENT, "varlen-updater");
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_https_progress);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_https_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_https_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
  if (!state.ca_file.empty()) {
    // Added to the store curl has already filled, so the system's authorities stay trusted.
    curl_easy_setopt(h, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, &add_extra_ca);
    curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &state);
  }

  const CURLcode code = curl_easy_perform(h);
  if (!state.sink_error.empty()) return std::unexpected(GetError{GetError::Stage::Sink, state.sink_error});
  if (!state.status_error.empty()) {
    return std::unexpected(GetError{GetError::Stage::Request, state.status_error});
  }
  if (code != CURLE_OK) {
    std::string text = !state.ca_error.empty()   ? state.ca_error
                       : error_buffer[0] != '\0' ? trimmed_error(error_buffer)
                                                 : std::string(curl_easy_strerror(code));
    const bool in_body = state.headers_done || state.body_started;
    return std::unexpected(
        GetError{in_body ? GetError::Stage::Body : GetError::Stage::Request, std::move(text)});
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400)
    return std::unexpected(GetError{GetError::Stage::Request, fmt::format("HTTP {}", status)});
  return {};
}

}  // namespace varlen::client::updater
