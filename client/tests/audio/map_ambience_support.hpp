#pragma once

// The ambience recordings the shipped maps' "ambience_" markers name, for test data folders that
// hold the maps without the whole sound set: the client's map load refuses a marker whose file
// is missing. The wind loop the mix pass plays comes along. The files are synthesised once per
// process.
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "client/audio/ambient_sounds.hpp"
#include "torvu-core/types.hpp"
#include "varlen-tools/map_library.hpp"
#include "varlen-tools/sounds.hpp"

namespace varlen::client::audio_test {

// Writes data/sounds/ambience/<stem>.ogg under `data_root`'s parent layout: `data_root` is the
// data/ folder.
inline void add_map_ambience(const std::filesystem::path& data_root) {
  static std::mutex mutex;
  static std::map<std::string, std::vector<torvu::u8>> files;
  const std::lock_guard lock(mutex);
  if (files.empty())
    for (const tools::ShippedMap& map : tools::shipped_maps()) {
      std::string_view text = map.text;
      for (auto at = text.find("ambience_"); at != std::string_view::npos; at = text.find("ambience_", at + 1)) {
        const auto end = text.find_first_of(" \t\r\n", at);
        const auto parsed = parse_ambient_marker_name(text.substr(at, end - at));
        if (!parsed || files.contains(parsed->stem)) continue;
        auto bytes = tools::build_sound_ogg(parsed->stem);
        if (bytes) files.emplace(parsed->stem, std::move(*bytes));
      }
    }
  static const std::vector<torvu::u8> wind = tools::build_sound_ogg("fast").value_or(std::vector<torvu::u8>{});
  const auto write = [](const std::filesystem::path& path, const std::vector<torvu::u8>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  for (const auto& [stem, bytes] : files) write(data_root / "sounds/ambience" / (stem + ".ogg"), bytes);
  write(data_root / "sounds/player/fast.ogg", wind);
}

}  // namespace varlen::client::audio_test
