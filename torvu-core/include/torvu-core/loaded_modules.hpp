#pragma once

// The shared objects mapped into the process, and a way to keep some of them there for good.
// GL drivers are loaded and unloaded behind the caller's back (with a display or a context);
// those made to stay skip the set-up a reload would repeat.
#include <span>
#include <string>
#include <vector>

namespace torvu {

// Paths of the shared objects loaded now, in load order (the program and the vDSO left out).
std::vector<std::string> loaded_modules();

// Makes each module loaded now that `before` does not name stay for the rest of the process: a
// dlclose that drops its last reference leaves it mapped, with its state. Returns those paths.
std::vector<std::string> keep_loaded_since(std::span<const std::string> before);

}  // namespace torvu
