#include "client/audio/sound_preload.hpp"

#include <system_error>

#include "torvu-core/utf8.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer.hpp"

namespace varlen::client {
namespace sound_preload_cpp {

// The text after the last "." of the name; a name whose only "." leads it, and "..", have none.
bool has_ogg_extension(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || name == "..") return false;
  return std::string_view(name).substr(dot + 1) == "ogg";
}

// One folder's entries in listing order; none when it cannot be listed.
std::vector<std::filesystem::directory_entry> list_folder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return entries;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
    entries.push_back(*it);
    if (error) break;
  }
  return entries;
}

}  // namespace sound_preload_cpp

using namespace sound_preload_cpp;

void preload_oggs_in(const std::filesystem::path& folder, torvu::ResourceManager& resources,
                     std::vector<torvu::Resource<torvu::sound::SoundBuffer>>& list) {
  struct Level {
    std::vector<std::filesystem::directory_entry> entries;
    std::size_t next = 0;
  };
  // A stack of open folders instead of recursion: the order is that of a depth-first walk.
  std::vector<Level> stack;
  stack.push_back({list_folder(folder), 0});
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.entries.size()) {
      stack.pop_back();
      continue;
    }
    const std::filesystem::directory_entry entry = level.entries[level.next++];
    std::error_code error;
    const std::filesystem::file_status own = entry.symlink_status(error);
    if (error) continue;
    if (std::filesystem::is_directory(own)) {
      stack.push_back({list_folder(entry.path()), 0});
      continue;
    }
    if (std::filesystem::is_symlink(own) && std::filesystem::is_directory(entry.status(error))) continue;
    const std::string path = entry.path().string();
    if (!has_ogg_extension(entry.path().filename().string()) || !torvu::utf8::is_valid(path)) continue;
    list.push_back(resources.request<torvu::sound::SoundBuffer>(path));
  }
}

}  // namespace varlen::client
