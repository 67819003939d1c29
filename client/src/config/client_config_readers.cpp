// The readers of the option values no generic reader understands, and the machine address.
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "client/config/client_config.hpp"
#include "game/client_id.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace client_config_readers_cpp {

// An optional '+' and decimal digits, at most 4294967295.
std::optional<u32> read_decimal_u32(std::string_view text) {
  // Only one sign is dropped: "+5" reads as 5, while "++5" fails the digit check and a lone "+"
  // fails as empty.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  u32 value = 0;
  // Only digits are left by now, so what can still fail is the range: 4294967295 is read,
  // 4294967296 sets an error code. Leading zeros are accepted, "007" giving 7.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The result is a view into the caller's characters, so it is valid only as long as they are.
std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\n\r\v\f";
  const usize first = text.find_first_not_of(kBlanks);
  // Blank-only text must leave here, since `substr` throws when its start is past the end.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace client_config_readers_cpp

namespace ccr = client_config_readers_cpp;

// Case is ignored but blanks are not: "RED" is accepted, " red" is refused.
std::expected<game::Team, std::string> parse_team(std::string_view text) {
  // ASCII lower-casing decides the same as full Unicode lower-casing here: no other character
  // lower-cases into the letters of the accepted words.
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  if (lower == "red") return game::Team::Red;
  if (lower == "blue") return game::Team::Blue;
  if (lower == "spec" || lower == "spectator") return game::Team::Spectator;
  return std::unexpected(std::string("must be 'red', 'blue', or 'spec'"));
}

std::expected<std::string, std::string> parse_client_id(std::string_view text) {
  // The server drops a Connect with a malformed id without an answer; refusing it here is the
  // only place the user hears of it.
  if (!game::is_valid_client_id(text))
    return std::unexpected(std::string("must be 16 to 64 hexadecimal digits (hyphens are ignored)"));
  // The id is passed on as typed, with its hyphens and letter case unchanged.
  return std::string(text);
}

// Unlike the team names, these words are matched with their case, so "First" is refused. The error
// text lists one word per mode and leaves out the aliases.
std::expected<DebugCamMode, std::string> parse_debug_cam_mode(std::string_view text) {
  if (text == "first" || text == "fp") return DebugCamMode::First;
  if (text == "above" || text == "top" || text == "topdown") return DebugCamMode::Above;
  if (text == "behind" || text == "third" || text == "tp") return DebugCamMode::Behind;
  if (text == "side") return DebugCamMode::Side;
  return std::unexpected(std::string("must be one of: first, above, behind, side"));
}

// Returns N itself, not the doubled round count: "12" gives 12, which stands for 24 regulation
// rounds.
std::expected<u32, std::string> parse_mr_rounds(std::string_view text) {
  const std::optional<u32> rounds = ccr::read_decimal_u32(text);
  if (!rounds) return std::unexpected(fmt::format("must be a positive integer, got '{}'", text));
  if (*rounds == 0)
    return std::unexpected(
        std::string("must be >= 1 (MR-N = 2·N regulation rounds; MR0 is a zero-round match)"));
  return *rounds;
}

std::expected<std::pair<u32, u32>, std::string> parse_resolution(std::string_view text) {
  // The split is at the first x of either case. In "1280x720x2" the height text is "720x2", which
  // fails as a bad height.
  const usize x = text.find_first_of("xX");
  if (x == std::string_view::npos)
    return std::unexpected(std::string("expected WIDTHxHEIGHT, e.g. 1280x720"));
  const std::string_view width_text = text.substr(0, x);
  const std::string_view height_text = text.substr(x + 1);
  // Blanks around each number are allowed, as in "1280 x 720", but the error quotes the untrimmed
  // part.
  const std::optional<u32> width = ccr::read_decimal_u32(ccr::trim(width_text));
  if (!width) return std::unexpected(fmt::format("bad width '{}'", width_text));
  const std::optional<u32> height = ccr::read_decimal_u32(ccr::trim(height_text));
  if (!height) return std::unexpected(fmt::format("bad height '{}'", height_text));
  if (*width == 0 || *height == 0) return std::unexpected(std::string("width and height must be > 0"));
  return std::pair{*width, *height};
}

// An empty optional means the system call failed; a list without usable addresses is still a
// success.
std::optional<std::vector<InterfaceAddress>> system_interface_addresses() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return std::nullopt;
  std::vector<InterfaceAddress> out;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    InterfaceAddress address;
    address.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
    // `getifaddrs` may give entries without an address, hence the null test. On Linux the hardware
    // address comes in the AF_PACKET entry; entries of other families are kept with `link_layer`
    // unset.
    if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_PACKET) {
      const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
      std::array<u8, 6> bytes{};
      // The copy is bounded by both lengths: a longer hardware address is cut to six bytes, a
      // shorter one keeps trailing zeros.
      std::memcpy(bytes.data(), link->sll_addr, std::min<usize>(link->sll_halen, bytes.size()));
      address.link_layer = bytes;
    }
    out.push_back(std::move(address));
  }
  ::freeifaddrs(list);
  return out;
}

// The first entry in the source's order with a nonzero hardware address wins. Both failures log a
// warning and give an empty string, so callers get no error to handle.
std::string machine_mac(const InterfaceSource& source) {
  const std::optional<std::vector<InterfaceAddress>> list = source();
  if (!list) {
    VLOG_WARN("client::network_client", "failed to read machine MAC ({}); sending empty mac",
              "Internal API error");
    return "";
  }
  for (const InterfaceAddress& entry : *list) {
    if (!entry.link_layer) continue;
    const std::array<u8, 6>& b = *entry.link_layer;
    // The loopback interface typically reports six zero bytes, which would identify no machine.
    if (std::all_of(b.begin(), b.end(), [](u8 v) { return v == 0; })) continue;
    return fmt::format("{:02x}:{:02x}:{:02x}:{:02x}:{:02x}:{:02x}", b[0], b[1], b[2], b[3], b[4], b[5]);
  }
  VLOG_WARN("client::network_client", "no primary network interface MAC found; sending empty mac");
  return "";
}

std::string resolve_mac(const ClientConfig& config, const InterfaceSource& source) {
  // A set override is returned unchecked, even when empty, and the source is then never called.
  if (config.mac_override) return *config.mac_override;
  return machine_mac(source);
}

std::string ClientConfig::resolve_mac() const {
  // The `client::` qualifier is needed: inside the member, the plain name would find the member
  // itself, which takes no arguments.
  return client::resolve_mac(*this, &system_interface_addresses);
}

}  // namespace varlen::client
