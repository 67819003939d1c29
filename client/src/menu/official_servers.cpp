/*
 * Downloads a text list of server addresses on a background thread and answers whether a given
 * address is on it. start_fetch gives the worker a weak reference to a shared mailbox; the worker
 * fetches the list, resolves its names and pushes the result, and pump later takes it out and
 * replaces the stored addresses. Name lookups block, so they belong to the worker and not to pump.
 * The owner has to keep calling pump, because a finished download changes nothing until then.
 */
#include "client/menu/official_servers.hpp"

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include <fmt/format.h>

#include "client/menu/server_browser.hpp"
#include "client/updater/background.hpp"
#include "client/updater/https_get.hpp"
#include "game/log.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

using game::usize;
using game::protocol::SocketAddress;

namespace {

constexpr std::string_view kTarget = "client::official_servers";
constexpr std::chrono::milliseconds kFetchTimeout{5000};

class SystemResolver final : public NameResolver {
 public:
  std::optional<SocketAddress> lookup(std::string_view host_port) const override {
    std::string_view host = host_port;
    // Splitting at the last colon keeps the colons inside a bracketed IPv6 host out of the port.
    // Text without a colon has no port and is refused. The brackets come off below because
    // getaddrinfo expects the bare host.
    const usize colon = host.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string port(host.substr(colon + 1));
    host = host.substr(0, colon);
    if (host.starts_with('[') && host.ends_with(']')) host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(std::string(host).c_str(), port.c_str(), &hints, &found) != 0 || found == nullptr)
      return std::nullopt;
    // Takes the first answer, and must be built before freeaddrinfo releases the memory that
    // ai_addr points into.
    SocketAddress first(found->ai_addr, found->ai_addrlen);
    freeaddrinfo(found);
    if (first.is_empty()) return std::nullopt;
    return first;
  }
};

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const usize first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

bool loopback_text(std::string_view address) { return address.starts_with("localhost:"); }

}  // namespace

std::shared_ptr<const NameResolver> system_name_resolver() {
  static const auto resolver = std::make_shared<const SystemResolver>();
  return resolver;
}

// The mailbox between worker and owner. The worker pushes and pump swaps, both under the mutex.
struct OfficialServersFetch {
  std::mutex mutex;
  std::deque<std::vector<std::string>> lists;
};

namespace official_servers {

std::optional<SocketAddress> resolve(std::string_view text, const NameResolver& resolver) {
  if (auto numeric = SocketAddress::parse(text)) return *numeric;
  return resolver.lookup(text);
}

std::string list_url(std::string_view base) {
  while (base.ends_with('/')) base.remove_suffix(1);
  return fmt::format("{}/servers.txt", base);
}

// Everything after '#' is dropped and the rest trimmed, so "host:27015 # eu\r" is looked up as
// "host:27015". Duplicates are compared after resolving, so two names for one address give one
// entry, in order of first appearance.
std::vector<std::string> parse_list(std::string_view body, const NameResolver& resolver) {
  std::vector<std::string> out;
  usize entries = 0;
  while (!body.empty() && entries < kMaxEntries) {
    const usize end = body.find('\n');
    std::string_view line = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    // Counted before resolving, so unresolvable and duplicate lines use up kMaxEntries too and the
    // number of blocking lookups stays bounded.
    ++entries;
    const auto address = resolve(line, resolver);
    if (!address) {
      VLOG_WARN(kTarget, "Official server list: cannot resolve '{}'", server_browser::escaped(line));
      continue;
    }
    std::string text = address->to_string();
    if (std::ranges::find(out, text) == out.end()) out.push_back(std::move(text));
  }
  return out;
}

}  // namespace official_servers

// Remembers the last address asked about, so repeated questions skip the search. The cache is
// written from a const method, so concurrent calls need a lock outside.
bool OfficialServers::is_official(const SocketAddress& address) const {
  if (address.is_empty()) return false;
  if (address.is_loopback()) return true;
  if (verdict_ && verdict_->first == address) return verdict_->second;
  const bool listed = std::ranges::find(parsed_, address) != parsed_.end();
  verdict_ = {address, listed};
  return listed;
}

bool OfficialServers::is_official(std::string_view address) const {
  if (loopback_text(address)) return true;
  const auto parsed = SocketAddress::parse(address);
  return parsed && is_official(*parsed);
}

void OfficialServers::start_fetch(std::string_view base) {
  if (requested) return;
  requested = true;
  // The worker captures copies and a weak reference, not this object, so the owner may be
  // destroyed while a download runs.
  rx = std::make_shared<OfficialServersFetch>();
  std::shared_ptr<const NameResolver> lookups = resolver ? resolver : system_name_resolver();
  (void)updater::spawn_background([url = official_servers::list_url(base), ca = ca_file, lookups = std::move(lookups),
                                  tx = std::weak_ptr<OfficialServersFetch>(rx)] {
    std::string body;
    const auto fetched = updater::get(url, kFetchTimeout, ca, [&](std::span<const char> piece)
                                                                   -> std::expected<void, std::string> {
      // Checked before appending, so the body stays within the limit even when a large piece
      // arrives.
      if (body.size() + piece.size() > official_servers::kMaxListBytes)
        return std::unexpected(fmt::format("list larger than {} bytes", official_servers::kMaxListBytes));
      body.append(piece.data(), piece.size());
      return {};
    });
    std::vector<std::string> list;
    if (!fetched) {
      VLOG_WARN(kTarget, "Official server list unavailable ({}): {}", url, fetched.error().text);
    } else if (!torvu::utf8::is_valid(body)) {
      VLOG_WARN(kTarget, "Official server list unavailable ({}): {}", url, "the list is not UTF-8 text");
    } else {
      list = official_servers::parse_list(body, *lookups);
    }
    // A failed download also pushes its empty list, which makes pump clear the addresses. If the
    // mailbox is gone, the result is dropped.
    if (const auto channel = tx.lock()) {
      const std::lock_guard lock(channel->mutex);
      channel->lists.push_back(std::move(list));
    }
  });
}

void OfficialServers::pump() {
  if (!rx) return;
  std::deque<std::vector<std::string>> arrived;
  {
    const std::lock_guard lock(rx->mutex);
    // Swapping keeps the lock short; parsing and logging happen after it is released.
    arrived.swap(rx->lists);
  }
  for (std::vector<std::string>& list : arrived) {
    if (!list.empty()) VLOG_INFO(kTarget, "Official server list: {}", fmt::join(list, ", "));
    addresses = std::move(list);
    parsed_.clear();
    for (const std::string& text : addresses)
      if (auto address = SocketAddress::parse(text)) parsed_.push_back(*address);
    // The cached verdict was reached against the previous list and would be stale.
    verdict_.reset();
  }
}

}  // namespace varlen::client
