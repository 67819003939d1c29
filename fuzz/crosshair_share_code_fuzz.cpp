// Any text as a pasted crosshair share code: decoding never stops or misbehaves, and what it
// accepts encodes back to a code that decodes to the same bits; the picture of any accepted
// configuration stays bounded.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client/config/crosshair_share_code.hpp"
#include "client/hud/crosshair_picture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varlen::client;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = crosshair::decode_share_code(text);
  if (!decoded) return 0;
  const std::string code = crosshair::encode_share_code(*decoded);
  const auto again = crosshair::decode_share_code(code);
  if (!again || crosshair::encode_share_code(*again) != code) std::abort();
  const crosshair::LiveValues live = crosshair::live_values(*decoded, {1.0f, 1.0f, 1e9f, 1.0f}, 1101.0f);
  const crosshair::Picture p = crosshair::rasterize(*decoded, live.ring, std::nullopt, live.pulse, live.centre_alpha, 1920);
  if (p.side > 1920 || p.pixels.size() != std::size_t{p.side} * p.side * 4) std::abort();
  return 0;
}
