/*
 * Parses the command line into a MapgenCommand, then prints text or writes one map as a GLB file.
 * Parsing touches no file and prints nothing: it returns either a consistent command or a message,
 * so run_mapgen can rely on the option combinations already being checked. For a write, the map
 * comes from one of three sources, a description file, the block generator or the built-in
 * default, and all three meet in the same write call. Both streams are passed in, and the result
 * is the process exit code.
 */
#include "varlen-tools/mapgen_cli.hpp"

#include <fmt/format.h>

#include <charconv>
#include <filesystem>
#include <ostream>

#include "torvu-core/io.hpp"
#include "varlen-tools/glb_writer.hpp"

namespace varlen::tools {

namespace mapgen_cli_detail {

// Accepts only text that is a number from end to end. "12x" stops early at 'x', and an empty text,
// a sign or 4294967296 (one past the u32 range) fails in from_chars; all give nullopt.
std::optional<u32> parse_count(std::string_view text) {
  u32 value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::expected<std::string, std::string> read_description(const std::string& path) {
  std::error_code code;
  const auto size = std::filesystem::file_size(path, code);
  // The size is checked before loading, so an oversized file is not read into memory. If file_size
  // fails, size holds no usable value; the code then falls through and load_file reports the
  // problem.
  if (!code && size > kMaxDescriptionBytes)
    return std::unexpected(fmt::format("{}: the file is {} bytes long, at most {} are read", path, size,
                                       kMaxDescriptionBytes));
  auto bytes = torvu::io::load_file(path);
  if (!bytes) return std::unexpected(fmt::format("{}: {}", path, bytes.error().to_string()));
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace mapgen_cli_detail

using namespace mapgen_cli_detail;

std::string_view mapgen_usage() {
  return "usage: varlen_mapgen [options] <output.glb>\n"
         "       varlen_mapgen --print-default\n"
         "Writes a map description (see tools/maps/*.map) as a GLB file.\n"
         "  -i, --input <file>  read the map description from <file> instead of using the built-in map\n"
         "  --blocks <n>        write a generated map of <n> boxes and ramps instead\n"
         "  --seed <n>          seed of the generated map (default 1)\n"
         "  --print-default     print the description of the built-in map and exit\n"
         "  -h, --help          show this text\n";
}

std::expected<MapgenCommand, std::string> parse_mapgen_arguments(std::span<const std::string_view> args) {
  MapgenCommand command;
  bool seed_given = false;
  bool print_default = false;
  std::optional<std::string> output;
  for (usize i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes the argument after the option and advances i, so the loop does not see that value as
    // an argument of its own. arg is a separate view and still names the option in messages.
    auto value = [&]() -> std::expected<std::string_view, std::string> {
      if (i + 1 >= args.size()) return std::unexpected(fmt::format("'{}' needs a value", arg));
      return args[++i];
    };
    if (arg == "-h" || arg == "--help") {
      // Help wins over whatever follows it, since the rest is not looked at, but an error in an
      // earlier argument has already returned.
      command.action = MapgenCommand::Action::Help;
      return command;
    }
    if (arg == "--print-default") {
      print_default = true;
    } else if (arg == "-i" || arg == "--input") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      if (command.input) return std::unexpected(fmt::format("'{}' given twice", arg));
      command.input = std::string(*v);
    } else if (arg == "--blocks" || arg == "--seed") {
      auto v = value();
      if (!v) return std::unexpected(v.error());
      const std::optional<u32> n = parse_count(*v);
      if (!n) return std::unexpected(fmt::format("'{}' needs a whole number, got '{}'", arg, *v));
      if (arg == "--seed") {
        command.seed = *n;
        seed_given = true;
      } else {
        if (*n == 0 || *n > kMaxShapes)
          return std::unexpected(fmt::format("'--blocks' takes 1 to {} blocks, got {}", kMaxShapes, *n));
        command.blocks = *n;
      }
    } else if (arg.size() > 1 && arg.front() == '-') {
      return std::unexpected(fmt::format("unknown option '{}'", arg));
    } else {
      // A lone '-' also lands here, because the option test above needs more than one character.
      if (output) return std::unexpected(fmt::format("more than one output file ('{}', '{}')", *output, arg));
      output = std::string(arg);
    }
  }
  // Rules about combinations wait until all arguments are read, so the order on the command line
  // does not matter.
  if (print_default) {
    if (output || command.input || command.blocks) return std::unexpected("'--print-default' takes no other arguments");
    command.action = MapgenCommand::Action::PrintDefault;
    return command;
  }
  if (command.input && command.blocks) return std::unexpected("'--input' and '--blocks' exclude each other");
  // seed has a default, so its value cannot show whether the user gave it; seed_given records
  // that.
  if (seed_given && !command.blocks) return std::unexpected("'--seed' needs '--blocks'");
  if (!output) return std::unexpected("missing output file");
  command.output = std::move(*output);
  return command;
}

// Returns 0 on success, 2 for a bad command line (with the usage text) and 1 when reading, parsing
// or writing fails.
int run_mapgen(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  auto command = parse_mapgen_arguments(args);
  if (!command) {
    err << "varlen_mapgen: " << command.error() << "\n" << mapgen_usage();
    return 2;
  }
  switch (command->action) {
    case MapgenCommand::Action::Help:
      out << mapgen_usage();
      return 0;
    case MapgenCommand::Action::PrintDefault:
      out << default_map_text();
      return 0;
    case MapgenCommand::Action::Write:
      break;
  }

  MapDescription map;
  if (command->input) {
    auto text = read_description(*command->input);
    if (!text) {
      err << "varlen_mapgen: " << text.error() << "\n";
      return 1;
    }
    auto parsed = parse_map_description(*text);
    if (!parsed) {
      // The parser sees only the text, so the path is added to its message here.
      err << "varlen_mapgen: " << *command->input << ": " << parsed.error().to_string() << "\n";
      return 1;
    }
    map = std::move(*parsed);
  } else if (command->blocks) {
    map = make_block_map(*command->blocks, command->seed);
  } else {
    map = default_map();
  }

  auto written = write_map_glb_file(map, command->output);
  if (!written) {
    err << "varlen_mapgen: " << written.error().to_string() << "\n";
    return 1;
  }
  out << fmt::format("wrote {}: {} shapes, {} bytes\n", command->output, map.shapes.size(), *written);
  return 0;
}

}  // namespace varlen::tools
