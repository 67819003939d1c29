/*
 * Turns lines typed at the admin console into commands and hands them to the server's thread. A
 * detached reader takes stdin line by line, parse_admin_command makes each line a command, a usage
 * error or nothing, and AdminChannel queues the commands under a mutex until the other side drains
 * them. Closing the channel drops what is queued and lets the reader end at its next command.
 * Parsing touches no game state: it does not check that a named player or map exists.
 */
#include "server/match/admin_command.hpp"

#include <charconv>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/utf8.hpp"

namespace varlen::server::match {

// Kept by hand beside the keyword tests in parse_admin_command, so a new command needs an entry in
// both. The shorter aliases that it accepts, such as `ls` or `kill`, are not listed.
const std::string_view kAdminHelp =
    "admin commands (beta console):\n"
    " help show this text\n"
    " list list connected players (id, name, team, hp, $, kda)\n"
    " status server map, phase, round, scores, player count\n"
    " maps list available .glb maps in data/maps/\n"
    " say <message> broadcast chat from 'Server'\n"
    " kick <id|name> kick a player\n"
    " ban <id|name> [reason] permanent ban (identity + machine MAC), then kick\n"
    " unban <user_id|name> remove ALL bans for a user (stats-DB user id or exact name)\n"
    " suspicion moderation overview: reports + anticheat flags (14d)\n"
    " changelevel <map> switch map; all players stay connected\n"
    " restart_match scores 0-0, round 1, respawn everyone\n"
    " restart_round advance to a fresh round (scores preserved)\n"
    " end_round <red|blue> force current round winner\n"
    " halftime swap sides and start a fresh round\n"
    " end_match <red|blue> declare match over with given winner\n"
    " money <id|name> <amt> SET a player's money to exactly <amt>\n"
    " money_all <amt> SET every player's money to <amt>\n"
    " slay <id|name> instantly kill a player\n"
    " team_switch <id|name> <red|blue> force a team change (kills + respawns them)\n"
    " team_size <n> live-resize the per-team cap (refuses shrink below current pop)\n"
    " skip_round force current round into RoundEnd (no winner)\n"
    " force_start comp-only: bypass ready-up, start match with current roster\n";

namespace {

// Covers the Unicode spaces as well as the ASCII ones, so a no-break space pasted from elsewhere
// (0xA0) separates words like a plain one.
bool admin_is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The white-space characters of the text as (offset, length) pairs.
struct AdminSpan {
  // Counted in bytes, not characters: a no-break space has a length of 2 in UTF-8.
  usize at;
  usize len;
};
std::vector<AdminSpan> admin_spaces(std::string_view s) {
  std::vector<AdminSpan> out;
  for (usize i = 0; i < s.size();) {
    char32_t c = 0;
    usize n = torvu::utf8::decode(s, i, c);
    // A byte that does not decode is stepped over as one non-space byte; without this the loop
    // would stand still on it.
    if (n == 0) n = 1;
    else if (admin_is_space(c)) out.push_back({i, n});
    i += n;
  }
  return out;
}

// Takes one space off one end per turn and scans again, since the offsets found before no longer
// fit the shortened text. The result is a view into the caller's text and lives no longer than it.
std::string_view admin_trim(std::string_view s) {
  for (;;) {
    const auto sp = admin_spaces(s);
    if (!sp.empty() && sp.front().at == 0) {
      s.remove_prefix(sp.front().len);
      continue;
    }
    if (!sp.empty() && sp.back().at + sp.back().len == s.size()) {
      s.remove_suffix(sp.back().len);
      continue;
    }
    return s;
  }
}

// Changes A to Z only. Bytes of multi-byte characters are left alone, so the text stays valid
// UTF-8.
std::string admin_ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Accepts digits with at most one leading '+', which from_chars itself would refuse. Empty text, a
// minus sign and a number too large for T all give nullopt: as u32, 4294967295 passes and
// 4294967296 does not.
template <class T>
std::optional<T> admin_unsigned(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (c < '0' || c > '9') return std::nullopt;
  T value{};
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// "target last": both trimmed and non-empty.
std::optional<std::pair<std::string, std::string>> admin_last_word(std::string_view rest) {
  // Splits at the last space, so a name may hold spaces itself: "Big Bob 500" gives "Big Bob" and
  // "500". A single word has no space to split at and gives nullopt.
  const auto sp = admin_spaces(rest);
  if (sp.empty()) return std::nullopt;
  const AdminSpan last = sp.back();
  const std::string_view before = admin_trim(rest.substr(0, last.at));
  const std::string_view after = admin_trim(rest.substr(last.at + last.len));
  if (before.empty() || after.empty()) return std::nullopt;
  return std::make_pair(std::string(before), std::string(after));
}

}  // namespace

// Case and surrounding spaces do not matter, and one letter is enough. Empty text matches nothing,
// so callers need no separate test for a missing argument.
std::optional<Team> parse_team(std::string_view text) {
  const std::string t = admin_ascii_lower(admin_trim(text));
  if (t == "r" || t == "red") return Team::Red;
  if (t == "b" || t == "blue") return Team::Blue;
  return std::nullopt;
}

// Has three outcomes: an error with text for the console, an empty optional for a blank line, or a
// command. The line is " KICK Big Bob\n", for example: the keyword becomes "kick" and the rest
// "Big Bob", with its case kept.
std::expected<std::optional<AdminCommand>, std::string> parse_admin_command(std::string_view line) {
  using C = AdminCommand;
  const std::string_view text = admin_trim(line);
  if (text.empty()) return std::nullopt;
  const auto sp = admin_spaces(text);
  // Without any space the whole text is the keyword and rest stays empty, which the commands that
  // need an argument answer with their usage.
  std::string_view keyword_raw = text;
  std::string_view rest;
  if (!sp.empty()) {
    keyword_raw = text.substr(0, sp.front().at);
    rest = admin_trim(text.substr(sp.front().at + sp.front().len));
  }
  const std::string kw = admin_ascii_lower(keyword_raw);
  const auto cmd = [](auto v) -> std::expected<std::optional<AdminCommand>, std::string> {
    return std::optional<AdminCommand>(AdminCommand{std::move(v)});
  };
  const auto err = [](std::string e) -> std::expected<std::optional<AdminCommand>, std::string> {
    return std::unexpected(std::move(e));
  };
  // For commands whose argument is everything after the keyword, inner spaces included, so a
  // message or a name needs no quotes.
  const auto whole = [&](auto make, const char* usage) {
    return rest.empty() ? err(usage) : cmd(make(std::string(rest)));
  };
  if (kw == "help" || kw == "h" || kw == "?") return cmd(C::Help{});
  if (kw == "list" || kw == "ls" || kw == "players") return cmd(C::ListPlayers{});
  if (kw == "status" || kw == "info") return cmd(C::Status{});
  if (kw == "maps") return cmd(C::ListMaps{});
  if (kw == "say") return whole([](std::string s) { return C::Say{std::move(s)}; }, "usage: say <message>");
  if (kw == "kick") return whole([](std::string s) { return C::Kick{std::move(s)}; }, "usage: kick <id|name>");
  if (kw == "ban") {
    if (rest.empty()) return err("usage: ban <id|name> [reason]");
    const auto rsp = admin_spaces(rest);
    // A target alone gets a stock reason. Otherwise the target ends at the first space: "ban 7
    // wall hack" gives target "7" and reason "wall hack". This differs from money and team_switch,
    // which split at the last space.
    if (rsp.empty()) return cmd(C::Ban{std::string(rest), "banned by admin"});
    return cmd(C::Ban{std::string(rest.substr(0, rsp.front().at)),
                      std::string(rest.substr(rsp.front().at + rsp.front().len))});
  }
  if (kw == "unban")
    return whole([](std::string s) { return C::Unban{std::move(s)}; }, "usage: unban <user_id|name>");
  if (kw == "suspicion" || kw == "sus") return cmd(C::Suspicion{});
  if (kw == "changelevel" || kw == "map")
    return whole([](std::string s) { return C::ChangeLevel{std::move(s)}; }, "usage: changelevel <map_name> (see `maps`)");
  if (kw == "restart_match" || kw == "restartmatch") return cmd(C::RestartMatch{});
  if (kw == "restart_round" || kw == "restartround" || kw == "restart") return cmd(C::RestartRound{});
  if (kw == "end_round" || kw == "endround") {
    const auto team = parse_team(rest);
    return team ? cmd(C::EndRound{*team}) : err("usage: end_round <red|blue>");
  }
  if (kw == "halftime") return cmd(C::HalfTime{});
  if (kw == "end_match" || kw == "endmatch") {
    const auto team = parse_team(rest);
    return team ? cmd(C::EndMatch{*team}) : err("usage: end_match <red|blue>");
  }
  if (kw == "money") {
    const auto parts = admin_last_word(rest);
    // Looks at the amount only when the split worked, so a missing part and a bad number end in
    // the same usage line.
    const auto amount = parts ? admin_unsigned<u32>(parts->second) : std::nullopt;
    if (!amount) return err("usage: money <id|name> <amount>");
    return cmd(C::Money{parts->first, *amount});
  }
  if (kw == "money_all" || kw == "moneyall") {
    const auto amount = admin_unsigned<u32>(rest);
    return amount ? cmd(C::MoneyAll{*amount}) : err("usage: money_all <amount>");
  }
  if (kw == "slay" || kw == "kill") return whole([](std::string s) { return C::Slay{std::move(s)}; }, "usage: slay <id|name>");
  if (kw == "team_switch" || kw == "teamswitch" || kw == "switch_team" || kw == "switchteam") {
    const auto parts = admin_last_word(rest);
    if (!parts) return err("usage: team_switch <id|name> <red|blue>");
    // The split succeeded, so the form was right and only the team word is wrong; hence the
    // narrower message.
    const auto team = parse_team(parts->second);
    return team ? cmd(C::TeamSwitch{parts->first, *team}) : err("team must be red or blue");
  }
  if (kw == "team_size" || kw == "teamsize") {
    const auto n = admin_unsigned<u64>(rest);
    if (!n) return err("usage: team_size <n>");
    // Zero is refused here with its own message; other limits on the size are not tested while
    // parsing.
    if (*n == 0) return err("team_size must be > 0");
    return cmd(C::TeamSize{*n});
  }
  if (kw == "skip_round" || kw == "skipround") return cmd(C::SkipRound{});
  if (kw == "force_start" || kw == "forcestart") return cmd(C::ForceStart{});
  return err(fmt::format("unknown command '{}' — try `help`", kw));
}

// Gives a one-line text of a command with its fields. V has one overload for each kind and no
// catch-all, so a new kind without one fails to compile. The doubled braces print as single ones:
// "MoneyAll { amount: 800 }".
std::string admin_command_debug(const AdminCommand& command) {
  struct V {
    std::string operator()(const AdminCommand::Help&) const { return "Help"; }
    std::string operator()(const AdminCommand::ListPlayers&) const { return "ListPlayers"; }
    std::string operator()(const AdminCommand::Status&) const { return "Status"; }
    std::string operator()(const AdminCommand::ListMaps&) const { return "ListMaps"; }
    std::string operator()(const AdminCommand::Say& c) const { return fmt::format("Say {{ message: \"{}\" }}", c.message); }
    std::string operator()(const AdminCommand::Kick& c) const { return fmt::format("Kick {{ target: \"{}\" }}", c.target); }
    std::string operator()(const AdminCommand::Ban& c) const {
      return fmt::format("Ban {{ target: \"{}\", reason: \"{}\" }}", c.target, c.reason);
    }
    std::string operator()(const AdminCommand::Unban& c) const { return fmt::format("Unban {{ key: \"{}\" }}", c.key); }
    std::string operator()(const AdminCommand::Suspicion&) const { return "Suspicion"; }
    std::string operator()(const AdminCommand::ChangeLevel& c) const {
      return fmt::format("ChangeLevel {{ map: \"{}\" }}", c.map);
    }
    std::string operator()(const AdminCommand::RestartMatch&) const { return "RestartMatch"; }
    std::string operator()(const AdminCommand::RestartRound&) const { return "RestartRound"; }
    std::string operator()(const AdminCommand::EndRound& c) const {
      return fmt::format("EndRound({})", game::team_name(c.team));
    }
    std::string operator()(const AdminCommand::HalfTime&) const { return "HalfTime"; }
    std::string operator()(const AdminCommand::EndMatch& c) const {
      return fmt::format("EndMatch({})", game::team_name(c.team));
    }
    std::string operator()(const AdminCommand::Money& c) const {
      return fmt::format("Money {{ target: \"{}\", amount: {} }}", c.target, c.amount);
    }
    std::string operator()(const AdminCommand::MoneyAll& c) const { return fmt::format("MoneyAll {{ amount: {} }}", c.amount); }
    std::string operator()(const AdminCommand::Slay& c) const { return fmt::format("Slay {{ target: \"{}\" }}", c.target); }
    std::string operator()(const AdminCommand::TeamSwitch& c) const {
      return fmt::format("TeamSwitch {{ target: \"{}\", team: {} }}", c.target, game::team_name(c.team));
    }
    std::string operator()(const AdminCommand::TeamSize& c) const { return fmt::format("TeamSize {{ size: {} }}", c.size); }
    std::string operator()(const AdminCommand::SkipRound&) const { return "SkipRound"; }
    std::string operator()(const AdminCommand::ForceStart&) const { return "ForceStart"; }
  };
  return std::visit(V{}, command.value);
}

// Once the channel is closed the command is dropped without a word to the sender. The flag is
// tested under the same lock as the push, so nothing can slip into the queue after close() has
// emptied it.
void AdminChannel::send(AdminCommand command) {
  std::lock_guard lock(mutex_);
  if (!closed_) queue_.push_back(std::move(command));
}

// Swaps the whole queue out under the lock and returns it in order of arrival. The caller runs the
// commands without holding the lock, so a slow one does not block the reader, and no command is
// handed out twice.
std::deque<AdminCommand> AdminChannel::drain() {
  std::lock_guard lock(mutex_);
  return std::exchange(queue_, {});
}

// Commands still waiting are thrown away, not run.
void AdminChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  queue_.clear();
}

bool AdminChannel::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

void print_prompt(std::FILE* err) {
  std::fputs("admin> ", err);
  // The prompt ends without a line feed, so it is flushed by hand to be seen at once.
  std::fflush(err);
}

// Reads until the input ends, a read fails, a line is not valid UTF-8 or the channel is found
// closed. A line that merely fails to parse prints its error and reading goes on.
void run_admin_reader(std::FILE* in, std::FILE* err, AdminChannel& channel) {
  print_prompt(err);
  std::string line;
  for (;;) {
    line.clear();
    // Byte by byte up to the line feed: a line has no length limit and the buffer is reused.
    int c;
    // Tells the end of the input from a last line without a line feed: that line is still parsed,
    // and the next turn reads nothing and returns.
    bool any = false;
    while ((c = std::fgetc(in)) != EOF) {
      any = true;
      line.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    if (std::ferror(in)) {
      std::fputs("[admin] stdin read error: input/output error\n", err);
      return;
    }
    if (!any) return;
    if (!torvu::utf8::is_valid(line)) {
      std::fputs("[admin] stdin read error: stream did not contain valid UTF-8\n", err);
      return;
    }
    auto parsed = parse_admin_command(line);
    if (!parsed) {
      std::fputs(fmt::format("[admin] {}\n", parsed.error()).c_str(), err);
    } else if (*parsed) {
      // The channel is looked at only when there is a command to send, so after close() the reader
      // stays blocked in fgetc until another command is typed or the input ends.
      if (channel.closed()) return;
      channel.send(std::move(**parsed));
    }
    print_prompt(err);
  }
}

// The thread is detached because it can sit in a blocking read for good, where a join would hang
// shutdown. It holds its own share of the channel, which therefore stays valid even after the
// server has let go of it.
std::shared_ptr<AdminChannel> spawn_stdin_admin_reader() {
  auto channel = std::make_shared<AdminChannel>();
  std::thread([channel] { run_admin_reader(stdin, stderr, *channel); }).detach();
  return channel;
}

}  // namespace varlen::server::match
