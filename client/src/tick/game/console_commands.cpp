/*
 * Runs the lines typed into the developer console and helps complete them. A line is echoed,
 * logged and split into words, then tried in turn as a command, a tunable and a client setting.
 * Setting or resetting a tunable goes through apply_set, which applies a local one at once and
 * sends a replicated one to the server; client settings are clamped and saved here. Suggestions
 * and history share the input text and the up and down movement, with suggestions coming first.
 */
#include "client/tick/game/console_commands.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>

#include "client/config/console_text.hpp"
#include "client/config/settings.hpp"
#include "client/state/run/console_state.hpp"
#include "game/protocol/client_message.hpp"
#include "game/tuning.hpp"

namespace varlen::client::console_commands {

namespace {

using game::f32;
using game::i32;
using game::usize;
namespace proto = game::protocol;

constexpr std::array<std::string_view, 3> kCommands = {"help", "list", "reset"};

// Needs the exact name, and returns a pointer into the live table, so a value read through it is
// the current one.
game::Tunable* find_tunable(std::string_view name) {
  for (game::Tunable& t : game::tunables())
    if (t.name == name) return &t;
  return nullptr;
}

// The switch is stored as a float like the other tunables; 0.5 and above counts as on.
bool dev_mode_on() { return game::tunable(game::TunableId::sv_developer).value() >= 0.5f; }

template <class T>
void keep_newest(std::vector<T>& list, usize cap) {
  // Drops from the front, where the oldest entries are: seven entries with a cap of five lose the
  // first two. The test also keeps the unsigned subtraction from wrapping round.
  if (list.size() > cap)
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - cap));
}

}  // namespace

void println(ConsoleState& console, std::string line) {
  console.console_log.push_back(std::move(line));
  keep_newest(console.console_log, console::kMaxLogLines);
}

void push_history(ConsoleState& console, std::string_view line) {
  const std::string_view trimmed = console::trim(line);
  // Blank lines and an immediate repeat are left out, but an older duplicate stays: a, a, b, a is
  // kept as a, b, a.
  if (trimmed.empty() || (!console.console_history.empty() && console.console_history.back() == trimmed))
    return;
  console.console_history.emplace_back(trimmed);
  keep_newest(console.console_history, console::kMaxHistory);
}

namespace {

// The replicated and client cvars, each "  name = value  [category]", sorted; only `category`'s
// when one is named.
void list_cvars(ConsoleState& console, const GameSettings& settings, std::optional<std::string_view> category) {
  std::vector<std::string> lines;
  for (const game::Tunable& t : game::tunables()) {
    const std::string_view name = game::tunable_category_name(t.category);
    if (!category || *category == name)
      lines.push_back(fmt::format("  {} = {}  [{}]", t.name, console::fmt(t.value()), name));
  }
  // Client settings have no category of their own, so the word client stands for the whole table.
  if (!category || *category == "client")
    for (const ClSetting& row : CL_SETTINGS)
      lines.push_back(fmt::format("  {} = {}  [client]", row.name, console::fmt(row.get(settings))));
  if (lines.empty()) {
    println(console, fmt::format("no cvars match '{}'", category.value_or("")));
    return;
  }
  // Each line begins with the name after the same two spaces, so sorting the finished text mixes
  // both tables by name.
  std::ranges::sort(lines);
  for (std::string& l : lines) println(console, std::move(l));
}

void reset_cvar(ConsoleState& console, ServerLink network, std::optional<std::string_view> name) {
  if (!name) {
    println(console, "usage: reset <cvar>");
    return;
  }
  // Looks among the tunables alone, so the name of a client setting gets the unknown reply.
  const game::Tunable* t = find_tunable(*name);
  if (t == nullptr) {
    println(console, fmt::format("unknown cvar '{}'", *name));
    return;
  }
  // Taking the same path as a typed value keeps the developer lock and the server's say over
  // replicated cvars in force for a reset too.
  apply_set(console, network, *name, t->default_value);
}

// A tunable shown, or set (through the server when it is replicated) to `text`.
void tunable_command(ConsoleState& console, ServerLink network, const game::Tunable& t, std::string_view name,
                     std::optional<std::string_view> text) {
  if (!text) {
    println(console, fmt::format("{} = {} (default {}, range [{}, {}]) — {}", t.name, console::fmt(t.value()),
                                 console::fmt(t.default_value), console::fmt(t.min), console::fmt(t.max),
                                 t.description));
    return;
  }
  // The present value is passed in as the base for the relative forms +d and -d.
  const std::optional<f32> value = console::read_value(*text, t.value());
  if (!value) {
    println(console, fmt::format("bad value '{}'", *text));
    return;
  }
  apply_set(console, network, name, *value);
}

// A client setting shown, or set to `text` within its range and saved at once.
void setting_command(ConsoleState& console, GameSettings& settings, const ClSetting& row,
                     std::optional<std::string_view> text) {
  const f32 current = row.get(settings);
  if (!text) {
    println(console, fmt::format("{} = {} (range [{}, {}]) — {}", row.name, console::fmt(current),
                                 console::fmt(row.min), console::fmt(row.max), row.description));
    return;
  }
  const std::optional<f32> value = console::read_value(*text, current);
  if (!value) {
    println(console, fmt::format("bad value '{}'", *text));
    return;
  }
  // Clamped before it is stored, so the settings file and the reply both show the value in force,
  // which may differ from the one typed.
  const f32 stored = std::clamp(*value, row.min, row.max);
  row.set(settings, stored);
  settings.save();
  println(console, fmt::format("{} = {} (saved)", row.name, console::fmt(stored)));
}

}  // namespace

void execute(ConsoleState& console, GameSettings& settings, ServerLink network, std::string_view line) {
  const std::string_view trimmed = console::trim(line);
  if (trimmed.empty()) return;
  println(console, fmt::format("] {}", trimmed));
  // Logged before the line is understood, so mistyped and refused commands are in the tuning log
  // as well.
  console::append_tuning_log(console::kTuningLog, trimmed, std::chrono::system_clock::now());

  // The order of the tests below settles a name found twice: command words win over tunables, and
  // tunables over client settings. Words after the second are not used here.
  const auto [first, second] = console::split_words(trimmed);
  if (first == "help") {
    println(console, "commands: <cvar> [val|+d|-d] | list [category] | reset <cvar> | help");
    println(console,
            "every command is logged to tuning.log; categories: grenade weapon movement audio misc client");
  } else if (first == "list") {
    list_cvars(console, settings, second);
  } else if (first == "reset") {
    reset_cvar(console, network, second);
  } else if (const game::Tunable* t = find_tunable(first)) {
    tunable_command(console, network, *t, first, second);
  } else if (const ClSetting* row = find_cl_setting(first)) {
    setting_command(console, settings, *row, second);
  } else {
    println(console, fmt::format("unknown command or cvar '{}'", first));
  }
}

void apply_set(ConsoleState& console, ServerLink network, std::string_view name, f32 value) {
  game::Tunable* t = find_tunable(name);
  if (t == nullptr) {
    println(console, fmt::format("unknown cvar '{}'", name));
    return;
  }
  // Only a tunable that is not replicated may be changed locally; all the branches after this one
  // concern values that the server owns.
  if (!t->replicated()) {
    if (t->dev_gated() && !dev_mode_on()) {
      println(console, fmt::format("'{}' is locked (sv_developer is 0) — dev/host-map server only", name));
      return;
    }
    // Both tables keep their minimum at or below their maximum, which clamp needs.
    const f32 stored = std::clamp(value, t->min, t->max);
    game::client_apply(name, stored);
    println(console, fmt::format("{} = {}", name, console::fmt(stored)));
    return;
  }
  // Tested ahead of the developer lock, so that trying to turn developer mode on gets the reply
  // that explains where to do it.
  if (t->name == game::tunable(game::TunableId::sv_developer).name) {
    println(console, "sv_developer is server-owned — set it on the host server");
    return;
  }
  if (t->dev_gated() && !dev_mode_on()) {
    println(
        console,
        fmt::format("'{}' is locked (sv_developer is 0) — only a dev/host-map server can change it", name));
    return;
  }
  if (!network) {
    println(console, "not connected — can't change a replicated cvar");
    return;
  }
  // Sent as typed: clamping is the server's, and the local copy waits for its update.
  network.send_reliable(proto::ClientMessage{proto::ClientMessage::SetCvar{std::string(name), value}});
  // The arrow, in place of the equals sign of a local change, shows that the new value has been
  // asked for and is not yet in force.
  println(console, fmt::format("{} -> {} (sent to server)", name, console::fmt(value)));
}

std::vector<std::string> suggestions(std::string_view input) {
  // Commands, then the tunables and the settings in table order: at most 49 candidates.
  std::array<std::string_view, kCommands.size() + game::kTunableCount + CL_SETTINGS.size()> candidates;
  // The array is sized for exactly these three tables, so a new source of names needs its count
  // added to the size as well.
  usize n = 0;
  for (std::string_view command : kCommands) candidates[n++] = command;
  for (const game::Tunable& t : game::tunables()) candidates[n++] = t.name;
  for (const ClSetting& row : CL_SETTINGS) candidates[n++] = row.name;
  return console::complete(input, candidates);
}

void accept_suggestion(ConsoleState& console, const GameSettings& settings) {
  const std::vector<std::string> found = suggestions(console.console_input);
  if (found.empty()) return;
  // The selection may date from a longer list, so it is held to the last entry: 5 with two matches
  // picks index 1.
  const std::string& chosen = found[std::min(console.console_suggest_sel, found.size() - 1)];
  if (const game::Tunable* t = find_tunable(chosen)) {
    // The current value is filled in after the name, ready to be edited; a command gets just a
    // trailing space.
    console.console_input = fmt::format("{} {}", chosen, console::plain(t->value()));
  } else if (const ClSetting* row = find_cl_setting(chosen)) {
    console.console_input = fmt::format("{} {}", chosen, console::plain(row->get(settings)));
  } else {
    console.console_input = fmt::format("{} ", chosen);
  }
  console.console_suggest_sel = 0;
  // The input is no longer a recalled line, so the next upward move through the history starts
  // from the newest again.
  console.console_history_pos.reset();
}

void suggest_move(ConsoleState& console, i32 delta) {
  const usize n = suggestions(console.console_input).size();
  if (n > 0) {
    const auto count = static_cast<game::i64>(n);
    const game::i64 from = static_cast<game::i64>(std::min(console.console_suggest_sel, n - 1));
    // The remainder of a negative number is negative in C++, hence the added count: from 0 by -1
    // among 4 gives -1, then 3, the last entry.
    console.console_suggest_sel = static_cast<usize>((((from + delta) % count) + count) % count);
    return;
  }
  // Without suggestions the same keys walk the history. The first step up recalls the newest line,
  // further steps go back, and the oldest stays put; the cap at newest keeps an out-of-date
  // position inside the list.
  if (delta < 0) {
    if (console.console_history.empty()) return;
    const usize newest = console.console_history.size() - 1;
    const usize pos =
        console.console_history_pos
            ? std::min(*console.console_history_pos == 0 ? 0 : *console.console_history_pos - 1, newest)
            : newest;
    console.console_history_pos = pos;
    console.console_input = console.console_history[pos];
    return;
  }
  // Moving down means something only after a step up, so text being typed is left alone.
  if (!console.console_history_pos) return;
  const usize next = *console.console_history_pos + 1;
  // Stepping past the newest line ends the walk and empties the input.
  if (next >= console.console_history.size()) {
    console.console_history_pos.reset();
    console.console_input.clear();
    return;
  }
  console.console_history_pos = next;
  console.console_input = console.console_history[next];
}

}  // namespace varlen::client::console_commands
