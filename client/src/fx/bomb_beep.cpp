/*
 * Requests the bomb beep sound, blocks the calling thread until loading ends and returns the
 * resource once it has passed four checks. A failed load, a streaming buffer, more or fewer than
 * one channel, or zero samples ends in a panic.
 */
#include "client/fx/bomb_beep.hpp"

#include <utility>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer.hpp"

namespace varlen::client {

torvu::Resource<torvu::sound::SoundBuffer> build_bomb_beep_track(torvu::ResourceManager& resources) {
  auto beep = resources.request<torvu::sound::SoundBuffer>(std::string(kBombBeepPath));
  (void)torvu::block_on(beep.wait());
  // The wait's own result is dropped, so this check is what catches a failed load.
  if (!beep.is_ok()) torvu::panic(fmt::format("bomb beep track: failed to load {}: {}", kBombBeepPath, beep.data_ref().debug()));
  auto data = beep.data_ref();
  const torvu::sound::SoundBuffer& buffer = *std::as_const(data);
  if (buffer.is_streaming())
    torvu::panic(fmt::format("bomb beep track: {} loaded as streaming buffer, expected generic", kBombBeepPath));
  const torvu::sound::GenericBuffer& generic = buffer.generic();
  if (generic.channel_count != 1)
    torvu::panic(fmt::format("bomb beep track: {} must be mono (build enforces this for all oggs)", kBombBeepPath));
  if (generic.channel_duration_in_samples == 0)
    torvu::panic(fmt::format("bomb beep track: {} decoded to zero samples", kBombBeepPath));
  return beep;
}

}  // namespace varlen::client
