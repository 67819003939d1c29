/*
 * Delivers chat lines and counts misuse per player. handle_chat() shortens a line, diverts
 * commands that start with a slash, sends the rest out and then records strikes for listed words,
 * links and message rate. The three strike maps share one sliding-window counter, note(), and
 * reaching a limit leads to finalize_chat_ban(). Word matching relies on normalize_chat() being
 * applied to both the text and the word list, which the loader enforces.
 */
#include "server/match/chat_moderation.hpp"
#include "game/log.hpp"

#include <array>
#include <fstream>

#include <fmt/format.h>

#include "server/match/match.hpp"
#include "stats/stats_handle.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;

namespace {

// These are the code points with the Unicode White_Space property, so words are also split at
// no-break and ideographic spaces.
bool moderation_is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The returned views point into text and are valid only as long as it is. Runs of spaces produce
// no empty words, and a byte that cannot be decoded is stepped over singly and stays part of its
// word.
std::vector<std::string_view> moderation_words(std::string_view text) {
  std::vector<std::string_view> out;
  usize start = 0;
  for (usize i = 0; i < text.size();) {
    char32_t c = 0;
    usize n = torvu::utf8::decode(text, i, c);
    const bool space = n != 0 && moderation_is_space(c);
    if (n == 0) n = 1;
    if (space) {
      if (i > start) out.push_back(text.substr(start, i - start));
      start = i + n;
    }
    i += n;
  }
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

constexpr std::array<std::string_view, 18> kLinkTlds = {"io",  "gg",  "tv",  "be",  "co",  "me",  "ly",  "gl",   "com",
                                                        "net", "org", "app", "dev", "xyz", "gov", "edu", "link", "stream"};

bool moderation_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

// Reduces text to lowercase a to z: look-alike digits and signs become letters, and everything
// else, including non-ASCII characters, is dropped. For example "B00k" gives "book". Applying it
// twice changes nothing more, which the word list check depends on.
std::string normalize_chat(std::string_view text) {
  std::string letters;
  for (usize i = 0; i < text.size();) {
    char32_t c = 0;
    usize n = torvu::utf8::decode(text, i, c);
    i += n == 0 ? 1 : n;
    if (n == 0 || c > 0x7F) continue;
    char a = static_cast<char>(c);
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    switch (a) {
      case '!':
      case '1':
        a = 'i';
        break;
      case '$':
      case '5':
        a = 's';
        break;
      case '0':
        a = 'o';
        break;
      case '3':
        a = 'e';
        break;
      case '4':
      case '@':
        a = 'a';
        break;
      case '7':
        a = 't';
        break;
      case '8':
        a = 'b';
        break;
      default:
        break;
    }
    if (a >= 'a' && a <= 'z') letters.push_back(a);
  }
  std::string out;
  for (usize i = 0; i < letters.size();) {
    usize j = i;
    while (j < letters.size() && letters[j] == letters[i]) ++j;
    // Three or more equal letters shrink to one, while a double stays, since ordinary spelling
    // uses doubles: "hellllo" becomes "helo" but "hello" is kept. Runs are counted after other
    // characters were dropped, so "l-l-l" is also a run of three.
    out.append(j - i >= 3 ? 1 : j - i, letters[i]);
    i = j;
  }
  return out;
}

// Compares whole normalised words for equality, so a listed entry inside a longer word does not
// match. Words that reduce to a single letter are also joined, to find entries spelled out with
// spaces: "h e l l o" is looked up as "hello".
bool contains_hard_slur(std::string_view text, const std::vector<std::string>& list) {
  const auto listed = [&](const std::string& w) {
    for (const std::string& entry : list)
      if (entry == w) return true;
    return false;
  };
  std::string spelled;
  usize run = 0;
  const auto end_run = [&] {
    // Fewer than four single letters in a row are ignored. The joined letters are normalised again
    // because joining can create new runs of equal letters.
    const bool hit = run >= 4 && listed(normalize_chat(spelled));
    spelled.clear();
    run = 0;
    return hit;
  };
  for (std::string_view word : moderation_words(text)) {
    const std::string n = normalize_chat(word);
    if (listed(n)) return true;
    if (n.size() == 1) {
      spelled += n;
      ++run;
    } else if (end_run()) {
      return true;
    }
  }
  // A spelled-out word may end with the line, where no longer word follows to close the run.
  return end_run();
}

bool contains_link(std::string_view text) {
  for (std::string_view raw : moderation_words(text)) {
    std::string token(raw);
    for (char& c : token)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (token.find("://") != std::string::npos) return true;
    // Strips brackets, quotes and punctuation around the token. If nothing alphanumeric is left,
    // the view is empty, has no dot, and is skipped below.
    usize b = 0, e = token.size();
    while (b < e && !moderation_alnum(token[b])) ++b;
    while (e > b && !moderation_alnum(token[e - 1])) --e;
    const std::string_view t = std::string_view(token).substr(b, e - b);
    if (t.size() > 3 && t.starts_with("www.")) return true;
    const std::string_view host = t.substr(0, t.find_first_of("/?:#"));
    const usize last = host.rfind('.');
    if (last == std::string_view::npos) continue;
    const usize before = last == 0 ? std::string_view::npos : host.rfind('.', last - 1);
    // The label is the part between the last two dots, or from the start if there is only one.
    // With dots at 4 and 12 it is the seven characters from 5 to 11, and the suffix starts at 13.
    const std::string_view label = host.substr(before == std::string_view::npos ? 0 : before + 1,
                                               last - (before == std::string_view::npos ? 0 : before + 1));
    if (label.size() < 2) continue;
    bool ok = true;
    for (char c : label) ok &= (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) continue;
    const std::string_view suffix = host.substr(last + 1);
    for (std::string_view tld : kLinkTlds)
      if (suffix == tld) return true;
  }
  return false;
}

// One entry that is not normalised rejects the whole file, so the caller receives either the full
// list or an error. Blank lines and lines starting with # are skipped, and a trailing carriage
// return is removed so CRLF files load too.
std::expected<std::vector<std::string>, std::string> load_hard_slur_list(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::unexpected(fmt::format("cannot read the word list {}", path.string()));
  std::vector<std::string> words;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    // Only entries already in normalised form can ever match.
    if (normalize_chat(line) != line)
      return std::unexpected(fmt::format("{}: '{}' is not in normalised form", path.string(), line));
    words.push_back(line);
  }
  return words;
}

bool ChatModeration::load_word_list(const std::filesystem::path& file) {
  auto words = load_hard_slur_list(file);
  if (!words) {
    VLOG_WARN("server::match::chat_moderation", "chat moderation: {}; the built-in hard-slur list is kept",
              words.error());
    return false;
  }
  // Replaced only after the whole file was read successfully, so a failed load leaves the current
  // list in force.
  hard_slur_list = std::move(*words);
  VLOG_INFO("server::match::chat_moderation", "chat moderation: {} hard-slur entries loaded from {}", hard_slur_list.size(), file.string());
  return true;
}

// Counts characters and not bytes, so the cut does not split a valid multi-byte sequence. An
// invalid byte counts as one character, which also guarantees that the loop advances.
std::string cut_chat_line(std::string_view text) {
  usize at = 0, chars = 0;
  while (at < text.size() && chars < kChatLineChars) {
    const usize n = torvu::utf8::sequence_length(text, at);
    at += n == 0 ? 1 : n;
    ++chars;
  }
  return std::string(text.substr(0, at));
}

void ChatModeration::handle_chat(PlayerId sender, std::string_view received, bool team_only) {
  ServerServices& s = m_.services;
  const proto::NetworkPlayer* p = s.game_state().get_player(sender);
  if (p == nullptr) return;
  const std::string text = cut_chat_line(received);
  if (!text.empty() && text.front() == '/') {
    m_.chat_votes.handle_admin_command(sender, text);
    return;
  }
  const bool slur = contains_hard_slur(text, hard_slur_list);
  const bool link = contains_link(text);
  const proto::ServerMessage::Chat line{sender, p->name, text, team_only};
  if (team_only) {
    const Team team = p->team;
    std::vector<PlayerId> mates;
    for (const auto& [id, q] : s.game_state().players)
      if (q.team == team) mates.push_back(id);
    for (PlayerId id : mates) s.send_reliable(id, line);
  } else {
    s.broadcast_reliable(line);
  }
  // A line can count as slur, link and flood message at once. After a ban the function returns
  // early, since another note() call would create a fresh entry for the player just kicked.
  if (slur && note_chat_slur_strike(sender)) return;
  if (link && note_chat_link_strike(sender)) return;
  note_chat_message_flood(sender);
}

// Sliding window: entries as old as the window are dropped, then the current time is added, so the
// result is at least 1 and includes this message. With a 60 s window and notes at 0, 20 and 59 s,
// a note at 60 s drops the first and returns 3.
usize ChatModeration::note(std::map<PlayerId, Times>& lists, PlayerId player, std::chrono::seconds window) {
  const auto now = m_.services.now();
  Times& t = lists[player];
  std::erase_if(t, [&](auto at) { return now - at >= window; });
  t.push_back(now);
  return t.size();
}

namespace {
std::string moderation_name(ServerServices& s, PlayerId player) {
  const proto::NetworkPlayer* p = s.game_state().get_player(player);
  return p ? p->name : std::string();
}
}  // namespace

// The fourth strike within 60 seconds bans; earlier ones are only logged. Returns true only if the
// ban was carried out.
bool ChatModeration::note_chat_slur_strike(PlayerId player) {
  const usize count = note(slur_strikes, player, std::chrono::seconds(60));
  if (count >= 4)
    return finalize_chat_ban(player, proto::BanAnnounceReason::ToxicChat,
                             fmt::format("hard-slur spam ({} messages within {}s)", count, 60));
  VLOG_WARN("server::match::chat_moderation", "[MODERATION] hard-slur strike {}/{} from {} ({})", count, 4, moderation_name(m_.services, player),
                        player.to_string());
  return false;
}

bool ChatModeration::note_chat_link_strike(PlayerId player) {
  const usize count = note(link_strikes, player, std::chrono::seconds(60));
  if (count >= 8)
    return finalize_chat_ban(player, proto::BanAnnounceReason::ChatSpam,
                             fmt::format("link spam ({} link messages within {}s)", count, 60));
  VLOG_WARN("server::match::chat_moderation", "[MODERATION] link-spam strike {}/{} from {} ({})", count, 8, moderation_name(m_.services, player),
                        player.to_string());
  return false;
}

bool ChatModeration::note_chat_message_flood(PlayerId player) {
  const usize count = note(chat_flood, player, std::chrono::seconds(15));
  if (count >= 25)
    return finalize_chat_ban(player, proto::BanAnnounceReason::ChatSpam,
                             fmt::format("chat flood ({} messages within {}s)", count, 15));
  return false;
}

// Returns false without banning if the client is no longer known. Name and client record are
// fetched first and the kick comes last, because the ban record and announcements need data from
// the connected player.
bool ChatModeration::finalize_chat_ban(PlayerId player, proto::BanAnnounceReason reason, const std::string& detail) {
  ServerServices& s = m_.services;
  const std::string name = moderation_name(s, player);
  const auto client = s.client(player);
  if (!client) return false;
  VLOG_WARN("server::match::chat_moderation", "[MODERATION] banned {} ({}) — {}", name, short_hash(client->client_id), detail);
  s.stats().send(stats::Request::BanPlayer{client->client_id, client->mac, name, detail});
  s.send_server_chat_to_all(fmt::format("[MODERATION] banned {}", name));
  s.announce_ban(name, reason, true);
  m_.kick_player_now(player);
  return true;
}

// note() prunes times but never removes a player's key, so entries stay in the maps until this or
// clear() is called.
void ChatModeration::forget(PlayerId player) {
  slur_strikes.erase(player);
  link_strikes.erase(player);
  chat_flood.erase(player);
}

void ChatModeration::clear() {
  slur_strikes.clear();
  link_strikes.clear();
  chat_flood.clear();
}

}  // namespace varlen::server::match
