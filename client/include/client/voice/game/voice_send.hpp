#pragma once

// Voice leaving the client, once per step: while connected and talking, every captured frame is
// encoded and sent as one `VoiceFrame`, with send statistics about once a second; once the
// connection is gone, the voice state of the session is released.
#include <chrono>
#include <functional>

#include "client/state/connection/server_link.hpp"
#include "client/state/optional_box.hpp"
#include "client/state/run/voice_send_stats.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

class VoiceCapture;
class VoiceEncoder;
class VoicePlayback;
class VoiceStreamRegistry;

// What the pump uses of the state besides its statistics: the voice chain it drains or
// releases, and the connection it sends on (null: none).
struct VoiceSendSession {
  ServerLink network;
  OptionalBox<VoiceCapture>& capture;
  OptionalBox<VoiceEncoder>& encoder;
  VoicePlayback& playback;
  VoiceStreamRegistry& decoder;
  const bool& ptt_held;
  game::u32& seq;
  // The monotonic clock: the statistics' time stamps and a released registry's.
  const std::function<std::chrono::steady_clock::time_point()>& clock;
};

// The release without a connection, or the pump while connected, talking, capturing and
// encoding; otherwise nothing (frames wait in the channel). True when it released the session:
// the push-to-talk key, which the controls hold, is then to be let go too.
[[nodiscard]] bool pump_voice_send(VoiceSendStats& stats, const VoiceSendSession& session);

}  // namespace varlen::client
