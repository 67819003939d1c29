/*
 * Keeps track of which game servers answer and lays out the server browser page as text lines.
 * probe_pass pings every listed address and read_answers records the replies; both work on the
 * same status and send-time maps, keyed by address text with a port, and page_lines reads those
 * maps to label each row. server_list supplies the row order, with answering servers first. All
 * times passed in must come from one clock, because ages are found by subtracting them.
 */
#include "client/menu/server_browser.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "client/config/settings.hpp"
#include "client/menu/menu_lines.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client::server_browser {

namespace {

using game::f32;
using game::usize;
using game::protocol::SocketAddress;
namespace proto = game::protocol;

constexpr std::string_view kTarget = "client::ui::main_menu";
// A notice line that wraps shows this many characters over its rows: a server's reason whole,
// a hostile one's first few rows.
constexpr usize kWrappedNoticeChars = 320;

// Compares the address text exactly, without adding a default port. The pointer refers into the
// caller's storage and is null when nothing matches.
template <typename Entries>
const ServerEntry* first_with_address(const Entries& entries, std::string_view address) {
  const auto found = std::ranges::find(entries, address, &ServerEntry::address);
  return found == std::ranges::end(entries) ? nullptr : &*found;
}

bool online(const StatusMap& status, std::string_view address) {
  const auto found = status.find(normalised(address));
  return found != status.end() && found->second.online;
}

}  // namespace

// Builds the key used by the status and send-time maps: "host" becomes "host:27015", while text
// with any colon is taken to have its port already. Every lookup in those maps has to go through
// here, or an entry saved without a port would miss its status.
std::string normalised(std::string_view address) {
  return address.find(':') != std::string_view::npos ? std::string(address) : fmt::format("{}:27015", address);
}

std::string clean_name(std::string_view name) { return single_line(name, kMaxNameChars); }

// Makes text from outside fit for one log line: a newline becomes the four characters \x0a. Bytes
// from 0x80 up pass through, so UTF-8 survives; the unsigned cast keeps them from comparing as
// negative and being escaped.
std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) out += fmt::format("\\x{:02x}", u);
    else out += c;
  }
  return out;
}

// Merges the sources in order, keeping the first copy of each address. Duplicates are matched on
// exact text, so "host" and "host:27015" both stay.
std::vector<std::string> gather(std::span<const ServerEntry> first, std::span<const std::string> officials,
                                std::span<const ServerEntry> last, bool officials_first) {
  std::vector<std::string> out;
  const auto take = [&](std::string_view address) {
    if (std::ranges::find(out, address) == out.end()) out.emplace_back(address);
  };
  const auto take_entries = [&](std::span<const ServerEntry> entries) {
    // The min is required because span::first must not ask for more than the span holds. Entries
    // past kListed are ignored, while officials have no such limit here.
    for (const ServerEntry& e : entries.first(std::min(entries.size(), kListed))) take(e.address);
  };
  if (officials_first)
    for (const std::string& a : officials) take(a);
  take_entries(first);
  if (!officials_first)
    for (const std::string& a : officials) take(a);
  take_entries(last);
  return out;
}

std::vector<std::string> server_list(std::span<const ServerEntry> favorites, std::span<const std::string> officials,
                                     std::span<const ServerEntry> recents, const StatusMap& status) {
  std::vector<std::string> list = gather(favorites, officials, recents);
  // The stable partition moves online servers to the front and keeps the gathered order within
  // both groups. A row's index can therefore change whenever a server's status does.
  std::ranges::stable_partition(list, [&](const std::string& a) { return online(status, a); });
  return list;
}

void probe_pass(const proto::NetworkSocket& socket, std::span<const ServerEntry> recents,
                std::span<const ServerEntry> favorites, std::span<const std::string> officials, f32 now,
                ProbeTimes& sent_at, StatusMap& status) {
  // Recents, favourites, then officials: the same addresses as the list, in another order.
  std::vector<std::string> addresses = gather(recents, {}, favorites);
  for (const std::string& a : officials)
    if (std::ranges::find(addresses, a) == addresses.end()) addresses.push_back(a);
  // Serialised once and reused for every ping. If serialising fails, the buffer stays empty and
  // the datagrams carry no payload.
  static const std::vector<game::u8> kPing = [] {
    auto bytes = proto::NetworkSocket::serialize_message(proto::ClientMessage{proto::client_messages::Ping{0, 0}});
    return bytes ? std::move(*bytes) : std::vector<game::u8>{};
  }();
  for (const std::string& address : addresses) {
    std::string key = normalised(address);
    const auto to = SocketAddress::parse(key);
    if (!to) continue;
    (void)socket.send_bytes_to(kPing, *to);
    // try_emplace keeps the time of the first ping. Overwriting it on each pass would hold a
    // silent server at "Checking" instead of letting it become "Offline".
    sent_at.try_emplace(std::move(key), now);
  }
  // A server that stops answering is marked offline but keeps its entry, with its last name and
  // player counts.
  for (auto& [key, s] : status)
    if (now - s.last_seen > kOnlineFor) s.online = false;
}

// Drains waiting datagrams into the status map and copies new names into the saved entries. The
// result is true if any saved name changed, so the caller can tell whether the lists need saving.
bool read_answers(const proto::NetworkSocket& socket, f32 now, const ProbeTimes& sent_at, StatusMap& status,
                  std::span<ServerEntry> favorites, std::span<ServerEntry> recents) {
  // The senders this run asked; anyone else's Pong is dropped.
  std::vector<SocketAddress> asked;
  asked.reserve(sent_at.size());
  for (const auto& [key, at] : sent_at)
    if (auto address = SocketAddress::parse(key)) asked.push_back(*address);
  bool renamed = false;
  // The limit counts every datagram read, including those dropped below, so a flood of junk cannot
  // hold up the update. A read error or an empty socket ends the loop early.
  for (usize read = 0; read < kMaxPongsPerUpdate; ++read) {
    auto datagram = socket.recv_bytes();
    if (!datagram || !*datagram) break;
    const proto::Datagram& d = **datagram;
    if (std::ranges::find(asked, d.from) == asked.end()) continue;
    const auto message = proto::decode_server_datagram(d.bytes);
    if (!message) continue;
    const auto* pong = std::get_if<proto::server_messages::Pong>(&message->value);
    if (pong == nullptr) continue;
    const std::string key = d.from.to_string();
    const std::string name = clean_name(pong->map_name);
    VLOG_DEBUG(kTarget, "status from {}: {} ({}/{})", key, escaped(pong->map_name), pong->player_count,
               pong->max_players);
    status[key] = ServerStatus{name, now, true, pong->player_count, pong->max_players};
    // A server that reports an empty name clears the remembered one. Comparing before assigning
    // keeps an unchanged name from counting as a rename.
    const std::optional<std::string> new_name = name.empty() ? std::nullopt : std::optional(name);
    for (const std::span<ServerEntry> entries : {favorites, recents})
      for (ServerEntry& e : entries)
        if (normalised(e.address) == key && e.name != new_name) {
          e.name = new_name;
          renamed = true;
        }
  }
  return renamed;
}

// Lines with an action are options and the others are plain text. The status and sent_at pointers
// are dereferenced for every listed server and must be set; notice may be null.
std::vector<MenuLine> page_lines(const PageInput& in) {
  namespace opt = server_browser_option;
  std::vector<MenuLine> lines;
  const auto plain = [&](std::string text) { lines.push_back({std::nullopt, std::move(text)}); };
  const auto action = [&](ServerBrowserOption option, std::string text) {
    lines.push_back({MenuAction{MenuAction::Browser{option}}, std::move(text)});
  };
  plain("SERVER BROWSER");
  plain("");
  if (in.notice != nullptr && *in.notice) {
    std::string_view notice = **in.notice;
    while (!notice.empty()) {
      const usize end = notice.find('\n');
      std::string_view line = notice.substr(0, end);
      if (line.ends_with('\r')) line.remove_suffix(1);
      // A line longer than the screen has room for goes on in the rows under it.
      if (in.line_chars)
        for (std::string& row : wrapped_rows(single_line(line, kWrappedNoticeChars), *in.line_chars))
          plain(std::move(row));
      else
        plain(outside_text_line(line));
      notice = end == std::string_view::npos ? std::string_view() : notice.substr(end + 1);
    }
    plain("");
  }
  const bool direct = std::holds_alternative<opt::DirectConnect>(in.selection);
  std::string address_line;
  // While the address row is being edited it shows the live buffer with a trailing underscore as
  // the caret; otherwise it shows the last typed address, or a prompt if there is none.
  if (in.editing && direct) address_line = fmt::format("> [ {}_]", single_line(in.buffer));
  else if (!in.typed.empty()) address_line = fmt::format("{} [ {} ]", direct ? ">" : " ", single_line(in.typed));
  else address_line = fmt::format("{} [ type ip address... ]", direct ? ">" : " ");
  action(opt::DirectConnect{}, std::move(address_line));
  plain("");
  plain("SERVERS:");
  const auto* selected = std::get_if<opt::RecentServer>(&in.selection);
  for (usize i = 0; i < in.list.size(); ++i) {
    const std::string& a = in.list[i];
    const std::string n = normalised(a);
    std::optional<std::string> remembered;
    // The favourite's name wins, but a favourite without a name falls back to the recent entry for
    // the same address.
    if (const ServerEntry* f = first_with_address(in.favorites, a); f != nullptr && f->name) remembered = f->name;
    else if (const ServerEntry* r = first_with_address(in.recents, a); r != nullptr) remembered = r->name;
    const std::string shown = single_line(a);
    const auto labelled = [&](const std::optional<std::string>& name) {
      return name && !name->empty() ? fmt::format("{} ({})", clean_name(*name), shown) : shown;
    };
    // Starts at "Offline", becomes "Checking" while the first ping is younger than kOnlineFor, and
    // is overruled by a status entry if one exists.
    std::string_view word = "Offline";
    if (const auto sent = in.sent_at->find(n); sent != in.sent_at->end() && in.now - sent->second < kOnlineFor)
      word = "Checking";
    std::string label = labelled(remembered), players;
    if (const auto s = in.status->find(n); s != in.status->end()) {
      word = s->second.online ? "Online" : "Offline";
      if (s->second.online) {
        // The name a server just reported is used when none is remembered, so the user's lists
        // decide the label first.
        if (!(remembered && !remembered->empty())) label = labelled(s->second.name);
        // A capacity of 0 is left out, giving " 5" instead of " 5/0".
        players = s->second.capacity != 0 ? fmt::format(" {}/{}", s->second.players, s->second.capacity)
                                          : fmt::format(" {}", s->second.players);
      }
    }
    const bool favourite = first_with_address(in.favorites, a) != nullptr;
    // The option carries the position in in.list, so it has meaning only together with the list
    // this page was built from.
    action(opt::RecentServer{i}, fmt::format("{} {}{} {}{}", selected && selected->index == i ? ">" : " ", word,
                                             favourite ? "*" : " ", label, players));
  }
  if (in.list.empty()) plain(" (no servers yet)");
  plain("");
  const bool back = std::holds_alternative<opt::Back>(in.selection);
  action(opt::Back{}, fmt::format("{} BACK", back ? ">" : " "));
  plain("");
  plain(in.editing ? "[Enter] Connect [Esc] Cancel"
        : direct   ? "[Enter] Connect [Space] Edit [Esc] Back"
        : back     ? "[Enter] Back [Esc] Back"
                   : "[Enter] Connect [F] Fav [Del] Remove [Esc] Back");
  plain("");
  return lines;
}

}  // namespace varlen::client::server_browser
