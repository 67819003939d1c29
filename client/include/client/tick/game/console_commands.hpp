#pragma once

// The developer console's commands: one line at a time against the tunables and the client
// settings, the completions, the history and the output lines. Replicated tunables are asked of
// the server over `network`; their new value comes back with its replicated updates.
#include <string>
#include <string_view>
#include <vector>

#include "client/state/connection/server_link.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct ConsoleState;
struct GameSettings;

namespace console_commands {

// A line of the log; the oldest go past the log's length.
void println(ConsoleState& console, std::string line);
// A line run, into the history unless empty or the same as the last.
void push_history(ConsoleState& console, std::string_view line);
// Runs a line: help, list, reset, a tunable shown or set, a client setting shown or set and saved.
void execute(ConsoleState& console, GameSettings& settings, ServerLink network, std::string_view line);
// Sets a tunable by name: locally, or asked of the server for a replicated one.
void apply_set(ConsoleState& console, ServerLink network, std::string_view name, game::f32 value);
// At most 12 names or command words the input begins; none once it holds white space.
std::vector<std::string> suggestions(std::string_view input);
// The completion picked written into the input line, with the current value after a name.
void accept_suggestion(ConsoleState& console, const GameSettings& settings);
// Moves the completion highlight, or walks the history when nothing completes.
void suggest_move(ConsoleState& console, game::i32 delta);

}  // namespace console_commands
}  // namespace varlen::client
