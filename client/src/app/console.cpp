// The developer console's `Game` names; the commands are the tick's (tick/game/console_commands).
#include "client/app/game_struct.hpp"
#include "client/tick/game/console_commands.hpp"

namespace varlen::client {

void Game::console_println(std::string line) { console_commands::println(console, std::move(line)); }

void Game::console_push_history(std::string_view line) { console_commands::push_history(console, line); }

// Runs a command line against the console, the settings and the network together. The network goes
// in as a borrowed pointer, null while the game holds none; ownership stays here.
void Game::execute_console_command(std::string_view line) {
  console_commands::execute(console, settings, network.get(), line);
}

void Game::apply_console_set(std::string_view name, f32 value) {
  console_commands::apply_set(console, network.get(), name, value);
}

// Works from the input text alone: no console or settings state is passed, so this call can stay
// const.
std::vector<std::string> Game::console_suggestions(std::string_view input) const {
  return console_commands::suggestions(input);
}

// Unlike moving the selection, accepting also hands over the settings.
void Game::console_accept_suggestion() { console_commands::accept_suggestion(console, settings); }

void Game::console_suggest_move(i32 delta) { console_commands::suggest_move(console, delta); }

}  // namespace varlen::client
