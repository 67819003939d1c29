#include "client/voice/voice_decoder.hpp"

#include <opus.h>

#include "client/voice/voice_encoder.hpp"

namespace varlen::client {

void VoiceStream::DecoderDeleter::operator()(OpusDecoder* decoder) const { opus_decoder_destroy(decoder); }

std::expected<VoiceStream, std::string> VoiceStream::open(Instant now) {
  int error = OPUS_OK;
  OpusDecoder* decoder = opus_decoder_create(kVoiceSampleRate, 1, &error);
  if (decoder == nullptr || error != OPUS_OK) {
    if (decoder != nullptr) opus_decoder_destroy(decoder);
    return std::unexpected(std::string(opus_strerror(error)));
  }
  VoiceStream stream;
  stream.decoder_.reset(decoder);
  stream.last_arrival = now;
  return stream;
}

std::vector<game::PlayerId> VoiceStreamRegistry::active_team_speakers(Instant now) const {
  std::vector<game::PlayerId> active;
  for (const auto& [player, stream] : speakers) {
    if (stream.spatial) continue;
    const auto age = now > stream.last_arrival ? now - stream.last_arrival : Instant::duration::zero();
    if (age < std::chrono::milliseconds(300)) active.push_back(player);
  }
  return active;
}

}  // namespace varlen::client
