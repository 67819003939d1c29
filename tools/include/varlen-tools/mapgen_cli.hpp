#pragma once

// The command line of `varlen_mapgen`, kept in the library so that tests can drive it.
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "varlen-tools/map_description.hpp"

namespace varlen::tools {

std::string_view mapgen_usage();

struct MapgenCommand {
  enum class Action : u8 { Write, PrintDefault, Help };
  Action action = Action::Write;
  // Write: the description file to read; none means the built-in map (or the block map).
  std::optional<std::string> input;
  std::optional<usize> blocks;
  u32 seed = 1;
  std::string output;
};

// The arguments after the program name; the error says what is wrong with them.
std::expected<MapgenCommand, std::string> parse_mapgen_arguments(std::span<const std::string_view> args);

// Runs the tool: 0 on success, 1 when the map cannot be read or written, 2 for a bad command line
// (the error and the usage go to `err`).
int run_mapgen(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

}  // namespace varlen::tools
