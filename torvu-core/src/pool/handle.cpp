#include "torvu-core/pool/handle.hpp"

#include <fmt/format.h>

namespace torvu {

std::string ErasedHandle::debug(bool alternate) const {
  if (alternate)
    return fmt::format("ErasedHandle {{\n    index: {},\n    generation: {},\n}}", index_, generation_);
  return fmt::format("ErasedHandle {{ index: {}, generation: {} }}", index_, generation_);
}

namespace handle_detail {

std::string typed_debug_text(u32 index, u32 generation) {
  return fmt::format("[Idx: {}; Gen: {}]", index, generation);
}

}  // namespace handle_detail
}  // namespace torvu
