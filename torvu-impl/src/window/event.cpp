#include "torvu-impl/window/event.hpp"

namespace torvu {

// Key codes go by name (user interfaces, saved key bindings): every code of the shell has one.
std::string_view to_string(KeyCode code) {
  static constexpr std::string_view kNames[] = {
#define TORVU_KEY_CODE_NAME(name) #name,
      TORVU_KEY_CODES(TORVU_KEY_CODE_NAME)
#undef TORVU_KEY_CODE_NAME
  };
  const auto index = static_cast<usize>(code);
  return index < kKeyCodeCount ? kNames[index] : std::string_view("Unidentified");
}

}  // namespace torvu
