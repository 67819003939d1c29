/*
 * Implements the command line of the data tool: it parses the arguments, then either lists paths
 * or writes the data set and, if asked, makes one map's .blend afterwards. Arguments are checked
 * in full before anything is written, so a usage mistake leaves the folder untouched. The exit
 * status is 0 for success, help and listings, 1 when making the files fails and 2 for a usage
 * error. Results go to one stream and errors to the other, both supplied by the caller.
 */
#include "varlen-tools/data_set_cli.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "varlen-tools/blender_script.hpp"
#include "varlen-tools/data_set.hpp"
#include "varlen-tools/map_library.hpp"

namespace varlen::tools {

namespace data_set_cli_detail {

// Matches the whole name exactly and with case, so "Maps" or an empty string gives no part.
std::optional<DataPart> part_named(std::string_view name) {
  for (DataPart part : kAllDataParts)
    if (data_part_name(part) == name) return part;
  return std::nullopt;
}

}  // namespace data_set_cli_detail

using namespace data_set_cli_detail;

std::string_view datagen_usage() {
  return "usage: varlen_datagen [options] <data folder>\n"
         "Writes the generated data set (maps, characters, weapons, sounds, HRIR set, fonts, shaders,\n"
         "the Blender export script).\n"
         "  --only <parts>  write only these parts, comma separated:\n"
         "                  maps, characters, weapons, sounds, hrir, fonts, shaders, scripts\n"
         "  --list          print the paths that would be written and exit\n"
         "  --blend <map>   then make maps/<map>/map.blend from the map's GLB with Blender (the\n"
         "                  `blender` on PATH), to host the map through Blender's export and bake\n"
         "  -h, --help      show this text\n";
}

int run_datagen(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  // Starts with all parts selected; --only replaces this list.
  std::vector<DataPart> parts(std::begin(kAllDataParts), std::end(kAllDataParts));
  std::optional<std::string> root;
  std::optional<std::string_view> blend;
  bool list = false;
  // Returns the exit status, so a caller can print the message and leave in one statement.
  auto usage_error = [&](std::string message) {
    err << "varlen_datagen: " << message << "\n" << datagen_usage();
    return 2;
  };
  for (usize i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      out << datagen_usage();
      return 0;
    }
    if (arg == "--list") {
      list = true;
    } else if (arg == "--blend") {
      if (i + 1 >= args.size()) return usage_error("'--blend' needs a map");
      blend = args[++i];
    } else if (arg == "--only") {
      if (i + 1 >= args.size()) return usage_error("'--only' needs a value");
      // Clears the list for each --only, so the last one given wins and the lists do not add up.
      parts.clear();
      std::string_view names = args[++i];
      // Takes one name per turn. "maps,fonts,maps" selects maps and fonts once each, while
      // "maps,,fonts" or a trailing comma yields an empty name and is refused as unknown. At the
      // last name comma is npos, so substr takes the rest and the loop ends.
      while (true) {
        const usize comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        const std::optional<DataPart> part = part_named(name);
        if (!part) return usage_error(fmt::format("unknown part '{}'", name));
        if (std::find(parts.begin(), parts.end(), *part) == parts.end()) parts.push_back(*part);
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
      }
    } else if (arg.size() > 1 && arg.front() == '-') {
      // Only arguments longer than one character reach this, so a lone "-" is taken as the data
      // folder's name.
      return usage_error(fmt::format("unknown option '{}'", arg));
    } else {
      if (root) return usage_error(fmt::format("more than one data folder ('{}', '{}')", *root, arg));
      root = std::string(arg);
    }
  }
  // Checked before any file is made, so a mistyped map name fails at once and not after the whole
  // data set has been written.
  if (blend && std::none_of(shipped_maps().begin(), shipped_maps().end(),
                            [&](const ShippedMap& m) { return m.folder == *blend; }))
    return usage_error(fmt::format("unknown map '{}'", *blend));
  // Comes before the check for a data folder, because a listing needs none. A --blend given with
  // it is checked but makes nothing.
  if (list) {
    for (const std::string& path : data_set_paths(parts)) out << path << "\n";
    return 0;
  }
  if (!root) return usage_error("missing data folder");
  const auto start = std::chrono::steady_clock::now();
  auto written = write_data_set(*root, parts);
  if (!written) {
    err << "varlen_datagen: " << written.error() << "\n";
    return 1;
  }
  usize bytes = 0;
  for (const DataFile& f : *written) bytes += f.size;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  out << fmt::format("wrote {} files ({} bytes) into {} in {} ms\n", written->size(), bytes, *root, ms.count());
  // Must follow the write above, since the .blend is made from the map's GLB. A failure here
  // returns 1 with the data files already in place.
  if (blend) {
    auto made = write_map_blend(*root, *blend);
    if (!made) {
      err << "varlen_datagen: " << made.error() << "\n";
      return 1;
    }
    out << fmt::format("wrote {} through Blender\n", made->string());
  }
  return 0;
}

}  // namespace varlen::tools
