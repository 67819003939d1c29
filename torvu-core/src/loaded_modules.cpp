#include "torvu-core/loaded_modules.hpp"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>

namespace torvu {

std::vector<std::string> loaded_modules() {
  std::vector<std::string> paths;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // The program itself has an empty name, the vDSO one without a folder.
        if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
          static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        return 0;
      },
      &paths);
  return paths;
}

std::vector<std::string> keep_loaded_since(std::span<const std::string> before) {
  std::vector<std::string> kept;
  for (std::string& path : loaded_modules()) {
    if (std::ranges::find(before, path) != before.end()) continue;
    // No load: only a module still there is marked; the reference this takes is given back at
    // once, the mark stays.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (handle == nullptr) continue;
    dlclose(handle);
    kept.push_back(std::move(path));
  }
  return kept;
}

}  // namespace torvu
