#include "client/app/shader_watcher.hpp"

namespace varlen::client {

// Nothing is watched yet: no change is ever reported, so no reload happens.
std::shared_ptr<ShaderWatcher> ShaderWatcher::start() { return std::make_shared<ShaderWatcher>(); }

}  // namespace varlen::client
